// Switch elements offscreen: a page of 300 (100 each with standard pictures, gradient buttons and
// plastic lamps) repainted whole and with one switch toggled, the first drawing of the standard
// pictures, and the state read of the circuit pass.

#include "panel/design.h"
#include "panel/elements/schalter.h"
#include "panel/elements/schalterbilder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

class SchalterBenchZaehler : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++(o == Beobachtet ? Gezielt : Andere);
        return false;
    }
    QObject* Beobachtet = nullptr;
    int Gezielt = 0;
    int Andere = 0;
};

struct SchalterBenchSeite {
    TDesign Seite;
    std::vector<TSchalter*> Schalter;
    SchalterBenchSeite()
    {
        Seite.SetEditing(false);
        Seite.resize(1500, 1000);
        for (int i = 0; i < 300; ++i) {
            auto* s = new TSchalter(&Seite);
            s->setTyp(TSchalterTyp(i % SchalterTypAnzahl));
            s->setFarbe(TFarbe(i % FarbeAnzahl));
            s->SetSchalterTyp(int16_t(i / 100 == 0 ? 0 : i / 100 == 1 ? 1 : 3));
            if (s->getHSkalierbar())
                s->SetBounds(0, 0, 45, 45);
            s->move((i % 30) * 50, (i / 30) * 100);
            s->setStatus(i % 2 == 0);
            Schalter.push_back(s);
        }
        Seite.show();
        (void)QTest::qWaitForWindowExposed(&Seite);
        Seite.repaint();
    }
};

void BM_SchalterSeiteNeuZeichnen(benchmark::State& state)
{
    SchalterBenchSeite s;
    SchalterBenchZaehler z;
    for (TSchalter* e : s.Schalter)
        e->installEventFilter(&z);
    for (auto _ : state)
        s.Seite.repaint();
    state.counters["switches_painted"] = benchmark::Counter(z.Andere, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SchalterSeiteNeuZeichnen)->Unit(benchmark::kMillisecond);

// One switch of each face toggled: only it is painted.
void BM_SchalterUmschalten(benchmark::State& state)
{
    SchalterBenchSeite s;
    TSchalter* ziel = s.Schalter[size_t(state.range(0))];
    SchalterBenchZaehler z;
    z.Beobachtet = ziel;
    for (TSchalter* e : s.Schalter)
        e->installEventFilter(&z);
    QCoreApplication::processEvents();
    z.Gezielt = z.Andere = 0;
    for (auto _ : state) {
        ziel->setStatus(!ziel->FEingeschaltet);
        QCoreApplication::processEvents();
    }
    state.counters["paints_toggled"] = benchmark::Counter(z.Gezielt, benchmark::Counter::kAvgIterations);
    state.counters["paints_others"] = z.Andere;
}
BENCHMARK(BM_SchalterUmschalten)->Arg(7)->Arg(150)->Arg(250)->Unit(benchmark::kMillisecond);

// Run on its own (--benchmark_filter) so the pictures are not drawn yet: the first switch placed.
void BM_SchalterBilderErsterSchalter(benchmark::State& state)
{
    for (auto _ : state) {
        if (SchalterBilderBereit()) {
            state.SkipWithError("pictures already drawn; run this benchmark alone");
            return;
        }
        QElapsedTimer t;
        t.start();
        TSchalter e;
        benchmark::DoNotOptimize(&e);
        state.counters["first_switch_ms"] = double(t.nsecsElapsed()) / 1e6;
    }
}
BENCHMARK(BM_SchalterBilderErsterSchalter)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SchalterGetStatus(benchmark::State& state)
{
    TSchalter e;
    e.setStatus(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(e.getStatus());
}
BENCHMARK(BM_SchalterGetStatus);

} // namespace
