// A live front panel in the running program: 100 elements (meters, numeric displays, LED bars,
// light bars, LEDs, seven-segment displays, switches, sliders, tables, stopwatches, counters)
// fed by a signal generator and a counting 1 kHz clock, on page 1 of the panel window; page 2
// holds a label alone. The main window's fast loop runs the project with page 1 shown and with
// page 2 shown in turn, and the pass rate is read as the status field shows it, once a second.
// The frames are the panel window's paints: each is one pass of the window's repaint, whatever
// it painted. The figures come from a real window: the program starts an X server of its own
// (Xvfb) and draws through xcb, and refuses to run without one. QT_QPA_PLATFORM=xcb with a
// DISPLAY uses that display instead.
//
// TESSEL_FRONTPLATTE100=<file.prj> writes the project and ends, for a run of the real program.

#include "benchanwendung.h"

#include "app/form1.h"
#include "components/analog/mathbauteile.h"
#include "base/publics.h"
#include "core/bauteil.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/segment.h"
#include "panel/design.h"
#include "panel/frontplatte.h"
#include "platform/winpath.h"
#include "tests/support/xsitzung.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The generator's sine and rectangle, the counter's bits, and the bits in turn (one a component).
enum FpQuelle { fqSinus, fqRechteck, fqQ0, fqQ1, fqQ2, fqQ3, fqReihum };

struct FpZeile {
    const char* Klasse;
    int Anzahl;
    std::vector<FpQuelle> Eingaenge; // input i from this source
};

const FpZeile fpZeilen[] = {
    {"TBTZeiger", 16, {fqSinus}},
    {"TBTNumDisplay", 16, {fqSinus}},
    {"TBTLedBar", 10, {fqSinus}},
    {"TBTLeuchtbalken", 4, {fqSinus}},
    {"TBTLed", 10, {fqReihum}},
    {"TBT7Segment", 10, {fqQ0, fqQ1, fqQ2, fqQ3, fqRechteck}},
    {"TBTSchalter", 10, {}},
    {"TBTSlider", 10, {}},
    {"TBTTabelle", 4, {fqSinus, fqRechteck}},
    {"TBTStopUhr", 5, {fqRechteck}},
    {"TBTCounter", 5, {fqQ0}},
};

template <class T = TBauteil> T* fpSetzen(TPlatine& s, const char* Klasse, QPoint p)
{
    std::unique_ptr<TBauteil> b = ErzeugeBauteil(QString::fromLatin1(Klasse));
    b->verschieben(p - b->Pos);
    TBauteil* roh = b.release();
    s.BauteilAufnehmen(roh);
    return dynamic_cast<T*>(roh);
}

// A wire drawn as in the editor, in three straight pieces whose vertical piece stands at x.
void fpDraht(TPlatine& s, QPoint von, QPoint nach, int x)
{
    s.NeuesSegment(von, QPoint(x, von.y()));
    s.NeuesSegment(QPoint(x, von.y()), QPoint(x, nach.y()));
    s.NeuesSegment(QPoint(x, nach.y()), nach);
}

TIOBauteil* fpIO(TBauteil* b) { return dynamic_cast<TIOBauteil*>(b); }

// The counter's bit k is drawn k-th from the top: list position count - 1 - k.
QPoint fpBit(TIOBauteil* b, size_t k) { return b->A_Pin[b->A_Pin.size() - 1 - k]->Pos; }

void fpSchaltungBauen(TPlatine& s)
{
    // A sine of 0.5 Hz and 50 V amplitude.
    TIOBauteil* sg = fpIO(fpSetzen(s, "TBTFktGenerator", QPoint(600, 400)));
    for (int e = 0; e < 2; ++e) {
        auto* w = fpSetzen<TBTFest>(s, "TBTFest", QPoint(100, 200 + 300 * e));
        w->Wert = e == 0 ? 0.5L : 50.0L;
        fpDraht(s, w->A_Pin[0]->Pos, sg->E_Pin[size_t(e)]->Pos, 400 + 20 * e);
    }
    TIOBauteil* takt = fpIO(fpSetzen(s, "TBTHiTakt", QPoint(200, 1400)));
    TIOBauteil* zaehler = fpIO(fpSetzen(s, "TBTCNT4", QPoint(800, 1400)));
    fpDraht(s, takt->A_Pin[0]->Pos, zaehler->E_Pin[0]->Pos, 600);
    // The generator's outputs by their numbers: 0 sine, 1 rectangle.
    const QPoint quelle[] = {sg->A_Pin[0]->Pos,     sg->A_Pin[1]->Pos,     fpBit(zaehler, 0),
                             fpBit(zaehler, 1), fpBit(zaehler, 2), fpBit(zaehler, 3)};
    // Four columns of 25 components below the sources, so no wire runs along another's line; each
    // wire has a column of its own left of them. The columns start 5 units apart (pins stand 20
    // apart), so no wire to a column passes over a pin of a column before it.
    int n = 0, y = 0, spalte = 1500, reihum = 0;
    for (const FpZeile& z : fpZeilen)
        for (int i = 0; i < z.Anzahl; ++i, ++n) {
            if (n % 25 == 0)
                y = 2000 + 5 * (n / 25);
            TIOBauteil* b = fpIO(fpSetzen(s, z.Klasse, QPoint(4400 + 1600 * (n / 25), y)));
            for (size_t e = 0; e < z.Eingaenge.size() && e < b->E_Pin.size(); ++e) {
                FpQuelle q = z.Eingaenge[e];
                if (q == fqReihum)
                    q = FpQuelle(fqQ0 + reihum++ % 4);
                fpDraht(s, quelle[q], b->E_Pin[e]->Pos, spalte);
                spalte += 20;
            }
            y += b->Gehaeuse.Bottom - b->Gehaeuse.Top + 100;
        }
}

// Page 1: the live elements in ten rows of ten; page 2: a label.
void fpFrontplatteLegen(TPlatine& s)
{
    int i = 0;
    for (TBauteil* b : s.BauteilListe) {
        auto* io = fpIO(b);
        if (!io || !io->FrontplattenPointer())
            continue;
        auto* e = dynamic_cast<TFP_Element*>(io->FrontplattenPointer());
        if (!e)
            continue;
        e->SetBounds(8 + (i % 10) * 122, 8 + (i / 10) * 90, 116, 84);
        ++i;
    }
    TDesign* m = Frontplatte->MainModul;
    m->NeueFrontplatte();
    m->NeuerText();
    Frontplatte->SetTabIndex(0);
    Frontplatte->TabControl1Change();
    Frontplatte->setGeometry(40, 40, 1240, 960);
}

// The main window; its messages go to the console, so nothing waits for a click.
class FpForm1 : public TForm1 {
public:
    FpForm1() : TForm1(TStartParameter{false, {}, false}) {}

protected:
    void MeldungZeigen(const QString& Titel, const QString& Text, TMeldungsArt) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(Titel), qPrintable(Text));
    }
    int SpeichernFrage() override { return QMessageBox::No; }
};

// A program folder of its own.
struct FpOrdner {
    FpOrdner()
    {
        BenchAnwendung<QApplication>("tessel_bench_app");
        platform::setProgramDirOverride(ordner.path());
        platform::setSettingsBaseDirOverride(ordner.path());
        ProgrammPfad = EinstellungsPfad = ordner.path() + QLatin1Char('/');
    }
    ~FpOrdner()
    {
        platform::setProgramDirOverride(QString());
        platform::setSettingsBaseDirOverride(QString());
    }
    QTemporaryDir ordner;
};

bool fpProjektSchreiben(TForm1& f, const QString& Datei)
{
    fpSchaltungBauen(*f.HauptSchaltung);
    // The elements come with reading: written, read back, laid out and written again.
    if (!f.SaveProjectFile(Datei) || !f.LoadProjectFile(Datei, false))
        return false;
    fpFrontplatteLegen(*f.HauptSchaltung);
    f.HauptSchaltung->AllesMarkieren(false);
    return f.SaveProjectFile(Datei);
}

struct FpMessung {
    double Rate = 0;   // passes a second, the median of what the status field showed
    double Frames = 0; // paints of the panel window a second
};

// Counts the panel window's frames: the paints that follow one repaint request of the window are
// one frame, however many widgets they paint.
class FpFrameZaehler : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::UpdateRequest && o == Frontplatte)
            neu = true;
        else if (e->type() == QEvent::Paint && neu) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && w->window() == Frontplatte) {
                ++Frames;
                neu = false;
            }
        }
        return false;
    }
    int64_t Frames = 0;
    bool neu = false;
};

// The run with page 1 and page 2 in turn, Sekunden readings of the status field each (it
// changes once a second; the reading after a switch is not counted). Everything happens from a
// timer inside the fast loop, which serves the events; the last step stops the run.
class FpMessplan {
public:
    FpMessplan(TForm1& F, std::vector<int> Seiten, int Sekunden) : f(F), seiten(std::move(Seiten)), sekunden(Sekunden)
    {
        qApp->installEventFilter(&zaehler);
        blick.setInterval(20);
        QObject::connect(&blick, &QTimer::timeout, &blick, [this] { schritt(); });
    }
    ~FpMessplan() { qApp->removeEventFilter(&zaehler); }

    std::vector<FpMessung> Messen()
    {
        QEventLoop warten;
        ende = [&warten] { warten.quit(); };
        naechsteSeite();
        blick.start();
        warten.exec();
        return ergebnis;
    }

private:
    void naechsteSeite()
    {
        Frontplatte->TabControl1->setCurrentIndex(seiten[ergebnis.size()]);
        raten.clear();
        uhr.invalidate();
        zuletzt = f.Status->text();
    }
    void schritt()
    {
        const QString t = f.Status->text();
        if (t == zuletzt)
            return;
        zuletzt = t;
        if (!uhr.isValid()) {
            uhr.start();
            frames0 = zaehler.Frames;
            return;
        }
        raten.push_back(double(SimFrequenz));
        if (int(raten.size()) < sekunden)
            return;
        FpMessung m;
        std::sort(raten.begin(), raten.end());
        m.Rate = raten[raten.size() / 2];
        m.Frames = double(zaehler.Frames - frames0) * 1e9 / double(uhr.nsecsElapsed());
        ergebnis.push_back(m);
        if (ergebnis.size() < seiten.size()) {
            naechsteSeite();
            return;
        }
        blick.stop();
        f.SB_StopClick();
        ende();
    }

    TForm1& f;
    std::vector<int> seiten;
    int sekunden;
    FpFrameZaehler zaehler;
    QTimer blick;
    QElapsedTimer uhr;
    int64_t frames0 = 0;
    QString zuletzt;
    std::vector<double> raten;
    std::vector<FpMessung> ergebnis;
    std::function<void()> ende;
};

double fpMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_Frontplatte100Elemente(benchmark::State& state)
{
    FpOrdner o;
    const QString datei = o.ordner.filePath(QStringLiteral("frontplatte100.prj"));
    std::vector<double> gezeigt, verborgen, anteil, frames;
    for (auto _ : state) {
        auto form = std::make_unique<FpForm1>();
        auto frontplatte = std::make_unique<TFrontplatte>();
        form->show();
        QCoreApplication::processEvents();
        if (!fpProjektSchreiben(*form, datei) || !form->LoadProjectFile(datei, false)) {
            state.SkipWithError("project not written");
            return;
        }
        form->cbSpeed->setCurrentIndex(0);
        form->StartSimulation();
        // Shown and hidden in turn, a few seconds each: the share is taken from neighbours, so a
        // machine that gets busier or quieter during the run touches both sides alike.
        std::vector<int> seiten;
        for (int i = 0; i < 6; ++i)
            seiten.insert(seiten.end(), {0, 1});
        const std::vector<FpMessung> m = FpMessplan(*form, seiten, 3).Messen();
        for (size_t i = 0; i + 1 < m.size(); i += 2) {
            gezeigt.push_back(m[i].Rate);
            verborgen.push_back(m[i + 1].Rate);
            anteil.push_back(m[i + 1].Rate > 0 ? 100.0 * m[i].Rate / m[i + 1].Rate : 0);
            frames.push_back(m[i].Frames);
        }
        QCoreApplication::processEvents();
        form.reset();
        frontplatte.reset();
    }
    state.counters["passes_per_s_shown"] = fpMedian(gezeigt);
    state.counters["passes_per_s_hidden"] = fpMedian(verborgen);
    state.counters["kept_percent"] = fpMedian(anteil);
    state.counters["kept_percent_min"] = anteil.empty() ? 0 : *std::min_element(anteil.begin(), anteil.end());
    state.counters["frames_per_s_shown_max"] = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    state.counters["screen_hz"] = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->refreshRate() : 0;
}
BENCHMARK(BM_Frontplatte100Elemente)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    if (const QString ziel = qEnvironmentVariable("TESSEL_FRONTPLATTE100"); !ziel.isEmpty()) {
        FpOrdner o;
        // The main window first, and it goes first.
        auto form = std::make_unique<FpForm1>();
        auto frontplatte = std::make_unique<TFrontplatte>();
        // For the real program the panel remembers its last setting, as a new project's does.
        frontplatte->WillsteAutoSave = true;
        const bool ok = fpProjektSchreiben(*form, QFileInfo(ziel).absoluteFilePath());
        form.reset();
        std::printf("%s %s\n", ok ? "written" : "NOT written", qPrintable(ziel));
        return ok ? 0 : 1;
    }
    // Before the application object, which connects to the display once.
    std::unique_ptr<XSitzung> x;
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY")) {
        x = std::make_unique<XSitzung>(QSize(1600, 1000));
        if (x->Display().isEmpty()) {
            std::fprintf(stderr, "tessel_bench_frontplatte measures a real window and needs an X server: %s\n",
                         qPrintable(x->Fehler()));
            return 1;
        }
        qputenv("DISPLAY", x->Display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
