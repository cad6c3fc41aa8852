#pragma once
// The one clock of the system: the high-resolution counter with its frequency, the
// millisecond tick count and the local wall-clock time with its zone. Tests install a FakeClock
// to move time without sleeping.

#include <cstdint>
#include <string>

namespace platform {

// One moment of the local wall clock and the zone it was read in. Weekdays count 1 Sunday ..
// 7 Saturday. The wall clock may jump (daylight saving, a clock set by hand); utcMs does not
// jump with the zone, so code that compares moments compares utcMs.
struct LocalTime {
    int64_t utcMs = 0;     // milliseconds since 1970-01-01 00:00 UTC
    int32_t offsetSec = 0; // local time minus UTC
    bool dst = false;      // daylight saving time in force
    char zone[8] = {};     // the zone's abbreviation ("CET", "CEST"), cut to 7 characters
    int year = 1970, month = 1, day = 1;
    int dayOfWeek = 5;
    int hour = 0, minute = 0, second = 0, ms = 0;

    int secondOfDay() const { return (hour * 60 + minute) * 60 + second; }
    int64_t msOfDay() const { return int64_t(secondOfDay()) * 1000 + ms; }
};

// The counter and the tick count taken at one moment.
struct ClockReading {
    int64_t counter = 0;
    uint64_t tickMs = 0;
};

class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual int64_t counter() const = 0;   // high-resolution counter
    virtual int64_t frequency() const = 0; // counts per second
    virtual uint64_t tickMs() const = 0;   // milliseconds since some fixed start, 64 bits
    // Both at once; a clock that can should take them from one reading.
    virtual ClockReading reading() const { return {counter(), tickMs()}; }
    // Milliseconds since local midnight (0 .. 86399999): rules that follow the wall clock
    // (a reconnect only in seconds 0 and 30 of a minute) read it here.
    virtual int64_t msOfDay() const;
    // The wall clock as milliseconds since 1970-01-01 00:00 UTC.
    virtual int64_t utcMs() const;
    // Any moment in this clock's time zone (the process's zone, TZ, for the real clock).
    virtual LocalTime localTimeAt(int64_t utcMs) const;
    LocalTime localTime() const { return localTimeAt(utcMs()); }
};

// Installs a clock (nullptr: the real monotonic clock). Not owned.
void setClockSource(ClockSource* source);
ClockSource& clockSource();

inline int64_t perfCounter() { return clockSource().counter(); }
inline int64_t perfFrequency() { return clockSource().frequency(); }
inline uint64_t tickCount64() { return clockSource().tickMs(); }

// A pass is one simulated instant: the first component of a pass that asks for the time reads
// the clock, and the others in that pass get the same reading from passCounter() and
// passTickCount64() instead of reading the clock, which costs as much as a component's whole
// step; a pass that asks for no time reads no clock. Outside a pass (PassTime), and on any thread
// but the pass's, they read the clock. Code that measures a real wait inside a pass (a driver
// waiting for its device) keeps perfCounter()/tickCount64().
namespace clock_detail {
struct PassState {
    ClockReading now;
    int32_t depth = 0;
    bool taken = false; // now holds this pass's reading
};
inline thread_local PassState pass;
// Reading the clock out of line: a caller's path for a reading already taken then saves no
// registers.
const ClockReading& takePassReading();
uint64_t tickOutsidePass();
int64_t counterOutsidePass();
} // namespace clock_detail

// Opens a pass for its lifetime. A pass inside a pass (run while a component waits) is a later
// instant, and what follows it in the outer pass goes on from there.
class PassTime {
public:
    PassTime()
    {
        ++clock_detail::pass.depth;
        clock_detail::pass.taken = false;
    }
    ~PassTime() { --clock_detail::pass.depth; }
    PassTime(const PassTime&) = delete;
    PassTime& operator=(const PassTime&) = delete;

    static bool active() { return clock_detail::pass.depth > 0; }
    // After a real wait inside the pass: the next question reads the clock again.
    static void refresh() { clock_detail::pass.taken = false; }
};

inline int64_t passCounter()
{
    const clock_detail::PassState& p = clock_detail::pass;
    if (p.depth > 0 && p.taken) [[likely]]
        return p.now.counter;
    return p.depth > 0 ? clock_detail::takePassReading().counter : clock_detail::counterOutsidePass();
}
inline uint64_t passTickCount64()
{
    const clock_detail::PassState& p = clock_detail::pass;
    if (p.depth > 0 && p.taken) [[likely]]
        return p.now.tickMs;
    return p.depth > 0 ? clock_detail::takePassReading().tickMs : clock_detail::tickOutsidePass();
}

// Whether ms have passed since `seit` on the pass's clock; when they have, `seit` becomes now.
// A clock that went back restarts the wait: a period due every ms (a look for a device, a
// device's own clock).
inline bool passDue(uint64_t& seit, uint64_t ms)
{
    const uint64_t jetzt = passTickCount64();
    if (jetzt < seit)
        seit = jetzt;
    if (jetzt - seit < ms)
        return false;
    seit = jetzt;
    return true;
}

// The 32-bit tick count that old code compares; it wraps after 49.7 days.
inline uint32_t tickCount() { return static_cast<uint32_t>(clockSource().tickMs()); }
inline int64_t msOfDay() { return clockSource().msOfDay(); }
// The second within the current minute (0 .. 59) of the local time of day.
inline int secondOfMinute() { return int(msOfDay() / 1000 % 60); }
inline LocalTime localTime() { return clockSource().localTime(); }
inline LocalTime localTimeAt(int64_t utc) { return clockSource().localTimeAt(utc); }
// The first moment (UTC milliseconds) at which the clock's zone shows this local date and time.
// A time the zone skips (the hour lost in spring) gives the moment the clock jumps over it; a
// time shown twice (autumn) gives its first showing.
int64_t utcMsOfLocal(int year, int month, int day, int hour, int minute, int second, int ms = 0);

// A clock that moves only when told; frequency 10 MHz like the usual performance counter. Its
// wall clock (Monday 5 January 2026, 12:00:00.000 local time at first) moves with the counter;
// its zone is the process's (TZ) unless set.
class FakeClock final : public ClockSource {
public:
    FakeClock();
    int64_t counter() const override { return nanos_ / 100; }
    int64_t frequency() const override { return 10'000'000; }
    uint64_t tickMs() const override { return static_cast<uint64_t>(nanos_ / 1'000'000); }
    int64_t msOfDay() const override { return localTime().msOfDay(); }
    int64_t utcMs() const override { return utcStartMs_ + nanos_ / 1'000'000; }
    LocalTime localTimeAt(int64_t utcMs) const override;

    void advanceMs(int64_t ms) { nanos_ += ms * 1'000'000; }
    void advanceNs(int64_t ns) { nanos_ += ns; }
    // The time of day on the current local date.
    void setTimeOfDay(int hour, int minute, int second, int ms = 0);
    // The local date and time (as utcMsOfLocal reads it) in the zone, an IANA name such as
    // "Europe/Berlin"; an empty zone keeps the current one.
    void setLocalTime(int year, int month, int day, int hour, int minute, int second, int ms = 0,
                      const std::string& zone = {});
    void setUtcMs(int64_t utc) { utcStartMs_ = utc - nanos_ / 1'000'000; }
    void setZone(const std::string& zone) { zone_ = zone; }
    const std::string& zone() const { return zone_; }

private:
    int64_t nanos_ = 1'000'000'000; // not zero, so code that treats 0 as "never" is exercised
    int64_t utcStartMs_ = 0;
    std::string zone_; // empty: the process's zone
};

// Installs a fake clock for the lifetime of the object.
class ScopedFakeClock {
public:
    ScopedFakeClock() { setClockSource(&clock); }
    ~ScopedFakeClock() { setClockSource(nullptr); }
    FakeClock clock;
};

} // namespace platform
