// The scale of editing and loading: building a sheet of N gates by placing them one after the
// other, loading a saved sheet of N gates (read, deselect, tidy the wiring, as a loader does),
// and loading a sheet where many wire ends meet in one point. The memory a placed gate takes
// (with its pins and pin segments, and its share of the sheet's lists and index) is reported as
// a counter.

#include "components/logic/gatter.h"
#include "components/logic/logikregister.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/segment.h"
#include "base/typedstream.h"
#include "platinenladen.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

void bauBenchRegister()
{
    static const bool einmal = [] {
        RegisterKernKlassen();
        RegisterLogikBauteile();
        return true;
    }();
    (void)einmal;
}

// Blocks in use, counting the large ones malloc maps by themselves (lists, tables).
size_t bauBenchBelegt()
{
    const auto m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Gate i of a sheet: 125 columns, up to 800 rows, all on the sheet.
QPoint bauBenchPlatz(int i)
{
    return QPoint(100 + (i % 125) * 158, 100 + (i / 125) * 24);
}

TIOBauteil* bauBenchGatter(int i)
{
    TIOBauteil* b = i % 2 ? static_cast<TIOBauteil*>(new TBTOr) : new TBTAnd;
    b->verschieben(bauBenchPlatz(i) - b->Pos);
    return b;
}

// N gates placed one by one, each numbered and named as it comes.
void BM_PlatineBauenEinzeln(benchmark::State& state)
{
    const int n = int(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        auto p = std::make_unique<TPlatine>();
        p->NoPaint = true;
        const size_t vorher = bauBenchBelegt();
        for (int i = 0; i < n; ++i)
            p->BauteilAufnehmen(bauBenchGatter(i));
        bytes = bauBenchBelegt() - vorher;
        state.PauseTiming();
        p.reset(); // freeing is not building
        state.ResumeTiming();
    }
    state.counters["BytesProBauteil"] = double(bytes) / n;
}
BENCHMARK(BM_PlatineBauenEinzeln)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same inside one batch: numbering and naming once at its end.
void BM_PlatineBauenGesammelt(benchmark::State& state)
{
    const int n = int(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        auto p = std::make_unique<TPlatine>();
        p->NoPaint = true;
        const size_t vorher = bauBenchBelegt();
        {
            TPlatine::TStapel stapel(*p);
            for (int i = 0; i < n; ++i)
                p->BauteilAufnehmen(bauBenchGatter(i));
        }
        bytes = bauBenchBelegt() - vorher;
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    state.counters["BytesProBauteil"] = double(bytes) / n;
}
BENCHMARK(BM_PlatineBauenGesammelt)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

QString bauBenchDatei(const char* Name)
{
    static QTemporaryDir dir;
    return dir.filePath(QString::fromLatin1(Name));
}


// A saved sheet of N gates, each with a short wire on its output.
void BM_PlatineLaden(benchmark::State& state)
{
    bauBenchRegister();
    const int n = int(state.range(0));
    const QString pfad = bauBenchDatei("gatter.prj");
    {
        TPlatine p;
        p.NoPaint = true;
        std::vector<TIOBauteil*> gatter;
        for (int i = 0; i < n; ++i) {
            gatter.push_back(bauBenchGatter(i));
            p.BauteilListe.push_back(gatter.back()); // the file is what counts, not how it was made
            gatter.back()->Schaltung = &p;
        }
        for (TIOBauteil* b : gatter) {
            auto* s = new TSegment;
            s->Start = b->A_Pin[0]->Pos;
            s->Stop = s->Start + QPoint(20, 0);
            p.BauteilAufnehmen(s);
        }
        BenchPlatineSpeichern(p, pfad);
    }
    state.counters["objects"] = double(BenchPlatineLaden(state, pfad));
}
BENCHMARK(BM_PlatineLaden)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A saved sheet where N wire ends meet in one point: a quarter of the wires runs from it in
// each direction, all the same length, as pasting one star many times in place leaves it.
void BM_PlatineLadenStern(benchmark::State& state)
{
    bauBenchRegister();
    const int n = int(state.range(0));
    const QString pfad = bauBenchDatei("stern.prj");
    {
        TPlatine p;
        p.NoPaint = true;
        const QPoint mitte(10000, 10000);
        const QPoint richtung[4] = {{200, 0}, {-200, 0}, {0, 200}, {0, -200}};
        for (int i = 0; i < n; ++i) {
            auto* s = new TSegment;
            s->Start = mitte;
            s->Stop = mitte + richtung[i % 4];
            p.BauteilAufnehmen(s);
        }
        BenchPlatineSpeichern(p, pfad);
    }
    state.counters["objects"] = double(BenchPlatineLaden(state, pfad));
}
BENCHMARK(BM_PlatineLadenStern)->Arg(500)->Arg(1000)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A sheet of N gates, each with a short wire on its output, placed in one batch; then every
// second gate and its wire selected and deleted in one command. Deleted one by one from the
// middle of the lists, each would shift them and search them for its pin segments.
void BM_PlatineLoeschenViele(benchmark::State& state)
{
    bauBenchRegister();
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<TPlatine>();
        p->NoPaint = true;
        {
            TPlatine::TStapel stapel(*p);
            for (int i = 0; i < n; ++i) {
                TIOBauteil* b = bauBenchGatter(i);
                p->BauteilAufnehmen(b);
                auto* s = new TSegment;
                s->Start = b->A_Pin[0]->Pos;
                s->Stop = s->Start + QPoint(20, 0);
                p->BauteilAufnehmen(s);
                p->BtMarkieren(b, i % 2 == 0);
                p->BtMarkieren(s, i % 2 == 0);
            }
        }
        state.ResumeTiming();
        p->OnDelete();
        state.PauseTiming();
        state.counters["objects"] = double(p->BauteilListe.size());
        p.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlatineLoeschenViele)->Arg(10000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
