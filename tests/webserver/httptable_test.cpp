#include "webserver/httptable.h"

#include "tests/support/httptablesim.h"

#include <QHostAddress>
#include <gtest/gtest.h>

#include <random>

// Thousands of seeded episodes of every mix of clients: each choice of the table holds the even
// shares (tests/support/httptablesim.h says which checks).
TEST(HttpTableTest, EveryChoiceKeepsTheSharesEven)
{
    int newcomers = 0, displaced = 0, waited = 0;
    for (uint32_t seed = 1; seed <= 2000; ++seed) {
        std::mt19937 random(seed);
        const httptablesim::Outcome out = httptablesim::RunEpisode([&](uint32_t n) { return n == 0 ? 0 : uint32_t(random() % n); }, 400);
        ASSERT_TRUE(out.Fault.empty()) << "seed " << seed << ": " << out.Fault;
        newcomers += out.Newcomers;
        displaced += out.Displaced;
        waited += out.Waited;
    }
    // The mixes reach every branch: requests in hand displaced, newcomers told to wait.
    EXPECT_GT(displaced, 0);
    EXPECT_GT(waited, 0);
    std::printf("[ %d newcomers, %d requests in hand displaced, %d told to come back or refused ]\n", newcomers, displaced, waited);
}

TEST(HttpTableTest, AHostIsCountedOnceWhateverItsAddressLooksLike)
{
    EXPECT_EQ(THttpTable::AddressKey(QHostAddress(QStringLiteral("::ffff:192.0.2.7"))), THttpTable::AddressKey(QHostAddress(QStringLiteral("192.0.2.7"))));
    EXPECT_NE(THttpTable::AddressKey(QHostAddress(QStringLiteral("192.0.2.7"))), THttpTable::AddressKey(QHostAddress(QStringLiteral("192.0.2.8"))));
    EXPECT_EQ(THttpTable::AddressKey(QHostAddress(QStringLiteral("2001:db8:1:2::1"))), THttpTable::AddressKey(QHostAddress(QStringLiteral("2001:db8:1:2:ab::9"))));
    EXPECT_NE(THttpTable::AddressKey(QHostAddress(QStringLiteral("2001:db8:1:2::1"))), THttpTable::AddressKey(QHostAddress(QStringLiteral("2001:db8:1:3::1"))));
}
