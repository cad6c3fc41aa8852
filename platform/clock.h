#pragma once
// The one clock of the system: the high-resolution counter with its frequency and the
// millisecond tick count. Tests install a FakeClock to move time without sleeping.

#include <cstdint>

namespace platform {

class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual int64_t counter() const = 0;   // high-resolution counter
    virtual int64_t frequency() const = 0; // counts per second
    virtual uint64_t tickMs() const = 0;   // milliseconds since some fixed start, 64 bits
    // Milliseconds since local midnight (0 .. 86399999): rules that follow the wall clock
    // (a reconnect only in seconds 0 and 30 of a minute) read it here.
    virtual int64_t msOfDay() const;
};

// Installs a clock (nullptr: the real monotonic clock). Not owned.
void setClockSource(ClockSource* source);
ClockSource& clockSource();

inline int64_t perfCounter() { return clockSource().counter(); }
inline int64_t perfFrequency() { return clockSource().frequency(); }
inline uint64_t tickCount64() { return clockSource().tickMs(); }
// The 32-bit tick count that old code compares; it wraps after 49.7 days.
inline uint32_t tickCount() { return static_cast<uint32_t>(clockSource().tickMs()); }
inline int64_t msOfDay() { return clockSource().msOfDay(); }
// The second within the current minute (0 .. 59) of the local time of day.
inline int secondOfMinute() { return int(msOfDay() / 1000 % 60); }

// A clock that moves only when told; frequency 10 MHz like the usual performance counter.
class FakeClock final : public ClockSource {
public:
    int64_t counter() const override { return nanos_ / 100; }
    int64_t frequency() const override { return 10'000'000; }
    uint64_t tickMs() const override { return static_cast<uint64_t>(nanos_ / 1'000'000); }
    // The time of day moves with the counter from where it was set (12:00:00.000 at first).
    int64_t msOfDay() const override
    {
        constexpr int64_t day = 86'400'000;
        return ((dayStartMs_ + nanos_ / 1'000'000) % day + day) % day;
    }
    void advanceMs(int64_t ms) { nanos_ += ms * 1'000'000; }
    void advanceNs(int64_t ns) { nanos_ += ns; }
    void setTimeOfDay(int hour, int minute, int second, int ms = 0)
    {
        dayStartMs_ = ((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + ms - nanos_ / 1'000'000;
    }

private:
    int64_t nanos_ = 1'000'000'000; // not zero, so code that treats 0 as "never" is exercised
    int64_t dayStartMs_ = 12 * 3'600'000 - 1000;
};

// Installs a fake clock for the lifetime of the object.
class ScopedFakeClock {
public:
    ScopedFakeClock() { setClockSource(&clock); }
    ~ScopedFakeClock() { setClockSource(nullptr); }
    FakeClock clock;
};

} // namespace platform
