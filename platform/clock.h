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
};

// Installs a clock (nullptr: the real monotonic clock). Not owned.
void setClockSource(ClockSource* source);
ClockSource& clockSource();

inline int64_t perfCounter() { return clockSource().counter(); }
inline int64_t perfFrequency() { return clockSource().frequency(); }
inline uint64_t tickCount64() { return clockSource().tickMs(); }
// The 32-bit tick count that old code compares; it wraps after 49.7 days.
inline uint32_t tickCount() { return static_cast<uint32_t>(clockSource().tickMs()); }

// A clock that moves only when told; frequency 10 MHz like the usual performance counter.
class FakeClock final : public ClockSource {
public:
    int64_t counter() const override { return nanos_ / 100; }
    int64_t frequency() const override { return 10'000'000; }
    uint64_t tickMs() const override { return static_cast<uint64_t>(nanos_ / 1'000'000); }
    void advanceMs(int64_t ms) { nanos_ += ms * 1'000'000; }
    void advanceNs(int64_t ns) { nanos_ += ns; }

private:
    int64_t nanos_ = 1'000'000'000; // not zero, so code that treats 0 as "never" is exercised
};

// Installs a fake clock for the lifetime of the object.
class ScopedFakeClock {
public:
    ScopedFakeClock() { setClockSource(&clock); }
    ~ScopedFakeClock() { setClockSource(nullptr); }
    FakeClock clock;
};

} // namespace platform
