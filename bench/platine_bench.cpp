// Painting a full circuit sheet: 10,000 components spread over the whole sheet, the visible part
// of a 1920 x 1080 view painted into an image at several zooms. Zoom 1 shows nearly everything;
// from zoom 2.2 on symbols can be read, from 3.1 on labels. Once with plain boxes, once with
// gates and counters that draw their symbols.

#include "benchanwendung.h"
#include "components/logic/gatter.h"
#include "components/logic/zaehler.h"
#include "core/grundbt.h"
#include "core/platine.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

class PlatineBenchBaustein : public TGrundBT {
public:
    PlatineBenchBaustein()
    {
        SetEingangsAnz(2);
        SetAusgangsAnz(1);
        Praefix = QStringLiteral("G");
    }
};

void platineBenchApp()
{
    BenchAnwendung<QGuiApplication>("tessel_bench"); // for the fonts
}

// Of every four components: an AND, an OR, a NAND and a 4-bit counter.
TGrundBT* platineBenchSymbol(int i)
{
    switch (i % 4) {
    case 0: return new TBTAnd;
    case 1: return new TBTOr;
    case 2: return new TBTNand;
    default: return new TBTZaehler("TBTCNT4");
    }
}

// Built once for all runs: 100 x 100 components, 200 units apart (a counter overlaps its
// neighbour below), some selected, some wired.
TPlatine& platineBenchSheet(bool Symbole)
{
    static TPlatine* saetze[2] = {};
    TPlatine*& sheet = saetze[Symbole];
    if (!sheet) {
        auto* p = new TPlatine;
        for (int i = 0; i < 10000; ++i) {
            TGrundBT* b = Symbole ? platineBenchSymbol(i) : new PlatineBenchBaustein;
            b->verschieben(QPoint(100 + (i % 100) * 198, 100 + (i / 100) * 198) - b->Pos);
            b->E_Pin[0]->Belegt = i % 3 == 0;
            p->BauteilListe.push_back(b); // numbering one by one would only slow the setup
            b->Schaltung = p;
            b->setPRIndex(i + 1);
            if (i % 50 == 0)
                b->Markieren(true);
        }
        p->WillsteRaster = true;
        sheet = p;
    }
    return *sheet;
}

void platineBenchPaint(benchmark::State& state, bool Symbole)
{
    platineBenchApp();
    TPlatine& sheet = platineBenchSheet(Symbole);
    const double zoom = state.range(0) / 10.0;
    // The view scrolled to the middle of the sheet, or at its origin when it shows all of it.
    const QSize view(1920, 1080);
    const int64_t breite = ControlAusdehnung(sheet.Breite, zoom);
    const int64_t hoehe = ControlAusdehnung(sheet.Hoehe, zoom);
    const QPoint ursprung(int(std::max<int64_t>(0, (breite - view.width()) / 2)),
                          int(std::max<int64_t>(0, (hoehe - view.height()) / 2)));
    QImage bild(view, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&bild);
        p.translate(-ursprung);
        sheet.Paint(p, zoom, QRect(ursprung, view));
        p.end();
        benchmark::DoNotOptimize(bild.constBits());
    }
}
void BM_PlatinePaintVisible(benchmark::State& state) { platineBenchPaint(state, false); }
void BM_PlatinePaintSymbols(benchmark::State& state) { platineBenchPaint(state, true); }
BENCHMARK(BM_PlatinePaintVisible)->Arg(10)->Arg(21)->Arg(22)->Arg(30)->Arg(31)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlatinePaintSymbols)->Arg(10)->Arg(21)->Arg(22)->Arg(30)->Arg(31)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
