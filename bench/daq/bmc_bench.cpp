// What a device kept but not driven costs the pass: the hardware component's exchange with the
// driver (every output set, the step, every input read) while the run goes on. The step does
// nothing, so this is the price of the pins alone.

#include "drivers/daq/bmc.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void bmcPass(benchmark::State& state, TIOInterface& t)
{
    HardwareDienste().Warnung = [](const QString&, const QString&) {};
    t.SimStart();
    const int aus = t.OutputAnz, ein = t.InputAnz();
    long double v = 0;
    for (auto _ : state) {
        for (int i = 0; i < aus; ++i)
            t.setOutput(i, 2.5L);
        t.MachEsJetzt();
        for (int i = 0; i < ein; ++i)
            v += t.getInput(i);
        benchmark::DoNotOptimize(v);
    }
    t.SimStop();
    state.counters["pins"] = aus + ein;
    HardwareDienste() = THardwareDienste{};
}

void BM_GehaltenPass_MEMADFO(benchmark::State& state)
{
    std::unique_ptr<TIOInterface> t(NeuerBMCTreiber<BMCZeileMEMADFO>());
    bmcPass(state, *t);
}
BENCHMARK(BM_GehaltenPass_MEMADFO);

void BM_GehaltenPass_PC20(benchmark::State& state)
{
    TBMC_PC20 t;
    bmcPass(state, t);
}
BENCHMARK(BM_GehaltenPass_PC20);

} // namespace
