// Converter and shift-register boards on the handshake lines: line changes and time of one
// reading or transfer through the port object, on simulated lines (a pty with a board model
// behind its modem lines). The boards' own waits are in the time: SERAI 1-8 waits 2 ms per clock,
// the ADS12 2 ms per conversion, the Kolter boards 10 us per line change (40 us on the USB
// boards, whose clock is a written byte).

#include "drivers/serial/cate.h"
#include "drivers/serial/wandlerleitungen.h"
#include "drivers/serialdev/kolterusb.h"
#include "drivers/serialdev/vmodul.h"
#include "drivers/serialdev/wandlerapi.h"
#include "tests/support/serialkit.h"
#include "tests/support/wandlermodelle.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace {

template <class Board>
void lesungen(benchmark::State& state, TWandlerBoard art, const std::function<uint16_t(TWandlerLeitungen&, const TLeitungsTakt&)>& lesen)
{
    serialkit::ComPortSandbox box;
    box.attach(1);
    serialkit::SimulatedLines lines;
    Board board;
    lines.setBoard(&board);
    const TWandlerAPIArt* zeile = nullptr;
    for (const TWandlerAPIArt& a : WandlerAPIArten)
        if (a.Board == art)
            zeile = &a;
    TWandlerAPI treiber(*zeile);
    treiber.setComIndex(1);
    treiber.SimStart();
    TComLeitungen l(*treiber.getCate(), treiber.Port(), zeile->Takt);
    lines.clearChanges();
    int64_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lesen(l, zeile->Takt));
        ++n;
    }
    state.counters["changes/reading"] = double(lines.changes().size()) / double(n ? n : 1);
    treiber.SimStop();
}

void BM_Serai18(benchmark::State& s)
{
    lesungen<serialkit::Serai18Board>(s, TWandlerBoard::Serai18, [](TWandlerLeitungen& l, const TLeitungsTakt& t) { return uint16_t(Serai18Lesen(l, t)); });
}
void BM_Serai610(benchmark::State& s)
{
    lesungen<serialkit::Serai610Board>(s, TWandlerBoard::Serai610, [](TWandlerLeitungen& l, const TLeitungsTakt&) { return Serai610Lesen(l, 3, 10); });
}
void BM_Serai812(benchmark::State& s)
{
    lesungen<serialkit::Serai812Board>(s, TWandlerBoard::Serai812, [](TWandlerLeitungen& l, const TLeitungsTakt& t) { return Serai812Lesen(l, t, 3); });
}
void BM_Conrad8(benchmark::State& s)
{
    lesungen<serialkit::Conrad8Board>(s, TWandlerBoard::Conrad8, [](TWandlerLeitungen& l, const TLeitungsTakt&) { return Conrad8Lesen(l, 3); });
}
void BM_ADS12(benchmark::State& s)
{
    lesungen<serialkit::ADS12Board>(s, TWandlerBoard::ADS12, [](TWandlerLeitungen& l, const TLeitungsTakt& t) {
        ADS12Starten(l, 3);
        l.Warte(t.Wandlung);
        return ADS12Auswerten(l, t);
    });
}

void BM_LTC2400(benchmark::State& s)
{
    lesungen<serialkit::LTC2400Board>(s, TWandlerBoard::LTC2400, [](TWandlerLeitungen& l, const TLeitungsTakt&) { return uint16_t(LTC2400Lesen(l)); });
}

// One transfer of a port of a Kolter board per iteration: `schritt` does it (outputs change
// every time, inputs are read every time).
template <class Treiber>
void transfers(benchmark::State& state, serialkit::LineChange::Line takt, Treiber& treiber, const std::function<void(int64_t)>& schritt)
{
    serialkit::ComPortSandbox box;
    box.attach(1);
    serialkit::SimulatedLines lines;
    serialkit::SchiebeBoard board(takt);
    lines.setBoard(&board);
    treiber.SimStart();
    lines.clearChanges();
    int64_t n = 0;
    for (auto _ : state)
        schritt(n++);
    state.counters["changes/transfer"] = double(lines.changes().size()) / double(n ? n : 1);
    treiber.SimStop();
}

// V-Modul: `port` 0 the outputs (16 bits) or the A/D channel (request and reading in turn), 1 the
// inputs (16 bits).
void vmodul(benchmark::State& s, const char* klasse, int port)
{
    const TVModulArt* art = nullptr;
    for (const TVModulArt& a : VModulArten)
        if (QLatin1String(a.Klasse) == QLatin1String(klasse))
            art = &a;
    TVModul t(*art);
    t.BasisAdresse = 1;
    t.SetBasisAdresse();
    transfers(s, art->Usb ? serialkit::LineChange::Start : serialkit::LineChange::Break, t, [&](int64_t n) {
        if (art->AD)
            static_cast<TVModulADAInPort&>(*t.PortListe[0]).tDelay = 0;
        else if (port == 1)
            static_cast<TVModulInPort&>(*t.PortListe[1]).t = 0;
        else
            t.setOutput(0, n & 1 ? 5.0L : 0.0L);
        t.PortListe[size_t(port)]->MachEsJetzt();
    });
}

void BM_VModulAus(benchmark::State& s) { vmodul(s, "TVModul", 0); }
void BM_VModulEin(benchmark::State& s) { vmodul(s, "TVModul", 1); }
void BM_VModulUSBAus(benchmark::State& s) { vmodul(s, "TVModulUSB", 0); }
void BM_VModulUSBEin(benchmark::State& s) { vmodul(s, "TVModulUSB", 1); }
void BM_VModulAD(benchmark::State& s) { vmodul(s, "TVModulAD", 0); }
void BM_VModulADUSB(benchmark::State& s) { vmodul(s, "TVModulADUSB", 0); }

// Kolter mini modules: the prototyping board's 16-bit output or input register.
void kolter(benchmark::State& s, int port)
{
    TKolterUSBInterface t(KolterModulArten[3]);
    t.setComIndex(1);
    transfers(s, serialkit::LineChange::Break, t, [&](int64_t n) {
        if (port == 0)
            t.setOutput(0, n & 1 ? 5.0L : 0.0L);
        t.Port(port).Schritt(*t.getCate());
    });
}

void BM_KolterUSBAus(benchmark::State& s) { kolter(s, 0); }
void BM_KolterUSBEin(benchmark::State& s) { kolter(s, 1); }

} // namespace

BENCHMARK(BM_LTC2400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VModulAus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VModulEin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VModulUSBAus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VModulUSBEin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VModulAD)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VModulADUSB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KolterUSBAus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KolterUSBEin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Serai18)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Serai610)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Serai812)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Conrad8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ADS12)->Unit(benchmark::kMicrosecond);
