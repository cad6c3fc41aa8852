#pragma once
// The time the calling thread had for itself: the monotonic clock less the time the thread stood
// runnable while other work had the cores (the kernel's run-queue delay in
// /proc/thread-self/schedstat). A rate measured over it is the code's own, not its share of a
// busy machine: busy neighbours on a small machine leave it as it is. A stop of the whole process
// still counts as the thread's time (it waited for no core); where the file cannot be read it is
// the monotonic clock.
//
//   const int64_t t0 = serialkit::eigeneZeitNs();
//   ...;  // work, counted
//   const double jeMs = double(gezaehlt) * 1e6 / double(serialkit::eigeneZeitNs() - t0);

#include <chrono>
#include <cstdint>
#include <fstream>

namespace serialkit {

inline int64_t eigeneZeitNs()
{
    int64_t gerechnet = 0, gewartet = 0;
    std::ifstream f("/proc/thread-self/schedstat");
    if (!(f >> gerechnet >> gewartet))
        gewartet = 0;
    const auto jetzt = std::chrono::steady_clock::now().time_since_epoch();
    return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(jetzt).count()) - gewartet;
}

} // namespace serialkit
