// Whole passes of prepared circuits, wired with real wires on a sheet and run headless as the
// main window runs them: a chain of gates where each gate reads what the one before it wrote in
// the same pass, 100 eight-bit counters on one clock, and a ring of flip-flops on one clock.
// The clock is an inverter whose output is wired back to its input, so it flips every pass.
// A small circuit on a clock generator and the supply shows the fixed cost of a pass, and two
// loops written by hand over bytes the floors under the chain: one over truth tables, as an
// interpreter of tables at its best, and one with each gate's kind in the code, as compiled.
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
#include <ctime>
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

// Out of line, so that a profiler counts the timed passes apart from the others
// (valgrind --tool=callgrind --toggle-collect='*passBenchLaufen*').
[[gnu::noinline]] void passBenchLaufen(benchmark::State& state, TPlatine& p, int64_t Bauteile)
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

// The calling thread's CPU time in seconds: on a shared machine the time other work takes the
// core away is not counted.
double passBenchCpuZeit()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Passes of two runs in turns of about 20 ms, 40 each, on the calling thread: the median of the
// turns' ratios of B's CPU time per pass to A's. A machine whose speed drifts slows both alike,
// and a turn that a burst of other work hit falls out of the median. ProPassA, when given,
// receives the median of A's seconds per pass.
template <class A, class B>
double passBenchImWechsel(A&& a, B&& b, double* ProPassA = nullptr)
{
    const auto proPass = [](auto& f, int n) {
        const double t0 = passBenchCpuZeit();
        for (int i = 0; i < n; ++i) {
            f();
            benchmark::ClobberMemory();
        }
        return (passBenchCpuZeit() - t0) / n;
    };
    // Passes per turn from a first guess of the slower run's time.
    const double probe = std::max(proPass(a, 10), proPass(b, 10));
    const int n = std::max(1, int(0.02 / std::max(probe, 1e-9)));
    std::vector<double> verhaeltnis, zeitA;
    for (int runde = 0; runde < 40; ++runde) {
        const double ta = proPass(a, n);
        verhaeltnis.push_back(proPass(b, n) / ta);
        zeitA.push_back(ta);
    }
    std::sort(verhaeltnis.begin(), verhaeltnis.end());
    std::sort(zeitA.begin(), zeitA.end());
    if (ProPassA)
        *ProPassA = zeitA[zeitA.size() / 2];
    return verhaeltnis[verhaeltnis.size() / 2];
}

double passBenchImWechsel(TPlatine& A, TPlatine& B)
{
    return passBenchImWechsel([&A] { A.Simuliere(); }, [&B] { B.Simuliere(); });
}

// A user's small circuit: N gates in a chain, the other input of each from a clock generator
// and the supply in turn, the first gate's chain input from the clock generator.
void passBenchKleinBauen(PassBenchSchaltung& s, int n)
{
    const TPlatine::TStapel stapel(s.Platine);
    auto* geber = s.Neu<TBTTaktgeber>();
    auto* vcc = s.Neu<TBTVcc>();
    TIOBauteil* vorher = geber;
    for (int i = 0; i < n; ++i) {
        TIOBauteil* g = passBenchGatter(s, i);
        s.Draht(*vorher, 0, *g, 0);
        s.Draht(i % 2 ? *static_cast<TIOBauteil*>(vcc) : *geber, 0, *g, 1);
        vorher = g;
    }
}

// The small circuit's pass; chain_1000_ns: a pass of the 1,000-gate chain measured in turns
// with it, for scale.
void PassBenchKleineSchaltung(benchmark::State& state)
{
    const int n = int(state.range(0));
    PassBenchSchaltung s;
    passBenchKleinBauen(s, n);
    s.Vorbereiten();
    passBenchLaufen(state, s.Platine, n);
    PassBenchSchaltung kette;
    passBenchKetteBauen(kette, 1000);
    kette.Vorbereiten();
    double proPass = 0;
    const double verhaeltnis =
        passBenchImWechsel([&kette] { kette.Platine.Simuliere(); }, [&s] { s.Platine.Simuliere(); }, &proPass);
    state.counters["chain_1000_ns"] = proPass * 1e9;
    state.counters["small_ns_in_turns"] = verhaeltnis * proPass * 1e9;
}
BENCHMARK(PassBenchKleineSchaltung)->Arg(10);

// The clock pass of the same small circuit, in which its clock generator changes its level
// every time (every 50 ms in a run).
void PassBenchKleinerTakt(benchmark::State& state)
{
    PassBenchSchaltung s;
    passBenchKleinBauen(s, int(state.range(0)));
    s.Vorbereiten();
    s.Platine.Simuliere(); // compiled
    for (auto _ : state) {
        s.Platine.Takt();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PassBenchKleinerTakt)->Arg(10);

// The floor under the chain: the same N gates (the clock flipping every pass, then each gate
// from the one before and the clock) as a loop written by hand over bytes, one level and one
// truth table each. Its time per gate is what this machine needs at least for such a pass;
// chain_vs_floor: the chain's time per pass against the floor's, taken in turns.
class PassBenchBodenKette {
public:
    explicit PassBenchBodenKette(int N) : fTafel(size_t(N)), fEin(size_t(N), 0), fPegel(size_t(N) + 1)
    {
        // Bit 2u + v: the output for the chain's level u and the clock's v; AND, OR, NAND, NOR,
        // EXOR in turn as passBenchGatter places them.
        static const uint8_t tafeln[5] = {0b1000, 0b1110, 0b0111, 0b0001, 0b0110};
        for (size_t i = 0; i < fTafel.size(); ++i)
            fTafel[i] = tafeln[i % 5];
    }
    [[gnu::noinline]] void Pass()
    {
        uint8_t* const pegel = fPegel.data();
        unsigned w = pegel[0] ^= 1u; // the clock
        const size_t n = fTafel.size();
        for (size_t i = 0; i < n; ++i) {
            // The clock's level picks the table's half first: the chain's level then waits for
            // one choice alone.
            const unsigned t = fTafel[i] >> pegel[fEin[i]];
            w = w ? (t >> 2) & 1u : t & 1u;
            pegel[i + 1] = uint8_t(w);
        }
    }
    const std::vector<uint8_t>& Pegel() const { return fPegel; }

private:
    std::vector<uint8_t> fTafel;
    std::vector<uint32_t> fEin; // where input 1 reads: the clock
    std::vector<uint8_t> fPegel;
};

// A floor's pass timed on its own, and the chain of the same N gates against it in turns.
template <class Boden> void passBenchBodenLaufen(benchmark::State& state)
{
    const int n = int(state.range(0));
    Boden boden(n);
    for (auto _ : state) {
        boden.Pass();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["per_component"] = benchmark::Counter(double(state.iterations()) * double(n),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    PassBenchSchaltung kette;
    passBenchKetteBauen(kette, n);
    kette.Vorbereiten();
    state.counters["chain_vs_floor"] = passBenchImWechsel([&boden] { boden.Pass(); }, [&kette] { kette.Platine.Simuliere(); });
    benchmark::DoNotOptimize(boden.Pegel().back());
}

void PassBenchBoden(benchmark::State& state) { passBenchBodenLaufen<PassBenchBodenKette>(state); }
BENCHMARK(PassBenchBoden)->Arg(1000);

// The compiled floor: the same N gates as a loop written by hand with each gate's kind fixed in
// the code, as a compiler of circuits would emit them: the kinds in turn, levels as bytes, the
// level handed on in a register, no table and no index. Each gate reads the clock's byte (the
// byte stores may alias it, so it is read again) and an empty asm after each keeps the compiler
// from folding one gate into the next: the gates stay opaque, as the chain's are.
// chain_vs_floor: the chain's time per pass against this one's, taken in turns.
class PassBenchKompilierteKette {
public:
    explicit PassBenchKompilierteKette(int N) : fPegel(size_t(N) + 1) {}
    [[gnu::noinline]] void Pass()
    {
        uint8_t* const p = fPegel.data();
        unsigned w = p[0] ^= 1u; // the clock
        const auto gatter = [&w, p](size_t i, unsigned x) {
            __asm__("" : "+r"(x));
            w = x;
            p[i] = uint8_t(x);
        };
        const size_t n = fPegel.size() - 1;
        size_t i = 1;
        // AND, OR, NAND, NOR, EXOR in turn as passBenchGatter places them.
        for (; i + 4 <= n; i += 5) {
            gatter(i, w & p[0]);
            gatter(i + 1, w | p[0]);
            gatter(i + 2, (w & p[0]) ^ 1u);
            gatter(i + 3, (w | p[0]) ^ 1u);
            gatter(i + 4, w ^ p[0]);
        }
        for (unsigned art = 0; i <= n; ++i, ++art)
            gatter(i, art == 0 ? w & p[0] : art == 1 ? w | p[0] : art == 2 ? (w & p[0]) ^ 1u : (w | p[0]) ^ 1u);
    }
    const std::vector<uint8_t>& Pegel() const { return fPegel; }

private:
    std::vector<uint8_t> fPegel; // the clock, then the gates' outputs
};

void PassBenchBodenKompiliert(benchmark::State& state) { passBenchBodenLaufen<PassBenchKompilierteKette>(state); }
BENCHMARK(PassBenchBodenKompiliert)->Arg(1000);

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
    // vs_chain: against the gate chain of the same length, taken in turns.
    PassBenchSchaltung kette;
    passBenchKetteBauen(kette, n);
    kette.Vorbereiten();
    state.counters["vs_chain"] = passBenchImWechsel(kette.Platine, s.Platine);
}
BENCHMARK(PassBenchFlipFlopRing)->Arg(1000);

} // namespace
