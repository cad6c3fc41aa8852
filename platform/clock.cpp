/*
 * Reads the system's monotonic and wall clocks and converts between UTC moments and local date and
 * time. Callers reach the time through one atomic pointer, which names the built-in monotonic
 * clock until another source is installed. A local time is built from a UTC moment plus the zone's
 * offset at that moment; the way back asks the same clock for offsets around the wanted time and
 * tests which one fits. The reading shared within a pass is kept per thread.
 */
#include "platform/clock.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <time.h>

namespace platform {
namespace {

// 10 MHz like the usual performance counter: callers scale counts by 1000 or 1000000 before
// dividing by the frequency, which would overflow 64 bits within hours at 1 GHz.
class MonotonicClock final : public ClockSource {
public:
    int64_t counter() const override { return nowNs() / 100; }
    int64_t frequency() const override { return 10'000'000; }
    uint64_t tickMs() const override { return static_cast<uint64_t>(nowNs() / 1'000'000); }
    ClockReading reading() const override
    {
        // One nowNs() serves both values, so counter and tick count describe the same instant; two
        // separate reads could fall on either side of a millisecond step.
        const int64_t ns = nowNs();
        return {ns / 100, static_cast<uint64_t>(ns / 1'000'000)};
    }

private:
    static int64_t nowNs()
    {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    }
};

MonotonicClock gMonotonic;
// Read from worker threads too; a test may install its clock meanwhile.
std::atomic<ClockSource*> gSource{&gMonotonic};

} // namespace

int64_t ClockSource::msOfDay() const
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    // For example 12:00:30.250 gives (12 * 60 + 0) * 60 + 30 = 43230 seconds, so 43230250.
    return ((int64_t(local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

int64_t ClockSource::utcMs() const
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

namespace {

// Rounds toward minus infinity, where C++ division rounds toward zero. Moments before 1970 need
// this: -1 ms divided by 1000 gives second -1 here, not 0.
int64_t clockFloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

void clockSetZoneName(LocalTime& t, const char* name)
{
    std::strncpy(t.zone, name ? name : "", sizeof t.zone - 1);
    // strncpy writes no terminator when the name fills the space it was given, so the last byte is
    // set by hand.
    t.zone[sizeof t.zone - 1] = 0;
}

// The fields of a local moment from its UTC time and offset.
void clockFillFields(LocalTime& t)
{
    const int64_t local = t.utcMs + int64_t(t.offsetSec) * 1000;
    const int64_t days = clockFloorDiv(local, 86'400'000);
    // With floored days this stays within 0 .. 86399999 even before 1970: local -1 gives day -1
    // and 86399999, which is 31 December 1969, 23:59:59.999.
    const int64_t inDay = local - days * 86'400'000;
    const QDate d = QDate(1970, 1, 1).addDays(days);
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.dayOfWeek = d.dayOfWeek() % 7 + 1; // Qt counts Monday 1 .. Sunday 7
    t.hour = int(inDay / 3'600'000);
    t.minute = int(inDay / 60'000 % 60);
    t.second = int(inDay / 1000 % 60);
    t.ms = int(inDay % 1000);
}

LocalTime clockProcessZone(int64_t utc)
{
    LocalTime t;
    t.utcMs = utc;
    const time_t secs = time_t(clockFloorDiv(utc, 1000));
    tm local;
    localtime_r(&secs, &local);
    // Only the offset, the daylight flag and the zone name are taken from localtime_r;
    // clockFillFields derives the date and time, so both zone paths share the same arithmetic.
    t.offsetSec = int32_t(local.tm_gmtoff);
    t.dst = local.tm_isdst > 0;
    clockSetZoneName(t, local.tm_zone);
    clockFillFields(t);
    return t;
}

LocalTime clockNamedZone(const std::string& zone, int64_t utc)
{
    // One zone object per thread, made again only when another zone is asked for.
    thread_local std::string cachedName;
    thread_local QTimeZone cached;
    // The validity test also covers a thread's first call with an empty name, which would
    // otherwise match the empty cachedName.
    if (cachedName != zone || !cached.isValid()) {
        cached = QTimeZone(QByteArray::fromStdString(zone));
        cachedName = zone;
    }
    // A name that Qt does not know falls back to the process's zone instead of failing.
    if (!cached.isValid())
        return clockProcessZone(utc);
    LocalTime t;
    t.utcMs = utc;
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(clockFloorDiv(utc, 1000) * 1000, QTimeZone::utc());
    t.offsetSec = cached.offsetFromUtc(when);
    t.dst = cached.isDaylightTime(when);
    clockSetZoneName(t, cached.abbreviation(when).toStdString().c_str());
    clockFillFields(t);
    return t;
}

} // namespace

LocalTime ClockSource::localTimeAt(int64_t utc) const { return clockProcessZone(utc); }

namespace {

// Tries the offsets in force a day before and a day after the wanted time. For Berlin, 25 October
// 2026 at 02:30, the earlier offset of 2 h gives 00:30 UTC, where it still holds, so the first of
// the two showings is returned.
int64_t clockUtcOfLocal(const ClockSource& c, int year, int month, int day, int hour, int minute, int second, int ms)
{
    // The local time read as if it were UTC; it is wrong by exactly the offset being looked for.
    const int64_t naive = QDate(1970, 1, 1).daysTo(QDate(year, month, day)) * 86'400'000 +
                          ((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + ms;
    const int32_t before = c.localTimeAt(naive - 86'400'000).offsetSec;
    const int32_t after = c.localTimeAt(naive + 86'400'000).offsetSec;
    const int64_t first = naive - int64_t(before) * 1000;
    if (c.localTimeAt(first).offsetSec == before)
        return first; // the earlier offset still holds: the time's first showing
    const int64_t second2 = naive - int64_t(after) * 1000;
    if (c.localTimeAt(second2).offsetSec == after)
        return second2;
    // Skipped: the jump lies between the two readings; find it to the millisecond.
    int64_t lo = std::min(first, second2), hi = std::max(first, second2);
    // lo keeps the earlier offset and hi the later one, so hi ends on the first millisecond after
    // the jump. For Berlin, 29 March 2026 at 02:30, the search runs from 00:30 to 01:30 UTC and
    // ends at 01:00 UTC.
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        (c.localTimeAt(mid).offsetSec == before ? lo : hi) = mid;
    }
    return hi;
}

} // namespace

int64_t utcMsOfLocal(int year, int month, int day, int hour, int minute, int second, int ms)
{
    return clockUtcOfLocal(clockSource(), year, month, day, hour, minute, second, ms);
}

FakeClock::FakeClock() { setLocalTime(2026, 1, 5, 12, 0, 0, 0); }

LocalTime FakeClock::localTimeAt(int64_t utc) const
{
    return zone_.empty() ? clockProcessZone(utc) : clockNamedZone(zone_, utc);
}

void FakeClock::setTimeOfDay(int hour, int minute, int second, int ms)
{
    // The date comes from the fake clock's own zone. Only the wall clock is moved; counter and
    // tick count stay where they were.
    const LocalTime t = localTime();
    setLocalTime(t.year, t.month, t.day, hour, minute, second, ms);
}

void FakeClock::setLocalTime(int year, int month, int day, int hour, int minute, int second, int ms,
                             const std::string& zone)
{
    if (!zone.empty())
        zone_ = zone;
    // The zone must be stored before this call, because the conversion asks this clock's
    // localTimeAt for its offsets.
    setUtcMs(clockUtcOfLocal(*this, year, month, day, hour, minute, second, ms));
}

// Release here pairs with acquire in clockSource(), so a thread that sees the new pointer also
// sees the finished clock behind it. Nothing waits for threads still using the previous clock, so
// that one has to outlive their calls.
void setClockSource(ClockSource* source) { gSource.store(source ? source : &gMonotonic, std::memory_order_release); }
ClockSource& clockSource() { return *gSource.load(std::memory_order_acquire); }

namespace clock_detail {
// The reference points into the thread's own pass state and is overwritten by that thread's next
// reading.
const ClockReading& takePassReading()
{
    PassState& p = pass;
    p.now = clockSource().reading();
    p.taken = true;
    return p.now;
}
uint64_t tickOutsidePass() { return clockSource().tickMs(); }
int64_t counterOutsidePass() { return clockSource().counter(); }
} // namespace clock_detail

} // namespace platform
