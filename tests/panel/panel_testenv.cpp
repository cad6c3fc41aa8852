// One application object for the whole test program (widgets need it), the translation table,
// and the element classes the tests create by name.

#include "panel/elementklassen.h"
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
        auto& r = ElementKlassen();
        r.Register<TTestElement>(QStringLiteral("TTestElement"));
        // Stand-ins for the decorative classes, which the surface tells apart by name.
        for (const char* name : {"TBeschriftung", "TFlaeche", "TRahmen", "TSkale", "TLogo"})
            r.Register<TTestElement>(QString::fromLatin1(name));
    }
};

const auto* const panelTestEnvironment = ::testing::AddGlobalTestEnvironment(new PanelTestEnvironment);

} // namespace
