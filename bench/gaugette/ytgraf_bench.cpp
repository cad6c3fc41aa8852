// The logging panel: one sampling tick in the flowing display (with its paint), the memory of a
// stored sample, saving and loading four curves of 16,000 samples and loading a chart file of
// 1,000,000 points. The clock is the fake one, moved one time base per tick.

#include "gaugette/chart/graf.h"
#include "gaugette/grfdatei.h"
#include "gaugette/ytgraf.h"
#include "platform/clock.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

using namespace logger;

namespace {

// Measures the logging panel through its sampling, curve update and file paths. ytVoll() clears a
// panel and fills its curves to MaxPunkte samples; the memory, save and four-curve load benchmarks
// start from it, while the large file is written straight from a TGrfDatei. Files go to a
// temporary directory that is removed when the benchmark function returns.
void ytVoll(TYTGraf& g)
{
    g.Reset();
    for (int n = 0; n < TYTGraf::KurvenAnzahl; ++n)
        for (int i = 0; i < TYTGraf::MaxPunkte; ++i)
            g.AddKurvenPunkt(n, i * 0.1, std::sin(i * 0.01 + n) * 5);
}

void BM_SamplingTickFlowing(benchmark::State& state)
{
    // Declared before the panel, so the panel is destroyed while the fake clock is still in place.
    platform::ScopedFakeClock uhr;
    TYTGraf g;
    g.resize(1200, 800);
    g.show();
    g.SetFliessend(true);
    g.Start();
    for (auto _ : state) {
        // Running may drop while the loop goes on; starting again is kept out of the measured
        // time.
        if (!g.Running) {
            state.PauseTiming();
            g.Start();
            state.ResumeTiming();
        }
        uhr.clock.advanceMs(100);
        g.TimerTick();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SamplingTickFlowing)->Unit(benchmark::kMicrosecond);

void BM_BytesPerStoredSample(benchmark::State& state)
{
    TYTGraf g;
    g.resize(1200, 800);
    g.show();
    ytVoll(g);
    g.Graf->setRange(0, 1600, -6, 6);
    for (auto _ : state)
        g.KurvenUpdate();
    // Capacity is counted rather than size, so the spare room of grown containers is included. The
    // bytes of three stores (KurvenListe, Anzeige and the chart's Punkte) are summed, but a sample
    // counts once in the divisor.
    size_t bytes = 0, samples = 0;
    for (int n = 0; n < TYTGraf::KurvenAnzahl; ++n) {
        bytes += g.KurvenListe[size_t(n)].capacity() * sizeof(TKurvenpunkt);
        bytes += g.Anzeige[size_t(n)].capacity() * sizeof(int32_t);
        bytes += size_t(g.Graf->KurvenListe[n]->Punkte.capacity()) * sizeof(QPointF);
        samples += g.KurvenListe[size_t(n)].size();
    }
    state.counters["bytes_per_sample"] = double(bytes) / double(samples);
}
BENCHMARK(BM_BytesPerStoredSample)->Unit(benchmark::kMicrosecond);

void BM_Save4x16000(benchmark::State& state)
{
    QTemporaryDir dir;
    TYTGraf g;
    ytVoll(g);
    const QString datei = dir.filePath(QStringLiteral("a.GRF"));
    for (auto _ : state)
        g.SaveToFile(datei);
}
BENCHMARK(BM_Save4x16000)->Unit(benchmark::kMillisecond);

void BM_Load4x16000(benchmark::State& state)
{
    QTemporaryDir dir;
    TYTGraf g;
    ytVoll(g);
    const QString datei = dir.filePath(QStringLiteral("a.GRF"));
    g.SaveToFile(datei);
    // Even the first load goes into a panel that already holds curves.
    for (auto _ : state)
        g.LoadFromFile(datei);
}
BENCHMARK(BM_Load4x16000)->Unit(benchmark::kMillisecond);

void BM_LoadMillionPoints(benchmark::State& state)
{
    QTemporaryDir dir;
    TGrfDatei d;
    // x runs up to 24999.9, so only the first 1,000 points of a curve lie below this value.
    d.xr = 100;
    d.yu = -10;
    d.yo = 10;
    d.Kurven.resize(4);
    for (int n = 0; n < 4; ++n)
        for (int i = 0; i < 250000; ++i)
            d.Kurven[size_t(n)].Punkte.push_back({i * 0.1, std::sin(i * 0.001) * 5});
    const QString datei = dir.filePath(QStringLiteral("m.GRF"));
    QFile f(datei);
    f.open(QIODevice::WriteOnly);
    f.write(GrfText(d));
    f.close();
    TYTGraf g;
    for (auto _ : state)
        g.LoadFromFile(datei);
    // Read from the panel after loading: four times what curve 0 holds, not the number written to
    // the file.
    state.counters["points"] = double(g.KurvenListe[0].size() * 4);
}
BENCHMARK(BM_LoadMillionPoints)->Unit(benchmark::kMillisecond);

} // namespace
