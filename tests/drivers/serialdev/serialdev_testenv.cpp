// One application object for the serial device tests (queued port events) and the driver table.

#include "base/translate.h"
#include "core/klassenregister.h"
#include "drivers/serialdev/serialdevklassen.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

namespace {

class SerialDevTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        serialkit::ensureApplication();
        InitTranslations();
        RegisterKernKlassen();
        RegisterSerialDevTreiber();
    }
};

const auto* const serialDevTestEnvironment = ::testing::AddGlobalTestEnvironment(new SerialDevTestEnvironment);

} // namespace
