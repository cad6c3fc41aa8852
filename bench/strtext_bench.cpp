// Text components in the pass: 100 of them (copy, insert, replace, join in turn) on 20-character
// texts, once with steady inputs (nothing to compute, nothing written) and once with a source
// whose text changes every pass. And the CRC-32 of a 64-character text through the component's
// table, beside the bitwise routine. Items per second are components (or CRCs) per second.

#include "components/logic/strcrc.h"
#include "components/logic/strtext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A text source; with Wechseln its text alternates between two of equal length every pass.
class StrBenchQuelle : public TIOBauteil {
public:
    explicit StrBenchQuelle(bool Wechseln) : fWechseln(Wechseln)
    {
        SetAusgangsAnz(1);
        A_Pin[0]->Text = QStringLiteral("$");
        SetString(0, fA);
    }
    void Simuliere() override
    {
        if (!fWechseln)
            return;
        fErster = !fErster;
        SetString(0, fErster ? fA : fB);
    }

private:
    const bool fWechseln;
    bool fErster = true;
    const QString fA = QStringLiteral("abcdefghijabcdefghij");
    const QString fB = QStringLiteral("bcdefghijabcdefghija");
};

void strBenchVerbinde(TIOBauteil& von, TIOBauteil& nach, int32_t ein)
{
    TBauteilPin* a = von.A_Pin[0];
    if (a->VerbundeneAusgaenge.empty())
        a->VerbundeneAusgaenge = {a};
    nach.E_Pin[size_t(ein)]->ConnectedTo = a;
}

void StrBenchHundert(benchmark::State& state)
{
    const bool wechseln = state.range(0) != 0;
    std::vector<std::unique_ptr<TIOBauteil>> teile;
    auto quelle = std::make_unique<StrBenchQuelle>(wechseln);
    StrBenchQuelle& q = *quelle;
    teile.push_back(std::move(quelle));
    // Numbers and the second texts come from steady sources of their own.
    StrBenchQuelle zwei(false);
    auto zahl = [](long double x) {
        auto p = std::make_unique<TBauteilPin>();
        p->Value = x;
        return p;
    };
    const auto drei = zahl(3);
    const auto fuenf = zahl(5);
    for (int i = 0; i < 100; ++i) {
        std::unique_ptr<TIOBauteil> b;
        switch (i % 4) {
        case 0:
            b = std::make_unique<TBTStrCopy>();
            b->E_Pin[1]->ConnectedTo = drei.get();
            b->E_Pin[2]->ConnectedTo = fuenf.get();
            break;
        case 1:
            b = std::make_unique<TBTStrInsert>();
            strBenchVerbinde(zwei, *b, 1);
            b->E_Pin[2]->ConnectedTo = fuenf.get();
            break;
        case 2:
            b = std::make_unique<TBTStrReplace>();
            strBenchVerbinde(zwei, *b, 1);
            strBenchVerbinde(zwei, *b, 2);
            break;
        default:
            b = std::make_unique<TBTStrPlus>();
            strBenchVerbinde(zwei, *b, 1);
            break;
        }
        strBenchVerbinde(q, *b, 0);
        teile.push_back(std::move(b));
    }
    for (auto& b : teile)
        b->SimulationStart();
    for (auto& b : teile)
        b->Reset();
    for (auto _ : state)
        for (auto& b : teile)
            b->Simuliere();
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(StrBenchHundert)->Arg(0)->Arg(1)->ArgNames({"changing"});

const QString strBenchText64 = QStringLiteral("The quick brown fox jumps over the lazy dog, 0123456789 ABCDEFGH");

void StrBenchCrc32Tabelle(benchmark::State& state)
{
    TCrcTabelle t;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.Rechne(strBenchText64, 0xFFFFFFFFu, CrcReflektiertEin | CrcReflektiertAus, 32,
                                          0x04C11DB7u, 0xFFFFFFFFu));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(StrBenchCrc32Tabelle);

void StrBenchCrc32Bitweise(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Crc(strBenchText64, 0xFFFFFFFFu, CrcReflektiertEin | CrcReflektiertAus, 32, 0x04C11DB7u, 0xFFFFFFFFu));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(StrBenchCrc32Bitweise);

// The component in a pass whose text changes every time (so it computes each pass).
void StrBenchCrc32Bauteil(benchmark::State& state)
{
    TBTStrCRC b;
    std::vector<std::unique_ptr<TBauteilPin>> pins;
    auto pin = [&](int32_t i, long double x) {
        pins.push_back(std::make_unique<TBauteilPin>());
        pins.back()->Value = x;
        b.E_Pin[size_t(i)]->ConnectedTo = pins.back().get();
        return pins.back().get();
    };
    // Two text sources; the input switches between them every pass.
    TBauteilPin* d = pin(0, 0);
    d->Text = QStringLiteral("$");
    TBauteilPin d2;
    d2.Text = QStringLiteral("$");
    pin(1, 32);
    pin(2, 79764919);
    pin(3, 4294967295.0L);
    pin(4, 0);
    pin(6, 0);
    pin(7, 4294967295.0L);
    QString z = strBenchText64;
    z[0] = QLatin1Char('t');
    d->SetStringValue(strBenchText64);
    d2.SetStringValue(z);
    b.SimulationStart();
    TBauteilPin* quellen[2] = {d, &d2};
    unsigned n = 0;
    for (auto _ : state) {
        b.E_Pin[0]->ConnectedTo = quellen[++n & 1u];
        b.Simuliere();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(StrBenchCrc32Bauteil);

} // namespace
