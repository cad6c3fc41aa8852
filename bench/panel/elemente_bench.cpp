// Repaints of front-panel elements offscreen: a page of decorative elements with large pictures
// shown small, and a row of gradient buttons at rest and with one pressed. A paint event counter
// on every element says what a repaint touched.

#include "benchanwendung.h"
#include "base/publics.h"
#include "base/translate.h"
#include "panel/design.h"
#include "panel/elements/beschriftung.h"
#include "panel/elements/gradbtn.h"
#include "panel/elements/logo.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

void panelBenchApp()
{
    if (!BenchAnwendung<QApplication>("tessel_bench_panel"))
        return;
    InitTranslations();
    RegisterDesignKlasse();
    RegisterDekorElemente();
}

// Counts the paint events of the widgets it watches.
class PanelBenchMalZaehler : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++(o == Beobachtet ? Gezielt : Andere);
        return false;
    }
    QObject* Beobachtet = nullptr;
    int Gezielt = 0;
    int Andere = 0;
};

// 200 decorative elements on a 1600 x 1000 page, 20 of them 1920 x 1080 pictures at 320 x 180.
void BM_DekorSeiteNeuZeichnen(benchmark::State& state)
{
    panelBenchApp();
    QTemporaryDir ordner;
    const QString bilddatei = ordner.filePath(QStringLiteral("gross.png"));
    {
        QImage gross(1920, 1080, QImage::Format_RGB32);
        QPainter p(&gross);
        for (int i = 0; i < 1080; i += 8)
            p.fillRect(0, i, 1920, 8, QColor::fromHsv(i % 360, 200, 220));
        p.end();
        gross.save(bilddatei);
    }
    TDesign seite;
    seite.SetEditing(false);
    seite.resize(1600, 1000);
    int n = 0;
    for (int i = 0; i < 20; ++i, ++n) {
        auto* l = static_cast<TLogo*>(seite.CreateComponent(QStringLiteral("TLogo")));
        l->BitmapDatei = bilddatei;
        l->LadeBitmap();
        l->SetBounds((i % 5) * 320, (i / 5) * 180, 320, 180);
    }
    const char* klassen[] = {"TBeschriftung", "TFlaeche", "TRahmen", "TSkale"};
    for (int i = 0; n < 200; ++i, ++n) {
        TFP_Element* e = seite.CreateComponent(QString::fromLatin1(klassen[i % 4]));
        e->SetBounds((i % 12) * 130, 720 + (i / 12) * 18, 120, 16);
        if (auto* t = dynamic_cast<TBeschriftung*>(e))
            t->TextString = QStringLiteral("Kessel %1").arg(i);
    }
    seite.show();
    if (!QTest::qWaitForWindowExposed(&seite)) {
        state.SkipWithError("page not shown");
        return;
    }
    PanelBenchMalZaehler zaehler;
    for (const auto& e : seite.Liste)
        e->Komponente->installEventFilter(&zaehler);
    seite.repaint(); // pictures scaled once, before measuring
    zaehler.Andere = 0;
    for (auto _ : state)
        seite.repaint();
    state.counters["elements_painted"] = benchmark::Counter(zaehler.Andere, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DekorSeiteNeuZeichnen)->Unit(benchmark::kMillisecond);

// 100 buttons of 75 x 25 in one of the styles that take longest to paint.
struct PanelBenchKnoepfe {
    QWidget Flaeche;
    std::vector<TGradBtn*> Knoepfe;
    explicit PanelBenchKnoepfe(TGradientStyle Stil)
    {
        Flaeche.resize(10 * 80, 10 * 30);
        for (int i = 0; i < 100; ++i) {
            auto* b = new TGradBtn(&Flaeche);
            b->move((i % 10) * 80, (i / 10) * 30);
            b->SetGradientStyle(Stil);
            b->SetCaption(QStringLiteral("&Knopf %1").arg(i));
            Knoepfe.push_back(b);
        }
        Flaeche.show();
        (void)QTest::qWaitForWindowExposed(&Flaeche);
    }
};

void BM_GradBtnNeuZeichnen(benchmark::State& state)
{
    panelBenchApp();
    PanelBenchKnoepfe k(TGradientStyle(state.range(0)));
    PanelBenchMalZaehler zaehler;
    for (TGradBtn* b : k.Knoepfe)
        b->installEventFilter(&zaehler);
    // Opaque children are not painted again with their parent: each is asked, and the panel
    // paints them in one pass of the event loop.
    for (auto _ : state) {
        for (TGradBtn* b : k.Knoepfe)
            b->update();
        QCoreApplication::processEvents();
    }
    state.counters["buttons_painted"] = benchmark::Counter(zaehler.Andere, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GradBtnNeuZeichnen)->Arg(gsElliptic)->Arg(gsRectangle)->Arg(gsHorizontal)->Unit(benchmark::kMillisecond);

// Every face painted anew: the cost without the kept images.
void BM_GradBtnGesichterMalen(benchmark::State& state)
{
    panelBenchApp();
    PanelBenchKnoepfe k(TGradientStyle(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        ++i;
        for (TGradBtn* b : k.Knoepfe) {
            b->SetEndColor(qRgb(0, 0xFF, i & 1 ? 0xFE : 0xFF));
            benchmark::DoNotOptimize(b->Bild().constBits());
        }
    }
}
BENCHMARK(BM_GradBtnGesichterMalen)->Arg(gsElliptic)->Arg(gsRectangle)->Arg(gsHorizontal)->Unit(benchmark::kMillisecond);

// One button pressed and released: only it is painted.
void BM_GradBtnDruecken(benchmark::State& state)
{
    panelBenchApp();
    PanelBenchKnoepfe k(gsElliptic);
    PanelBenchMalZaehler zaehler;
    TGradBtn* ziel = k.Knoepfe[55];
    zaehler.Beobachtet = ziel;
    for (TGradBtn* b : k.Knoepfe)
        b->installEventFilter(&zaehler);
    ziel->setFocus(); // the focus mark is not what is measured
    QCoreApplication::processEvents();
    zaehler.Gezielt = zaehler.Andere = 0;
    for (auto _ : state) {
        QTest::mousePress(ziel, Qt::LeftButton, {}, QPoint(10, 10));
        QCoreApplication::processEvents();
        QTest::mouseRelease(ziel, Qt::LeftButton, {}, QPoint(10, 10));
        QCoreApplication::processEvents();
    }
    state.counters["paints_pressed"] = benchmark::Counter(zaehler.Gezielt, benchmark::Counter::kAvgIterations);
    state.counters["paints_others"] = zaehler.Andere;
}
BENCHMARK(BM_GradBtnDruecken)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    panelBenchApp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
