// One application object for the engine tests. The browser engine runs without its sandbox and
// without GPU here (tests may run as root, and there is no graphics device).

#include "base/translate.h"
#include "panel/medienbauteile.h"
#include "panel/webmedia/webmedia.h"

#include <QApplication>
#include <gtest/gtest.h>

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
};

const auto* const webMedienTestEnvironment = ::testing::AddGlobalTestEnvironment(new WebMedienTestEnvironment);

} // namespace
