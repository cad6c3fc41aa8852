#include "base/netz/tcpannahme.h"

#include "tests/base/anwendung_testhelper.h"
#include "tests/support/verbindungsflut.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

void drehen(const std::function<bool()>& fertig, int ms = 30000)
{
    BaseTestAnwendung();
    QElapsedTimer t;
    t.start();
    while (!fertig() && !t.hasExpired(ms))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

// A flood that connects faster than the server deals with each newcomer (300 µs each here, as a
// starved core or a busy run takes): the event loop still goes round between turns, so a timer of
// the same thread keeps ticking while the flood lasts (taken all in one go, it ticked once or twice
// in 3 s, at the flood's ends). Once the flood is over, the server takes newcomers as before.
TEST(TcpAnnahme, AFloodFasterThanTheServerLeavesTheEventLoopItsTurns)
{
    BaseTestAnwendung();
    TTcpAnnahme server(nullptr, 8);
    server.setListenBacklogSize(4096);
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    int genommen = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            QElapsedTimer arbeit;
            arbeit.start();
            while (arbeit.nsecsElapsed() < 300000) {
            }
            ++genommen;
            s->abort();
            s->deleteLater();
        }
    });
    testkit::VerbindungsFlut flut(server.serverPort(), 50000, 500, 3000);
    int schlaege = 0;
    QTimer uhr;
    QObject::connect(&uhr, &QTimer::timeout, [&] { schlaege += flut.Laeuft(); });
    uhr.start(1);
    drehen([&] { return !flut.Laeuft(); }, 60000);
    std::printf("[ %d ticks of a 1 ms timer during the flood; %d newcomers taken, %d turns full ]\n", schlaege, genommen,
                server.VolleRunden());
    EXPECT_GE(schlaege, 10);

    const int vorher = genommen;
    QTcpSocket spaeter;
    spaeter.connectToHost(QHostAddress(QHostAddress::LocalHost), server.serverPort());
    drehen([&] { return genommen > vorher; });
    EXPECT_GT(genommen, vorher);
}

// A server that deals with the descriptors itself gets each one, in turns too.
TEST(TcpAnnahme, AServerOfItsOwnGetsEveryDescriptor)
{
    class Eigener : public TTcpAnnahme {
    public:
        using TTcpAnnahme::TTcpAnnahme;
        std::vector<qintptr> Bekommen;

    protected:
        void Uebernehmen(qintptr d) override { Bekommen.push_back(d); }
    };
    BaseTestAnwendung();
    Eigener server(nullptr, 4);
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    std::vector<std::unique_ptr<QTcpSocket>> gaeste;
    for (int i = 0; i < 10; ++i) {
        gaeste.push_back(std::make_unique<QTcpSocket>());
        gaeste.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), server.serverPort());
    }
    drehen([&] { return server.Bekommen.size() == 10; });
    EXPECT_EQ(server.Bekommen.size(), 10u);
    EXPECT_FALSE(server.hasPendingConnections());
    for (qintptr d : server.Bekommen)
        ::close(int(d));
}
