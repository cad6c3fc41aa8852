// The time-based components on the real clock: 100 PID controllers, 100 PT2 elements and 100
// signal generators, each pass reading the performance counter once at its start as the
// circuit's pass does; items are component passes. The first input changes every pass, the
// others hold working values ("Max": every pass computes with the measured interval).

#include "base/publics.h"
#include "components/analog/generatoren.h"
#include "components/analog/regler.h"
#include "components/analog/zeitglieder.h"
#include "platform/clock.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace {

class ZeitBenchQuelle : public TIOBauteil {
public:
    explicit ZeitBenchQuelle(std::initializer_list<long double> werte)
    {
        SetAusgangsAnz(int32_t(werte.size()));
        size_t i = 0;
        for (long double x : werte) {
            A_Pin[i]->VerbundeneAusgaenge = {A_Pin[i]};
            A_Pin[i++]->Value = x;
        }
    }
    void Setze(long double x) { A_Pin[0]->Value = x; }
};

template <class T> void ZeitBenchPass(benchmark::State& state, std::initializer_list<long double> eingaenge)
{
    QPCFrequenz = platform::perfFrequency(); // as the program reads it at start
    ZeitBenchQuelle q(eingaenge);
    std::vector<std::unique_ptr<T>> teile;
    for (int i = 0; i < 100; ++i) {
        auto b = std::make_unique<T>();
        for (int32_t k = 0; k < b->EingangsAnz(); ++k)
            b->E_Pin[size_t(k)]->ConnectedTo = q.A_Pin[size_t(k)];
        b->SimulationStart();
        b->Reset();
        teile.push_back(std::move(b));
    }
    const long double x0 = *eingaenge.begin();
    long double x = x0;
    for (auto _ : state) {
        x += 0.01L;
        if (x > x0 + 1)
            x = x0;
        q.Setze(x);
        const platform::PassTime pass;
        for (const auto& b : teile)
            b->Simuliere();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

// X+, X-, KP, KI, KD, /RST (high)
void ZeitBench_PID(benchmark::State& s) { ZeitBenchPass<TBT_PID_Regler>(s, {1, 0.5L, 2, 0.5L, 0.1L, 5}); }
BENCHMARK(ZeitBench_PID);
// X, P, 1/T, D, /RST (high)
void ZeitBench_PT2(benchmark::State& s) { ZeitBenchPass<TBTPT2>(s, {1, 1, 10, 0.5L, 5}); }
BENCHMARK(ZeitBench_PT2);
// f, A
void ZeitBench_Signalgenerator(benchmark::State& s) { ZeitBenchPass<TBTFktGenerator>(s, {5, 2}); }
BENCHMARK(ZeitBench_Signalgenerator);

// The clock read alone, 100 a pass: what each component above would pay reading it itself.
void ZeitBench_Uhr(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < 100; ++i)
            benchmark::DoNotOptimize(platform::perfCounter());
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(ZeitBench_Uhr);

} // namespace
