// The pass with 100 eight-bit counters on one clock, wired by hand: a clock that flips every
// pass (a count step in every second pass), and one that stands still (only inputs and carry).
// Items are passes, so items_per_second is passes per second.

#include "components/logic/zaehler.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class ZaehlerBenchTakt : public TIOBauteil {
public:
    explicit ZaehlerBenchTakt(bool Laeuft) : fLaeuft(Laeuft)
    {
        SetAusgangsAnz(1);
        A_Pin[0]->VerbundeneAusgaenge = {A_Pin[0]};
    }
    void Simuliere() override
    {
        if (fLaeuft)
            fPegel = !fPegel;
        SetBoolean(0, fPegel);
    }

private:
    bool fLaeuft;
    bool fPegel = false;
};

void ZaehlerBenchPass(benchmark::State& state)
{
    ZaehlerBenchTakt takt(state.range(0) != 0);
    std::vector<std::unique_ptr<TBTZaehler>> zaehler;
    std::vector<TIOBauteil*> liste{&takt};
    for (int i = 0; i < 100; ++i) {
        auto z = std::make_unique<TBTZaehler>("TBTCNT8");
        z->E_Pin[TBTZaehler::E_CK]->ConnectedTo = takt.A_Pin[0];
        z->Reset();
        liste.push_back(z.get());
        zaehler.push_back(std::move(z));
    }
    for (auto _ : state) {
        for (TIOBauteil* b : liste)
            b->Simuliere();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(zaehler.front()->ZStand);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "clock flips every pass" : "clock still");
}
BENCHMARK(ZaehlerBenchPass)->Arg(1)->Arg(0);

} // namespace
