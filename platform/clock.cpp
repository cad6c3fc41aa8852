#include "platform/clock.h"

#include <atomic>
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
    return ((int64_t(local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void setClockSource(ClockSource* source) { gSource.store(source ? source : &gMonotonic, std::memory_order_release); }
ClockSource& clockSource() { return *gSource.load(std::memory_order_acquire); }

} // namespace platform
