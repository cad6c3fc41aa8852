// One application object for the network driver tests (sockets, queued port events) and the
// driver table.

#include "base/translate.h"
#include "core/klassenregister.h"
#include "drivers/net/netklassen.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

namespace {

class NetTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        serialkit::ensureApplication();
        InitTranslations();
        RegisterKernKlassen();
        RegisterNetTreiber();
    }
};

const auto* const netTestEnvironment = ::testing::AddGlobalTestEnvironment(new NetTestEnvironment);

} // namespace
