// The front panel's web output: a page of 50 published elements whose pictures are unchanged,
// the JPEG of one 100 x 100 element, and what 200 page requests a second take from a running
// circuit's passes.

#include "reinepaesse.h"

#include "base/publics.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/frontplatte.h"
#include "panel/webausgabe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// An element that paints a little of its own on top of frame and background.
class TWebBenchElement : public TFP_Element {
public:
    explicit TWebBenchElement(QWidget* owner = nullptr) : TFP_Element(owner) { resize(100, 100); }
    void Paint(QPainter& Canvas) override
    {
        TFP_Element::Paint(Canvas);
        Canvas.setPen(Qt::darkGreen);
        Canvas.drawEllipse(rect().adjusted(10, 10, -10, -10));
        Canvas.drawText(rect(), Qt::AlignCenter, QString::number(Wert));
    }
    int Wert = 0;
};

// The bench's data folder stays apart from the user's.
struct WebBenchOrdner {
    WebBenchOrdner() { qputenv("XDG_DATA_HOME", ordner.path().toLocal8Bit()); }
    QTemporaryDir ordner;
};

void webBenchKlasse()
{
    static const bool registriert = [] {
        RegisterDesignKlasse();
        ElementKlassen().Register<TWebBenchElement>(QStringLiteral("TWebBenchElement"));
        return true;
    }();
    (void)registriert;
}

void BM_WebSeite50Elemente(benchmark::State& state)
{
    ReinePaesseApp();
    webBenchKlasse();
    WebBenchOrdner ordner;
    TFrontplatte fenster;
    fenster.fWebPublishMode = 2; // published, without a server
    for (int i = 0; i < 50; ++i) {
        TFP_Element* e = fenster.MainModul->CreateComponent(QStringLiteral("TWebBenchElement"));
        e->Bezeichner = QStringLiteral("LED%1").arg(i + 1);
        e->SetHint(QStringLiteral("Lampe %1").arg(i + 1));
        e->WebIndex = i;
    }
    // Shown, as during a run: unchanged elements are neither rendered nor encoded again.
    fenster.show();
    QApplication::processEvents();
    QStringList seite;
    fenster.GetWebContent(0, {}, seite); // the pictures are written once
    for (auto _ : state) {
        seite.clear();
        fenster.GetWebContent(0, {}, seite);
        benchmark::DoNotOptimize(seite);
    }
    state.counters["lines"] = double(seite.size());
}
BENCHMARK(BM_WebSeite50Elemente)->Unit(benchmark::kMicrosecond);

void BM_WebJpeg100x100(benchmark::State& state)
{
    ReinePaesseApp();
    WebBenchOrdner ordner;
    TWebBenchElement e;
    e.Bezeichner = QStringLiteral("LED1");
    e.ConfirmExistance(QStringLiteral("MainModul"), {});
    for (auto _ : state) {
        ++e.Wert; // a new look each time, so the picture is rendered and encoded
        e.SaveWebPicture();
    }
}
BENCHMARK(BM_WebJpeg100x100)->Unit(benchmark::kMicrosecond);

// The example project's bare pass rate, then the same with a page of its panel every 5 ms.
void BM_PaesseBei200SeitenProSekunde(benchmark::State& state)
{
    ReinePaesseApp();
    WebBenchOrdner daten;
    QTemporaryDir ordner;
    const QString datei = ordner.filePath(QStringLiteral("zaehler.prj"));
    QFile::copy(QStringLiteral(TESSEL_SOURCE_DIR "/examples/zaehler.prj"), datei);
    QFile::setPermissions(datei, QFile::ReadOwner | QFile::WriteOwner);
    TFrontplatte fenster;
    fenster.fWebPublishMode = 2;
    fenster.show();
    double ohne = 0, mit = 0;
    int64_t seiten = 0;
    for (auto _ : state) {
        QString fehler;
        ohne = ReinePaesseProSekunde(datei, 2.0, &fehler);
        QElapsedTimer uhr;
        uhr.start();
        qint64 naechste = 0;
        mit = ReinePaesseProSekunde(datei, 2.0, &fehler, [&] {
            if (uhr.elapsed() < naechste)
                return;
            naechste += 5;
            QStringList seite;
            fenster.GetWebContent(0, {}, seite);
            ++seiten;
        });
        if (ohne < 0 || mit < 0) {
            state.SkipWithError(fehler.toStdString().c_str());
            return;
        }
    }
    state.counters["passes_per_s"] = ohne;
    state.counters["passes_per_s_200_pages"] = mit;
    state.counters["drop_percent"] = ohne > 0 ? 100.0 * (ohne - mit) / ohne : 0;
    state.counters["pages"] = double(seiten);
}
BENCHMARK(BM_PaesseBei200SeitenProSekunde)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
