// One application object for the module driver tests (sockets, queued port events, the selection
// dialog) and the driver table.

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
        // Widgets for the selection dialog; the drivers themselves need no more than events.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_drivers_modules";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        InitTranslations();
        RegisterKernKlassen();
        RegisterTreiber(ModulKlassen());
    }
};

const auto* const modulTestEnvironment = ::testing::AddGlobalTestEnvironment(new ModulTestEnvironment);

} // namespace
