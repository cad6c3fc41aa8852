// The chart of the recorders: a curve of a million points redrawn on a 1000-pixel plot, four
// live curves fed and scrolled as a recorder does, and a million points printed into a PDF.
// Offscreen, on the user-interface thread.

#include "core/ui/druckerwahl.h"
#include "panel/recorders/graf.h"
#include "panel/recorders/kurve.h"
#include "panel/recorders/raster.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <time.h>
#include <vector>

namespace {

// A chart whose plot area is 1000 x 500 pixels.
void chartGroesse(TGraf& g)
{
    g.resize(1000 + 30 + 2 * TGraf::Rand, 525 + 2 * TGraf::Rand);
    g.show();
    QApplication::processEvents();
}

std::vector<TKurvenpunkt> rauschen(size_t n, double dx)
{
    std::vector<TKurvenpunkt> p(n);
    uint32_t z = 12345;
    for (size_t i = 0; i < n; ++i) {
        z = z * 1664525u + 1013904223u;
        p[i] = {double(i) * dx, 50 * std::sin(double(i) * 1e-4) + double(z >> 24) / 16.0};
    }
    return p;
}

// A chart of a million noisy points over 0..1000.
TKurve* millionKurve(TGraf& g, std::vector<TKurvenpunkt>& punkte)
{
    chartGroesse(g);
    punkte = rauschen(1'000'000, 1e-3);
    TKurve* k = g.neueKurve();
    for (TKurvenpunkt& p : punkte)
        k->PunktListe.push_back(&p);
    g.setRange(0, 1000, -20, 80);
    return k;
}

void BM_MillionPointRedraw(benchmark::State& state)
{
    TGraf g;
    std::vector<TKurvenpunkt> punkte;
    millionKurve(g, punkte);
    QImage bild(g.Raster->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&bild);
        g.Raster->Zeichne(p);
    }
    state.counters["points"] = double(punkte.size());
    state.counters["plot_px"] = g.Raster->width();
}
BENCHMARK(BM_MillionPointRedraw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The longest handling of a timer tick or a repaint request, measured around the event.
class BenchApp : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* o, QEvent* e) override
    {
        const bool messen = Messen && (e->type() == QEvent::Timer || e->type() == QEvent::UpdateRequest);
        if (!messen)
            return QApplication::notify(o, e);
        QElapsedTimer uhr;
        uhr.start();
        const double cpu0 = threadCpuMs();
        const bool r = QApplication::notify(o, e);
        Laengste = std::max(Laengste, double(uhr.nsecsElapsed()) / 1e6);
        LaengsteCpu = std::max(LaengsteCpu, threadCpuMs() - cpu0);
        return r;
    }
    // Processor time of this thread: on a shared machine the wall time also counts the time
    // the thread waited for a core.
    static double threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    bool Messen = false;
    double Laengste = 0, LaengsteCpu = 0;
};

// 10,000 points a second into each of four curves and a scroll every 10 ms, paced by a timer
// as a recorder is: one second of recording per iteration. Counters: the share of the
// user-interface thread's time spent busy, and the longest tick or repaint.
void BM_LiveRecording(benchmark::State& state)
{
    constexpr int kKurven = 4, kProTick = 100, kTicks = 100;
    auto* app = static_cast<BenchApp*>(QCoreApplication::instance());
    TGraf g;
    chartGroesse(g);
    g.SetTimeMode(tmZeit);
    std::vector<TKurvenpunkt> speicher(size_t(kKurven) * kProTick * kTicks * 8);
    std::vector<TKurve*> kurven;
    for (int i = 0; i < kKurven; ++i) {
        kurven.push_back(g.neueKurve());
        kurven.back()->PunktListe.reserve(speicher.size() / kKurven);
    }
    size_t frei = 0;
    double t = 0, busy = 0;
    int sekunden = 0;
    // One second of recording with the values in view, measured or not.
    const auto sekunde = [&](bool messen) {
        if (frei + size_t(kKurven) * kProTick * kTicks > speicher.size()) {
            frei = 0;
            for (TKurve* k : kurven)
                k->PunktListe.clear();
        }
        QEventLoop schleife;
        QTimer takt;
        takt.setTimerType(Qt::PreciseTimer);
        int ticks = 0;
        QObject::connect(&takt, &QTimer::timeout, [&] {
            for (int c = 0; c < kKurven; ++c)
                for (int i = 0; i < kProTick; ++i) {
                    TKurvenpunkt& p = speicher[frei++];
                    const double x = t + i * 1e-4;
                    p = {x, 20 * c + 10 * std::sin(x * 3)};
                    kurven[size_t(c)]->PunktListe.push_back(&p);
                }
            t += 0.01;
            // Ten seconds on 1000 pixels: one pixel per tick.
            g.setRange(t - 10, t, -10, 90);
            g.ScrollX(1);
            if (++ticks == kTicks)
                schleife.quit();
        });
        QElapsedTimer wand;
        wand.start();
        const double cpu0 = BenchApp::threadCpuMs();
        app->Messen = messen;
        takt.start(10);
        schleife.exec();
        app->Messen = false;
        return (BenchApp::threadCpuMs() - cpu0) / std::max(double(wand.elapsed()), 1.0);
    };
    // The first picture of the chart is painted whole, once.
    sekunde(false);
    app->Laengste = app->LaengsteCpu = 0;
    for (auto _ : state) {
        busy += sekunde(true);
        ++sekunden;
    }
    state.counters["busy_pct"] = 100 * busy / std::max(sekunden, 1);
    state.counters["max_update_ms"] = app->Laengste;
    state.counters["max_update_cpu_ms"] = app->LaengsteCpu;
}
BENCHMARK(BM_LiveRecording)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_MillionPointPrintToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("plot.pdf"));
    DruckerUmleitung = [pdf](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    };
    TGraf g;
    std::vector<TKurvenpunkt> punkte;
    millionKurve(g, punkte);
    for (auto _ : state)
        benchmark::DoNotOptimize(g.PrintNow());
    DruckerUmleitung = nullptr;
}
BENCHMARK(BM_MillionPointPrintToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchApp app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
