#include "tests/drivers/dmm/messstrom_testhelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Thousands of simulated streams of every row, each from its own seed; a finding names the row
// and the seed that replays it. TESSEL_MESSSTROM_STROEME sets how many streams a row runs (the
// fuzz stage runs millions), TESSEL_MESSSTROM_SAAT where the seeds begin; TESSEL_MESSSTROM_REIHE
// picks one row, TESSEL_MESSSTROM_ZEIGEN prints each stream and what was read.
TEST(Messstrom, EveryRowReadsOnlyFramesTheMeterSentAndReadsThemAgainWithinThreeFrames)
{
    const char* anzahl = std::getenv("TESSEL_MESSSTROM_STROEME");
    const char* saat = std::getenv("TESSEL_MESSSTROM_SAAT");
    const uint64_t n = anzahl ? std::strtoull(anzahl, nullptr, 10) : 600;
    const uint64_t ab = saat ? std::strtoull(saat, nullptr, 10) : 1;
    const char* nur = std::getenv("TESSEL_MESSSTROM_REIHE"); // one row only, by its name
    for (const messstrom::TReihe& r : messstrom::reihen()) {
        if (nur && std::string(nur) != r.name)
            continue;
        SCOPED_TRACE(r.name);
        messstrom::TErgebnis e;
        for (uint64_t s = ab; s < ab + n && e.fehler.empty(); ++s)
            messstrom::strom(r, s, e);
        EXPECT_EQ(e.fehler, "");
        // Most streams are judged, and they hold frames that had to be read.
        EXPECT_LT(e.ausgelassen * 2, e.stroeme);
        EXPECT_GT(e.faellig, e.stroeme);
        std::printf("%-14s %llu streams, %llu left out, %llu whole frames, %llu due, %llu read\n", r.name,
                    (unsigned long long)e.stroeme, (unsigned long long)e.ausgelassen, (unsigned long long)e.frames,
                    (unsigned long long)e.faellig, (unsigned long long)e.gelesen);
    }
}

// Streams that once found a fault, each replayed alone: a learnt length from frames not in a row
// (pieces, lost heads and other lengths between), a line end split by a pause or a cable's tick,
// a line read by its length without end bytes with the next glued behind it, a tail too long to
// hold, a CR whose LF did not follow taken for a line end, bytes lost with the cable, a burst of
// two binary frames, a burst without end bytes taken for a frame with no pause behind it.
TEST(Messstrom, StreamsThatFoundFaultsReadRight)
{
    const struct {
        const char* reihe;
        uint64_t saat;
    } faelle[] = {
        {"VC 940", 2383},        {"HyTec 82xxx", 3228},      {"VC 850 cable", 6760},    {"UT803", 8313},
        {"VC 850 cable", 19944}, {"VC 940", 32765},          {"VC 940", 38763},         {"VC 850", 1000471},
        {"VC 850 cable", 1000471}, {"UT803", 1237492},       {"VC 940", 11051983},      {"VC 870", 21257191},
        {"UT70D", 97},           {"UT70D", 553},             {"HyTec 82xxx", 22289},    {"UT803", 18457},
        {"VC 940", 11135450},    {"VC 940", 200073320},      {"VC 940", 300246980},
        // A frame timer's burst cut at the line's length, no pause behind it: a line that lost
        // its end (or its LF) with the next line's first bytes, read as a frame without end
        // bytes; bursts so cut taught a length of their own.
        {"VC 940", 7004177017},  {"VC 940", 7000076650},     {"VC 940", 7001070294},
        {"VC 870", 7000186550},  {"VC 870", 7001020307},
        // A line behind a burst that ran on, waiting for the length to be learnt, then read.
        {"VC 940", 10007046271}, {"VC 870", 10005010861},
        // The same noise before every frame, with pieces between: a meter of the longer length.
        {"UT803", 7000030385},
        // A burst row's burst of two frames' length: what a meter sending two frames at once sends.
        {"UT70D", 8000038502},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.reihe) + " " + std::to_string(f.saat));
        const auto& reihen = messstrom::reihen();
        const auto r = std::find_if(reihen.begin(), reihen.end(), [&](const messstrom::TReihe& x) { return std::string(x.name) == f.reihe; });
        ASSERT_NE(r, reihen.end());
        messstrom::TErgebnis e;
        messstrom::strom(*r, f.saat, e);
        EXPECT_EQ(e.fehler, "");
    }
}

} // namespace
