// Numeric displays format their value on every pass; these are the calls they make.

#include "base/format.h"
#include "base/publics.h"
#include "base/translate.h"

#include <benchmark/benchmark.h>

namespace {

// Values of different sizes so the digit loops do not run on one number.
const long double formatBenchValues[] = {1.5L, -123.456789L, 0.000123L, 98765.4321L, 3.14159265358979L,
                                         -0.5L, 42, 1e-7L};
// Taken from the array, so the index below stays in range when values are added; now 8.
constexpr int formatBenchCount = sizeof(formatBenchValues) / sizeof(formatBenchValues[0]);

void BM_NumberToText(benchmark::State& state)
{
    // A global setting, set here so that the result does not hang on which benchmark ran before.
    DecimalSeparator = QLatin1Char(',');
    int i = 0;
    for (auto _ : state) {
        // The ninth call is back at 1.5. Building and releasing the string are part of the time.
        QString s = NumberToText(formatBenchValues[i++ % formatBenchCount]);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_NumberToText);

// The caller sets up f once before the loop, so only Formatiere and its string are timed.
void formatBenchRun(benchmark::State& state, const TFormat& f)
{
    DecimalSeparator = QLatin1Char(',');
    int i = 0;
    for (auto _ : state) {
        QString s = f.Formatiere(formatBenchValues[i++ % formatBenchCount]);
        benchmark::DoNotOptimize(s);
    }
}

void BM_FormatiereFixed(benchmark::State& state)
{
    TFormat f;
    f.Options = TFormatOption::Fixed;
    f.VK = 5;
    f.NK = 3;
    formatBenchRun(state, f);
}
BENCHMARK(BM_FormatiereFixed);

void BM_FormatiereFloat(benchmark::State& state)
{
    TFormat f; // Float, 3 digits
    formatBenchRun(state, f);
}
BENCHMARK(BM_FormatiereFloat);

void BM_FormatiereFloatWithUnit(benchmark::State& state)
{
    TFormat f;
    // Options stays as in BM_FormatiereFloat; the digits, the sign, the prefix and the suffix
    // differ.
    f.VK = 6;
    f.PlusAnzeigen = true;
    f.Prefix = QStringLiteral("U = ");
    f.Suffix = QStringLiteral(" V");
    formatBenchRun(state, f);
}
BENCHMARK(BM_FormatiereFloatWithUnit);

void BM_FormatiereExpo(benchmark::State& state)
{
    TFormat f;
    f.Options = TFormatOption::Expo;
    f.VK = 4;
    formatBenchRun(state, f);
}
BENCHMARK(BM_FormatiereExpo);

void BM_TextToNumber(benchmark::State& state)
{
    // Four shapes of input in turn: a number inside other text, an exponent, a $ number and a
    // word. Built before the loop, so their construction is not timed.
    const QString texts[] = {QStringLiteral("U = -3,5 V"), QStringLiteral("1e3"), QStringLiteral("$1F"),
                             QStringLiteral("true")};
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TextToNumber(texts[i++ % 4]));
}
BENCHMARK(BM_TextToNumber);

void BM_Translate(benchmark::State& state)
{
    // Called before the loop, so the set-up is not timed.
    InitTranslations();
    SprachIndex = 1;
    const QString texts[] = {QStringLiteral("Eingänge"), QStringLiteral("Verschlüsselung"),
                             QStringLiteral("Anzahl der Messwerte zur Bildung des Mittelwertes")};
    int i = 0;
    for (auto _ : state) {
        QString s = Translate(texts[i++ % 3]);
        benchmark::DoNotOptimize(s);
    }
    // Put back to 0, so benchmarks that run later do not inherit the language chosen here.
    SprachIndex = 0;
}
BENCHMARK(BM_Translate);

} // namespace
