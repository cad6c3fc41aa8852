/*
 * Tests TMMTimer, whose ticks run on one thread shared by the timers. The handlers therefore touch
 * only atomics, and the tests poll for results with waitUntil. Covered are starting and
 * restarting, stopping from outside and from within a tick, and ending the shared thread with
 * MeterTimerThreadBeenden, after which a newly enabled timer brings it back.
 */
#include "drivers/dmm/mmtimer.h"

#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using serialkit::waitUntil;

namespace {

TEST(MMTimer, DefaultsAndTicksOnTheMeterThread)
{
    TMMTimer t;
    EXPECT_FALSE(t.Enabled());
    EXPECT_EQ(t.Interval(), 100u);
    EXPECT_EQ(t.Resolution(), 10u);
    EXPECT_EQ(t.TimerID(), 0);

    std::atomic<int> ticks{0};
    // Starts true and is only ever cleared, so a single tick on the wrong thread or with the wrong
    // sender is remembered.
    std::atomic<bool> aufMeterThread{true};
    t.OnTimer = [&](TMMTimer& sender) {
        if (&sender != &t || !ImMeterTimerThread())
            aufMeterThread = false;
        ++ticks;
    };
    t.SetInterval(5);
    t.SetEnabled(true);
    EXPECT_TRUE(t.Enabled());
    EXPECT_NE(t.TimerID(), 0);
    EXPECT_FALSE(ImMeterTimerThread());
    EXPECT_TRUE(waitUntil([&] { return ticks.load() >= 3; }));
    // Stopped before the function ends: the handler refers to locals declared after the timer,
    // which are destroyed before it.
    t.SetEnabled(false);
    EXPECT_TRUE(aufMeterThread.load());
    EXPECT_EQ(t.TimerID(), 0);
}

TEST(MMTimer, IntervalRestartsOnlyARunningTimer)
{
    TMMTimer t;
    t.SetInterval(250);
    EXPECT_EQ(t.Interval(), 250u);
    EXPECT_FALSE(t.Enabled()) << "setting it while stopped only stores it";
    EXPECT_EQ(t.TimerID(), 0);

    // At one minute no tick falls within the test, so the changed ID below can only come from the
    // new interval.
    t.SetInterval(60000);
    t.SetEnabled(true);
    const int32_t erste = t.TimerID();
    t.SetInterval(5);
    EXPECT_TRUE(t.Enabled());
    EXPECT_NE(t.TimerID(), erste) << "a running timer restarts";
    std::atomic<int> ticks{0};
    // The new period is what lets it tick within the wait (the old one was a minute).
    t.SetEnabled(false);
    // Assigned while the timer is stopped, so no tick can read the handler during the change.
    t.OnTimer = [&](TMMTimer&) { ++ticks; };
    t.SetInterval(60000);
    t.SetEnabled(true);
    t.SetInterval(5);
    EXPECT_TRUE(waitUntil([&] { return ticks.load() >= 2; }));
    t.SetResolution(1);
    EXPECT_EQ(t.Resolution(), 1u);
    EXPECT_TRUE(t.Enabled());
}

TEST(MMTimer, DisablingWaitsForARunningTick)
{
    TMMTimer t;
    std::atomic<bool> imTick{false};
    std::atomic<int> ticks{0};
    t.OnTimer = [&](TMMTimer&) {
        imTick = true;
        // Holds the tick open long enough for the disabling call to arrive in the middle of it. If
        // that call returned without waiting, imTick would still be true.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ++ticks;
        imTick = false;
    };
    t.SetInterval(1);
    t.SetEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return imTick.load(); }));
    t.SetEnabled(false);
    EXPECT_FALSE(imTick.load()) << "no tick runs once disabling returned";
    const int n = ticks.load();
    // Twenty periods of 1 ms: a timer that was still running would change the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ticks.load(), n);
}

TEST(MMTimer, StopsItselfFromItsOwnTick)
{
    TMMTimer t;
    std::atomic<int> ticks{0};
    t.OnTimer = [&](TMMTimer& s) {
        ++ticks;
        // Here the call comes from the tick itself, so it must not wait for that tick to end, or
        // the thread would block on itself.
        s.SetEnabled(false);
    };
    t.SetInterval(1);
    t.SetEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return !t.Enabled(); }));
    // Ten periods pass, so a second tick would show in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ticks.load(), 1);
}

TEST(MMTimer, ManyTimersShareTheThreadAndAreJoined)
{
    // Declared outside the block because both timers are destroyed while running, and a tick may
    // still use the counter until their destructors are done.
    std::atomic<int> ticks{0};
    {
        TMMTimer a, b;
        a.OnTimer = b.OnTimer = [&](TMMTimer&) { ++ticks; };
        a.SetInterval(2);
        b.SetInterval(3);
        a.SetEnabled(true);
        b.SetEnabled(true);
        EXPECT_TRUE(waitUntil([&] { return ticks.load() >= 6; }));
    } // destroyed while running
    MeterTimerThreadBeenden();
    TMMTimer c; // a timer after the join starts the thread again
    std::atomic<int> c_ticks{0};
    c.OnTimer = [&](TMMTimer&) { ++c_ticks; };
    c.SetInterval(1);
    c.SetEnabled(true);
    EXPECT_TRUE(waitUntil([&] { return c_ticks.load() >= 1; }));
    // Ending the thread also clears the timer's enabled state. It has to happen before the
    // function ends, since c_ticks is destroyed before c.
    MeterTimerThreadBeenden(); // a timer still running stops with the thread
    EXPECT_FALSE(c.Enabled());
    EXPECT_FALSE(ImMeterTimerThread());
}

} // namespace
