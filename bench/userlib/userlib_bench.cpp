// The "DLL import" component with a user library of four inputs and four outputs on the C
// family whose calculation copies its inputs. Items are passes. The component's own cost per
// pass is the pass minus the bare call of the same entry point on the same arrays (second run).

#include "components/analog/benutzerdll.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

class UserlibBenchQuelle : public TIOBauteil {
public:
    UserlibBenchQuelle()
    {
        SetAusgangsAnz(4);
        for (TBauteilPin* p : A_Pin)
            p->VerbundeneAusgaenge = {p};
    }
    void Setze(int32_t i, long double x) { A_Pin[size_t(i)]->Value = x; }
};

void UserlibBenchPass(benchmark::State& state)
{
    UserlibBenchQuelle q;
    TBTDLL d;
    d.SetDLLFile(QStringLiteral(TESSEL_USERLIB_VIER));
    if (d.EingangsAnz() != 4 || d.AusgangsAnz() != 4 || !d.Einsprung().CCalculateProc) {
        state.SkipWithError("the four-pin library did not load");
        return;
    }
    for (int32_t i = 0; i < 4; ++i)
        d.E_Pin[size_t(i)]->ConnectedTo = q.A_Pin[size_t(i)];
    d.Reset();
    long double x = 0;
    for (auto _ : state) {
        x += 1;
        q.Setze(int32_t(x) & 3, x);
        d.Simuliere();
        benchmark::DoNotOptimize(d.A_Pin[0]->Value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UserlibBenchPass);

void UserlibBenchNurAufruf(benchmark::State& state)
{
    TBTDLL d;
    d.SetDLLFile(QStringLiteral(TESSEL_USERLIB_VIER));
    const TCCalculateProc f = d.Einsprung().CCalculateProc;
    if (!f) {
        state.SkipWithError("the four-pin library did not load");
        return;
    }
    std::array<double, TBTDLL::MaxWerte> ein{}, aus{}, user{};
    double x = 0;
    for (auto _ : state) {
        x += 1;
        ein[size_t(int(x) & 3)] = x;
        f(ein.data(), aus.data(), user.data());
        benchmark::DoNotOptimize(aus[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UserlibBenchNurAufruf);

} // namespace

BENCHMARK_MAIN();
