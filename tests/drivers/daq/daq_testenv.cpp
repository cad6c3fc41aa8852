// One application object for the acquisition driver tests, the translations and the driver table.

#include "base/translate.h"
#include "core/klassenregister.h"
#include "drivers/daq/daqklassen.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

namespace {

class DaqTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        serialkit::ensureApplication();
        InitTranslations();
        RegisterKernKlassen();
        RegisterDaqTreiber();
    }
};

const auto* const daqTestEnvironment = ::testing::AddGlobalTestEnvironment(new DaqTestEnvironment);

} // namespace
