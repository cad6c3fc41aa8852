// Whole serial drivers through a seeded fault mix on the answer simulation's in-memory line
// (tests/support/antwortsim.h): the first byte picks the device row, the next eight the episode's
// seed. Every value shown is its question's answer, and after the faults every question is
// answered again in time; a finding aborts with the command that replays it with its timeline.
// Episodes left out (a lone stray where a one-byte answer never came) are no finding.

#include "tests/support/antwortsim.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    const auto& reihen = antwortsim::reihen();
    const antwortsim::Reihe& r = *reihen[data[0] % reihen.size()];
    uint64_t saat = 0;
    std::memcpy(&saat, data + 1, sizeof saat);
    const antwortsim::Ergebnis e = antwortsim::episode(r, saat);
    if (e.falsch) {
        std::fprintf(stderr, "%s seed %llu: %s\n  mix: %s\n  replay: %s build/tests/test_drivers_serial "
                             "--gtest_filter='Reihen/AntwortSim.Every*'\n",
                     antwortsim::reihenName(r).c_str(), static_cast<unsigned long long>(saat), e.fehler.c_str(),
                     e.mischung.c_str(), antwortsim::wiederholung(r, saat).c_str());
        std::abort();
    }
    return 0;
}
