#include "platform/signalende.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Both signals arrive as one call inside the event loop, however many come; with the object
// gone the defaults are back (checked without dying: the handler in force is read).
TEST(SignalEnde, SignalsBecomeOneCallInTheEventLoop)
{
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "signalende_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        int rufe = 0;
        {
            platform::TSignalEnde ende;
            QObject::connect(&ende, &platform::TSignalEnde::Ende, [&] { ++rufe; });
            EXPECT_FALSE(ende.Angefordert());
            ::raise(sig);
            ::raise(sig);
            EXPECT_EQ(rufe, 0) << "nothing happens inside the handler";
            QElapsedTimer t;
            t.start();
            while (!ende.Angefordert() && t.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            ::raise(sig);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_TRUE(ende.Angefordert());
            EXPECT_EQ(rufe, 1);
        }
        struct sigaction jetzt {};
        sigaction(sig, nullptr, &jetzt);
        EXPECT_EQ(jetzt.sa_handler, SIG_DFL);
    }
}

} // namespace
