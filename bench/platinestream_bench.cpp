// Saving and loading a large project's circuit section: 10,000 AND gates and 25,000 wire
// segments, written to a file (with the print block) and read back into a fresh circuit the way
// a loader does it (read, deselect, tidy the wiring).

#include "components/logic/gatter.h"
#include "components/logic/logikregister.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/segment.h"
#include "base/typedstream.h"
#include "platinenladen.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void platStreamBenchRegister()
{
    static const bool einmal = [] {
        RegisterKernKlassen();
        RegisterLogikBauteile();
        return true;
    }();
    (void)einmal;
}

// 100 x 100 gates, 190 units apart, all inside the sheet; short wires on every output and first
// input and on every second gate's second input: 25,000 wire segments, no two touching.
TPlatine& platStreamBenchSheet()
{
    static TPlatine* sheet = [] {
        platStreamBenchRegister();
        auto* p = new TPlatine;
        for (int i = 0; i < 10000; ++i) {
            auto* b = new TBTAnd;
            b->verschieben(QPoint(100 + (i % 100) * 190, 100 + (i / 100) * 190) - b->Pos);
            p->BauteilAufnehmen(b);
            const auto draht = [p](QPoint a, QPoint e) {
                auto* s = new TSegment;
                s->Start = a;
                s->Stop = e;
                p->BauteilAufnehmen(s);
            };
            draht(b->A_Pin[0]->Pos, b->A_Pin[0]->Pos + QPoint(20, 0));
            draht(b->E_Pin[0]->Pos - QPoint(20, 0), b->E_Pin[0]->Pos);
            if (i % 2 == 0)
                draht(b->E_Pin[1]->Pos - QPoint(20, 0), b->E_Pin[1]->Pos);
        }
        p->AllesMarkieren(false);
        p->OptimiereGeladeneDatei();
        return p;
    }();
    return *sheet;
}

QString platStreamBenchDatei()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("gross.prj"));
}

void BM_PlatineStreamSpeichern(benchmark::State& state)
{
    TPlatine& sheet = platStreamBenchSheet();
    const QString pfad = platStreamBenchDatei();
    for (auto _ : state)
        BenchPlatineSpeichern(sheet, pfad);
    state.counters["bytes"] = double(QFile(pfad).size());
}
BENCHMARK(BM_PlatineStreamSpeichern)->Unit(benchmark::kMillisecond);

void BM_PlatineStreamLaden(benchmark::State& state)
{
    TPlatine& sheet = platStreamBenchSheet();
    const QString pfad = platStreamBenchDatei();
    BenchPlatineSpeichern(sheet, pfad);
    state.counters["objects"] = double(BenchPlatineLaden(state, pfad));
}
BENCHMARK(BM_PlatineStreamLaden)->Unit(benchmark::kMillisecond);

// A new project deletes everything of the old one (select all, delete), as a freed circuit does.
void BM_PlatineAllesLoeschen(benchmark::State& state)
{
    TPlatine& sheet = platStreamBenchSheet();
    const QString pfad = platStreamBenchDatei();
    BenchPlatineSpeichern(sheet, pfad);
    for (auto _ : state) {
        state.PauseTiming();
        auto neu = std::make_unique<TPlatine>();
        QFile f(pfad);
        if (!f.open(QIODevice::ReadOnly))
            break;
        {
            TReader R(f, 2000);
            neu->ReadFromStream(f, R, 47);
        }
        neu->NoPaint = true;
        state.ResumeTiming();
        neu->AllesMarkieren(true);
        neu->OnDelete();
        state.PauseTiming();
        neu.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlatineAllesLoeschen)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
