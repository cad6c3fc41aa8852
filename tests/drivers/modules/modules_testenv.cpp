// One application object for the module driver tests (sockets, queued port events, dialogs) and
// the driver table.

#include "base/translate.h"
#include "core/klassenregister.h"
#include "drivers/modules/modulklassen.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

namespace {

class ModulTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        serialkit::ensureApplication();
        InitTranslations();
        RegisterKernKlassen();
        RegisterTreiber(ModulKlassen());
    }
};

const auto* const modulTestEnvironment = ::testing::AddGlobalTestEnvironment(new ModulTestEnvironment);

} // namespace
