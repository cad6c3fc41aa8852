// Pin access in the pass: one component reads the input that another one's output drives and
// writes its own output, as gates do every pass.

#include "core/bauteil.h"

#include <benchmark/benchmark.h>

namespace {

class PinsBenchBauteil : public TIOBauteil {
public:
    PinsBenchBauteil(int ein, int aus)
    {
        SetEingangsAnz(ein);
        SetAusgangsAnz(aus);
    }
};

// A ring of two components: each one's output drives the other's input.
void PinsBenchReadWrite(benchmark::State& state)
{
    PinsBenchBauteil a(1, 1), b(1, 1);
    for (PinsBenchBauteil* c : {&a, &b})
        c->A_Pin[0]->VerbundeneAusgaenge = {c->A_Pin[0]};
    a.E_Pin[0]->ConnectedTo = b.A_Pin[0];
    b.E_Pin[0]->ConnectedTo = a.A_Pin[0];
    for (auto _ : state) {
        a.SetBoolean(0, !a.GetBoolean(0));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(a.A_Pin[0]->Value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PinsBenchReadWrite);

// Two outputs on one net: the Boolean write combines them.
void PinsBenchSharedNet(benchmark::State& state)
{
    PinsBenchBauteil a(1, 1), b(0, 1);
    a.A_Pin[0]->VerbundeneAusgaenge = {a.A_Pin[0], b.A_Pin[0]};
    b.A_Pin[0]->VerbundeneAusgaenge = a.A_Pin[0]->VerbundeneAusgaenge;
    a.E_Pin[0]->ConnectedTo = a.A_Pin[0];
    for (auto _ : state) {
        a.SetBoolean(0, !a.GetBoolean(0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PinsBenchSharedNet);

void PinsBenchExtended(benchmark::State& state)
{
    PinsBenchBauteil a(1, 1);
    a.A_Pin[0]->VerbundeneAusgaenge = {a.A_Pin[0]};
    a.E_Pin[0]->ConnectedTo = a.A_Pin[0];
    for (auto _ : state) {
        a.SetExtended(0, a.GetExtended(0) + 1.0L);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PinsBenchExtended);

} // namespace
