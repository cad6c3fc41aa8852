// The pen plotter: one pass's move of the pen over a short segment (the repaint is only asked
// for, as in a run between two paints), and one fade step of a 1000 x 1000 drawing, which runs
// in every clock pass.

#include "panel/recorders/stiftplotter.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

std::unique_ptr<TStiftplotter> stiftBenchPlotter(int Seite)
{
    auto p = std::make_unique<TStiftplotter>();
    p->SetBounds(0, 0, Seite + 2, Seite + 2);
    p->show();
    QApplication::processEvents();
    p->Red = 255;
    p->PenDown = true;
    p->Shape->show();
    p->newPosition(); // the labels, built once
    return p;
}

void BM_StiftplotterNeuePosition(benchmark::State& state)
{
    auto p = stiftBenchPlotter(400);
    p->Shape->setVisible(state.range(0) != 0);
    // A small circle: every step a new pixel, a segment a few pixels long.
    int i = 0;
    for (auto _ : state) {
        const double w = (i++ % 360) * 3.14159265 / 180;
        p->xValue = 5 * std::cos(w);
        p->yValue = 5 * std::sin(w);
        p->newPosition();
    }
    state.counters["segments"] = double(p->Linien);
    QApplication::processEvents();
}
// Argument: the marker shown (1) or not (0).
BENCHMARK(BM_StiftplotterNeuePosition)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_StiftplotterFadeOut1000(benchmark::State& state)
{
    auto p = stiftBenchPlotter(1000);
    p->FadeTime = 20;
    for (auto _ : state)
        p->FadeOut();
    QApplication::processEvents();
}
BENCHMARK(BM_StiftplotterFadeOut1000)->Unit(benchmark::kMillisecond);

// The blend alone, for the share of the grid and labels drawn after it.
void BM_StiftplotterBlend1000(benchmark::State& state)
{
    QImage b(1000, 1000, QImage::Format_RGB32);
    b.fill(Qt::black);
    for (auto _ : state)
        StiftplotterBlendBild(b, qRgb(255, 255, 255), 20);
}
BENCHMARK(BM_StiftplotterBlend1000)->Unit(benchmark::kMillisecond);

} // namespace
