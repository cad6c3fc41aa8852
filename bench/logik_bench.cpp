// Whole passes over logic circuits wired by hand: a chain of gates, where every component reads
// what the one before it wrote in the same pass, and a ring of master-slave flip-flops on one
// clock. One iteration is one pass; items per second are passes per second.

#include "components/logic/flipflop.h"
#include "components/logic/gatter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class LogikBenchQuelle : public TIOBauteil {
public:
    LogikBenchQuelle() { SetAusgangsAnz(1); }
    void Simuliere() override
    {
        fPegel = !fPegel;
        SetBoolean(0, fPegel);
    }

private:
    bool fPegel = false;
};

void logikBenchVerbinde(TIOBauteil& von, int32_t aus, TIOBauteil& nach, int32_t ein)
{
    TBauteilPin* a = von.A_Pin[static_cast<size_t>(aus)];
    if (a->VerbundeneAusgaenge.empty())
        a->VerbundeneAusgaenge = {a};
    nach.E_Pin[static_cast<size_t>(ein)]->ConnectedTo = a;
}

struct LogikBenchSchaltung {
    std::vector<std::unique_ptr<TIOBauteil>> teile;

    void start()
    {
        for (auto& b : teile)
            b->SimulationStart();
        for (auto& b : teile)
            b->Reset();
    }
    void pass()
    {
        for (auto& b : teile)
            b->Simuliere();
    }
};

// A source that toggles every pass, then 1,000 two-input gates: AND, OR, NAND, NOR, EXOR in
// turn, each fed by the one before and by the source.
void LogikBenchGatterkette(benchmark::State& state)
{
    LogikBenchSchaltung s;
    auto quelle = std::make_unique<LogikBenchQuelle>();
    TIOBauteil* vorher = quelle.get();
    TIOBauteil& q = *quelle;
    s.teile.push_back(std::move(quelle));
    for (int i = 0; i < 1000; ++i) {
        std::unique_ptr<TIOBauteil> g;
        switch (i % 5) {
        case 0: g = std::make_unique<TBTAnd>(); break;
        case 1: g = std::make_unique<TBTOr>(); break;
        case 2: g = std::make_unique<TBTNand>(); break;
        case 3: g = std::make_unique<TBTNor>(); break;
        default: g = std::make_unique<TBTExor>(); break;
        }
        logikBenchVerbinde(*vorher, 0, *g, 0);
        logikBenchVerbinde(q, 0, *g, 1);
        vorher = g.get();
        s.teile.push_back(std::move(g));
    }
    s.start();
    for (auto _ : state) {
        s.pass();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(vorher->A_Pin[0]->Value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LogikBenchGatterkette);

// 1,000 master-slave D flip-flops as a twisted ring (each 1D from the Q before, the first from
// the last /Q), all on one clock that toggles every pass, so every flip-flop changes state
// every other period.
void LogikBenchFlipFlopRing(benchmark::State& state)
{
    LogikBenchSchaltung s;
    auto takt = std::make_unique<LogikBenchQuelle>();
    TIOBauteil& clk = *takt;
    s.teile.push_back(std::move(takt));
    std::vector<TBTDFFF*> ring;
    for (int i = 0; i < 1000; ++i) {
        auto ff = std::make_unique<TBTDFFF>();
        logikBenchVerbinde(clk, 0, *ff, 2);
        ring.push_back(ff.get());
        s.teile.push_back(std::move(ff));
    }
    for (size_t i = 1; i < ring.size(); ++i)
        logikBenchVerbinde(*ring[i - 1], 1, *ring[i], 1);
    logikBenchVerbinde(*ring.back(), 0, *ring.front(), 1);
    s.start();
    for (auto _ : state) {
        s.pass();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(ring.back()->A_Pin[1]->Value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LogikBenchFlipFlopRing);

} // namespace
