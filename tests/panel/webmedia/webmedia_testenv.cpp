// One application object for the engine tests. The browser engine runs without its sandbox and
// without GPU here (tests may run as root, and there is no graphics device).

#include "base/translate.h"
#include "panel/medienbauteile.h"
#include "panel/webmedia/webmedia.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class WebMedienTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
            WebMedienVorbereiten();
            static int argc = 1;
            static char name[] = "test_panel_webmedia";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives for the whole test program
        }
        InitTranslations();
        RegisterWebMedien();
        RegisterMedienBauteile();
    }
    // The engine's threads still run when the program's statics are destroyed, and that teardown
    // has been seen to corrupt the heap once all tests had passed: the program ends here instead,
    // with the tests' result.
    void TearDown() override
    {
        const bool failed = ::testing::UnitTest::GetInstance()->Failed();
        std::printf("[ %s; the program ends without its teardown ]\n", failed ? "FAILED" : "passed");
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(failed ? 1 : 0);
    }
};

const auto* const webMedienTestEnvironment = ::testing::AddGlobalTestEnvironment(new WebMedienTestEnvironment);

} // namespace
