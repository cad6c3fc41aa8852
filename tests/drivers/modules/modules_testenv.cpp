// One application object for the module driver tests (sockets, queued port events, dialogs) and
// the driver table.

#include "base/translate.h"
#include "core/klassenregister.h"
#include "drivers/modules/modulklassen.h"
#include "tests/support/serialkit.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class ModulTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The configuration dialogs need widgets: an application of their kind comes first.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_drivers_modules";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        serialkit::ensureApplication();
        InitTranslations();
        RegisterKernKlassen();
        RegisterTreiber(ModulKlassen());
    }
};

const auto* const modulTestEnvironment = ::testing::AddGlobalTestEnvironment(new ModulTestEnvironment);

} // namespace
