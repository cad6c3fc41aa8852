// Preparing a run of a large generated project: 20,000 gates, 50,000 wire segments and 100
// macros (a main circuit of 5,000 gates, each macro 150 gates and two inputs and two outputs).
// Every gate input is wired to an earlier output or to a macro pin, a third of them through a
// corner. One iteration is one whole preparation (lists, nets, drivers, shared outputs,
// resets). The memory a component and a wire segment take on the sheet is reported as counters.

#include "components/logic/gatter.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/segment.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

constexpr int netzeBenchHauptGatter = 5000;
constexpr int netzeBenchMakros = 100;
constexpr int netzeBenchMakroGatter = 150;

size_t netzeBenchBelegt()
{
    return mallinfo2().uordblks;
}

struct NetzeBenchProjekt {
    std::vector<std::unique_ptr<TPlatine>> innere; // owned as the main window owns them
    TPlatine haupt;
    size_t gatter = 0;
    size_t draehte = 0;
    size_t bytesGatter = 0; // with their pins and pin segments
    size_t bytesDraehte = 0;
    size_t bytesLauf = 0; // what the first preparation added
    int64_t draht = 0;
    std::mt19937 zufall{1};

    // A wire from an output to an input, straight or through a corner of its own.
    void Verbinde(TPlatine& p, const TBauteilPin* von, const TBauteilPin* nach)
    {
        const auto segment = [&](QPoint a, QPoint b) {
            auto* s = new TSegment;
            s->Start = a;
            s->Stop = b;
            p.BauteilAufnehmen(s);
            ++draehte;
        };
        if (zufall() % 3) {
            segment(von->Pos, nach->Pos);
        } else {
            // Off the sheet's grid, so no two corners meet.
            ++draht;
            const QPoint ecke(-int(draht), -int(draht));
            segment(von->Pos, ecke);
            segment(ecke, nach->Pos);
        }
    }

    // N gates on a grid of P, wired to earlier outputs or to the given sources.
    std::vector<TIOBauteil*> Gatter(TPlatine& p, int n, std::vector<const TBauteilPin*> quellen, size_t& bytes,
                                    int erster = 0)
    {
        std::vector<TIOBauteil*> g;
        const size_t vorher = netzeBenchBelegt();
        for (int i = 0; i < n; ++i) {
            TIOBauteil* b = nullptr;
            switch (i % 4) {
            case 0: b = new TBTAnd; break;
            case 1: b = new TBTOr; break;
            case 2: b = new TBTNand; break;
            default: b = new TBTExor; break;
            }
            const int platz = erster + i;
            b->verschieben(QPoint(200 + (platz % 80) * 240, 200 + (platz / 80) * 240) - b->Pos);
            p.BauteilAufnehmen(b);
            g.push_back(b);
        }
        bytes += netzeBenchBelegt() - vorher;
        gatter += size_t(n);
        const size_t vorherDraht = netzeBenchBelegt();
        for (TIOBauteil* b : g) {
            for (TBauteilPin* e : b->E_Pin)
                if (!quellen.empty()) // the very first gate reads open inputs
                    Verbinde(p, quellen[zufall() % quellen.size()], e);
            quellen.push_back(b->A_Pin[0]);
        }
        bytesDraehte += netzeBenchBelegt() - vorherDraht;
        return g;
    }

    NetzeBenchProjekt()
    {
        haupt.NoPaint = true;
        size_t bytes = 0;
        // The main circuit's first gates feed the macros, the macros feed the rest.
        const int vorne = netzeBenchHauptGatter / 2;
        std::vector<TIOBauteil*> erste = Gatter(haupt, vorne, {}, bytes);
        std::vector<const TBauteilPin*> quellen;
        for (TIOBauteil* b : erste)
            quellen.push_back(b->A_Pin[0]);
        for (int m = 0; m < netzeBenchMakros; ++m) {
            auto innen = std::make_unique<TPlatine>();
            innen->NoPaint = true;
            auto* makro = new TMakro;
            innen->BenutztVonSchaltung = &haupt;
            innen->BenutztVonMakro = makro;
            innen->Hauptschaltung = &haupt;
            makro->Schaltung = innen.get();
            std::vector<TBTPin*> pins;
            for (int i = 0; i < 4; ++i) {
                auto* p = new TBTPin;
                p->verschieben(QPoint(200 + i * 300, 19000) - p->Pos);
                innen->BauteilAufnehmen(p);
                pins.push_back(p);
            }
            MakroPinsAbgleichen(*makro, innen->BauteilListe);
            // Inside: gates read the two input pins and drive the two output pins.
            std::vector<TIOBauteil*> g =
                Gatter(*innen, netzeBenchMakroGatter, {pins[0]->E_Pin[0], pins[1]->E_Pin[0]}, bytes);
            Verbinde(*innen, g[g.size() - 1]->A_Pin[0], pins[2]->E_Pin[0]);
            Verbinde(*innen, g[g.size() - 2]->A_Pin[0], pins[3]->E_Pin[0]);
            makro->verschieben(QPoint(200 + (m % 50) * 380, 15000 + (m / 50) * 1000) - makro->Pos);
            haupt.BauteilAufnehmen(makro);
            for (int i = 0; i < 2; ++i)
                Verbinde(haupt, quellen[zufall() % quellen.size()], makro->E_Pin[size_t(i)]);
            for (TBauteilPin* a : makro->A_Pin)
                quellen.push_back(a);
            innere.push_back(std::move(innen));
        }
        Gatter(haupt, netzeBenchHauptGatter - vorne, quellen, bytes, vorne);
        bytesGatter = bytes;
        const size_t vorher = netzeBenchBelegt();
        if (!haupt.SimulationVorbereiten())
            throw std::runtime_error("preparation failed");
        bytesLauf = netzeBenchBelegt() - vorher;
    }
};

NetzeBenchProjekt& netzeBenchProjekt()
{
    static NetzeBenchProjekt* projekt = new NetzeBenchProjekt; // built once, kept for every run
    return *projekt;
}

void NetzeBenchVorbereiten(benchmark::State& state)
{
    NetzeBenchProjekt& p = netzeBenchProjekt();
    for (auto _ : state) {
        if (!p.haupt.SimulationVorbereiten())
            state.SkipWithError("preparation failed");
    }
    state.counters["components"] = double(p.gatter);
    state.counters["wire_segments"] = double(p.draehte);
    state.counters["nets"] = double(p.haupt.NetzAnzahl());
    state.counters["bytes_per_component"] = double(p.bytesGatter) / double(p.gatter);
    state.counters["bytes_per_segment"] = double(p.bytesDraehte) / double(p.draehte);
    // What a run keeps beyond the sheet (output lists, compiled passes), per component.
    state.counters["run_bytes_per_component"] = double(p.bytesLauf) / double(p.gatter);
}
BENCHMARK(NetzeBenchVorbereiten)->Unit(benchmark::kMillisecond);

// One pass of the same project, for scale.
void NetzeBenchPass(benchmark::State& state)
{
    NetzeBenchProjekt& p = netzeBenchProjekt();
    if (!p.haupt.SimulationVorbereiten())
        state.SkipWithError("preparation failed");
    for (auto _ : state)
        p.haupt.Simuliere();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NetzeBenchPass)->Unit(benchmark::kMicrosecond);

} // namespace
