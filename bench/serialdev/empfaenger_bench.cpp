// Sensor receivers: one frame or line through the assembler and its parser, as the step does it
// when bytes have come (headless, no port: the parse alone).

#include "drivers/serialdev/htronic.h"
#include "drivers/serialdev/hygrosens.h"
#include "drivers/serialdev/rahmensammler.h"
#include "drivers/serialdev/sla1.h"
#include "drivers/serialdev/userinterface.h"
#include "drivers/serialdev/wettersensor.h"

#include <QByteArray>
#include <benchmark/benchmark.h>

namespace {

// Feeds `bytes` through `s`; `rahmen` for every frame that completes.
template <class F>
void sammle(TRahmenSammler& s, const QByteArray& bytes, F&& rahmen)
{
    // The assembler outlives this call, so an unfinished frame would be carried into the next one;
    // each benchmark therefore passes one whole frame per iteration. The callback reads the data
    // at once, before the next byte goes in. If no frame completes, it never runs and only the
    // assembly is timed.
    for (char c : bytes)
        if (s.Byte(uint8_t(c)) == TSammelStand::Fertig)
            rahmen(s.Daten(), s.Anzahl());
}

void BM_ZeileLineReceiver(benchmark::State& state)
{
    TUserInterface t;
    t.SetNumChannels(4);
    t.getPinListe();
    TRahmenSammler s(TRahmenForm{TUserInterface::ZeilenKapazitaet, 0, -1, '\r', '\n'});
    // Each "\\" is one backslash in the data, so the line holds four fields, 1.5, 2.25, -3 and
    // 17.125, one for each of the four channels set above.
    const QByteArray zeile = "1.5\\2.25\\-3\\17.125\r\n";
    for (auto _ : state)
        sammle(s, zeile, [&](const uint8_t* d, int n) { t.ParseData(d, n); });
    // Channel 3 is the last of the four; reading it after the loop keeps the parsed result in use.
    benchmark::DoNotOptimize(t.getInput(3));
}
BENCHMARK(BM_ZeileLineReceiver);

void BM_ZeileHygroSens(benchmark::State& state)
{
    THT_Wetter t;
    TRahmenSammler s(TRahmenForm{THygroSens::ZeilenKapazitaet, 0, -1, '\r'});
    const QByteArray zeile = "V0947C35000\r";
    for (auto _ : state)
        sammle(s, zeile, [&](const uint8_t* d, int n) { t.Auswerten(d, n); });
    benchmark::DoNotOptimize(t.getInput(8));
}
BENCHMARK(BM_ZeileHygroSens);

void BM_RahmenSLA1(benchmark::State& state)
{
    TELV_SLA1 t;
    TRahmenSammler s(SLA1Form());
    // fromHex skips the blanks, which leaves 10 bytes.
    const QByteArray rahmen = QByteArray::fromHex("02 01 00 00 10 10 30 00 00 03");
    for (auto _ : state)
        sammle(s, rahmen, [&](const uint8_t* d, int n) {
            // A frame that yields no value leaves the pins untouched; otherwise the result names
            // both the pin's index and its new status.
            if (const auto w = SLA1Wert(d, n))
                t.EingangPort->PinListe[size_t(w->Eingang)]->SetStatus(w->Wert);
        });
    benchmark::DoNotOptimize(t.getInput(1));
}
BENCHMARK(BM_RahmenSLA1);

void BM_RahmenWetter(benchmark::State& state)
{
    TRahmenSammler s(TRahmenForm{8, 8, 0x02, 0x03, -1, -1, 0x7F});
    const QByteArray rahmen = QByteArray::fromHex("02 01 05 23 00 00 00 03");
    std::array<long double, 5> w{};
    // The callback needs no count: the frame is 8 bytes long, as the form is told.
    for (auto _ : state)
        sammle(s, rahmen, [&](const uint8_t* d, int) { WetterWerte(d[1], d + 2, w); });
    benchmark::DoNotOptimize(w[0]);
}
BENCHMARK(BM_RahmenWetter);

void BM_AntwortHTronic(benchmark::State& state)
{
    THTronic_BT_Modul t;
    TRahmenSammler s(TRahmenForm{17, 17});
    // 32 digits and then two more make 17 bytes, matching the 17 in the form.
    const QByteArray antwort = QByteArray::fromHex("0FFF1A2B000100020003000400050006 00");
    for (auto _ : state)
        sammle(s, antwort, [&](const uint8_t* d, int) {
            // The number of decoded channels sets how many pins are written, so PinListe must hold
            // at least that many.
            const auto k = HTronicKanaele(d, 0x0F);
            for (size_t i = 0; i < k.size(); ++i)
                t.AnalogPort->PinListe[i]->setWandlerWert(k[i]);
        });
    benchmark::DoNotOptimize(t.getInput(0));
}
BENCHMARK(BM_AntwortHTronic);

} // namespace
