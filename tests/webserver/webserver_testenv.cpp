// One application object for the web server tests, and per-user folders of their own: the data
// folder (XDG_DATA_HOME) and the runtime folder of tokens and sockets (XDG_RUNTIME_DIR).

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WebServerTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(data_.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_webserver";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv); // lives for the whole test program
        }
    }

private:
    QTemporaryDir data_;
    QTemporaryDir runtime_; // owner-only, as the runtime folder must be
};

const auto* const webServerTestEnvironment = ::testing::AddGlobalTestEnvironment(new WebServerTestEnvironment);

} // namespace
