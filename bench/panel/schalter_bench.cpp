// Switch elements offscreen: a page of 300 (100 each with standard pictures, gradient buttons and
// plastic lamps) repainted whole and with one switch toggled, the first drawing of the standard
// pictures, and the state read of the circuit pass.

#include "panel/design.h"
#include "panel/elements/gradbtn.h"
#include "panel/elements/schalter.h"
#include "panel/elements/schalterbilder.h"
#include "panel/schalterbauteile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <QTest>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

class SchalterBenchZaehler : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // A face's button or lamp counts with its switch.
        if (e->type() == QEvent::Paint) {
            auto* w = qobject_cast<QWidget*>(o);
            const bool gezielt = Beobachtet && w && (w == Beobachtet || Beobachtet->isAncestorOf(w));
            ++(gezielt ? Gezielt : Andere);
            if (qobject_cast<TSchalter*>(o))
                ++Elemente;
        }
        return false;
    }
    void Beobachte(QWidget* w)
    {
        w->installEventFilter(this);
        for (QWidget* k : w->findChildren<QWidget*>())
            k->installEventFilter(this);
    }
    QWidget* Beobachtet = nullptr;
    int Gezielt = 0;
    int Andere = 0;
    int Elemente = 0;
};

struct SchalterBenchSeite {
    TDesign Seite;
    std::vector<TSchalter*> Schalter;
    SchalterBenchSeite()
    {
        RegisterSchalterBauteile();
        Seite.SetEditing(false);
        // Within the offscreen screen (800 x 600), so every switch is on view.
        Seite.resize(800, 600);
        for (int i = 0; i < 300; ++i) {
            auto* s = static_cast<TSchalter*>(Seite.CreateComponent(QStringLiteral("TSchalter")));
            s->setTyp(TSchalterTyp(i % SchalterTypAnzahl));
            s->setFarbe(TFarbe(i % FarbeAnzahl));
            s->SetSchalterTyp(int16_t(i / 100 == 0 ? 0 : i / 100 == 1 ? 1 : 3));
            if (s->getHSkalierbar())
                s->SetBounds(0, 0, 38, 38);
            s->move((i % 20) * 40, (i / 20) * 40);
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
        z.Beobachte(e);
    // Opaque children are not painted again with their parent: each switch is asked, and the
    // page paints them in one pass of the event loop.
    for (auto _ : state) {
        for (TSchalter* e : s.Schalter) {
            e->update();
            // The button and the lamp cover their switch; they are asked themselves.
            for (QWidget* k : e->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (k->isVisible())
                    k->update();
        }
        QCoreApplication::processEvents();
    }
    state.counters["widgets_painted"] = benchmark::Counter(z.Andere, benchmark::Counter::kAvgIterations);
    state.counters["switches_painted"] = benchmark::Counter(z.Elemente, benchmark::Counter::kAvgIterations);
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
        z.Beobachte(e);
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
