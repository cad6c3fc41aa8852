// One application object for the serial tests: port events are delivered through its queue.

#include "base/translate.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

namespace {

class SerialTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        serialkit::ensureApplication();
        InitTranslations();
    }
};

const auto* const serialTestEnvironment = ::testing::AddGlobalTestEnvironment(new SerialTestEnvironment);

} // namespace
