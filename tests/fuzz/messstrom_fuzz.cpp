// A meter's simulated stream (tests/drivers/dmm/messstrom_testhelper.h): the first byte picks the
// row, the next eight the stream's seed. Every frame read is one the meter sent whole, and whole
// frames are read again within three frames; a finding aborts with the row and seed to replay.

#ifndef TESSEL_TEST_DATA
#define TESSEL_TEST_DATA "" // the helpers' vector files are not read here
#endif
#include "tests/drivers/dmm/messstrom_testhelper.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    const auto& reihen = messstrom::reihen();
    const messstrom::TReihe& r = reihen[data[0] % reihen.size()];
    uint64_t saat = 0;
    std::memcpy(&saat, data + 1, sizeof saat);
    messstrom::TErgebnis e;
    messstrom::strom(r, saat, e);
    if (!e.fehler.empty()) {
        std::fprintf(stderr, "%s\n", e.fehler.c_str());
        std::abort();
    }
    return 0;
}
