#pragma once
// A fake clock that moves on by a step at every reading of the counter or the tick count, for the
// lifetime of the object: a wait that spins on the clock (a driver's pause after a send) ends by
// the clock it waits on, whoever calls it and whatever hooks its port has. The test still sets
// the time of day where its rule needs it.

#include "platform/clock.h"

#include <cstdint>

class SchreitendeUhr final : public platform::ClockSource {
public:
    explicit SchreitendeUhr(int64_t schrittNs) : schrittNs_(schrittNs) { platform::setClockSource(this); }
    ~SchreitendeUhr() override { platform::setClockSource(nullptr); }
    SchreitendeUhr(const SchreitendeUhr&) = delete;
    SchreitendeUhr& operator=(const SchreitendeUhr&) = delete;

    int64_t counter() const override
    {
        clock.advanceNs(schrittNs_);
        return clock.counter();
    }
    int64_t frequency() const override { return clock.frequency(); }
    uint64_t tickMs() const override
    {
        clock.advanceNs(schrittNs_);
        return clock.tickMs();
    }
    int64_t msOfDay() const override { return clock.msOfDay(); }
    int64_t utcMs() const override { return clock.utcMs(); }
    platform::LocalTime localTimeAt(int64_t utc) const override { return clock.localTimeAt(utc); }

    mutable platform::FakeClock clock;

private:
    const int64_t schrittNs_;
};
