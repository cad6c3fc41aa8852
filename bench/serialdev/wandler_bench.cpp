// Converter boards on the handshake lines: line changes and time of one reading through the port
// object, on simulated lines (a pty with a board model behind its modem lines). The boards' own
// waits are in the time: SERAI 1-8 waits 2 ms per clock, the ADS12 2 ms per conversion.

#include "drivers/serial/cate.h"
#include "drivers/serial/wandlerleitungen.h"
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

} // namespace

BENCHMARK(BM_Serai18)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Serai610)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Serai812)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Conrad8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ADS12)->Unit(benchmark::kMicrosecond);
