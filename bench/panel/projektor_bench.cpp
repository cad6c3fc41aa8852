// The picture projector cycling through a tray of 20 photos of 4000 x 3000 on a 400 x 300
// element: what the selecting pass costs (picture cached, and not yet), how long until a picture
// shows the first time and once cached, and how much the cache holds.

#include "benchanwendung.h"
#include "base/translate.h"
#include "core/bauteil.h"
#include "panel/elements/bildlader.h"
#include "panel/elements/projektor.h"
#include "panel/medienbauteile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

void projbenchApp()
{
    if (BenchAnwendung<QApplication>("tessel_bench_panel"))
        InitTranslations();
}

// The number on the projector's input.
class ProjbenchQuelle : public TIOBauteil {
public:
    ProjbenchQuelle() { SetAusgangsAnz(1); }
    void Setze(long double x) { SetExtended(0, x); }
};

// 20 photos of 4000 x 3000 (JPEG, quality 85), made once.
const QStringList& projbenchFotos()
{
    static QTemporaryDir ordner;
    static QStringList fotos;
    if (fotos.isEmpty()) {
        QImage b(4000, 3000, QImage::Format_RGB32);
        for (int i = 0; i < 20; ++i) {
            QPainter p(&b);
            QLinearGradient g(0, 0, 4000, 3000);
            g.setColorAt(0, QColor::fromHsv(i * 18, 200, 230));
            g.setColorAt(1, QColor::fromHsv((i * 18 + 120) % 360, 180, 90));
            p.fillRect(b.rect(), g);
            p.setPen(QPen(Qt::white, 12));
            for (int k = 0; k < 60; ++k)
                p.drawEllipse(QPoint((k * 997 + i * 131) % 4000, (k * 613 + i * 71) % 3000), 40 + k * 5, 30 + k * 3);
            p.end();
            const QString f = ordner.filePath(QStringLiteral("foto%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            b.save(f, "JPEG", 85);
            fotos << f;
        }
    }
    return fotos;
}

double projbenchThreadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

struct ProjbenchAufbau {
    ProjbenchAufbau()
    {
        projbenchApp();
        flaeche.resize(800, 600);
        e = new TProjektor(&flaeche);
        e->BorderWidth = 0;
        e->resize(400, 300);
        e->PictureFiles = projbenchFotos();
        bt.SetFrontplattenPointer(e);
        Schaltkreis::verbinde(q, bt);
        flaeche.show();
        bt.Reset();
    }
    struct Schaltkreis {
        static void verbinde(ProjbenchQuelle& q, TIOBauteil& b)
        {
            q.A_Pin[0]->VerbundeneAusgaenge = {q.A_Pin[0]};
            b.E_Pin[0]->ConnectedTo = q.A_Pin[0];
        }
    };
    void Warten()
    {
        while (e->Laedt())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    QWidget flaeche;
    TProjektor* e;
    ProjbenchQuelle q;
    TBTProjektor bt;
};

// The pass that selects a picture already in the cache.
void BM_ProjektorPassImCache(benchmark::State& state)
{
    ProjbenchAufbau a;
    for (int i = 1; i <= 20; ++i) {
        a.q.Setze(i);
        a.bt.Simuliere();
        a.Warten();
    }
    int n = 0;
    for (auto _ : state) {
        a.q.Setze(n % 20 + 1);
        a.bt.Simuliere();
        ++n;
    }
    state.counters["cache_MiB"] = double(TBildLader::Instanz().CacheBytes()) / (1 << 20);
}
BENCHMARK(BM_ProjektorPassImCache)->Unit(benchmark::kMicrosecond);

// The pass that selects a picture not decoded yet: it only asks the worker.
void BM_ProjektorPassNeu(benchmark::State& state)
{
    ProjbenchAufbau a;
    int n = 0;
    double cpuSumme = 0;
    for (auto _ : state) {
        TBildLader::Instanz().Leeren();
        a.q.Setze(0);
        a.bt.Simuliere();
        QElapsedTimer t;
        const double cpu0 = projbenchThreadCpuUs();
        t.start();
        a.q.Setze(n % 20 + 1);
        a.bt.Simuliere();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        cpuSumme += projbenchThreadCpuUs() - cpu0;
        a.Warten();
        ++n;
    }
    // The pass's own processor time (the wall time also holds waits for the processor).
    state.counters["pass_thread_cpu_us"] = cpuSumme / n;
}
BENCHMARK(BM_ProjektorPassNeu)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

// From the pass until the picture is painted: first time (decoded on the worker), and cached.
void BM_ProjektorBildBisSichtbar(benchmark::State& state)
{
    const bool imCache = state.range(0) != 0;
    ProjbenchAufbau a;
    TBildLader::Instanz().Leeren();
    if (imCache)
        for (int i = 1; i <= 20; ++i) {
            a.q.Setze(i);
            a.bt.Simuliere();
            a.Warten();
        }
    int n = 0;
    double hoechst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        a.q.Setze(n % 20 + 1);
        a.bt.Simuliere();
        a.Warten();
        a.e->theImage->repaint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        hoechst = std::max(hoechst, ms);
        state.SetIterationTime(ms / 1000);
        ++n;
    }
    state.counters["max_ms"] = hoechst;
    state.counters["cache_MiB"] = double(TBildLader::Instanz().CacheBytes()) / (1 << 20);
}
BENCHMARK(BM_ProjektorBildBisSichtbar)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
