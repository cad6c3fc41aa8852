// The analog components without time. The formula 2*E0+SIN(E1)/(E2-E3)^2: its compiled form with
// changing inputs (of one sign pattern, and of changing signs), the text evaluator on the same
// inputs, and a pass with unchanged inputs; a long chain "E01+E01+..." of 1,000 and 8,000
// characters; items are evaluations. Every other component: 100 of a kind fed by one source of
// changing numbers; items are component passes. Reading a correction table: its record and its
// import; items are pairs.

#include "components/analog/analogmux.h"
#include "components/analog/formel.h"
#include "components/analog/korrekturtabelle.h"
#include "components/analog/mathbauteile.h"
#include "components/analog/signalformer.h"
#include "base/typedstream.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

class AnalogBenchQuelle : public TIOBauteil {
public:
    explicit AnalogBenchQuelle(int32_t n)
    {
        SetAusgangsAnz(n);
        for (TBauteilPin* p : A_Pin)
            p->VerbundeneAusgaenge = {p};
    }
    void Setze(int32_t i, long double x) { A_Pin[size_t(i)]->Value = x; }
};

constexpr const char* analogBenchFormel = "2*E0+SIN(E1)/(E2-E3)^2";

std::vector<std::array<long double, 4>> analogBenchEingaben(bool gemischt)
{
    std::mt19937_64 z(5);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<std::array<long double, 4>> v(1024);
    for (auto& e : v) {
        e = {1 + 9 * u(z), 0.1 + 3 * u(z), 5 + 5 * u(z), 4 * u(z)};
        if (gemischt)
            for (auto& x : e)
                x = (u(z) < 0.5 ? -1 : 1) * 10 * u(z);
    }
    return v;
}

void FormelBenchKompiliert(benchmark::State& state)
{
    AnalogBenchQuelle q(4);
    TBTFormel f;
    f.SetEingangsAnz(4);
    for (int32_t i = 0; i < 4; ++i)
        f.E_Pin[size_t(i)]->ConnectedTo = q.A_Pin[size_t(i)];
    f.SetFormel(QString::fromLatin1(analogBenchFormel));
    const auto eingaben = analogBenchEingaben(state.range(0) != 0);
    size_t i = 0;
    for (auto _ : state) {
        const auto& e = eingaben[i++ & 1023];
        for (int32_t k = 0; k < 4; ++k)
            q.Setze(k, e[size_t(k)]);
        f.Simuliere();
        benchmark::DoNotOptimize(f.A_Pin[0]->Value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FormelBenchKompiliert)->Arg(0)->ArgName("mixedSigns");
BENCHMARK(FormelBenchKompiliert)->Arg(1)->ArgName("mixedSigns");

void FormelBenchText(benchmark::State& state)
{
    TFormelProgramm p(analogBenchFormel, 4);
    const auto eingaben = analogBenchEingaben(false);
    size_t i = 0;
    for (auto _ : state) {
        const auto& e = eingaben[i++ & 1023];
        std::string r = EvaluateFormula(p.Eingesetzt(e.data()));
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FormelBenchText);

void FormelBenchUnveraendert(benchmark::State& state)
{
    AnalogBenchQuelle q(4);
    TBTFormel f;
    f.SetEingangsAnz(4);
    for (int32_t i = 0; i < 4; ++i) {
        f.E_Pin[size_t(i)]->ConnectedTo = q.A_Pin[size_t(i)];
        q.Setze(i, 1.5L + i);
    }
    f.SetFormel(QString::fromLatin1(analogBenchFormel));
    f.Simuliere();
    for (auto _ : state) {
        f.Simuliere();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FormelBenchUnveraendert);

// "E01+E01+..." of state.range(0) characters: each name is input 0 with the digit 1 after it,
// which runs on into the exponent of its number text. One evaluation per item with a changing
// input: the compiled form, and the text evaluator the same formula fell to before (its time per
// item grows with the square of the length).
std::string analogBenchKette(size_t Laenge)
{
    std::string f = "E01";
    while (f.size() + 4 <= Laenge)
        f += "+E01";
    return f;
}

void FormelBenchKette(benchmark::State& state)
{
    TFormelProgramm p(analogBenchKette(size_t(state.range(0))), 1);
    long double e[16] = {1.5L};
    p.Auswerten(e); // the recording, once
    long double x = 1.5L;
    for (auto _ : state) {
        x = x < 9 ? x + 0.001L : 1.5L;
        e[0] = x;
        benchmark::DoNotOptimize(p.Auswerten(e));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["compiled"] = p.Art() == TFormelProgramm::TArt::Programm ? 1 : 0;
}
BENCHMARK(FormelBenchKette)->Arg(1000)->Arg(8000)->ArgName("chars");

void FormelBenchKetteText(benchmark::State& state)
{
    TFormelProgramm p(analogBenchKette(size_t(state.range(0))), 1);
    long double e[16] = {1.5L};
    long double x = 1.5L;
    for (auto _ : state) {
        x = x < 9 ? x + 0.001L : 1.5L;
        e[0] = x;
        std::string r = EvaluateFormula(p.Eingesetzt(e));
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FormelBenchKetteText)->Arg(1000)->Arg(8000)->ArgName("chars")->Unit(benchmark::kMillisecond);

// 100 components of a kind on one source; the source's numbers change every pass, or stay as
// they were set once.
template <class T>
void AnalogBenchPass(benchmark::State& state, const std::function<void(T&)>& einrichten, bool wechselnd = true)
{
    AnalogBenchQuelle q(21);
    std::vector<std::unique_ptr<T>> teile;
    for (int i = 0; i < 100; ++i) {
        auto b = std::make_unique<T>();
        if (einrichten)
            einrichten(*b);
        for (int32_t k = 0; k < b->EingangsAnz(); ++k)
            b->E_Pin[size_t(k)]->ConnectedTo = q.A_Pin[size_t(k)];
        b->Reset();
        teile.push_back(std::move(b));
    }
    long double x = 0;
    for (int32_t k = 0; k < 21; ++k)
        q.Setze(k, 0.3L + k * 0.5L);
    for (auto _ : state) {
        if (wechselnd) {
            x += 0.37L;
            if (x > 7)
                x = -3;
            for (int32_t k = 0; k < 21; ++k)
                q.Setze(k, x + k * 0.5L);
        }
        for (const auto& b : teile)
            b->Simuliere();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

// Every kind twice: with numbers that change every pass, and with numbers set once (a pass that
// finds its inputs as they were).
#define ANALOG_BENCH(T, name, setup)                                                                                   \
    void AnalogBench_##name(benchmark::State& s) { AnalogBenchPass<T>(s, setup); }                                  \
    BENCHMARK(AnalogBench_##name);                                                                                     \
    void AnalogBenchFest_##name(benchmark::State& s) { AnalogBenchPass<T>(s, setup, false); }                       \
    BENCHMARK(AnalogBenchFest_##name)

ANALOG_BENCH(TBTMath, MathSin, [](TBTMath& m) { m.setMathFunktion(mfSIN); });
ANALOG_BENCH(TBTMath, MathPower, [](TBTMath& m) { m.setMathFunktion(mfPower); });
ANALOG_BENCH(TBTMath, MathPol, [](TBTMath& m) { m.setMathFunktion(mfPOL); });
ANALOG_BENCH(TBTPolynom, Polynom3, [](TBTPolynom& p) { p.SetEingangsAnz(5); });
ANALOG_BENCH(TBTGain, Gain, {});
ANALOG_BENCH(TBTOffset, Offset, {});
ANALOG_BENCH(TBTVerstaerker, Verstaerker, {});
ANALOG_BENCH(TBTLimiter, Limiter, {});
ANALOG_BENCH(TBTRangeCheck, RangeCheck, {});
ANALOG_BENCH(TBT_Totzone, Totzone, {});
ANALOG_BENCH(TBT_Spiel, Spiel, {});
ANALOG_BENCH(TBTAnalogVgl, AnalogVgl, {});
ANALOG_BENCH(TBTTrigger, Trigger, {});
ANALOG_BENCH(TBTSample, Sample, {});
ANALOG_BENCH(TBTAnalogMux, AnalogMux16, [](TBTAnalogMux& m) { m.setMuxType(Mux16); });
ANALOG_BENCH(TBTAnalogDemux, AnalogDemux16, [](TBTAnalogDemux& m) { m.setMuxType(Mux16); });
ANALOG_BENCH(TBT_Inkretment, Inkrement, {});
ANALOG_BENCH(TBTRandom, RandomAnalog, {});
ANALOG_BENCH(TBTRandom, RandomDigital8, [](TBTRandom& r) {
    r.BisteDigital = true;
    r.Bis = 255;
    r.Einrichten();
});
ANALOG_BENCH(TBTKorrekturtabelle, Korrekturtabelle64, [](TBTKorrekturtabelle& k) {
    for (int i = 2; i < 64; ++i)
        k.Korrekturwerte.Hinzu(i, i * i);
});


// Reading a correction table: the record of 100,000 pairs (the most a record may carry) and the
// import of 10,000 lines (the most it reads), in descending order (every pair moves), at random
// and at random among 50 inputs (long runs of equal inputs); items are pairs.
std::vector<std::pair<long double, long double>> korrekturBenchPaare(int64_t n, int64_t art)
{
    std::mt19937_64 z(9);
    std::vector<std::pair<long double, long double>> p(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const long double e = art == 0 ? static_cast<long double>(n - i)
                              : art == 1 ? static_cast<long double>(z() % 1000000) / 7
                                         : static_cast<long double>(z() % 50);
        p[size_t(i)] = {e, i};
    }
    return p;
}

void KorrekturtabelleBenchRecord(benchmark::State& state)
{
    QByteArray record;
    {
        QBuffer b(&record);
        b.open(QIODevice::WriteOnly);
        TWriter w(b);
        const auto p = korrekturBenchPaare(state.range(1), state.range(0));
        w.WriteInteger(int32_t(p.size()));
        for (const auto& [e, a] : p) {
            w.WriteFloat(e);
            w.WriteFloat(a);
        }
    }
    for (auto _ : state) {
        QBuffer b(&record);
        b.open(QIODevice::ReadOnly);
        TReader r(b);
        TKorrekturwerte k;
        k.ReadFromStream(r);
        benchmark::DoNotOptimize(k[0].Ausgang);
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(KorrekturtabelleBenchRecord)->ArgNames({"order", "pairs"})->ArgsProduct({{0, 1, 2}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond);

void KorrekturtabelleBenchImport(benchmark::State& state)
{
    QByteArray text;
    for (const auto& [e, a] : korrekturBenchPaare(TKorrekturwerte::MaxImportZeilen, state.range(0)))
        text += QByteArray::number(double(e), 'g', 15) + ';' + QByteArray::number(double(a)) + '\n';
    for (auto _ : state) {
        QBuffer b(&text);
        b.open(QIODevice::ReadOnly);
        TKorrekturwerte k;
        k.Importieren(b);
        benchmark::DoNotOptimize(k[0].Ausgang);
    }
    state.SetItemsProcessed(state.iterations() * TKorrekturwerte::MaxImportZeilen);
}
BENCHMARK(KorrekturtabelleBenchImport)->ArgName("order")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
