// Whole passes of prepared circuits, wired with real wires on a sheet and run headless as the
// main window runs them: a chain of gates where each gate reads what the one before it wrote in
// the same pass, 100 eight-bit counters on one clock, and a ring of flip-flops on one clock.
// The clock is an inverter whose output is wired back to its input, so it flips every pass.
// One iteration is one pass of the main circuit; items per second are passes per second. The
// chain also runs as a user's circuit always does: saved to a project file and loaded from it.

#include "components/logic/flipflop.h"
#include "components/logic/gatter.h"
#include "components/logic/zaehler.h"
#include "components/logic/logikregister.h"
#include "components/logic/masse.h"
#include "components/logic/takt.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "core/segment.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

class PassBenchSchaltung {
public:
    PassBenchSchaltung() : Platine(Projekt.Haupt()) { Platine.NoPaint = true; }

    // Components in rows of 100, far enough apart that no two pins meet; 10,000 of them fit the
    // sheet, as a project file must.
    template <class T, class... A>
    T* Neu(A... a)
    {
        auto* b = new T(a...);
        const int n = fAnzahl++;
        b->verschieben(QPoint(300 + (n % 100) * 190, 300 + (n / 100) * 160) - b->Pos);
        Platine.BauteilAufnehmen(b);
        return b;
    }

    // A wire from an output to an input; the net is found through its two ends.
    void Draht(TIOBauteil& Von, int32_t Aus, TIOBauteil& Nach, int32_t Ein)
    {
        auto* s = new TSegment;
        s->Start = Von.A_Pin[size_t(Aus)]->Pos;
        s->Stop = Nach.E_Pin[size_t(Ein)]->Pos;
        Platine.BauteilAufnehmen(s);
    }

    // The clock: an inverter driving its own input.
    TBTInverter* Takt()
    {
        auto* t = Neu<TBTInverter>();
        Draht(*t, 0, *t, 0);
        return t;
    }

    void Vorbereiten()
    {
        if (!Platine.SimulationVorbereiten())
            throw std::runtime_error("preparation failed");
    }

    TProjekt Projekt; // owns the circuit, so that it can be saved as a project
    TPlatine& Platine;

private:
    int fAnzahl = 0;
};

void passBenchLaufen(benchmark::State& state, TPlatine& p, int64_t Bauteile)
{
    for (auto _ : state) {
        p.Simuliere();
        benchmark::ClobberMemory();
    }
    if (!p.SimulationsFehler.isEmpty())
        state.SkipWithError("the run stopped");
    state.SetItemsProcessed(state.iterations());
    // Seconds per component and pass, shown with an SI prefix (n = nanoseconds).
    state.counters["per_component"] = benchmark::Counter(double(state.iterations()) * double(Bauteile),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The i-th gate of a chain: AND, OR, NAND, NOR, EXOR in turn.
TIOBauteil* passBenchGatter(PassBenchSchaltung& s, int i)
{
    switch (i % 5) {
    case 0: return s.Neu<TBTAnd>();
    case 1: return s.Neu<TBTOr>();
    case 2: return s.Neu<TBTNand>();
    case 3: return s.Neu<TBTNor>();
    default: return s.Neu<TBTExor>();
    }
}

// The clock, then N two-input gates, each fed by the gate before it and by the clock.
void passBenchKetteBauen(PassBenchSchaltung& s, int n)
{
    const TPlatine::TStapel stapel(s.Platine); // numbered and named once, as a loader does
    TIOBauteil* takt = s.Takt();
    TIOBauteil* vorher = takt;
    for (int i = 0; i < n; ++i) {
        TIOBauteil* g = passBenchGatter(s, i);
        s.Draht(*vorher, 0, *g, 0);
        s.Draht(*takt, 0, *g, 1);
        vorher = g;
    }
}

void PassBenchGatterkette(benchmark::State& state)
{
    PassBenchSchaltung s;
    const int n = int(state.range(0));
    passBenchKetteBauen(s, n);
    s.Vorbereiten();
    passBenchLaufen(state, s.Platine, n);
}
BENCHMARK(PassBenchGatterkette)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000);

// Passes of two circuits in turns of about 20 ms, 40 each, on the calling thread: the median of
// the turns' ratios of B's time per pass to A's. A machine whose speed drifts slows both alike,
// and a turn that a burst of other work hit falls out of the median.
double passBenchImWechsel(TPlatine& A, TPlatine& B)
{
    using uhr = std::chrono::steady_clock;
    const auto proPass = [](TPlatine& p, int n) {
        const auto t0 = uhr::now();
        for (int i = 0; i < n; ++i)
            p.Simuliere();
        return std::chrono::duration<double>(uhr::now() - t0).count() / n;
    };
    // Passes per turn from a first guess of the slower circuit's time.
    const double probe = std::max(proPass(A, 10), proPass(B, 10));
    const int n = std::max(1, int(0.02 / std::max(probe, 1e-9)));
    std::vector<double> verhaeltnis;
    for (int runde = 0; runde < 40; ++runde) {
        const double a = proPass(A, n);
        verhaeltnis.push_back(proPass(B, n) / a);
    }
    std::sort(verhaeltnis.begin(), verhaeltnis.end());
    return verhaeltnis[verhaeltnis.size() / 2];
}

// The chain with the other input of each gate from a source of another kind in turn: a clock
// generator, the supply, a D flip-flop's Q (toggling on the bench clock) and one of a 4-bit
// counter's outputs (counting on the bench clock). vs_chain: its time per pass against the plain
// chain's of the same length, taken in turns after the timed passes.
void PassBenchGemischteQuellen(benchmark::State& state)
{
    const int n = int(state.range(0));
    PassBenchSchaltung s;
    {
        const TPlatine::TStapel stapel(s.Platine);
        TIOBauteil* takt = s.Takt();
        auto* geber = s.Neu<TBTTaktgeber>();
        auto* vcc = s.Neu<TBTVcc>();
        auto* ff = s.Neu<TBTDFFF>();
        s.Draht(*takt, 0, *ff, 2);
        s.Draht(*ff, 0, *ff, 1); // D from /Q
        auto* zaehler = s.Neu<TBTZaehler>("TBTCNT4");
        s.Draht(*takt, 0, *zaehler, TBTZaehler::E_CK);
        TIOBauteil* vorher = takt;
        for (int i = 0; i < n; ++i) {
            TIOBauteil* g = passBenchGatter(s, i);
            s.Draht(*vorher, 0, *g, 0);
            switch (i % 4) {
            case 0: s.Draht(*geber, 0, *g, 1); break;
            case 1: s.Draht(*vcc, 0, *g, 1); break;
            case 2: s.Draht(*ff, 1, *g, 1); break;
            default: s.Draht(*zaehler, (i / 4) % int(zaehler->A_Pin.size()), *g, 1); break;
            }
            vorher = g;
        }
    }
    s.Vorbereiten();
    passBenchLaufen(state, s.Platine, n);
    PassBenchSchaltung kette;
    passBenchKetteBauen(kette, n);
    kette.Vorbereiten();
    state.counters["vs_chain"] = passBenchImWechsel(kette.Platine, s.Platine);
}
BENCHMARK(PassBenchGemischteQuellen)->Arg(1000)->Arg(100000);

// The same chain saved to a project file and run as loaded from it. vs_placed: its time per
// pass against the chain as placed, taken in turns after the timed passes.
void PassBenchGatterketteGeladen(benchmark::State& state)
{
    static const bool registriert = [] {
        RegisterKernKlassen();
        RegisterLogikBauteile();
        return true;
    }();
    (void)registriert;
    const int n = int(state.range(0));
    QTemporaryDir ordner;
    const QString datei = ordner.filePath(QStringLiteral("kette.prj"));
    QString fehler;
    PassBenchSchaltung s;
    passBenchKetteBauen(s, n);
    if (!s.Projekt.Speichern(datei, &fehler)) {
        state.SkipWithError(fehler.toStdString().c_str());
        return;
    }
    TProjekt geladen;
    if (!geladen.Laden(datei, &fehler)) {
        state.SkipWithError(fehler.toStdString().c_str());
        return;
    }
    TPlatine& p = geladen.Haupt();
    p.NoPaint = true;
    if (!p.SimulationVorbereiten()) {
        state.SkipWithError("preparation failed");
        return;
    }
    passBenchLaufen(state, p, n);
    s.Vorbereiten();
    state.counters["vs_placed"] = passBenchImWechsel(s.Platine, p);
}
BENCHMARK(PassBenchGatterketteGeladen)->Arg(1000)->Arg(10000);

// 100 eight-bit counters on one clock; reset, direction and enables open (high).
void PassBenchZaehler(benchmark::State& state)
{
    PassBenchSchaltung s;
    TIOBauteil* takt = s.Takt();
    std::vector<TBTZaehler*> zaehler;
    for (int i = 0; i < 100; ++i) {
        auto* z = s.Neu<TBTZaehler>("TBTCNT8");
        s.Draht(*takt, 0, *z, TBTZaehler::E_CK);
        zaehler.push_back(z);
    }
    s.Vorbereiten();
    passBenchLaufen(state, s.Platine, 100);
    benchmark::DoNotOptimize(zaehler.front()->ZStand);
}
BENCHMARK(PassBenchZaehler);

// N master-slave D flip-flops as a twisted ring (each 1D from the Q before, the first from the
// last /Q) on one clock.
void PassBenchFlipFlopRing(benchmark::State& state)
{
    PassBenchSchaltung s;
    TIOBauteil* takt = s.Takt();
    std::vector<TBTDFFF*> ring;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* ff = s.Neu<TBTDFFF>();
        s.Draht(*takt, 0, *ff, 2);
        ring.push_back(ff);
    }
    for (size_t i = 1; i < ring.size(); ++i)
        s.Draht(*ring[i - 1], 1, *ring[i], 1);
    s.Draht(*ring.back(), 0, *ring.front(), 1);
    s.Vorbereiten();
    passBenchLaufen(state, s.Platine, n);
}
BENCHMARK(PassBenchFlipFlopRing)->Arg(1000);

} // namespace
