#include "panel/schreiberbauteile.h"

#include "../components/logic/schaltkreis_testhelper.h"
#include "core/biboseiten.h"
#include "core/klassenregister.h"
#include "core/sharedhelpers.h"
#include "panel/bedienbauteil.h"
#include "panel/recorders/datenordner.h"
#include "panel/recorders/fpgraf.h"
#include "panel/recorders/fpxy.h"
#include "panel/recorders/kurve.h"
#include "panel/recorders/graf.h"
#include "panel/recorders/stiftplotter.h"
#include "platform/winpath.h"
#include "panel_testsupport.h"

#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <random>

namespace {

// A run-mode panel with the circuit whose recorders own elements on it, and a "Data" folder of
// its own beside the settings.
class Schreiber : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterSchreiberBauteile(); }

    Schreiber()
    {
        platform::setSettingsBaseDirOverride(ordner.path() + QLatin1Char('/'));
        flaeche.resize(900, 700);
        flaeche.show();
    }
    ~Schreiber() override { platform::setSettingsBaseDirOverride(QString()); }

    template <class T> T& Neu()
    {
        T& b = s.Neu<T>();
        FrontElementEinrichten(b, flaeche);
        flaeche.SetEditing(false);
        return b;
    }

    // A Y/t recorder at 1 ms, recording from the start of the run, its first input from a
    // source made right after it.
    TBTGraf& ytMillisekunde(SkQuelle*& Quelle)
    {
        auto& yt = Neu<TBTGraf>();
        Quelle = &s.Quelle();
        Schaltkreis::Verbinde(*Quelle, 0, yt, 2);
        yt.Graf()->CBTimeBaseIndex = 0; // 1 ms
        s.Start();
        yt.OnREC();
        return yt;
    }

    QStringList datenDateien() const
    {
        return QDir(ordner.filePath(QStringLiteral("Data"))).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir ordner;
    PanelGlobals globals;
    TDesign flaeche;
    Schaltkreis s;
};

TEST_F(Schreiber, RegisteredOnThePlotsPage)
{
    QStringList seite;
    for (const TBiboSeite& b : BiboSeiten())
        if (b.Datei == QStringLiteral("Schreiber.bib"))
            seite = b.Klassen;
    EXPECT_EQ(seite, (QStringList{QStringLiteral("TBTGraf"), QStringLiteral("TBTXY"), QStringLiteral("TBTStiftplotter"),
                                QStringLiteral("TBT_Scope"), QStringLiteral("TBT_Analyser")}));
    auto& yt = Neu<TBTGraf>();
    auto& xy = Neu<TBTXY>();
    auto& plot = Neu<TBTStiftplotter>();
    const std::tuple<TIOBauteil*, TFP_Element*, const char*, const char*> faelle[] = {
        {&yt, yt.Graf(), "TFPGraf", "YT1"}, {&xy, xy.XY(), "TFPXY", "XY1"}, {&plot, plot.Plotter(), "TStiftplotter", "PLOT1"}};
    for (const auto& [b, el, klasse, id] : faelle) {
        ASSERT_NE(el, nullptr) << klasse;
        EXPECT_EQ(el->KlassenName(), QString::fromLatin1(klasse));
        EXPECT_EQ(el->Bezeichner, QString::fromLatin1(id));
        EXPECT_EQ(el->Bauteil, b);
    }
    // The Y/t element's window is set up and its events lead to the component.
    EXPECT_EQ(yt.Graf()->Bedienteil->TB_Combo->count(), 20);
    EXPECT_TRUE(yt.Graf()->OnREC && yt.Graf()->OnStop && yt.Graf()->OnPlay && yt.Graf()->OnTimeBaseChanged);
    EXPECT_EQ(yt.E_Pin[0]->Text.str(), QStringLiteral("|REC"));
    EXPECT_EQ(xy.E_Pin[3]->Text.str(), QStringLiteral("|RST"));
    EXPECT_EQ(plot.E_Pin[13]->Text.str(), QStringLiteral("|RST"));
    EXPECT_TRUE(xy.WillsteTakt && plot.WillsteTakt && !yt.WillsteTakt);
}

TEST_F(Schreiber, ScrollStepFollowsTheTimeBase)
{
    auto& yt = Neu<TBTGraf>();
    const struct {
        int16_t Index;
        uint8_t ScrollPixels;
    } faelle[] = {{0, 100}, {1, 50}, {3, 10}, {6, 1}, {9, 1}, {12, 1}, {19, 1}};
    for (const auto& f : faelle) {
        yt.Graf()->CBTimeBaseIndex = f.Index;
        yt.Graf()->SetTimebaseFromIndex();
        EXPECT_EQ(yt.ScrollPixels, f.ScrollPixels) << f.Index;
        EXPECT_EQ(yt.RefreshCount, f.ScrollPixels - 1);
        EXPECT_DOUBLE_EQ(double(yt.TimeBase), TFPGraf::TimeBaseWert(f.Index));
    }
}

TEST_F(Schreiber, LongTimeBaseSamplesEveryFifthMinute)
{
    auto& yt = Neu<TBTGraf>();
    SkQuelle& q = s.Quelle();
    q.SetzeWert(0, 2.5);
    Schaltkreis::Verbinde(q, 0, yt, 2);
    yt.Graf()->CBTimeBaseIndex = 16; // 5 min
    s.Start();
    yt.OnREC();
    ASSERT_TRUE(yt.Running);
    EXPECT_EQ(yt.TaktMs(), 60000);
    std::vector<size_t> proTick;
    for (int i = 0; i < 10; ++i) {
        yt.HiTakt();
        proTick.push_back(yt.Graf()->Messwerte[0].size());
    }
    EXPECT_EQ(proTick, (std::vector<size_t>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2}));
    EXPECT_DOUBLE_EQ(yt.Graf()->Messwerte[0][1].xValue, 300);
    EXPECT_DOUBLE_EQ(yt.Graf()->Messwerte[0][1].yValue, 2.5);
    EXPECT_TRUE(yt.Graf()->Messwerte[1].empty()) << "open inputs are not recorded";
    s.Stop();
}

// A counting input recorded at 1 ms, passes at 10 kHz; half a second in, a modal dialog stays open
// for 2 s while no pass runs. Every sample is the count of its own moment; the dialog's time has
// no samples, and nothing was repeated to fill it.
TEST_F(Schreiber, SamplesKeepTheirTimesAndADialogLeavesAGapNotCopies)
{
    SkQuelle* quelle = nullptr;
    auto& yt = ytMillisekunde(quelle);
    SkQuelle& q = *quelle;
    ASSERT_TRUE(yt.Running);
    int64_t zaehler = 0;
    const auto laufe = [&](int ms) { s.Laufe(ms, 10000, [&] { q.SetzeWert(0, double(++zaehler)); }); };
    laufe(500);
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        s.uhr.clock.advanceMs(2000);
        dialog.accept();
    });
    dialog.exec();
    laufe(500);
    const auto& m = yt.Graf()->Messwerte[0];
    // 500 ticks before the dialog, the one due when the passes go on, 500 after it.
    ASSERT_GE(m.size(), 990u);
    EXPECT_LE(m.size(), 1001u) << "the dialog's 2000 ticks are not made up";
    int luecken = 0;
    for (size_t i = 1; i < m.size(); ++i) {
        EXPECT_GT(m[i].yValue, m[i - 1].yValue) << "sample " << i << " repeats the one before";
        const double schritt = m[i].xValue - m[i - 1].xValue;
        if (schritt > 0.0015) {
            ++luecken;
            EXPECT_NEAR(schritt, 2.0, 0.0015) << "the dialog's time, as the time column shows it";
        }
    }
    EXPECT_EQ(luecken, 1);
    // The count at a sample's time: 10 passes a millisecond, and the dialog stopped the count.
    for (const TKurvenpunkt& p : m) {
        const double ms = p.xValue * 1000 + 1; // sample n is taken at the end of millisecond n
        EXPECT_NEAR(p.yValue, 10 * (ms > 1000 ? ms - 2000 : ms), 2) << p.xValue;
    }
    s.Stop();
}

// The test kit's fake clock, counting how often the time is read.
class SchreiberZaehlUhr final : public platform::ClockSource {
public:
    explicit SchreiberZaehlUhr(platform::FakeClock& Uhr) : fUhr(Uhr) { platform::setClockSource(this); }
    ~SchreiberZaehlUhr() override { platform::setClockSource(&fUhr); }
    int64_t counter() const override { return ++Lesungen, fUhr.counter(); }
    int64_t frequency() const override { return fUhr.frequency(); }
    uint64_t tickMs() const override { return ++Lesungen, fUhr.tickMs(); }
    platform::ClockReading reading() const override { return ++Lesungen, fUhr.reading(); }
    int64_t msOfDay() const override { return fUhr.msOfDay(); }
    int64_t utcMs() const override { return fUhr.utcMs(); }
    platform::LocalTime localTimeAt(int64_t utc) const override { return fUhr.localTimeAt(utc); }

    mutable int64_t Lesungen = 0;

private:
    platform::FakeClock& fUhr;
};

// The pass rate changes every 10 ms, at random between 0.5 MHz and 2.5 MHz and with a jitter in
// every pass, and once falls 50 times at a stroke; the recorder at 1 ms, its input the pass's
// number. Every sample holds the number of a pass inside its own tick, no tick is left out
// while the rate changes less than eightfold at once, and the clock is read in few passes.
TEST_F(Schreiber, SamplesStayInTheirTicksThoughTheClockIsReadNowAndThen)
{
    SkQuelle* quelle = nullptr;
    auto& yt = ytMillisekunde(quelle);
    SkQuelle& q = *quelle;
    ASSERT_TRUE(yt.Running);
    SchreiberZaehlUhr uhr(s.uhr.clock);
    std::mt19937 zufall(7);
    std::vector<int64_t> zeit; // of pass n, ns since the recording began
    int64_t absturzBis = -1;   // the end of the phase after the fall, in ns
    for (int phase = 0; phase < 30; ++phase) {
        const bool absturz = phase == 20;
        // Phase 19 runs at 2.5 MHz, phase 20 at 50 kHz.
        const int64_t mittel = absturz ? 20'000 : phase == 19 ? 400 : 400 + int64_t(zufall() % 9) * 200;
        const int64_t ende = s.ZeitNs() + 10'000'000;
        while (s.ZeitNs() < ende) {
            q.SetzeWert(0, double(zeit.size()));
            s.Schritt(mittel * 7 / 8 + int64_t(zufall() % uint32_t(mittel / 4 + 1)));
            zeit.push_back(s.ZeitNs());
        }
        if (absturz)
            absturzBis = s.ZeitNs();
    }
    const auto& m = yt.Graf()->Messwerte[0];
    ASSERT_FALSE(m.empty());
    const int64_t tick = 1'000'000;
    std::vector<bool> genommen(size_t(s.ZeitNs() / tick) + 1);
    for (const TKurvenpunkt& p : m) {
        const auto k = int64_t(std::llround(p.xValue * 1000)); // sample k is tick k + 1's
        const auto n = size_t(p.yValue);
        ASSERT_LT(n, zeit.size());
        EXPECT_GE(zeit[n], (k + 1) * tick) << "sample " << k;
        EXPECT_LT(zeit[n], (k + 2) * tick) << "sample " << k;
        genommen[size_t(k)] = true;
    }
    for (size_t k = 0; k + 2 < genommen.size(); ++k) {
        const auto faellig = int64_t(k + 1) * tick;
        if (faellig < absturzBis - 10 * tick || faellig >= absturzBis) {
            EXPECT_TRUE(genommen[k]) << "tick " << k + 1 << " left out";
        }
    }
    EXPECT_LT(uhr.Lesungen * 20, int64_t(zeit.size())) << uhr.Lesungen << " readings in " << zeit.size() << " passes";
    s.Stop();
}

// At 5 min a sample, on a minute tick: ticks the passes missed are counted, not made.
TEST_F(Schreiber, LongTimeBaseKeepsItsTimesOverAGap)
{
    auto& yt = Neu<TBTGraf>();
    SkQuelle& q = s.Quelle();
    q.SetzeWert(0, 1.5);
    Schaltkreis::Verbinde(q, 0, yt, 2);
    yt.Graf()->CBTimeBaseIndex = 16; // 5 min
    s.Start();
    yt.OnREC();
    s.Laufe(12 * 60 * 1000, 10);
    s.uhr.clock.advanceMs(7 * 60 * 1000); // no pass for 7 minutes: the sample of minute 15 is missed
    s.Laufe(6 * 60 * 1000, 10);
    std::vector<double> x;
    for (const TKurvenpunkt& p : yt.Graf()->Messwerte[0])
        x.push_back(p.xValue);
    EXPECT_EQ(x, (std::vector<double>{0, 300, 900, 1200}));
    s.Stop();
}

// Sources on "|REC", "|STP", E1..E4 and "|PLY" of a recorder with playback.
struct YtSchaltung {
    YtSchaltung(Schaltkreis& s, TBTGraf& yt) : q(s.Quelle(7)), yt(yt)
    {
        yt.SetAllowPlayback(true);
        for (int i = 0; i < 7; ++i)
            Schaltkreis::Verbinde(q, i, yt, i);
        for (int i : {0, 1, 6})
            q.Setze(i, true);
        for (int k = 0; k < 4; ++k)
            q.SetzeWert(2 + k, 1.5 * (k + 1));
    }
    // A falling edge on input i over two passes.
    void Flanke(Schaltkreis& s, int i)
    {
        q.Setze(i, true);
        s.Pass();
        q.Setze(i, false);
        s.Pass();
        q.Setze(i, true);
    }
    long double Ausgang(int k) const { return yt.A_Pin[size_t(5 - k)]->Value; }

    SkQuelle& q;
    TBTGraf& yt;
};

TEST_F(Schreiber, RecordingRepeatsTheInputsAndStopSavesOnce)
{
    auto& yt = Neu<TBTGraf>();
    YtSchaltung y(s, yt);
    yt.Graf()->SaveFile = QStringLiteral("Lauf");
    s.Start();
    s.Pass();
    y.Flanke(s, 0);
    ASSERT_TRUE(yt.Running);
    EXPECT_FALSE(yt.Playing);
    s.Pass();
    EXPECT_EQ(y.Ausgang(5), 5.0L) << "REC";
    EXPECT_EQ(y.Ausgang(4), 0.0L) << "PLY";
    for (int i = 0; i < 3; ++i)
        yt.HiTakt();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(y.Ausgang(k), 1.5L * (k + 1)) << "O" << k + 1;
        EXPECT_EQ(yt.Graf()->Messwerte[size_t(k)].size(), 3u);
    }
    EXPECT_TRUE(datenDateien().isEmpty());
    y.Flanke(s, 1);
    EXPECT_FALSE(yt.Running);
    const QStringList dateien = datenDateien();
    ASSERT_EQ(dateien.size(), 1);
    const QString name = dateien[0];
    const QString datum = SafeFileName(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    EXPECT_TRUE(name.startsWith(QStringLiteral("Lauf ") + datum + QLatin1Char(' '))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".GRF")));
    EXPECT_FALSE(name.contains(QLatin1Char(':')));
    // Steady levels do nothing; the stop of a stopped recorder writes nothing more.
    s.Pass();
    yt.OnStop();
    EXPECT_EQ(datenDateien().size(), 1);
    s.Stop();
}

// A run's end stops the recording but leaves the chart to look at, print or save; the next
// start clears it.
TEST_F(Schreiber, TheChartOutlivesItsRunUntilTheNextStart)
{
    SkQuelle* quelle = nullptr;
    auto& yt = ytMillisekunde(quelle);
    quelle->SetzeWert(0, 2);
    for (int i = 0; i < 3; ++i)
        yt.HiTakt();
    ASSERT_EQ(yt.Graf()->Messwerte[0].size(), 3u);
    s.Stop();
    EXPECT_FALSE(yt.Running);
    EXPECT_EQ(yt.Graf()->Messwerte[0].size(), 3u);
    s.Start();
    EXPECT_TRUE(yt.Graf()->Messwerte[0].empty());
    s.Stop();
}

TEST_F(Schreiber, PlaybackPutsTheRecordingOutAndSavesNothing)
{
    auto& yt = Neu<TBTGraf>();
    YtSchaltung y(s, yt);
    s.Start();
    y.Flanke(s, 0);
    for (int i = 0; i < 4; ++i) {
        y.q.SetzeWert(2, i);
        yt.HiTakt();
    }
    y.Flanke(s, 1);
    yt.Graf()->ZoomAll(); // the recording in the window: playback ends at its right edge
    yt.Graf()->SaveFile = QStringLiteral("Wiedergabe");
    yt.Graf()->OverwriteFile = true;
    y.Flanke(s, 6);
    ASSERT_TRUE(yt.Playing);
    s.Pass();
    EXPECT_EQ(y.Ausgang(4), 5.0L) << "PLY";
    EXPECT_EQ(y.Ausgang(5), 0.0L) << "REC";
    std::vector<long double> o1;
    yt.PlayPosition = 0;
    for (int i = 0; i < 4; ++i) {
        yt.HiTakt();
        o1.push_back(y.Ausgang(0));
    }
    EXPECT_EQ(o1, (std::vector<long double>{0, 1, 2, 3}));
    yt.HiTakt(); // past the end: the element stops it
    EXPECT_FALSE(yt.Running);
    EXPECT_TRUE(datenDateien().isEmpty()) << "a playback is never saved";
    s.Stop();
}

TEST_F(Schreiber, SaveNamesStayInTheDataFolder)
{
    auto& yt = Neu<TBTGraf>();
    SkQuelle& q = s.Quelle();
    Schaltkreis::Verbinde(q, 0, yt, 2);
    const struct {
        const char* Name;
        bool Ueberschreiben;
        const char* Datei;
    } faelle[] = {{"../../weg", true, ".._.._weg.GRF"}, {"a/b:c", true, "a_b.c.GRF"}, {"x", true, "x.GRF"}};
    s.Start();
    for (const auto& f : faelle) {
        yt.Graf()->SaveFile = QString::fromUtf8(f.Name);
        yt.Graf()->OverwriteFile = f.Ueberschreiben;
        yt.OnREC();
        yt.HiTakt();
        yt.OnStop();
        EXPECT_TRUE(datenDateien().contains(QString::fromUtf8(f.Datei))) << f.Name << " " << datenDateien().join(',').toStdString();
    }
    EXPECT_EQ(QDir(ordner.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    s.Stop();
}

TEST_F(Schreiber, AChartThatCannotBeWrittenIsReported)
{
    auto& yt = Neu<TBTGraf>();
    SkQuelle& q = s.Quelle();
    Schaltkreis::Verbinde(q, 0, yt, 2);
    QFile sperre(ordner.filePath(QStringLiteral("Data"))); // a file where the folder should be
    ASSERT_TRUE(sperre.open(QIODevice::WriteOnly));
    sperre.close();
    QStringList meldungen;
    SchreiberMeldungUmleitung = [&](const QString& t) { meldungen << t; };
    yt.Graf()->SaveFile = QStringLiteral("Lauf");
    s.Start();
    yt.OnREC();
    yt.HiTakt();
    yt.OnStop();
    SchreiberMeldungUmleitung = nullptr;
    ASSERT_EQ(meldungen.size(), 1);
    EXPECT_TRUE(meldungen[0].contains(QStringLiteral("Lauf"))) << meldungen[0].toStdString();
    EXPECT_FALSE(yt.Running);
    s.Stop();
}

TEST_F(Schreiber, AChartNamedForLoadingIsLoadedAtRunStart)
{
    auto& yt = Neu<TBTGraf>();
    TFPGraf* g = yt.Graf();
    for (int i = 0; i < 5; ++i)
        g->AddKurvenPunkt(1, i * 0.1, i);
    QDir().mkpath(DatenOrdner());
    ASSERT_TRUE(g->SaveToFile(DatenOrdner() + QStringLiteral("vorher.GRF")));
    g->Reset();
    g->LoadFile = QStringLiteral("vorher.GRF");
    s.Start();
    EXPECT_TRUE(g->GraphLoaded);
    EXPECT_EQ(g->Messwerte[1].size(), 5u) << "the reset at run start keeps a loaded chart";
    s.Stop();
    // A chart that is not there: nothing loaded, the element takes the component's time base.
    g->LoadFile = QStringLiteral("fehlt.GRF");
    yt.TimeBase = 0.5L;
    s.Start();
    EXPECT_FALSE(g->GraphLoaded);
    EXPECT_TRUE(g->Messwerte[1].empty());
    EXPECT_DOUBLE_EQ(g->TimeBase, 0.5);
    s.Stop();
}

// The component record, read back into a new component.
template <class T> std::unique_ptr<T> zurueck(T& b, uint8_t Version = Schaltkreis::AktuelleVersion)
{
    QByteArray daten;
    {
        QBuffer buf(&daten);
        buf.open(QIODevice::WriteOnly);
        TWriter w(buf);
        b.WriteToStream(w);
    }
    auto n = std::make_unique<T>();
    QBuffer buf(&daten);
    buf.open(QIODevice::ReadOnly);
    TReader r(buf);
    n->ReadFromStream(r, Version);
    return n;
}

TEST_F(Schreiber, RecordsKeepPlaybackAndOldXYGetsItsResetInput)
{
    TBTGraf yt;
    yt.SetAllowPlayback(true);
    auto n = zurueck(yt);
    EXPECT_TRUE(n->AllowPlayback());
    EXPECT_EQ(n->EingangsAnz(), 7);
    EXPECT_EQ(n->AusgangsAnz(), 6);
    EXPECT_EQ(n->E_Pin[6]->Text.str(), QStringLiteral("|PLY"));
    EXPECT_EQ(n->A_Pin[5]->Text.str(), QStringLiteral("O1"));
    EXPECT_EQ(n->A_Pin[0]->Text.str(), QStringLiteral("REC"));
    yt.SetAllowPlayback(false);
    EXPECT_FALSE(zurueck(yt)->AllowPlayback());
    // Pins that do not match the flag are refused.
    TBTGraf falsch;
    falsch.SetAusgangsAnz(6);
    EXPECT_THROW(zurueck(falsch), EReadError);

    TBTXY xy;
    xy.SetEingangsAnz(3);
    auto x = zurueck(xy);
    EXPECT_EQ(x->EingangsAnz(), 4);
    EXPECT_EQ(x->E_Pin[3]->Text.str(), QStringLiteral("|RST"));
    xy.SetEingangsAnz(2);
    EXPECT_THROW(zurueck(xy), EReadError);
}

TEST_F(Schreiber, XYClearsBeforeItAddsInOnePass)
{
    auto& xy = Neu<TBTXY>();
    SkQuelle& q = s.Quelle(4);
    for (int i = 0; i < 4; ++i)
        Schaltkreis::Verbinde(q, i, xy, i);
    q.SetzeWert(0, 1);
    q.SetzeWert(1, 2);
    q.Setze(2, true);
    q.Setze(3, true);
    s.Start();
    s.Pass();
    TFPXY* e = xy.XY();
    e->ReplaceKurvenPunkt(-5, 7);
    ASSERT_EQ(e->Graf->KurvenListe[0]->PunktListe.size(), 1u);
    q.Setze(2, false);
    q.Setze(3, false);
    s.Pass();
    const auto& l = e->Graf->KurvenListe[0]->PunktListe;
    ASSERT_EQ(l.size(), 1u);
    EXPECT_DOUBLE_EQ(l[0]->xValue, 1);
    EXPECT_DOUBLE_EQ(l[0]->yValue, 2);
    // The hotkey's add records the current inputs too.
    q.SetzeWert(0, -3);
    e->OnAdd(e);
    EXPECT_EQ(l.size(), 2u);
    // The clock pass moves the marker.
    const QPoint vorher = e->Shape->pos();
    q.SetzeWert(0, 8);
    s.TaktPass();
    EXPECT_NE(e->Shape->pos(), vorher);
    s.Stop();
}

TEST_F(Schreiber, PlotterInputs)
{
    auto& plot = Neu<TBTStiftplotter>();
    SkQuelle& q = s.Quelle(14);
    for (int i = 0; i < 14; ++i)
        Schaltkreis::Verbinde(q, i, plot, i);
    q.Setze(13, true);
    s.Start();
    TStiftplotter* p = plot.Plotter();
    const struct {
        long double RX, OX, R, FAD, PW;
        long double xMin, xMax;
        uint8_t Red;
        uint32_t Fade;
        uint8_t PenW;
    } faelle[] = {
        {0, 2, 5, 5, 3.4, -12, 8, 255, 254, 3},   {2, 0, 2.5, 0, 60, -20, 20, 128, 0, 50},
        {0.5, -1, 7, 2.5, -2, -4, 6, 255, 128, 0}, {1, 0, -1, 9, 0, -10, 10, 0, 254, 0},
    };
    for (const auto& f : faelle) {
        q.SetzeWert(4, f.RX);
        q.SetzeWert(2, f.OX);
        q.SetzeWert(8, f.R);
        q.SetzeWert(11, f.FAD);
        q.SetzeWert(7, f.PW);
        s.Pass();
        EXPECT_EQ(p->xMin, f.xMin) << double(f.RX);
        EXPECT_EQ(p->xMax, f.xMax);
        EXPECT_EQ(p->Red, f.Red) << double(f.R);
        EXPECT_EQ(p->FadeTime, f.Fade) << double(f.FAD);
        EXPECT_EQ(p->PenW, f.PenW) << double(f.PW);
    }
    q.Setze(12, true);
    s.Pass();
    EXPECT_FALSE(p->Shape->isHidden());
    q.Setze(12, false);
    s.Pass();
    EXPECT_TRUE(p->Shape->isHidden());
    s.Stop();
}

TEST_F(Schreiber, PlotterResetLowInTheFirstPassClearsOnce)
{
    auto& plot = Neu<TBTStiftplotter>();
    SkQuelle& q = s.Quelle(14);
    for (int i = 0; i < 14; ++i)
        Schaltkreis::Verbinde(q, i, plot, i);
    TStiftplotter* p = plot.Plotter();
    s.Start();
    EXPECT_FALSE(p->PenDown);
    const uint32_t nachStart = p->Neuaufbauten;
    s.Pass();
    EXPECT_EQ(p->Neuaufbauten, nachStart + 1);
    s.Pass();
    s.Pass();
    EXPECT_EQ(p->Neuaufbauten, nachStart + 1);
    // The pen draws while "D/U" is high, from the first position after the reset on; the
    // clock pass fades with "FAD".
    q.Setze(6, true);
    q.SetzeWert(8, 5);
    q.SetzeWert(0, 5);
    s.Pass();
    EXPECT_EQ(p->Linien, 0u);
    q.SetzeWert(0, -5);
    s.Pass();
    EXPECT_EQ(p->Linien, 1u);
    q.SetzeWert(11, 5);
    s.Pass();
    const QPoint strich(p->Position.x() + 20, p->Position.y());
    const QRgb vorher = p->Puffer.pixel(strich);
    EXPECT_EQ(vorher & 0xFFFFFF, 0xFF0000u);
    s.TaktPass();
    EXPECT_NE(p->Puffer.pixel(strich), vorher);
    s.Stop();
}

} // namespace
