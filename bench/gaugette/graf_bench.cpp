// The logger chart at 1200 x 800 with four curves of 16,000 samples: a full repaint, the
// one-pixel flowing step and a preview repaint at zoom 10.

#include "gaugette/chart/graf.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// Times three ways of painting one shared chart. Chart() builds it on the first call, which must
// come after main() has created QApplication, and never deletes it, so no widget is destroyed
// after the application is gone. State carries over between benchmarks: whatever ScrollX() changes
// stays, while the print zoom is put back.
logger::TGraf& Chart()
{
    static logger::TGraf* g = [] {
        auto* c = new logger::TGraf;
        c->resize(1200, 800);
        c->show();
        for (int k = 0; k < 4; ++k) {
            logger::TKurve* kurve = c->neueKurve();
            kurve->Farbe = QColor::fromHsv(k * 90, 255, 200);
            for (int i = 0; i < 16000; ++i)
                kurve->Punkte.append(QPointF(i * 0.01, std::sin(i * 0.003 + k) * 5 + k));
        }
        // The last x is 15999 * 0.01 = 159.99 and y stays between -5 (k = 0) and 8 (k = 3), so the
        // range holds the four curves whole.
        c->setRange(0, 160, -6, 9);
        return c;
    }();
    return *g;
}

void BM_FullRepaint(benchmark::State& state)
{
    logger::TGraf& g = Chart();
    QImage bild(g.Raster->size(), QImage::Format_RGB32);
    for (auto _ : state)
        g.Raster->render(&bild);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_FlowingStep(benchmark::State& state)
{
    logger::TGraf& g = Chart();
    for (auto _ : state) {
        g.ScrollX();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_FlowingStep)->Unit(benchmark::kMicrosecond);

void BM_PreviewRepaintZoom10(benchmark::State& state)
{
    logger::TGraf& g = Chart();
    QImage box(800, 1130, QImage::Format_RGB32);
    g.PrintZoom = 10;
    for (auto _ : state) {
        // The image is reused and starts uninitialised, so it is cleared for each repaint, inside
        // the measured time.
        box.fill(Qt::white);
        QPainter p(&box);
        g.Print(p, g.VorschauFaktor(box.size()), false);
    }
    g.PrintZoom = 1;
}
BENCHMARK(BM_PreviewRepaintZoom10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
