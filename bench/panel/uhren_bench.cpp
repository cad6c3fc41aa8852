// The clock elements in and beside the pass: a running stopwatch's share of the pass, a page of
// 100 running stopwatches repainted at 50 Hz, and a time switch of 1,000 entries checked once a
// second and initialised.

#include "panel/design.h"
#include "panel/elements/schaltuhren.h"
#include "panel/elements/stopuhr.h"
#include "panel/uhrenbauteile.h"
#include "platform/clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The pass of a running stopwatch on the real counter: the text is made anew every 100 ms only.
void BM_StopUhrPass(benchmark::State& state)
{
    TBTStopUhr b;
    TStopUhr e;
    b.SetFrontplattenPointer(&e);
    b.ElementEinrichten(e);
    b.Reset();
    b.OnStart();
    for (auto _ : state)
        b.Simuliere();
    benchmark::DoNotOptimize(b.A_Pin[0]->Value);
}
BENCHMARK(BM_StopUhrPass);

// 100 running stopwatches on a page; one frame: 20 ms on, every watch measures and asks for its
// changed cells, the page paints them.
void BM_StopUhren100Frame(benchmark::State& state)
{
    platform::ScopedFakeClock uhr;
    RegisterUhrenBauteile();
    TDesign seite;
    seite.SetEditing(false);
    seite.resize(800, 600);
    std::vector<TStopUhr*> uhren;
    for (int i = 0; i < 100; ++i) {
        auto* u = static_cast<TStopUhr*>(seite.CreateComponent(QStringLiteral("TStopUhr")));
        u->move((i % 6) * 130, (i / 6) * 34);
        u->Startzeit = platform::perfCounter() - i * 1234567;
        u->Running = true;
        uhren.push_back(u);
    }
    seite.show();
    (void)QTest::qWaitForWindowExposed(&seite);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        uhr.clock.advanceMs(20);
        for (TStopUhr* u : uhren) {
            u->Messzeit = platform::perfCounter();
            u->PaintTime();
        }
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_StopUhren100Frame)->Unit(benchmark::kMillisecond);

struct UhrenBenchSchaltuhr {
    platform::ScopedFakeClock uhr;
    TWochenSchaltuhr u;
    UhrenBenchSchaltuhr()
    {
        uhr.clock.setLocalTime(2026, 1, 7, 12, 0, 0, 0, "Europe/Berlin");
        // 1,000 entries spread over the week, on and off in turn.
        for (int i = 0; i < 1000; ++i) {
            TSchaltZeit z;
            const int s = i * (7 * 86400 / 1000);
            z.Day = uint16_t(1 + s / 86400);
            z.H = uint16_t(s / 3600 % 24);
            z.M = uint16_t(s / 60 % 60);
            z.S = uint16_t(s % 60);
            z.Einschalten = i % 2 == 0;
            u.Schaltzeiten.push_back(z);
        }
        SortiereSchaltzeiten(u.Schaltzeiten);
        u.StatusInit();
    }
};

// The once-a-second check; an entry falls due about every ten minutes.
void BM_Schaltuhr1000Pruefen(benchmark::State& state)
{
    UhrenBenchSchaltuhr b;
    for (auto _ : state) {
        b.uhr.clock.advanceMs(1000);
        b.u.StatusUeberwachen();
    }
    benchmark::DoNotOptimize(b.u.Status);
}
BENCHMARK(BM_Schaltuhr1000Pruefen)->Unit(benchmark::kMicrosecond);

// The initialisation at a run's start and after every change of the program.
void BM_Schaltuhr1000Init(benchmark::State& state)
{
    UhrenBenchSchaltuhr b;
    for (auto _ : state)
        b.u.StatusInit();
    benchmark::DoNotOptimize(b.u.Status);
}
BENCHMARK(BM_Schaltuhr1000Init)->Unit(benchmark::kMicrosecond);

} // namespace
