#include "platform/clock.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(Clock, FakeClockMovesOnlyWhenTold)
{
    ScopedFakeClock fake;
    EXPECT_EQ(&clockSource(), &fake.clock);
    const int64_t counter = perfCounter();
    const uint64_t tick = tickCount64();
    EXPECT_EQ(perfCounter(), counter);
    EXPECT_NE(tick, 0u);

    fake.clock.advanceMs(250);
    EXPECT_EQ(perfCounter() - counter, 250 * perfFrequency() / 1000);
    EXPECT_EQ(tickCount64() - tick, 250u);

    fake.clock.advanceNs(100);
    EXPECT_EQ(perfCounter() - counter, 250 * perfFrequency() / 1000 + 1);
    EXPECT_EQ(tickCount64() - tick, 250u);
}

TEST(Clock, ThirtyTwoBitTickWrapsSixtyFourBitDoesNot)
{
    ScopedFakeClock fake;
    const uint64_t wrap = uint64_t(1) << 32;
    fake.clock.advanceMs(int64_t(wrap - 1 - tickCount64()));
    EXPECT_EQ(tickCount64(), wrap - 1);
    EXPECT_EQ(tickCount(), 0xFFFFFFFFu);
    const uint32_t before = tickCount();

    fake.clock.advanceMs(2);
    EXPECT_EQ(tickCount64(), wrap + 1);
    EXPECT_EQ(tickCount(), 1u);
    EXPECT_EQ(uint32_t(tickCount() - before), 2u); // unsigned differences still work across the wrap
}

TEST(Clock, RealClockIsBackAfterTheFake)
{
    ClockSource* real = &clockSource();
    {
        ScopedFakeClock fake;
        EXPECT_NE(&clockSource(), real);
    }
    EXPECT_EQ(&clockSource(), real);
    const int64_t a = perfCounter();
    EXPECT_GE(perfCounter(), a);
    // Scaling absolute counts to microseconds must not overflow for years of uptime.
    EXPECT_LE(perfFrequency(), 10'000'000);
}

} // namespace

namespace {

TEST(Clock, FakeTimeOfDayMovesWithTheCounterAndWrapsAtMidnight)
{
    ScopedFakeClock fake;
    fake.clock.setTimeOfDay(23, 59, 29, 500);
    EXPECT_EQ(secondOfMinute(), 29);
    fake.clock.advanceMs(500);
    EXPECT_EQ(secondOfMinute(), 30);
    fake.clock.advanceMs(30'000);
    EXPECT_EQ(msOfDay(), 0); // midnight
    EXPECT_EQ(secondOfMinute(), 0);
}

TEST(Clock, RealTimeOfDayIsWithinADay)
{
    const int64_t ms = msOfDay();
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 86'400'000);
}

} // namespace
