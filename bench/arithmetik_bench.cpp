// The pass of 100 arithmetic components with four inputs each, all fed by one source of four
// numbers, wired by hand. Items are passes, so items_per_second is passes per second.

#include "components/analog/arithmetik.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class ArithmetikBenchQuelle : public TIOBauteil {
public:
    ArithmetikBenchQuelle()
    {
        SetAusgangsAnz(4);
        for (size_t i = 0; i < 4; ++i) {
            A_Pin[i]->VerbundeneAusgaenge = {A_Pin[i]};
            A_Pin[i]->Value = 1.5L + i;
        }
    }
};

template <class T> void ArithmetikBenchPass(benchmark::State& state)
{
    ArithmetikBenchQuelle quelle;
    std::vector<std::unique_ptr<TBTArithmetik>> teile;
    for (int i = 0; i < 100; ++i) {
        auto b = std::make_unique<T>();
        b->SetEingangsAnz(4);
        for (size_t k = 0; k < 4; ++k)
            b->E_Pin[k]->ConnectedTo = quelle.A_Pin[k];
        teile.push_back(std::move(b));
    }
    for (auto _ : state) {
        for (const auto& b : teile)
            b->Simuliere();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(teile.front()->A_Pin[0]->Value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ArithmetikBenchPass<TBTAdd>)->Name("ArithmetikBenchPass/ADD");
BENCHMARK(ArithmetikBenchPass<TBTDiv>)->Name("ArithmetikBenchPass/DIV");

} // namespace
