// One application object for the whole test program (widgets need it), the translation table,
// and the element classes the tests create by name: the test element and the decorative ones.

#include "panel/elementklassen.h"
#include "panel/elements/beschriftung.h"
#include "panel_testsupport.h"

#include <QApplication>

namespace {

class PanelTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_panel";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives for the whole test program
        }
        InitTranslations();
        RegisterDesignKlasse();
        RegisterDekorElemente();
        ElementKlassen().Register<TTestElement>(QStringLiteral("TTestElement"));
    }
};

const auto* const panelTestEnvironment = ::testing::AddGlobalTestEnvironment(new PanelTestEnvironment);

} // namespace
