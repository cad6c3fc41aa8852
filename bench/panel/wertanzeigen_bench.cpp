// The value displays under a fast run: 200 meters whose values change every pass, the panel
// painted at 50 Hz; the cost of a value in the pass; 100 numeric displays fed a new value every
// pass; 50 LED bars of 50 LEDs moving at 50 Hz.

#include "benchanwendung.h"
#include "base/translate.h"
#include "core/bauteil.h"
#include "panel/bedienbauteil.h"
#include "panel/design.h"
#include "panel/elements/ledbar.h"
#include "panel/elements/meter.h"
#include "panel/elements/numdisplay.h"
#include "panel/wertanzeigen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

void wertBenchApp()
{
    if (BenchAnwendung<QApplication>("tessel_bench_panel"))
        InitTranslations();
    static bool registriert = false;
    if (!registriert) {
        registriert = true;
        RegisterDesignKlasse();
        RegisterWertAnzeigen();
    }
}

class WertBenchQuelle : public TIOBauteil {
public:
    WertBenchQuelle() { SetAusgangsAnz(1); }
    void Wert(long double x) { SetExtended(0, x); }
    void Verbinde(TIOBauteil& nach)
    {
        TBauteilPin* a = A_Pin.at(0);
        TBauteilPin* e = nach.E_Pin.at(0);
        if (a->VerbundeneAusgaenge.empty())
            a->VerbundeneAusgaenge = {a};
        e->ConnectedTo = a;
        a->Belegt = e->Belegt = true;
    }
};

// n components of class T on one shown surface, in a grid of w x h cells.
template <class T> struct WertBenchFlaeche {
    WertBenchFlaeche(int n, int spalten, int w, int h)
    {
        flaeche.resize(spalten * w, ((n + spalten - 1) / spalten) * h);
        flaeche.show();
        for (int i = 0; i < n; ++i) {
            auto b = std::make_unique<T>();
            b->setPRIndex(i + 1);
            auto* el = FrontElementEinrichten(*b, flaeche);
            el->SetBounds((i % spalten) * w, (i / spalten) * h, w, h);
            quelle.Verbinde(*b);
            b->Reset();
            teile.push_back(std::move(b));
        }
        flaeche.SetEditing(false);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    ~WertBenchFlaeche()
    {
        for (auto& b : teile)
            FrontElementEntfernen(*b);
    }
    TDesign flaeche;
    WertBenchQuelle quelle;
    std::vector<std::unique_ptr<T>> teile;
};

// One 50 Hz frame of 200 damped meters: every meter got a new value in the passes since the
// last frame, its slew tick moves the needle, and the panel paints what changed.
void BM_Meter200Frame(benchmark::State& state)
{
    wertBenchApp();
    WertBenchFlaeche<TBTZeiger> f(200, 20, 160, 96);
    double t = 0;
    for (auto _ : state) {
        t += 0.02;
        for (size_t i = 0; i < f.teile.size(); ++i) {
            TMeter* m = f.teile[i]->Meter();
            m->setMesswert(50 + 45 * std::sin(t * 3 + double(i)));
            m->Skale->DoSlewRate();
        }
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Meter200Frame)->Unit(benchmark::kMillisecond);

// A fast run with 200 meters: every pass feeds each meter a new value, events are served every
// 1000 passes as the run does, and the needles step at 50 Hz. The pass rate with the panel shown
// (painting) against the same run with the panel hidden (nothing painted).
double meterLaufRate(bool Gezeigt)
{
    WertBenchFlaeche<TBTZeiger> f(200, 20, 160, 96);
    tmesswerk::SlewrateTimer().setInterval(20);
    if (!Gezeigt)
        f.flaeche.hide();
    QCoreApplication::processEvents();
    QElapsedTimer uhr;
    uhr.start();
    int64_t paesse = 0;
    long double x = 0;
    while (uhr.nsecsElapsed() < 2'000'000'000) {
        for (int i = 0; i < 1000; ++i) {
            x += 0.001L;
            if (x > 100)
                x = 0;
            f.quelle.Wert(x);
            for (auto& b : f.teile)
                b->Simuliere();
        }
        paesse += 1000;
        QCoreApplication::processEvents();
    }
    tmesswerk::SlewrateTimer().setInterval(50);
    return double(paesse) * 1e9 / double(uhr.nsecsElapsed());
}

void BM_Meter200SchnellerLauf(benchmark::State& state)
{
    wertBenchApp();
    double verborgen = 0, gezeigt = 0;
    for (auto _ : state) {
        verborgen = meterLaufRate(false);
        gezeigt = meterLaufRate(true);
    }
    state.counters["passes_per_s_hidden"] = verborgen;
    state.counters["passes_per_s_shown"] = gezeigt;
    state.counters["kept_percent"] = verborgen > 0 ? 100.0 * gezeigt / verborgen : 0;
}
BENCHMARK(BM_Meter200SchnellerLauf)->Iterations(1)->Unit(benchmark::kSecond);

// A value through the meter component in the pass (damping 20: the target angle only).
void BM_MeterSetMesswert(benchmark::State& state)
{
    wertBenchApp();
    WertBenchFlaeche<TBTZeiger> f(1, 1, 160, 96);
    TBTZeiger& z = *f.teile[0];
    long double x = 0;
    for (auto _ : state) {
        x += 0.01L;
        if (x > 100)
            x = 0;
        f.quelle.Wert(x);
        z.Simuliere();
    }
    QCoreApplication::processEvents();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeterSetMesswert)->Unit(benchmark::kNanosecond);

// 100 numeric displays, every one fed a new value every pass; the panel paints at display rate
// (events every 1000 passes).
void BM_NumDisplay100Pass(benchmark::State& state)
{
    wertBenchApp();
    WertBenchFlaeche<TBTNumDisplay> f(100, 10, 160, 32);
    long double x = 0;
    int64_t paesse = 0;
    for (auto _ : state) {
        x += 0.01L;
        f.quelle.Wert(x);
        for (auto& b : f.teile)
            b->Simuliere();
        if (++paesse % 1000 == 0)
            QCoreApplication::processEvents();
    }
    state.counters["time_per_display"] =
        benchmark::Counter(double(state.iterations()) * 100, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NumDisplay100Pass)->Unit(benchmark::kMicrosecond);

// One 50 Hz frame of 50 LED bars of 50 LEDs: a new value each, a tick of both step timers, the
// panel paints the LEDs that changed.
void BM_LEDBar50Frame(benchmark::State& state)
{
    wertBenchApp();
    WertBenchFlaeche<TBTLedBar> f(50, 25, 16, 300);
    for (auto& b : f.teile)
        b->Bar()->setLEDAnzahl(50);
    double t = 0;
    for (auto _ : state) {
        t += 0.02;
        for (size_t i = 0; i < f.teile.size(); ++i) {
            TLEDBAR* bar = f.teile[i]->Bar();
            bar->SetWert(50 + 50 * std::sin(t * 5 + double(i)));
            bar->DoAttack();
            bar->DoDecay();
        }
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LEDBar50Frame)->Unit(benchmark::kMillisecond);

} // namespace
