// The Y/t recorder element: a chart file of 4 x 72,000 samples saved and loaded, "zoom all"
// redrawn over it, and the user-interface thread's share of recording four channels at 1 ms.

#include "panel/recorders/fpgraf.h"
#include "panel/recorders/graf.h"
#include "panel/recorders/raster.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

std::unique_ptr<TFPGraf> fpgrafBenchVoll()
{
    auto g = std::make_unique<TFPGraf>();
    g->InitWindow();
    g->resize(1000, 600);
    g->show();
    QApplication::processEvents();
    for (int i = 0; i < TFPGraf::MaxSamples; ++i)
        for (int k = 0; k < 4; ++k)
            g->AddKurvenPunkt(k, i * 0.1, std::sin(i * 0.001 + k) * 10);
    return g;
}

void BM_FPGrafSave(benchmark::State& state)
{
    auto g = fpgrafBenchVoll();
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("b.GRF"));
    for (auto _ : state)
        benchmark::DoNotOptimize(g->SaveToFile(datei));
}
BENCHMARK(BM_FPGrafSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FPGrafLoad(benchmark::State& state)
{
    auto g = fpgrafBenchVoll();
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("b.GRF"));
    g->SaveToFile(datei);
    auto h = fpgrafBenchVoll();
    for (auto _ : state)
        benchmark::DoNotOptimize(h->LoadFromFile(datei));
}
BENCHMARK(BM_FPGrafLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FPGrafZoomAll(benchmark::State& state)
{
    auto g = fpgrafBenchVoll();
    for (auto _ : state) {
        g->ZoomAll();
        g->Graf->Display->repaint();
        g->Graf->Raster->repaint();
    }
}
BENCHMARK(BM_FPGrafZoomAll)->Unit(benchmark::kMillisecond)->Iterations(20);

// Ten seconds of recording at the 1 ms time base, done as fast as possible; the counter is the
// share of each millisecond the work takes.
void BM_FPGrafRecording1ms(benchmark::State& state)
{
    auto g = std::make_unique<TFPGraf>();
    g->InitWindow();
    g->resize(1000, 600);
    g->show();
    g->CBTimeBaseIndex = 0;
    g->SetTimebaseFromIndex();
    g->SetRunning(true);
    constexpr int ticks = 10000;
    double anteil = 0;
    for (auto _ : state) {
        g->Reset();
        QElapsedTimer uhr;
        uhr.start();
        for (int i = 0; i < ticks; ++i) {
            for (int k = 0; k < 4; ++k)
                g->AddKurvenPunkt(k, i * 0.001, std::sin(i * 0.01 + k));
            if (i % 10 == 0) {
                g->ScrollToLast(10);
                QApplication::processEvents();
            }
        }
        anteil = double(uhr.nsecsElapsed()) / (ticks * 1e6) * 100;
    }
    state.counters["UI_percent"] = anteil;
}
BENCHMARK(BM_FPGrafRecording1ms)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
