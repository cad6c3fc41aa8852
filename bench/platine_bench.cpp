// Painting a full circuit sheet: 10,000 components spread over the whole sheet, the visible part
// of a 1920 x 1080 view painted into an image at several zooms. Zoom 1 shows nearly everything.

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
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tessel_bench";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv); // for the fonts; lives as long as the program
}

// Built once for all runs: 100 x 100 components, 200 units apart, some selected, some wired.
TPlatine& platineBenchSheet()
{
    static TPlatine* sheet = [] {
        auto* p = new TPlatine;
        for (int i = 0; i < 10000; ++i) {
            auto* b = new PlatineBenchBaustein;
            b->verschieben(QPoint(100 + (i % 100) * 198, 100 + (i / 100) * 198) - b->Pos);
            b->E_Pin[0]->Belegt = i % 3 == 0;
            p->BauteilListe.push_back(b); // numbering one by one would only slow the setup
            b->Schaltung = p;
            b->setPRIndex(i + 1);
            if (i % 50 == 0)
                b->Markieren(true);
        }
        p->WillsteRaster = true;
        return p;
    }();
    return *sheet;
}

void BM_PlatinePaintVisible(benchmark::State& state)
{
    platineBenchApp();
    TPlatine& sheet = platineBenchSheet();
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
BENCHMARK(BM_PlatinePaintVisible)->Arg(10)->Arg(30)->Arg(31)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
