// Wiring on a full sheet: 50,000 wire segments (25,000 L-shaped wires on a grid) and one more
// wire drawn into it, as a T that splits a wire and as a collinear piece that merges. The sheet
// finds the neighbours through its index of end points, so the size of the sheet does not count.

#include "core/grundbt.h"
#include "core/platine.h"
#include "core/segment.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int segBenchZelle = 120;
constexpr int segBenchSpalten = 166;
constexpr int segBenchZeilen = 151; // 166 x 151 cells, two segments each: 50,132 segments

QPoint segBenchEcke(int spalte, int zeile)
{
    return QPoint(20 + spalte * segBenchZelle, 20 + zeile * segBenchZelle);
}

TPlatine& segBenchSheet()
{
    static TPlatine* sheet = [] {
        auto* p = new TPlatine; // no view: repaint requests go nowhere
        for (int z = 0; z < segBenchZeilen; ++z)
            for (int s = 0; s < segBenchSpalten; ++s) {
                const QPoint e = segBenchEcke(s, z);
                const QPoint ecke = e + QPoint(80, 0);
                for (const auto& [a, b] : {std::pair{e, ecke}, std::pair{ecke, ecke + QPoint(0, 80)}}) {
                    auto* seg = new TSegment;
                    seg->Start = a;
                    seg->Stop = b;
                    p->BauteilAufnehmen(seg);
                }
            }
        return p;
    }();
    return *sheet;
}

// A wire from below ending inside a horizontal piece near the middle of the sheet: the piece is
// split and three ends get their dots. Deleting the wire again merges the piece back.
void BM_SegmentTInDenVollenBogen(benchmark::State& state)
{
    TPlatine& p = segBenchSheet();
    const QPoint e = segBenchEcke(segBenchSpalten / 2, segBenchZeilen / 2);
    const QPoint mitte = e + QPoint(40, 0);
    for (auto _ : state) {
        p.NeuesSegment(mitte + QPoint(0, 20), mitte);
        state.PauseTiming();
        p.AllesMarkieren(false);
        p.BtMarkieren(p.AktBauteil, true);
        p.OnDelete();
        state.ResumeTiming();
    }
    state.counters["Segmente"] = double(p.SegmentListe.size());
}
BENCHMARK(BM_SegmentTInDenVollenBogen)->Unit(benchmark::kMicrosecond);

// A collinear piece onto the loose end of a wire: the two become one segment.
void BM_SegmentVerlaengern(benchmark::State& state)
{
    TPlatine& p = segBenchSheet();
    const QPoint e = segBenchEcke(segBenchSpalten / 3, segBenchZeilen / 3);
    for (auto _ : state) {
        p.NeuesSegment(e - QPoint(20, 0), e);
        state.PauseTiming();
        // Back to the old piece: cut the merged one at its old start.
        TSegment* s = nullptr;
        for (TSegment* x : p.SegmentListe)
            if (x->Start == e - QPoint(20, 0))
                s = x;
        s->SetzeEnden(e, s->Stop);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SegmentVerlaengern)->Unit(benchmark::kMicrosecond);

// The whole sheet made canonical after loading (nothing to change: every piece is looked at).
void BM_SegmentGeladeneDatei(benchmark::State& state)
{
    TPlatine& p = segBenchSheet();
    for (auto _ : state)
        p.OptimiereGeladeneDatei();
}
BENCHMARK(BM_SegmentGeladeneDatei)->Unit(benchmark::kMillisecond);

// A component with the most pins a record may give both sides, in the middle of 20,000 wires,
// deleted: its pin segments leave the lists in one pass, not one search and shift each.
void BM_SegmentBauteilMitVielenPinsLoeschen(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<TPlatine>();
        const auto draehte = [&](int y) {
            for (int i = 0; i < 10000; ++i) {
                auto* seg = new TSegment;
                seg->Start = QPoint(20 + 40 * (i % 400), y + 40 * (i / 400));
                seg->Stop = seg->Start + QPoint(20, 0);
                p->BauteilAufnehmen(seg);
            }
        };
        draehte(20);
        auto* b = new TGrundBT;
        b->SetEingangsAnz(MaxPinAnzahl);
        b->SetAusgangsAnz(MaxPinAnzahl);
        b->verschieben(QPoint(1000, 0));
        p->BauteilAufnehmen(b);
        draehte(10000);
        state.ResumeTiming();
        p->deleteBauteil(b);
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SegmentBauteilMitVielenPinsLoeschen)->Unit(benchmark::kMillisecond);

} // namespace
