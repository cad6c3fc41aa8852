// The web server's connection table under a mix of clients the input chooses (its bytes are the
// episode's random numbers; past its end a generator seeded from it goes on): every choice of the
// table keeps the even shares (tests/support/httptablesim.h).

#include "tests/support/httptablesim.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t seed = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 16777619u;
    std::mt19937 random(seed);
    size_t at = 0;
    const auto pick = [&](uint32_t n) -> uint32_t {
        if (n == 0)
            return 0;
        uint32_t v;
        if (at + 2 <= size) {
            v = uint32_t(data[at] | data[at + 1] << 8);
            at += 2;
        } else {
            v = uint32_t(random());
        }
        return v % n;
    };
    const httptablesim::Outcome out = httptablesim::RunEpisode(pick, 600);
    if (!out.Fault.empty()) {
        std::fprintf(stderr, "%s\n", out.Fault.c_str());
        std::abort();
    }
    return 0;
}
