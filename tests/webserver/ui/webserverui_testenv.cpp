// One widget application for the window tests, and data and runtime folders of their own, so a
// server started here never meets the user's.

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WebServerUiTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(data_.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        static int argc = 1;
        static char name[] = "test_webserver_ui";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv); // lives for the whole test program
    }

private:
    QTemporaryDir data_;
    QTemporaryDir runtime_;
};

const auto* const webServerUiTestEnvironment = ::testing::AddGlobalTestEnvironment(new WebServerUiTestEnvironment);

} // namespace
