// Text-line meters: one line of each protocol through its decoder, a PCE-T390 block, the GDM's
// cutting of a reading out of its reception, and a Protek 506 line through the protocol object
// (with the atomics and the display text's hand-over).

#include "drivers/dmm/modelle.h"
#include "drivers/dmm/rahmenform.h"
#include "drivers/dmm/textmeter.h"
#include "tests/support/serialkit.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

const struct {
    const char* name;
    TModell modell;
    QByteArray zeile;
} zeilen[] = {
    {"Protek506", Protek506, "DC -1.234 V\r"},
    {"VC6x5", VC6x5Standard, "OH  1.234 k\xEA\r\n"},
    {"VC350", VC350alt, "  12.345kHz\r"},
    {"GDM", GDM7xx, "DC 1.234  V AC 0.567 mV "},
    {"Anemometer8903", HyTec8903, " 1.23 k  0.00  \r"},
    {"Hygrometer8711", HyTec8711, " 23.4C  45.6%  \r"},
    {"Thermometer8856", HyTec8856, " 21.5 C     22.5 C     \r"},
    {"Manometer82xxx", HyTec82xxx, "  1013.2 mbar\r"},
    {"Sartorius", SartoriusWaage, "+    12.34 g \r\n"},
    {"PCE910", PCE910, "\x02" "4186010001234" "5\r"},
    {"LX1108", LX1108, "ABCD5x100001234\r"},
};

void BM_TextDekodieren(benchmark::State& state)
{
    const auto& z = zeilen[state.range(0)];
    state.SetLabel(z.name);
    double werte[TextMaxKanaele] = {};
    QByteArray text;
    if (!TextDekodieren(z.modell, z.zeile, werte, text))
        state.SkipWithError("line refused");
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextDekodieren(z.modell, z.zeile, werte, text));
        benchmark::DoNotOptimize(werte);
    }
}
BENCHMARK(BM_TextDekodieren)->DenseRange(0, int(std::size(zeilen)) - 1);

void BM_T390Block(benchmark::State& state)
{
    const QByteArray block("\x02" "4401" "0" "2" "00002000\r");
    TT390Zustand z;
    double werte[TextMaxKanaele] = {};
    QByteArray text;
    bool fertig = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(T390Block(block, z, werte, text, fertig));
        benchmark::DoNotOptimize(werte);
    }
}
BENCHMARK(BM_T390Block);

// The GDM's frames cut from what its receive timer gathered: every frame from its STX to the
// next, the cut one at the end kept for the next tick.
void BM_GDMRahmen(benchmark::State& state)
{
    const QByteArray empfang("\x02" "V1-12.34 mV V2 01.234 kOHM\x02" "V1 1.234  V V2 00.567 mV \x02" "V1 1.2");
    const TRahmenForm& form = ProtokollZeile(GDM7xx).Form;
    TMuell muell;
    for (auto _ : state) {
        int n = 0;
        benchmark::DoNotOptimize(RahmenSchneiden(form, empfang, muell, [&](QByteArrayView r) { n += int(r.size()); }));
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_GDMRahmen);

void BM_Protek506CreateMesswert(benchmark::State& state)
{
    serialkit::ComPortSandbox box;
    std::unique_ptr<TSerialMultimeter> m(NeuesMultimeter(Protek506));
    m->DatenPuffer = "DC -1.234 V\r";
    for (auto _ : state)
        benchmark::DoNotOptimize(m->CreateMesswert());
    m->TimerStoppen();
}
BENCHMARK(BM_Protek506CreateMesswert);

} // namespace
