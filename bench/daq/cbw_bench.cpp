// What a Measurement Computing box's step costs the pass by itself: the library answers every
// call at once (bench/daq/leer), and the pauses after the calls end at once, as they do for a
// port that is not started. The outputs stand still, so each box does its usual step: what it
// reads every time, and what it writes only on change skipped.

#include "drivers/daq/cbw32.h"
#include "drivers/daq/pmd1008.h"
#include "drivers/daq/pmdboxen.h"
#include "drivers/daq/redlab.h"
#include "platform/clock.h"
#include "platform/library.h"

#include <benchmark/benchmark.h>

namespace {

template <class Box>
void BM_BoxSchritt(benchmark::State& state)
{
    HardwareDienste().Warnung = [](const QString&, const QString&) {};
    platform::setLibraryReporter([](const QString&) {});
    Cbw32Bibliothek().setPath(QStringLiteral(TESSEL_CBW_LEER));
    {
        Box box;
        box.SimStart();
        if (!Cbw32Loaded())
            state.SkipWithError("library not loaded");
        for (auto& port : box.PortListe)
            port->SimGestartet = false; // a pause ends at once
        box.MachEsJetzt();              // the first step writes every output
        const platform::PassTime pass;
        platform::passTickCount64();
        for (auto _ : state)
            box.MachEsJetzt();
        if (box.LibFehler)
            state.SkipWithError("a library call failed");
        box.SimStop();
    }
    UnloadCbw32Library();
    HardwareDienste() = THardwareDienste{};
}
BENCHMARK(BM_BoxSchritt<TPMD1008>);
BENCHMARK(BM_BoxSchritt<TPMD1208LS>);
BENCHMARK(BM_BoxSchritt<TPMD1208FS>);
BENCHMARK(BM_BoxSchritt<TPMD1608>);
BENCHMARK(BM_BoxSchritt<TPMD1024>);
BENCHMARK(BM_BoxSchritt<TPMD_Temp>);
BENCHMARK(BM_BoxSchritt<TPMD_RLTempAI>);
BENCHMARK(BM_BoxSchritt<TPMD_31xx>);

} // namespace

