/*
 * Checks the clock functions against a fake clock that moves only by explicit advances, and in a
 * few tests against the real one. A ScopedFakeClock becomes the source behind clockSource() for
 * its scope, so counter, tick count, local time and time of day come from one movable instant. The
 * expected numbers rest on a 10 MHz counter: 1 ms is 10,000 counts. The PassTime test nests
 * scopes, so its expected values depend on the advances made before them.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <thread>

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

    // One count lasts 100 ns, so the counter moves by 1 while the millisecond tick stays where it
    // was.
    fake.clock.advanceNs(100);
    EXPECT_EQ(perfCounter() - counter, 250 * perfFrequency() / 1000 + 1);
    EXPECT_EQ(tickCount64() - tick, 250u);
}

TEST(Clock, ThirtyTwoBitTickWrapsSixtyFourBitDoesNot)
{
    ScopedFakeClock fake;
    const uint64_t wrap = uint64_t(1) << 32;
    // Lands on 2^32 - 1, the last value 32 bits can hold; the fake's start tick must lie below
    // that.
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
    // Taken before the fake exists, so its address can be compared during and after the scope.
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
    // 29.500 s plus 500 ms gives second 30, and 30,000 ms more reach midnight.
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

namespace {

// Berlin: CET (+1 h), CEST (+2 h) from 29 March 2026 02:00 to 25 October 2026 03:00.
TEST(Clock, FakeLocalTimeCarriesItsZoneAcrossTheDaylightSavingChanges)
{
    ScopedFakeClock fake;
    // The last second of winter time: one second later the clock shows 3:00:00, as hour 2 is
    // skipped.
    fake.clock.setLocalTime(2026, 3, 29, 1, 59, 59, 0, "Europe/Berlin");
    LocalTime t = localTime();
    EXPECT_EQ(t.offsetSec, 3600);
    EXPECT_FALSE(t.dst);
    EXPECT_STREQ(t.zone, "CET");
    EXPECT_EQ(t.dayOfWeek, 1); // Sunday
    fake.clock.advanceMs(1000);
    t = localTime();
    EXPECT_EQ(t.hour, 3);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.offsetSec, 7200);
    EXPECT_TRUE(t.dst);
    EXPECT_STREQ(t.zone, "CEST");
    EXPECT_EQ(msOfDay(), 3 * 3'600'000);

    // No zone is passed, and the checks need Berlin to be still in force. 2:59:59 at its first
    // showing is 00:59:59 UTC; a second later it is 2:00:00 CET.
    fake.clock.setLocalTime(2026, 10, 25, 2, 59, 59);
    EXPECT_TRUE(localTime().dst) << "a time shown twice is taken at its first showing";
    const int64_t vorher = localTime().utcMs;
    fake.clock.advanceMs(1000);
    t = localTime();
    EXPECT_EQ(t.hour, 2);
    EXPECT_EQ(t.minute, 0);
    EXPECT_FALSE(t.dst);
    EXPECT_EQ(t.utcMs - vorher, 1000) << "the moment moves on while the wall clock goes back";
}

TEST(Clock, LocalTimesMapToMoments)
{
    ScopedFakeClock fake;
    fake.clock.setZone("Europe/Berlin");
    const int64_t drei = utcMsOfLocal(2026, 3, 29, 3, 0, 0);
    EXPECT_EQ(utcMsOfLocal(2026, 3, 29, 2, 30, 0), drei) << "the skipped hour comes at the jump";
    EXPECT_EQ(drei - utcMsOfLocal(2026, 3, 29, 1, 59, 59), 1000);
    // 1:30 CEST is 23:30 UTC and the first 2:30 is 00:30 UTC, one hour on; the second showing
    // would be two hours on.
    EXPECT_EQ(utcMsOfLocal(2026, 10, 25, 2, 30, 0), utcMsOfLocal(2026, 10, 25, 1, 30, 0) + 3'600'000);
    EXPECT_EQ(localTimeAt(utcMsOfLocal(2026, 1, 5, 8, 0, 0)).hour, 8);
    // Midnight CET is 23:00 UTC of the day before.
    EXPECT_EQ(utcMsOfLocal(2026, 1, 5, 0, 0, 0) % 86'400'000, 23 * 3'600'000);
}

TEST(Clock, SetTimeOfDayKeepsTheDateAndTheDefaultIsAMondayNoon)
{
    ScopedFakeClock fake;
    fake.clock.setZone("Europe/Berlin");
    fake.clock.setLocalTime(2026, 1, 5, 12, 0, 0);
    LocalTime t = localTime();
    EXPECT_EQ(t.dayOfWeek, 2);
    EXPECT_EQ(msOfDay(), 12 * 3'600'000);
    // Only the time of day changes, so 100 ms later the date goes from Monday the 5th to Tuesday
    // the 6th.
    fake.clock.setTimeOfDay(23, 59, 59, 900);
    fake.clock.advanceMs(100);
    t = localTime();
    EXPECT_EQ(t.day, 6);
    EXPECT_EQ(t.dayOfWeek, 3);
    EXPECT_EQ(t.msOfDay(), 0);
}

TEST(Clock, RealLocalTimeAgreesWithItsTimeOfDay)
{
    const LocalTime t = localTime();
    EXPECT_GE(t.dayOfWeek, 1);
    EXPECT_LE(t.dayOfWeek, 7);
    // The two clock readings are taken one after the other, hence a tolerance.
    EXPECT_LT(std::llabs(t.utcMs - clockSource().utcMs()), 5000);
}

} // namespace

namespace {

// A pass holds one instant; outside a pass, and on other threads, the clock is read.
TEST(Clock, PassTimeHoldsOneInstantPerPassAndReadsTheClockOutside)
{
    ScopedFakeClock fake;
    ASSERT_FALSE(PassTime::active());
    fake.clock.advanceMs(7);
    EXPECT_EQ(passCounter(), perfCounter());
    EXPECT_EQ(passTickCount64(), tickCount64());

    int64_t start = 0;
    {
        const PassTime pass;
        fake.clock.advanceMs(1); // the instant is read when first asked for
        start = perfCounter();
        EXPECT_EQ(passCounter(), start);
        const uint64_t startTick = tickCount64();
        fake.clock.advanceMs(3);
        EXPECT_EQ(passCounter(), start);
        EXPECT_EQ(passTickCount64(), startTick);
        EXPECT_EQ(perfCounter(), start + 30'000) << "the clock itself moves on";

        int64_t anderer = 0;
        // The join makes sure anderer is written before it is read.
        std::thread([&] { anderer = passCounter(); }).join();
        EXPECT_EQ(anderer, perfCounter()) << "another thread is in no pass";

        {
            // A pass run inside the pass (while a component waits) is a later instant, and
            // what follows it in the outer pass goes on from there.
            const PassTime innen;
            EXPECT_EQ(passCounter(), start + 30'000);
            fake.clock.advanceMs(2);
        }
        EXPECT_TRUE(PassTime::active());
        // The outer pass takes over the inner pass's instant, not the clock's, which is already at
        // 50,000; refresh() then reads it anew.
        EXPECT_EQ(passCounter(), start + 30'000);
        PassTime::refresh();
        EXPECT_EQ(passCounter(), start + 50'000);
        EXPECT_EQ(passTickCount64(), startTick + 5);
    }
    EXPECT_FALSE(PassTime::active());
    fake.clock.advanceMs(1);
    EXPECT_EQ(passCounter(), start + 60'000);
    {
        const PassTime zweiter; // a new pass is a new instant
        EXPECT_EQ(passCounter(), start + 60'000);
        fake.clock.advanceMs(1);
        EXPECT_EQ(passCounter(), start + 60'000);
    }
    EXPECT_EQ(passTickCount64(), tickCount64());
    PassTime::refresh(); // outside a pass it opens none
    EXPECT_FALSE(PassTime::active());
}

} // namespace
