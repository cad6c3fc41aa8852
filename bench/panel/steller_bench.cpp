// Adjusters offscreen: a page of 100 knobs and 100 sliders, one knob dragged (each mouse move
// repaints only the dot's squares) and the whole page repainted.

#include "panel/design.h"
#include "panel/elements/poti.h"
#include "panel/elements/slider.h"
#include "panel/stellerbauteile.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct StellerBenchSeite {
    TDesign Seite;
    std::vector<TPoti*> Potis;
    std::vector<TSlider*> Slider;
    StellerBenchSeite()
    {
        RegisterStellerBauteile();
        Seite.SetEditing(false);
        Seite.resize(800, 600);
        for (int i = 0; i < 100; ++i) {
            auto* p = static_cast<TPoti*>(Seite.CreateComponent(QStringLiteral("TPoti")));
            p->SetKnopfID(i % 10);
            p->setGeometry((i % 20) * 40, (i / 20) * 48, 48, 48);
            Potis.push_back(p);
        }
        for (int i = 0; i < 100; ++i) {
            auto* s = static_cast<TSlider*>(Seite.CreateComponent(QStringLiteral("TSlider")));
            s->SetBounds((i % 25) * 32, 240 + (i / 25) * 90, 32, 88);
            Slider.push_back(s);
        }
        Seite.show();
        (void)QTest::qWaitForWindowExposed(&Seite);
        Seite.repaint();
    }
};

void stbMaus(QWidget* w, QEvent::Type Art, QPoint P)
{
    QMouseEvent ev(Art, QPointF(P), w->mapToGlobal(QPointF(P)), Art == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                   Art == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// One mouse move of a drag with its repaint (the event loop turn that paints).
void BM_PotiZiehen(benchmark::State& state)
{
    StellerBenchSeite s;
    TPoti* p = s.Potis[55];
    p->SetStellung(100);
    stbMaus(p, QEvent::MouseButtonPress, {24, 24});
    QCoreApplication::processEvents();
    int x = 24, richtung = 1;
    for (auto _ : state) {
        x += richtung;
        if (x > 60 || x < -12)
            richtung = -richtung;
        stbMaus(p, QEvent::MouseMove, {x, 24});
        QCoreApplication::processEvents();
    }
    stbMaus(p, QEvent::MouseButtonRelease, {x, 24});
}
BENCHMARK(BM_PotiZiehen)->Unit(benchmark::kMicrosecond);

// The whole page painted again, every element asked.
void BM_StellerSeiteNeuZeichnen(benchmark::State& state)
{
    StellerBenchSeite s;
    for (auto _ : state) {
        for (TPoti* p : s.Potis)
            p->update();
        for (TSlider* sl : s.Slider) {
            sl->update();
            sl->Knopf->update();
        }
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_StellerSeiteNeuZeichnen)->Unit(benchmark::kMillisecond);

} // namespace
