// One application object for the meter tests (port events and the receive timer run through its
// queue); the meter timer thread is joined when the tests end.

#include "base/translate.h"
#include "drivers/dmm/mmtimer.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

namespace {

class DmmTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        serialkit::ensureApplication();
        InitTranslations();
    }
    void TearDown() override { MeterTimerThreadBeenden(); }
};

const auto* const dmmTestEnvironment = ::testing::AddGlobalTestEnvironment(new DmmTestEnvironment);

} // namespace
