#include "app/einstellungen.h"
#include "app/form1.h"
#include "core/lauf.h"
#include "core/standbydatei.h"
#include "app_testsupport.h"
#include "panel/recorders/fpxy.h"
#include "panel/recorders/graf.h"
#include "panel/recorders/kurve.h"
#include "components/logic/gatter.h"
#include "core/bthardware.h"
#include "drivers/net/ddebauteile.h"
#include "drivers/net/ddeconv.h"
#include "drivers/net/modbustcp.h"
#include "drivers/net/tcp.h"
#include "drivers/net/tsserver.h"
#include "drivers/modules/pinnix.h"
#include "drivers/modules/relvo9.h"
#include "drivers/daq/cbw32.h"
#include "drivers/serial/serialinterface.h"
#include "drivers/usb/velleman.h"
#include "hardware/treiberklassen.h"
#include "core/grundbt.h"
#include "hardware/iointerface.h"
#include "hardware/passrahmen.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/segment.h"
#include "core/ui/platinenansicht.h"
#include "panel/elements/schalter.h"
#include "panel/elements/slider.h"
#include "panel/elements/schaltuhren.h"
#include "panel/elements/stopuhr.h"
#include "panel/elements/wochenuhrdlg.h"
#include "panel/fpsettings.h"
#include "panel/hintbox.h"
#include "panel/schalterbauteile.h"
#include "panel/uhrenbauteile.h"
#include "platform/inifile.h"
#include "tests/support/comsandbox.h"
#include "tests/support/ptydevice.h"
#include "tests/support/eigenezeit.h"
#include "tests/support/lanboxfake.h"
#include "tests/support/modbustcpfake.h"
#include "tests/support/standin.h"
#include "tests/support/whenmodal.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QEventLoop>
#include <QPushButton>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <QSpinBox>
#include <QTest>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

template <class T>
T* laufNeu(TPlatine& s, QPoint p)
{
    auto* b = new T;
    b->verschieben(p - b->Pos);
    s.BauteilAufnehmen(b);
    return b;
}

// A component whose pass fails: the run must stop and say why.
class LaufWurfBT : public TGrundBT {
public:
    LaufWurfBT()
    {
        Praefix = QStringLiteral("W");
        SetEingangsAnz(1);
        SetAusgangsAnz(1);
    }
    void Simuliere() override { throw std::runtime_error("Bauteil kaputt"); }
};

// A driver whose one setting comes from the hardware settings file.
class LaufTestTreiber : public TIOInterface {
public:
    QString Praefix() override { return QStringLiteral("HW"); }
    void writeToIni(platform::IniFile& f, const QString& s) override { f.writeString(s, QStringLiteral("Wert"), Wert); }
    void readFromIni(platform::IniFile& f, const QString& s) override
    {
        Wert = f.readString(s, QStringLiteral("Wert"), QString());
    }
    QString Wert;
};

void laufMaus(QWidget* w, QPoint p)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class LaufTest : public AppTest {
protected:
    // The window shown and active, in the given speed mode.
    TestForm1& bereit(bool schnell)
    {
        TestForm1& f = zeige();
        f.cbSpeed->setCurrentIndex(schnell ? 0 : 1);
        f.activateWindow();
        QApplication::setActiveWindow(&f);
        return f;
    }
    void TearDown() override
    {
        if (form && SimLaeuft)
            form->SB_StopClick();
        AppTest::TearDown();
    }
    // The window and panel gone; the next bereit() makes new ones.
    void neuesFenster()
    {
        DiensteEntfernen();
        form.reset();
        frontplatte.reset();
    }
};

TEST(FrequenzText, WholeHertzBelowTenThousandThenKilohertzWithOneDecimal)
{
    const QChar alt = DecimalSeparator;
    struct Fall {
        int32_t n;
        QChar trenner;
        const char* text;
    };
    for (const Fall& f : {Fall{0, u'.', "0 Hz"}, Fall{9999, u'.', "9999 Hz"}, Fall{10000, u'.', "10.0 kHz"},
                          Fall{123456, u'.', "123.5 kHz"}, Fall{10000, u',', "10,0 kHz"},
                          Fall{123456, u',', "123,5 kHz"}}) {
        DecimalSeparator = f.trenner;
        EXPECT_EQ(FrequenzText(f.n), QString::fromLatin1(f.text)) << f.n;
    }
    DecimalSeparator = alt;
}

TEST_F(LaufTest, AStartSavesTheBackupPreparesLocksAndAStopUndoesIt)
{
    TestForm1& f = bereit(false);
    const QString projekt = ordner.datei(QStringLiteral("Anlage.prj"));
    laufNeu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    ASSERT_TRUE(f.SaveProjectFile(projekt));

    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft) << (f.Boxen.empty() ? "" : f.Boxen[0].Text.toStdString());
    EXPECT_TRUE(f.Boxen.empty());
    // The backup went through the ordinary writer: a file and a history entry, but the project
    // keeps its name.
    EXPECT_TRUE(QFileInfo::exists(ordner.datei(QStringLiteral("Backup.prj"))));
    EXPECT_EQ(f.AktDatei(), projekt);
    EXPECT_EQ(f.HistoryList.D[0], ordner.pfad() + QStringLiteral("Backup.prj"));
    EXPECT_TRUE(f.HauptSchaltung->SimFlag);
    EXPECT_TRUE(f.SimTimer->isActive());
    EXPECT_TRUE(f.LMDHiTimer1->isActive());
    EXPECT_TRUE(frontplatte->Simulieren());
    // Editing is locked; the speed box stays usable; the circuit only zooms.
    EXPECT_FALSE(f.StandardBtn->isEnabled());
    EXPECT_FALSE(f.menuBar()->actions().first()->isEnabled());
    EXPECT_TRUE(f.cbSpeed->isEnabled());
    EXPECT_EQ(f.HauptSchaltung->EditMode, emZoom);

    // A second start only saves again.
    f.HauptSchaltung->IdleCount = 5;
    f.StartSimulation();
    EXPECT_EQ(f.HauptSchaltung->IdleCount, 5);

    f.SB_StopClick();
    EXPECT_FALSE(SimLaeuft);
    EXPECT_FALSE(f.SimTimer->isActive());
    EXPECT_FALSE(f.LMDHiTimer1->isActive());
    EXPECT_FALSE(f.HauptSchaltung->SimFlag);
    EXPECT_FALSE(frontplatte->Simulieren());
    EXPECT_EQ(f.Status->text(), QStringLiteral("---"));
    EXPECT_TRUE(f.StandardBtn->isEnabled());
    EXPECT_TRUE(f.menuBar()->actions().first()->isEnabled());
    EXPECT_EQ(f.HauptSchaltung->EditMode, emStandard);
}

// Points survive a stop but not the next start: every element readies itself for a run.
TEST_F(LaufTest, AStartClearsTheChartOfTheLastRun)
{
    TestForm1& f = bereit(false);
    auto* xy = dynamic_cast<TFPXY*>(frontplatte->MainModul->CreateComponent(QStringLiteral("TFPXY")));
    ASSERT_NE(xy, nullptr);
    xy->ReplaceKurvenPunkt(0, 3);
    ASSERT_FALSE(xy->Graf->KurvenListe[0]->PunktListe.empty());

    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    EXPECT_TRUE(xy->Graf->KurvenListe[0]->PunktListe.empty());
    xy->ReplaceKurvenPunkt(0, 4);
    f.SB_StopClick();
    EXPECT_FALSE(xy->Graf->KurvenListe[0]->PunktListe.empty()) << "a stop keeps them";
}

TEST_F(LaufTest, StopWhileIdleOnlyDisablesTheSimulationTimer)
{
    TestForm1& f = bereit(false);
    f.SimTimer->start();
    f.LMDHiTimer1->start();
    f.Status->setText(QStringLiteral("x"));
    f.SB_StopClick();
    EXPECT_FALSE(f.SimTimer->isActive());
    EXPECT_TRUE(f.LMDHiTimer1->isActive());
    EXPECT_EQ(f.Status->text(), QStringLiteral("x"));
    EXPECT_FALSE(QFileInfo::exists(StandbyDateiName(QString())));
    f.LMDHiTimer1->stop();
}

TEST_F(LaufTest, AClickOnStartWaitsForTheMouseToMoveF9StartsAtOnce)
{
    TestForm1& f = bereit(false);
    QTest::mouseClick(f.SB_Start, Qt::LeftButton);
    EXPECT_TRUE(f.WillsteSimulieren);
    EXPECT_FALSE(SimLaeuft);
    laufMaus(f.SB_Start, QPoint(5, 5));
    EXPECT_TRUE(SimLaeuft);
    EXPECT_FALSE(f.WillsteSimulieren);

    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(SimLaeuft);
    EXPECT_TRUE(f.SB_Stop->isChecked());
    // Moving over the button without a click starts nothing.
    laufMaus(f.SB_Start, QPoint(6, 6));
    EXPECT_FALSE(SimLaeuft);

    QTest::keyClick(&f, Qt::Key_F9);
    EXPECT_TRUE(SimLaeuft);
    EXPECT_TRUE(f.SB_Start->isChecked());
}

TEST_F(LaufTest, TheFastLoopReturnsToTheEventLoopOnlyAtA17thPass)
{
    TestForm1& f = bereit(true);
    std::vector<int32_t> gesehen;
    QTimer zaehler;
    zaehler.setInterval(0);
    QObject::connect(&zaehler, &QTimer::timeout, [&] {
        if (!SimLaeuft)
            return;
        gesehen.push_back(f.HauptSchaltung->IdleCount);
        if (gesehen.size() == 40)
            f.SB_StopClick();
    });
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    // The start returns before the first pass: the loop's turns come from the event loop.
    EXPECT_EQ(f.HauptSchaltung->IdleCount, 0);
    zaehler.start();
    EXPECT_TRUE(serialkit::waitUntil([] { return !SimLaeuft; }));
    ASSERT_EQ(gesehen.size(), 40u);
    for (int32_t n : gesehen)
        EXPECT_EQ(n % 17, 0) << n;
    EXPECT_GT(gesehen.back(), 0);
}

TEST_F(LaufTest, SlowToFastStartsTheLoopAtOnceFastToSlowEndsItAfterThePass)
{
    TestForm1& f = bereit(false);
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    f.SimTimerTimer(); // slow mode: one pass per tick
    EXPECT_EQ(f.HauptSchaltung->IdleCount, 1);

    // Fast: the loop's turns begin with the next round of the event loop.
    f.cbSpeed->setCurrentIndex(0);
    EXPECT_TRUE(f.Lauf().Schnell());
    QCoreApplication::processEvents();
    EXPECT_GT(f.HauptSchaltung->IdleCount, 1);

    // Slow, from a handler between two turns: no turn follows.
    int32_t beimUmschalten = -1;
    QTimer umschalten;
    umschalten.setInterval(0);
    QObject::connect(&umschalten, &QTimer::timeout, [&] {
        if (f.HauptSchaltung->IdleCount < 100 || beimUmschalten >= 0)
            return;
        beimUmschalten = f.HauptSchaltung->IdleCount;
        f.cbSpeed->setCurrentIndex(1);
    });
    umschalten.start();
    EXPECT_TRUE(serialkit::waitUntil([&] { return beimUmschalten >= 0; }));
    umschalten.stop();
    f.SimTimer->stop(); // the ticks below are the test's
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(f.HauptSchaltung->IdleCount, beimUmschalten);
    EXPECT_TRUE(SimLaeuft);
    EXPECT_FALSE(f.Lauf().Schnell());
    f.SimTimerTimer();
    EXPECT_EQ(f.HauptSchaltung->IdleCount, beimUmschalten + 1);
    EXPECT_TRUE(f.SimTimer->isActive());
    EXPECT_FALSE(LeseSimSchnell());
}

TEST_F(LaufTest, TheSimulationTimerMakesOnePassPerTickInSlowModeOnly)
{
    TestForm1& f = bereit(false);
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    for (int i = 1; i <= 3; ++i) {
        f.SimTimerTimer();
        EXPECT_EQ(f.HauptSchaltung->IdleCount, i);
    }
    EXPECT_FALSE(f.Lauf().InSimTakt());
    EXPECT_TRUE(f.SimTimer->isActive());

    // In fast mode the loop makes the passes; a tick between its turns makes none.
    int32_t vorTakt = -1, nachTakt = -2;
    QTimer imLauf;
    imLauf.setInterval(0);
    QObject::connect(&imLauf, &QTimer::timeout, [&] {
        if (vorTakt >= 0 || f.HauptSchaltung->IdleCount < 50)
            return;
        vorTakt = f.HauptSchaltung->IdleCount;
        f.SimTimerTimer();
        nachTakt = f.HauptSchaltung->IdleCount;
        f.SB_StopClick();
    });
    imLauf.start();
    f.cbSpeed->setCurrentIndex(0);
    EXPECT_TRUE(serialkit::waitUntil([] { return !SimLaeuft; }));
    imLauf.stop();
    EXPECT_EQ(nachTakt, vorTakt);
    f.cbSpeed->setCurrentIndex(1);
}

TEST_F(LaufTest, TheClockPassShowsThePassRateOnceASecond)
{
    TestForm1& f = bereit(false);
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    f.HauptSchaltung->IdleCount = 9999;
    for (int i = 0; i < 19; ++i)
        f.LMDHiTimer1Timer();
    EXPECT_EQ(f.Status->text(), QStringLiteral("Start..."));
    f.LMDHiTimer1Timer();
    EXPECT_EQ(f.Status->text(), QStringLiteral("9999 Hz"));
    EXPECT_EQ(SimFrequenz, 9999);
    EXPECT_EQ(f.HauptSchaltung->IdleCount, 0);
    EXPECT_EQ(f.Lauf().TaktZaehler(), 0);
}

TEST_F(LaufTest, TheWireUnderTheMouseShowsItsValue)
{
    TestForm1& f = bereit(false);
    auto* und = laufNeu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    const QPoint a = und->A_Pin[0]->Pos;
    f.HauptSchaltung->NeuesSegment(a, a + QPoint(200, 0));
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    f.SimTimerTimer(); // unconnected inputs read high: the output is high

    laufMaus(f.Ansicht, f.Ansicht->BildSchirmPos(a + QPoint(100, 0)));
    ASSERT_EQ(f.MeterPin, und->A_Pin[0]);
    f.LMDHiTimer1Timer();
    EXPECT_TRUE(f.HintBox->isVisible());
    EXPECT_EQ(f.HintBox->Text(), und->A_Pin[0]->Text.str() + QStringLiteral(" = 5"));

    laufMaus(f.Ansicht, f.Ansicht->BildSchirmPos(a + QPoint(100, 300)));
    EXPECT_EQ(f.MeterPin, nullptr);
    f.LMDHiTimer1Timer();
    EXPECT_FALSE(f.HintBox->isVisible());
}

TEST_F(LaufTest, AnErrorInAPassStopsTheRunCleanlyAndSaysWhy)
{
    BauteilKlassen().Register<LaufWurfBT>(QStringLiteral("TLaufWurfBT"));
    TestForm1& f = bereit(false);
    laufNeu<LaufWurfBT>(*f.HauptSchaltung, QPoint(400, 400));
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    f.SimTimerTimer();
    // Nothing runs any more; the stop follows from the event loop.
    EXPECT_FALSE(f.SimTimer->isActive());
    EXPECT_FALSE(f.LMDHiTimer1->isActive());
    QCoreApplication::processEvents();
    EXPECT_FALSE(SimLaeuft);
    EXPECT_FALSE(f.HauptSchaltung->SimFlag);
    EXPECT_TRUE(f.StandardBtn->isEnabled());
    ASSERT_FALSE(f.Boxen.empty());
    EXPECT_TRUE(f.Boxen.back().Text.contains(QStringLiteral("Bauteil kaputt"))) << f.Boxen.back().Text.toStdString();

    // The next start runs again.
    f.StartSimulation();
    EXPECT_TRUE(SimLaeuft);
}

TEST_F(LaufTest, ACompiledProgramReadsTheHardwareSettingsAtEveryStart)
{
    TestForm1& f = starte({true, {}, false});
    auto* b = new TBTHardware();
    auto t = std::make_unique<LaufTestTreiber>();
    LaufTestTreiber* treiber = t.get();
    b->SetzeTreiber(std::move(t));
    f.HauptSchaltung->BauteilAufnehmen(b);
    f.cbSpeed->setCurrentIndex(1);
    const QString datei = EinstellungsDateiName(QStringLiteral("HARDWARE.INI"));
    for (const char* wert : {"eins", "zwei"}) {
        {
            platform::IniFile ini(datei);
            ini.writeString(QStringLiteral("1.HW1"), QStringLiteral("Wert"), QString::fromLatin1(wert));
            ASSERT_TRUE(ini.updateFile());
        }
        f.StartSimulation();
        EXPECT_EQ(treiber->Wert, QString::fromLatin1(wert));
        EXPECT_FALSE(QFileInfo::exists(ordner.datei(QStringLiteral("Backup.prj"))));
        f.SB_StopClick();
    }
}

TEST_F(LaufTest, ClosingTheWindowDuringTheFastLoopEndsItCleanly)
{
    TestForm1& f = bereit(true);
    bool geschlossen = false;
    f.OnGeschlossen = [&] { geschlossen = true; };
    QTimer schliessen;
    schliessen.setInterval(0);
    QObject::connect(&schliessen, &QTimer::timeout, [&] {
        if (SimLaeuft && f.HauptSchaltung->IdleCount > 50) {
            EXPECT_FALSE(f.close()); // the run stops first
        }
    });
    f.StartSimulation();
    schliessen.start();
    EXPECT_TRUE(serialkit::waitUntil([] { return !SimLaeuft; }));
    schliessen.stop();
    EXPECT_FALSE(SimLaeuft);
    EXPECT_TRUE(f.CloseTimer->isActive());
    f.CloseTimerTimer();
    EXPECT_TRUE(geschlossen);
    EXPECT_EQ(f.HauptSchaltung, nullptr);
}

namespace {

template <class T>
T* laufErstes(TPlatine& s)
{
    for (TBauteil* b : s.BauteilListe)
        if (auto* t = dynamic_cast<T*>(b))
            return t;
    return nullptr;
}

// A project of a daily time switch (and a stopwatch), saved as Datei and opened, so the
// components have their elements on the panel.
TBTZeitSchaltuhr& laufUhrenProjekt(TestForm1& f, const QString& Datei)
{
    auto* b = new TBTZeitSchaltuhr(ZeitSchaltuhrArt("TBTTagesSchaltuhr"));
    b->verschieben(QPoint(400, 400) - b->Pos);
    f.HauptSchaltung->BauteilAufnehmen(b);
    laufNeu<TBTStopUhr>(*f.HauptSchaltung, QPoint(800, 400));
    EXPECT_TRUE(f.SaveProjectFile(Datei));
    EXPECT_TRUE(f.LoadProjectFile(Datei, false));
    TBTZeitSchaltuhr* u = laufErstes<TBTZeitSchaltuhr>(*f.HauptSchaltung);
    EXPECT_TRUE(u && u->Schaltuhr());
    return *u;
}

// The program's times of day as "H:M:S+" (on) or "H:M:S-" (off).
QStringList laufProgramm(const TBTZeitSchaltuhr* u)
{
    QStringList l;
    if (u && u->Schaltuhr())
        for (const TSchaltZeit& z : u->Schaltuhr()->Schaltzeiten)
            l << QStringLiteral("%1:%2:%3%4").arg(z.H).arg(z.M).arg(z.S).arg(QChar(z.Einschalten ? u'+' : u'-'));
    return l;
}

// The time switch's dialog as the user works it: a new entry at 7:30:00, then OK.
void laufEintragImDialog(TZeitSchaltuhr& uhr)
{
    WhenModal<TWochenUhr_Dlg>([](TWochenUhr_Dlg* d) {
        d->STD->setValue(7);
        d->MIN->setValue(30);
        d->SEK->setValue(0);
        d->NeuBtnClick();
        d->accept();
    });
    uhr.ShowDlg();
}

} // namespace

TEST_F(LaufTest, ATimeSwitchProgrammedInGermanKeepsItsScheduleThroughARunInEnglishAndBack)
{
    TestForm1& f = bereit(false);
    frontplatte->WillsteAutoSave = true;
    const QString projekt = ordner.datei(QStringLiteral("Heizung.prj"));
    TBTZeitSchaltuhr& uhr = laufUhrenProjekt(f, projekt);
    EXPECT_EQ(uhr.Praefix, QStringLiteral("DTi"));
    laufEintragImDialog(*uhr.Schaltuhr());
    ASSERT_EQ(laufProgramm(&uhr), QStringList{QStringLiteral("7:30:0+")});
    f.Speichern1Click();

    for (uint8_t sprache : {uint8_t(0), uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(sprache);
        SprachIndex = sprache;
        ASSERT_TRUE(f.LoadProjectFile(projekt, false));
        TBTZeitSchaltuhr* u = laufErstes<TBTZeitSchaltuhr>(*f.HauptSchaltung);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->Praefix, QStringLiteral("DTi"));
        f.StartSimulation();
        ASSERT_TRUE(SimLaeuft);
        EXPECT_EQ(laufProgramm(u), QStringList{QStringLiteral("7:30:0+")});
        f.SB_StopClick();
        EXPECT_EQ(laufProgramm(u), QStringList{QStringLiteral("7:30:0+")});
    }
    EXPECT_EQ(f.EinstellungenFragen, 0);
}

TEST_F(LaufTest, SettingsFiledUnderTheEarlierLanguageNamesAreReadOnceThenFiledUnderTheFixedOnes)
{
    TestForm1& f = bereit(false);
    frontplatte->WillsteAutoSave = true;
    const QString projekt = ordner.datei(QStringLiteral("Alt.prj"));
    TBTZeitSchaltuhr* uhr = &laufUhrenProjekt(f, projekt);
    auto* stopp = laufErstes<TBTStopUhr>(*f.HauptSchaltung);
    ASSERT_NE(stopp, nullptr);

    // What the English version of earlier days wrote: its names for the two, and a switch's.
    const QString flaeche = QStringLiteral("MainModul.") + frontplatte->MainModul->Bezeichner;
    const QString datei = RetainedSettingsFileName(projekt);
    {
        platform::IniFile ini(datei);
        ini.writeInteger(flaeche + QStringLiteral(".DT1"), QStringLiteral("ActionCount"), 1);
        ini.writeInteger(flaeche + QStringLiteral(".DT1"), QStringLiteral("Hour1"), 6);
        ini.writeInteger(flaeche + QStringLiteral(".DT1"), QStringLiteral("Minute1"), 15);
        ini.writeInteger(flaeche + QStringLiteral(".DT1"), QStringLiteral("Second1"), 0);
        ini.writeBool(flaeche + QStringLiteral(".DT1"), QStringLiteral("Action1"), true);
        ini.writeBool(flaeche + QStringLiteral(".SW1"), QStringLiteral("Status"), true);
        ini.writeBool(QStringLiteral("MAIN.SW1"), QStringLiteral("Running"), false);
        ini.writeInteger(QStringLiteral("MAIN.SW1"), QStringLiteral("TimeH"), 0);
        ini.writeInteger(QStringLiteral("MAIN.SW1"), QStringLiteral("TimeL"), int32_t(3 * TStopUhr::Frequenz()));
        ASSERT_TRUE(ini.updateFile());
    }
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    EXPECT_EQ(laufProgramm(uhr), QStringList{QStringLiteral("6:15:0+")});
    EXPECT_EQ(stopp->A_Pin[0]->Value, 3.0L);
    f.SB_StopClick();

    platform::IniFile ini(datei);
    EXPECT_EQ(ini.readInteger(flaeche + QStringLiteral(".DTi1"), QStringLiteral("Hour1"), 0), 6);
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("MAIN.Stp1")));
    EXPECT_FALSE(ini.sectionExists(flaeche + QStringLiteral(".DT1")));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("MAIN.SW1")));
    // The stopwatch keeps nothing on the panel: the switch's section of the same old name stays.
    EXPECT_TRUE(ini.readBool(flaeche + QStringLiteral(".SW1"), QStringLiteral("Status"), false));
}

TEST_F(LaufTest, ARunStartNeverUndoesAnEditSilently)
{
    TestForm1& f = bereit(false);
    frontplatte->WillsteAutoSave = true;
    const QString projekt = ordner.datei(QStringLiteral("Schaltuhr.prj"));
    TBTZeitSchaltuhr& uhr = laufUhrenProjekt(f, projekt);
    f.Dateien.push_back(projekt);
    f.Speichernals1Click();
    f.StartSimulation();
    f.SB_StopClick();

    // An element dialog changed, "Speichern", a start: the change stays, and nothing is asked.
    laufEintragImDialog(*uhr.Schaltuhr());
    f.Speichern1Click();
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    EXPECT_EQ(laufProgramm(&uhr), QStringList{QStringLiteral("7:30:0+")});
    EXPECT_EQ(f.EinstellungenFragen, 0);
    f.SB_StopClick();

    // Changed and not saved: the start asks. Cancel starts nothing; keeping them keeps them.
    uhr.Schaltuhr()->Schaltzeiten.clear();
    f.EinstellungenAntwort = QMessageBox::Cancel;
    f.StartSimulation();
    EXPECT_FALSE(SimLaeuft);
    EXPECT_EQ(f.EinstellungenFragen, 1);
    f.EinstellungenAntwort = QMessageBox::Yes;
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    EXPECT_TRUE(laufProgramm(&uhr).isEmpty());
    f.SB_StopClick();
    EXPECT_EQ(f.EinstellungenFragen, 2);

    // Asked again after another change, the saved settings may be chosen instead.
    laufEintragImDialog(*uhr.Schaltuhr());
    f.EinstellungenAntwort = QMessageBox::No;
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    EXPECT_TRUE(laufProgramm(&uhr).isEmpty());
    f.SB_StopClick();
    EXPECT_EQ(f.EinstellungenFragen, 3);

    // A run's own changes and a stop are no edit: the next start asks nothing.
    f.StartSimulation();
    f.SB_StopClick();
    EXPECT_EQ(f.EinstellungenFragen, 3);
}

// A project copied without its retained-settings file (or with an empty one, or one holding only
// the components' state) keeps the panel options it holds: "remember" stays on, so a switch
// turned on during the run is kept at the stop and comes back after saving and reopening.
TEST_F(LaufTest, APanelWithoutItsRetainedSettingsKeepsItsOptionsAndRemembersTheRun)
{
    enum class Datei { Keine, Leer, OhneTessel };
    const struct {
        const char* name;
        Datei datei;
    } faelle[] = {{"no file", Datei::Keine}, {"empty file", Datei::Leer}, {"no [Tessel]", Datei::OhneTessel}};

    TestForm1& f = bereit(false);
    const QString projekt = ordner.datei(QStringLiteral("Kopie.prj"));
    auto* b = new TBTSchalterBauteil(SchalterBauteilArt("TBTSchalter"));
    b->verschieben(QPoint(400, 400) - b->Pos);
    f.HauptSchaltung->BauteilAufnehmen(b);
    frontplatte->WillsteAutoSave = frontplatte->WillstePrintBtn = frontplatte->WillsteHelpBtn = true;
    frontplatte->WillsteCopyBtn = frontplatte->WillsteSaveBtn = true;
    frontplatte->ToolbarMode = tm_Closed;
    ASSERT_TRUE(f.SaveProjectFile(projekt));
    const QString retained = RetainedSettingsFileName(projekt);
    const auto optionenAn = [this] {
        return frontplatte->WillsteAutoSave && frontplatte->WillstePrintBtn && frontplatte->WillsteHelpBtn &&
               frontplatte->WillsteCopyBtn && frontplatte->WillsteSaveBtn && frontplatte->ToolbarMode == tm_Closed;
    };

    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        QFile::remove(retained);
        if (fall.datei == Datei::Leer) {
            QFile leer(retained);
            ASSERT_TRUE(leer.open(QIODevice::WriteOnly));
        } else if (fall.datei == Datei::OhneTessel) {
            platform::IniFile ini(retained);
            ini.writeInteger(QStringLiteral("MAIN.ZAE1"), QStringLiteral("Stand"), 3);
            ASSERT_TRUE(ini.updateFile());
        }
        ASSERT_TRUE(f.LoadProjectFile(projekt, false));
        auto* sw = laufErstes<TBTSchalterBauteil>(*f.HauptSchaltung);
        ASSERT_TRUE(sw && sw->Schalter());
        f.StartSimulation();
        ASSERT_TRUE(SimLaeuft);
        EXPECT_TRUE(optionenAn());
        sw->Schalter()->setStatus(true);
        f.SB_StopClick();
        {
            platform::IniFile ini(retained);
            EXPECT_TRUE(ini.readBool(QStringLiteral("Tessel"), QStringLiteral("AutoSave"), false));
            EXPECT_TRUE(ini.readBool(QStringLiteral("Tessel"), QStringLiteral("PrintBtn"), false));
            if (fall.datei == Datei::OhneTessel)
                EXPECT_EQ(ini.readInteger(QStringLiteral("MAIN.ZAE1"), QStringLiteral("Stand"), 0), 3);
        }
        f.Speichern1Click();

        ASSERT_TRUE(f.LoadProjectFile(projekt, false));
        EXPECT_TRUE(optionenAn());
        sw = laufErstes<TBTSchalterBauteil>(*f.HauptSchaltung);
        ASSERT_TRUE(sw && sw->Schalter());
        EXPECT_FALSE(sw->Schalter()->getStatus());
        f.StartSimulation();
        ASSERT_TRUE(SimLaeuft);
        EXPECT_TRUE(sw->Schalter()->getStatus());
        EXPECT_TRUE(optionenAn());
        f.SB_StopClick();
    }
}

// --- a run that never waits for the user interface ---

namespace {

// A driver that counts its steps: the other drivers' calls while one of them fails.
class LaufZaehlTreiber : public TIOInterface {
public:
    QString Praefix() override { return QStringLiteral("HZ"); }
    void MachEsJetzt() override
    {
        ++Schritte;
        if (ImSchritt)
            ImSchritt();
    }
    int64_t Schritte = 0;
    std::function<void()> ImSchritt;
};

// A component that asks the operator in its pass: at its 5th pass a modal dialog (the test
// answers it), and how deep its passes were ever nested.
class LaufFrageBT : public TGrundBT {
public:
    LaufFrageBT()
    {
        Praefix = QStringLiteral("F");
        SetEingangsAnz(1);
        SetAusgangsAnz(1);
    }
    void Simuliere() override
    {
        ++Tiefe;
        MaxTiefe = std::max(MaxTiefe, Tiefe);
        if (++Paesse == 5) {
            QDialog frage;
            frage.setWindowTitle(QStringLiteral("Stop bestätigen"));
            QTimer::singleShot(150, &frage, &QDialog::accept);
            frage.exec();
        }
        --Tiefe;
    }
    int Tiefe = 0, MaxTiefe = 0, Paesse = 0;
};

// A driver that waits in every step, as drivers of slow devices do (mySleep serves events
// meanwhile); it leaves guarding its step to the frame. It notes how deep its steps were ever
// nested and whether the run was stopped while its step was under way.
class LaufWarteTreiber : public TIOInterface {
public:
    QString Praefix() override { return QStringLiteral("HW"); }
    void MachEsJetzt() override
    {
        ++Tiefe;
        MaxTiefe = std::max(MaxTiefe, Tiefe);
        ++Schritte;
        mySleep(Ms);
        --Tiefe;
    }
    void SimStop() override
    {
        if (Tiefe > 0)
            ++StopImSchritt;
        TIOInterface::SimStop();
    }
    double Ms = 200;
    int Tiefe = 0, MaxTiefe = 0, Schritte = 0, StopImSchritt = 0;
};

TBTHardware* laufTreiber(TPlatine& s, std::unique_ptr<TIOInterface> t, const QString& Name)
{
    t->Name = Name;
    auto* b = new TBTHardware();
    b->SetzeTreiber(std::move(t));
    s.BauteilAufnehmen(b);
    return b;
}

std::unique_ptr<TIOInterface> laufTreiberNeu(const char* Klasse)
{
    return std::unique_ptr<TIOInterface>(TreiberKlassen().Create(QString::fromLatin1(Klasse)));
}

// The run under the program's own event loop (the one the window runs in) until `fertig`, at
// most `fristMs`; whether it came. Once seen, it came: the loop ends only after the events ready
// with the look, and one of those may undo it (the run's second clears its count of passes).
bool laufBis(const std::function<bool()>& fertig, int fristMs)
{
    QEventLoop schleife;
    QTimer blick;
    bool gekommen = false;
    blick.setInterval(5);
    QObject::connect(&blick, &QTimer::timeout, &schleife, [&] {
        if (!gekommen && fertig()) {
            gekommen = true;
            schleife.quit();
        }
    });
    QTimer::singleShot(fristMs, &schleife, &QEventLoop::quit);
    blick.start();
    schleife.exec();
    return gekommen || fertig();
}

// The boxes of the program that are shown.
std::vector<QMessageBox*> laufBoxen()
{
    std::vector<QMessageBox*> l;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            l.push_back(b);
    return l;
}

// The K8055 library is the stand-in (or a missing file) for the length of a test.
struct LaufK8055 {
    explicit LaufK8055(const QString& Pfad)
    {
        standin::hub().reset();
        K8055Bibliothek().unload();
        K8055Bibliothek().setPath(Pfad);
    }
    ~LaufK8055()
    {
        K8055Bibliothek().unload();
        K8055Bibliothek().setPath(QString());
        standin::hub().reset();
    }
};

} // namespace

TEST_F(LaufTest, APassThatAsksTheOperatorIsNotPassedAgainWhileItAsks)
{
    BauteilKlassen().Register<LaufFrageBT>(QStringLiteral("TLaufFrageBT"));
    for (const bool schnell : {true, false}) {
        TestForm1& f = bereit(schnell);
        auto* frage = laufNeu<LaufFrageBT>(*f.HauptSchaltung, QPoint(400, 400));
        f.StartSimulation();
        ASSERT_TRUE(SimLaeuft);
        EXPECT_TRUE(serialkit::waitUntil([&] { return frage->Paesse > 20; }, 30000)) << schnell;
        EXPECT_EQ(frage->MaxTiefe, 1) << schnell;
        f.SB_StopClick();
        neuesFenster();
    }
}

TEST_F(LaufTest, AClickDuringABoardsWaitOpensItsDialogWhileEveryDriverKeepsItsTurns)
{
    // The K8055 waits 10 ms after each call, so nearly every click arrives inside its wait.
    const LaufK8055 k8055(QStringLiteral(TESSEL_STANDIN_K8055));
    auto karte = [] { return standin::hub().callsOf(QStringLiteral("ReadAllDigital")).size(); };
    for (const bool schnell : {true, false}) {
        TestForm1& f = bereit(schnell);
        laufTreiber(*f.HauptSchaltung, laufTreiberNeu("TK8055"), QStringLiteral("Kessel"));
        auto zt = std::make_unique<LaufZaehlTreiber>();
        LaufZaehlTreiber* andere = zt.get();
        laufTreiber(*f.HauptSchaltung, std::move(zt), QStringLiteral("Pumpe"));
        auto* knopf = new QPushButton(QStringLiteral("Öffnen"), &f);
        knopf->setGeometry(300, 300, 120, 30);
        knopf->show();

        // The board's calls and the time at: the click, the dialog open, the dialog closed. The
        // time is the ticks of a 10 ms timer of the test's own: a tick comes as the run's events
        // are served, and after a stall of the machine one tick comes, not the stall's worth.
        int64_t ticks = 0;
        QTimer zeit;
        zeit.setTimerType(Qt::PreciseTimer);
        zeit.setInterval(10);
        QDialog* offen = nullptr;
        qsizetype kVorher = -1, kAuf = -1, kZu = -1;
        int64_t tVorher = -1, tAuf = -1, tZu = -1;
        int64_t andereAuf = -1, andereZu = -1;
        bool klickImWarten = false, dialogImWarten = true;
        QObject::connect(&zeit, &QTimer::timeout, [&] {
            ++ticks;
            if (!offen || ticks - tAuf < 60)
                return;
            kZu = karte();
            tZu = ticks;
            andereZu = andere->Schritte;
            std::exchange(offen, nullptr)->accept();
        });
        QObject::connect(knopf, &QPushButton::clicked, &f, [&] {
            dialogImWarten = TIOPort::EinerWartet();
            QDialog dialog(&f);
            kAuf = karte();
            tAuf = ticks;
            andereAuf = andere->Schritte;
            offen = &dialog;
            dialog.exec();
        });
        f.StartSimulation();
        ASSERT_TRUE(SimLaeuft);
        zeit.start();
        EXPECT_TRUE(serialkit::waitUntil([&] { return karte() > 5; }, 30000)) << schnell;
        const qsizetype k0 = karte();
        const int64_t t0 = ticks;
        EXPECT_TRUE(laufBis([&] { return ticks >= t0 + 60; }, 30000)) << schnell;
        // The user's click, delivered by the window system while the board waits.
        QTimer klick;
        klick.setInterval(2);
        QObject::connect(&klick, &QTimer::timeout, [&] {
            if (kVorher >= 0 || !TIOPort::EinerWartet())
                return;
            klickImWarten = true;
            kVorher = karte() - k0;
            tVorher = ticks - t0;
            QTest::mouseClick(f.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              knopf->mapTo(&f, knopf->rect().center()));
        });
        klick.start();
        EXPECT_TRUE(serialkit::waitUntil([&] { return kZu >= 0; }, 30000)) << schnell;
        klick.stop();
        zeit.stop();
        ASSERT_TRUE(klickImWarten) << schnell;
        EXPECT_FALSE(dialogImWarten) << "the click came once the pass had returned: " << schnell;
        // While the dialog was open the board was called at half its rate before, or more,
        // and the other driver went on.
        ASSERT_GT(kVorher, 5) << schnell;
        ASSERT_GT(tZu, tAuf);
        const double vorher = double(kVorher) / double(tVorher);
        const double waehrend = double(kZu - kAuf) / double(tZu - tAuf);
        EXPECT_GE(waehrend, 0.5 * vorher) << schnell << " calls " << kVorher << " in " << tVorher << " ticks before, "
                                          << (kZu - kAuf) << " in " << (tZu - tAuf) << " ticks open";
        EXPECT_GT(andereZu, andereAuf) << schnell;
        f.SB_StopClick();
        neuesFenster();
    }
}

TEST_F(LaufTest, ADriverWhoseStepWaitsIsNeverSteppedAgainFromItsWait)
{
    // Drivers that wait in their step and leave their guard to the frame: one of the tests' own
    // (it notes how deep its steps went) and the Relvo9 module, which waits 1 ms after each write
    // and used to recurse until the stack ran out.
    standin::hub().reset();
    Relvo9Bibliothek().unload();
    Relvo9Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_RELVO9));
    auto relvo9 = [] { return standin::hub().callsOf(QStringLiteral("CH341SetOutput")).size(); };
    for (const bool schnell : {true, false}) {
        TestForm1& f = bereit(schnell);
        auto wt = std::make_unique<LaufWarteTreiber>();
        LaufWarteTreiber* warte = wt.get();
        warte->Ms = 5;
        laufTreiber(*f.HauptSchaltung, std::move(wt), QStringLiteral("Wandler"));
        laufTreiber(*f.HauptSchaltung, laufTreiberNeu("TRelvo9"), QStringLiteral("Relais"));
        auto zt = std::make_unique<LaufZaehlTreiber>();
        LaufZaehlTreiber* andere = zt.get();
        laufTreiber(*f.HauptSchaltung, std::move(zt), QStringLiteral("Pumpe"));
        f.StartSimulation();
        ASSERT_TRUE(SimLaeuft);
        EXPECT_TRUE(serialkit::waitUntil([&] { return warte->Schritte > 20 && andere->Schritte > 200; }, 30000)) << schnell;
        EXPECT_GE(relvo9(), 1) << schnell;
        EXPECT_TRUE(SimLaeuft);
        EXPECT_EQ(warte->MaxTiefe, 1) << schnell;
        f.SB_StopClick();
        neuesFenster();
    }
    Relvo9Bibliothek().unload();
    Relvo9Bibliothek().setPath(QString());
    standin::hub().reset();
}

TEST_F(LaufTest, AStopAskedForInsideADriversWaitComesWhenThePassHasReturned)
{
    // A K8055 that waits after each call, a driver whose step waits and a value-link pair whose
    // client waits after each send; the stop is asked for from an event a wait serves, 50 times.
    const LaufK8055 k8055(QStringLiteral(TESSEL_STANDIN_K8055));
    const uint16_t port = [] {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }();
    TestForm1& f = bereit(true);
    laufTreiber(*f.HauptSchaltung, laufTreiberNeu("TK8055"), QStringLiteral("Kessel"));
    auto wt = std::make_unique<LaufWarteTreiber>();
    LaufWarteTreiber* warte = wt.get();
    warte->Ms = 3;
    laufTreiber(*f.HauptSchaltung, std::move(wt), QStringLiteral("Wandler"));
    TBauteilPin wert; // changes at every pass, so the client sends and waits at every pass
    auto zt = std::make_unique<LaufZaehlTreiber>();
    LaufZaehlTreiber* zaehler = zt.get();
    zaehler->ImSchritt = [&wert] { wert.Value = wert.Value > 2 ? 0 : 5; };
    laufTreiber(*f.HauptSchaltung, std::move(zt), QStringLiteral("Takt"));
    TBTHardware* sender = nullptr;
    for (const TcsType typ : {csServer, csClient}) {
        auto link = laufTreiberNeu("TTCP");
        auto* tcp = static_cast<TTCP*>(link.get());
        tcp->csType = typ;
        tcp->TCP_Port = port;
        TBTHardware* b = laufTreiber(*f.HauptSchaltung, std::move(link), QStringLiteral("Link"));
        if (typ == csClient)
            sender = b;
    }
    int stoppsImWarten = 0;
    for (int i = 0; i < 50; ++i) {
        f.StartSimulation();
        ASSERT_TRUE(SimLaeuft) << i;
        // As a wire would bring it; each start makes the nets afresh.
        sender->E_Pin[0]->ConnectedTo = &wert;
        bool gefragt = false;
        QTimer stopp;
        stopp.setInterval(1);
        QObject::connect(&stopp, &QTimer::timeout, [&] {
            if (gefragt || !TIOPort::EinerWartet() || warte->Schritte < 2)
                return;
            gefragt = true;
            ++stoppsImWarten;
            f.SB_StopClick();
            EXPECT_TRUE(SimLaeuft) << "not under the waiting driver";
        });
        warte->Schritte = 0;
        stopp.start();
        ASSERT_TRUE(serialkit::waitUntil([&] { return !SimLaeuft; })) << i;
        stopp.stop();
        EXPECT_EQ(warte->StopImSchritt, 0) << i;
        EXPECT_EQ(warte->MaxTiefe, 1) << i;
    }
    EXPECT_EQ(stoppsImWarten, 50);
    LinkServers().setActive(false);
    LinkServers().Clear();
    LinkClients().Clear();
}

namespace {

// A K8055 that counts its steps: a call and a 10 ms wait (mySleep) for each of its ports. Of all
// of them, how many steps were ever under way at once (a step begun inside another's wait).
class LaufZaehlK8055 : public TK8055 {
public:
    void MachEsJetzt() override
    {
        ++Schritte;
        MaxZugleich = std::max(MaxZugleich, ++sZugleich);
        TK8055::MachEsJetzt();
        --sZugleich;
    }
    int Schritte = 0;
    static inline int MaxZugleich = 0;

private:
    static inline int sZugleich = 0;
};

// A component that counts the passes begun while a driver's step or wait is under way, other
// than those the wait runs itself: turns of the run started from there.
class LaufZeugeBT : public TGrundBT {
public:
    LaufZeugeBT()
    {
        Praefix = QStringLiteral("Z");
        SetEingangsAnz(1);
        SetAusgangsAnz(1);
    }
    void Simuliere() override
    {
        ++Paesse;
        if ((TPassRahmen::TreiberUnterwegs() || TIOPort::EinerWartet()) && !TPassRahmen::AusDemWarten())
            ++ImWarten;
    }
    int Paesse = 0, ImWarten = 0;
};

// Calls Bei when a widget of type W is shown.
template <class W>
class LaufBeimZeigen : public QObject {
public:
    explicit LaufBeimZeigen(std::function<void(W*)> F) : fF(std::move(F)) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* w = qobject_cast<W*>(o))
                fF(w);
        return false;
    }

private:
    std::function<void(W*)> fF;
};

} // namespace

TEST_F(LaufTest, TheStopAndAPanelClickComeBeforeAnyOfTenWaitingDriversStepsTwice)
{
    // Ten boards that wait 10 ms after each call, in fast mode. The user's input comes while a
    // board waits (a timer its wait serves), or while a board's library serves events in its
    // call, in turn: a click on the panel's folder button, then Escape. Each takes effect before
    // any board has begun two steps since, the dialog opens outside every step, and no pass
    // begins inside a step or wait; 20 times. The times from input to effect are printed.
    const LaufK8055 k8055(QStringLiteral(TESSEL_STANDIN_K8055));
    BauteilKlassen().Register<LaufZeugeBT>(QStringLiteral("TLaufZeugeBT"));
    TestForm1& f = bereit(true);
    std::vector<LaufZaehlK8055*> karten;
    for (int i = 0; i < 10; ++i) {
        auto k = std::make_unique<LaufZaehlK8055>();
        karten.push_back(k.get());
        laufTreiber(*f.HauptSchaltung, std::move(k), QStringLiteral("Karte %1").arg(i));
    }
    auto* zeuge = laufNeu<LaufZeugeBT>(*f.HauptSchaltung, QPoint(400, 4000));

    const auto schritte = [&karten] {
        std::vector<int> v;
        for (const LaufZaehlK8055* k : karten)
            v.push_back(k->Schritte);
        return v;
    };
    // The most steps any board has begun since.
    const auto seit = [&karten](const std::vector<int>& vorher) {
        int m = 0;
        for (size_t i = 0; i < karten.size(); ++i)
            m = std::max(m, karten[i]->Schritte - vorher[i]);
        return m;
    };

    enum class Quelle { Warten, Bibliothek };
    Quelle quelle = Quelle::Warten;
    std::function<void()> eingabe; // armed: the input to give at the next chance
    std::vector<int> vorher;
    QElapsedTimer uhr;
    const auto geben = [&] {
        const std::function<void()> e = std::move(eingabe);
        eingabe = nullptr;
        vorher = schritte();
        uhr.start();
        e();
    };
    QTimer imWarten;
    imWarten.setInterval(1);
    QObject::connect(&imWarten, &QTimer::timeout, [&] {
        if (eingabe && quelle == Quelle::Warten && TIOPort::EinerWartet())
            geben();
    });
    imWarten.start();
    standin::hub().setResponder([&](const QString& aufruf) {
        if (quelle != Quelle::Bibliothek || aufruf != QLatin1String("ReadAllDigital()"))
            return;
        if (eingabe)
            geben();
        QCoreApplication::processEvents();
    });

    int dialogSeit = -1, stopSeit = -1;
    bool dialogImSchritt = false;
    std::vector<int64_t> dialogMs, stopMs;
    const LaufBeimZeigen<QFileDialog> beimDialog([&](QFileDialog* d) {
        dialogSeit = seit(vorher);
        dialogMs.push_back(uhr.elapsed());
        dialogImSchritt = TPassRahmen::TreiberUnterwegs() || TIOPort::EinerWartet();
        // Closed as the user does, by a key that comes while the run goes on.
        QTimer::singleShot(0, d, [d] { QTest::keyClick(d->windowHandle(), Qt::Key_Escape); });
    });
    f.StopErsatz = [&] {
        if (!TPassRahmen::Unterwegs() && SimLaeuft && !eingabe && stopSeit < 0) {
            stopSeit = seit(vorher);
            stopMs.push_back(uhr.elapsed());
        }
        f.TForm1::SB_StopClick();
    };

    QWidget* ordner = frontplatte->ToolBar1->widgetForAction(frontplatte->OpenBtn);
    ASSERT_TRUE(ordner);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        quelle = i % 2 ? Quelle::Bibliothek : Quelle::Warten;
        f.StartSimulation();
        ASSERT_TRUE(SimLaeuft);
        const std::vector<int> start = schritte();
        ASSERT_TRUE(serialkit::waitUntil([&] { return seit(start) >= 1 && karten.back()->Schritte > start.back(); }, 30000));

        dialogSeit = -1;
        eingabe = [ordner] {
            QTest::mouseClick(ordner->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              ordner->mapTo(ordner->window(), ordner->rect().center()));
        };
        ASSERT_TRUE(serialkit::waitUntil([&] { return dialogSeit >= 0; }, 30000)) << "the folder button's dialog";
        EXPECT_LE(dialogSeit, 1);
        EXPECT_FALSE(dialogImSchritt);
        ASSERT_TRUE(serialkit::waitUntil([] { return !QApplication::activeModalWidget(); }, 30000));

        // Escape where the user is: in the panel, whose button was clicked.
        QWidget* tafel = frontplatte.get();
        tafel->activateWindow();
        QApplication::setActiveWindow(tafel);
        stopSeit = -1;
        eingabe = [tafel] { QTest::keyClick(tafel->windowHandle(), Qt::Key_Escape); };
        ASSERT_TRUE(serialkit::waitUntil([] { return !SimLaeuft; }, 30000)) << "the stop";
        EXPECT_LE(stopSeit, 1);
    }
    imWarten.stop();
    standin::hub().setResponder(nullptr);
    f.StopErsatz = nullptr;
    EXPECT_GT(zeuge->Paesse, 0);
    EXPECT_EQ(zeuge->ImWarten, 0);

    const auto zeile = [](std::vector<int64_t> v) {
        std::sort(v.begin(), v.end());
        QStringList l;
        for (int64_t x : v)
            l << QString::number(x);
        return l.join(u' ');
    };
    std::printf("[ ms from input to effect, 10 waiting boards: dialog %s; stop %s ]\n", qPrintable(zeile(dialogMs)),
                qPrintable(zeile(stopMs)));
}

namespace {

// The circuit's own clock: its level turns in every clock pass (the run's 50 ms tick), and its
// pass counts the passes, those run from a driver's wait, and the edges it saw.
class LaufFlankenBT : public TGrundBT {
public:
    LaufFlankenBT()
    {
        Praefix = QStringLiteral("T");
        SetEingangsAnz(1);
        SetAusgangsAnz(1);
        WillsteTakt = true;
    }
    void Takt() override
    {
        Zustand = !Zustand;
        ++Flanken;
    }
    void Simuliere() override
    {
        ++Paesse;
        if (TPassRahmen::AusDemWarten())
            ++ImWarten;
        if (Zustand != fGesehen) {
            fGesehen = Zustand;
            ++Gesehen;
        }
    }
    bool Zustand = false;
    int64_t Paesse = 0, ImWarten = 0;
    int Flanken = 0, Gesehen = 0;

private:
    bool fGesehen = false;
};

// The steps each driver has begun, and the most any of them has begun since `vorher`.
template <class T>
std::vector<int> laufSchritte(const std::vector<T*>& treiber)
{
    std::vector<int> v;
    for (const T* t : treiber)
        v.push_back(t->Schritte);
    return v;
}

template <class T>
int laufSchritteSeit(const std::vector<T*>& treiber, const std::vector<int>& vorher)
{
    int m = 0;
    for (size_t i = 0; i < treiber.size(); ++i)
        m = std::max(m, treiber[i]->Schritte - vorher[i]);
    return m;
}

} // namespace

TEST_F(LaufTest, WhileBoardsWaitTheCircuitKeepsItsPaceAndTheStopStillComesAtOnce)
{
    // The circuit's own clock in fast mode, alone, then beside one and beside ten boards that
    // wait 10 ms after each call. While they wait the circuit's passes go on: in the time the run
    // had for itself at least a third as many as alone, and a pass sees every edge. No board's step begins inside
    // another's wait and no turn of the run begins there; Escape given while a board waits stops
    // the run before any board has begun two steps since.
    const LaufK8055 k8055(QStringLiteral(TESSEL_STANDIN_K8055));
    BauteilKlassen().Register<LaufFlankenBT>(QStringLiteral("TLaufFlankenBT"));
    BauteilKlassen().Register<LaufZeugeBT>(QStringLiteral("TLaufZeugeBT"));
    double alleinJeMs = 0;
    for (const int anzahl : {0, 1, 10}) {
        SCOPED_TRACE(anzahl);
        TestForm1& f = bereit(true);
        auto* takt = laufNeu<LaufFlankenBT>(*f.HauptSchaltung, QPoint(400, 400));
        auto* zeuge = laufNeu<LaufZeugeBT>(*f.HauptSchaltung, QPoint(400, 4000));
        std::vector<LaufZaehlK8055*> karten;
        for (int i = 0; i < anzahl; ++i) {
            auto k = std::make_unique<LaufZaehlK8055>();
            karten.push_back(k.get());
            laufTreiber(*f.HauptSchaltung, std::move(k), QStringLiteral("Karte %1").arg(i));
        }
        LaufZaehlK8055::MaxZugleich = 0;
        f.StartSimulation();
        ASSERT_TRUE(SimLaeuft);
        // From the 4th edge on, what the start cost is behind.
        ASSERT_TRUE(serialkit::waitUntil([&] { return takt->Flanken >= 4; }, 30000));
        // Passes a millisecond of the time the run's thread had for itself: the machine's other
        // work (tests and busy loops beside this one on a small machine) takes none of it. The
        // best of three stretches of ten edges: a stop of the whole process falls into one.
        double jeMs = 0;
        for (int strecke = 0; strecke < 3; ++strecke) {
            const int64_t p0 = takt->Paesse;
            const int f0 = takt->Flanken;
            const int64_t t0 = serialkit::eigeneZeitNs();
            ASSERT_TRUE(serialkit::waitUntil([&] { return takt->Flanken >= f0 + 10; }, 30000));
            jeMs = std::max(jeMs, double(takt->Paesse - p0) * 1e6 / double(serialkit::eigeneZeitNs() - t0));
        }

        int stopSeit = -1;
        if (anzahl > 0) {
            // Escape where the user is, on the panel, while a board waits.
            QWidget* tafel = frontplatte.get();
            tafel->show();
            tafel->activateWindow();
            QApplication::setActiveWindow(tafel);
            std::vector<int> vorher;
            bool gegeben = false;
            QTimer imWarten;
            imWarten.setInterval(1);
            QObject::connect(&imWarten, &QTimer::timeout, [&] {
                if (gegeben || !TIOPort::EinerWartet())
                    return;
                gegeben = true;
                vorher = laufSchritte(karten);
                QTest::keyClick(tafel->windowHandle(), Qt::Key_Escape);
            });
            f.StopErsatz = [&] {
                if (!TPassRahmen::Unterwegs() && SimLaeuft && gegeben && stopSeit < 0)
                    stopSeit = laufSchritteSeit(karten, vorher);
                f.TForm1::SB_StopClick();
            };
            imWarten.start();
            ASSERT_TRUE(serialkit::waitUntil([] { return !SimLaeuft; }, 30000)) << "the stop";
            imWarten.stop();
            f.StopErsatz = nullptr;
            EXPECT_GE(stopSeit, 0);
            EXPECT_LE(stopSeit, 1);
        } else {
            f.SB_StopClick();
        }
        EXPECT_GE(takt->Gesehen, takt->Flanken - 1) << takt->Flanken << " edges";
        EXPECT_EQ(zeuge->ImWarten, 0);
        if (anzahl == 0) {
            alleinJeMs = jeMs;
        } else {
            EXPECT_GE(jeMs, alleinJeMs / 3) << "alone " << alleinJeMs;
            EXPECT_GT(takt->ImWarten, 0);
            EXPECT_EQ(LaufZaehlK8055::MaxZugleich, 1);
        }
        std::printf("[ %d waiting boards: %.0f passes per ms of the run's own time; %d of %d edges seen ]\n", anzahl,
                    jeMs, takt->Gesehen, takt->Flanken);
        neuesFenster();
    }
}

namespace {

// Counts the keys and wheel notches a widget gets and calls Bei for each.
class LaufEingabeZaehler : public QObject {
public:
    LaufEingabeZaehler(QWidget& W, std::function<void()> F) : fW(W), fF(std::move(F)) { W.installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == &fW && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::Wheel))
            fF();
        return false;
    }

private:
    QWidget& fW;
    std::function<void()> fF;
};

} // namespace

TEST_F(LaufTest, AStreamOfKeysAndWheelNotchesKeepsNoWaitingDriverFromItsSteps)
{
    // Ten drivers that wait in every step, in fast mode. The operator presses and lets go of
    // Shift and turns the wheel with the pointer on a fader's knob on the panel, about once for
    // every driver's step, mostly while a driver waits: each key or notch cuts the pass short,
    // and the next pass goes on with the first driver not yet stepped. Every driver is stepped
    // at least a third as often as without input; each key and notch reaches the fader before
    // any driver has begun two steps after it, and every notch moves the fader by one.
    TestForm1& f = bereit(true);
    std::vector<LaufWarteTreiber*> treiber;
    for (int i = 0; i < 10; ++i) {
        auto t = std::make_unique<LaufWarteTreiber>();
        t->Ms = 2;
        treiber.push_back(t.get());
        laufTreiber(*f.HauptSchaltung, std::move(t), QStringLiteral("Wandler %1").arg(i));
    }
    // Lying and long: many notches before its end.
    auto* fader = static_cast<TSlider*>(frontplatte->MainModul->CreateComponent(QStringLiteral("TSlider")));
    fader->SetSenkrecht(false);
    fader->SetBounds(8, 8, 700, 32);
    fader->BerechneBahn();
    fader->SetStellung(fader->SlideMin);
    const auto summe = [&treiber] {
        int n = 0;
        for (const LaufWarteTreiber* t : treiber)
            n += t->Schritte;
        return n;
    };

    int gegeben = 0, genommen = 0, kerben = 0, meistSeit = 0, letzteSumme = 0;
    std::vector<int> vorher;
    const LaufEingabeZaehler zaehler(*fader, [&] {
        ++genommen;
        meistSeit = std::max(meistSeit, laufSchritteSeit(treiber, vorher));
    });
    bool eingeben = false;
    QTimer geber;
    geber.setInterval(1);
    QObject::connect(&geber, &QTimer::timeout, [&] {
        if (!eingeben || genommen < gegeben || summe() == letzteSumme)
            return;
        letzteSumme = summe();
        vorher = laufSchritte(treiber);
        // As the window system hands it over: to the panel's window.
        QWindow* w = frontplatte->windowHandle();
        switch (gegeben++ % 3) {
        case 0:
            QTest::keyPress(w, Qt::Key_Shift);
            break;
        case 1:
            QTest::keyRelease(w, Qt::Key_Shift);
            break;
        default: {
            const QPoint knopf = fader->Knopf->mapTo(frontplatte.get(), fader->Knopf->rect().center());
            QWheelEvent e(QPointF(knopf), w->mapToGlobal(QPointF(knopf)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QSpontaneKeyEvent::setSpontaneous(&e);
            QCoreApplication::instance()->notify(w, &e);
            ++kerben;
            break;
        }
        }
    });
    geber.start();

    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    QWidget* tafel = frontplatte.get();
    tafel->activateWindow();
    QApplication::setActiveWindow(tafel);
    fader->setFocus();
    // A notch is a step of one in the value (0 to 255 over some 680 pixels).
    const long double anfang = fader->GetWert();
    ASSERT_TRUE(serialkit::waitUntil(
        [&] { return std::all_of(treiber.begin(), treiber.end(), [](const LaufWarteTreiber* t) { return t->Schritte > 1; }); },
        30000));
    // Without input, then with it, for the same number of steps of all drivers together.
    const auto abschnitt = [&](bool mitEingabe) {
        eingeben = mitEingabe;
        const std::vector<int> anfang = laufSchritte(treiber);
        const int ziel = summe() + 300;
        EXPECT_TRUE(serialkit::waitUntil([&] { return summe() >= ziel; }, 60000));
        eingeben = false;
        std::vector<int> v = laufSchritte(treiber);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] -= anfang[i];
        return v;
    };
    const std::vector<int> ohne = abschnitt(false);
    const std::vector<int> mit = abschnitt(true);
    ASSERT_TRUE(serialkit::waitUntil([&] { return genommen >= gegeben; }, 30000));
    geber.stop();
    // Before the stop, which sets the panel back.
    const int bewegt = int(fader->GetWert() - anfang);
    f.SB_StopClick();

    EXPECT_GE(gegeben, 100);
    EXPECT_LE(meistSeit, 1);
    EXPECT_EQ(bewegt, kerben);
    QStringList zeile;
    for (size_t i = 0; i < treiber.size(); ++i) {
        EXPECT_GE(3 * mit[i], ohne[i]) << "driver " << i;
        zeile << QStringLiteral("%1/%2").arg(mit[i]).arg(ohne[i]);
    }
    for (const LaufWarteTreiber* t : treiber)
        EXPECT_EQ(t->MaxTiefe, 1);
    std::printf("[ steps of ten waiting drivers with/without %d keys and notches (%d of %d notches moved the fader): %s ]\n",
                gegeben, bewegt, kerben, qPrintable(zeile.join(u' ')));
}

TEST_F(LaufTest, TheFastLoopLetsANetworkModuleTakeEveryReplyAsItComes)
{
    // The module answers at once; a reply left to its time limit (60 s here) would stall the
    // driver, so a hundred requests in a row show that every reply was taken as it came.
    serialkit::LanboxFake box;
    box.setDevice([](const QByteArray&, int laenge) { return QByteArray(laenge, '\0'); });
    TestForm1& f = bereit(true);
    auto pinnix = std::make_unique<TQUIRBA_Pinnix_NET>();
    pinnix->DeviceHost = box.address();
    pinnix->DevicePort = box.port();
    pinnix->RequestDelay = 10;
    pinnix->AntwortFrist = 60000;
    TQUIRBA_Pinnix_NET* d = pinnix.get();
    laufTreiber(*f.HauptSchaltung, std::move(pinnix), QStringLiteral("Modul"));
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    EXPECT_TRUE(serialkit::waitUntil([&] { return box.count("TXDATA") >= 100; }, 30000))
        << box.count("TXDATA") << " requests";
    EXPECT_FALSE(d->Stumm());
    f.SB_StopClick();
}

namespace {

// Time as the run's passes see it: the wall clock, but a gap of more than 50 ms between two
// looks counts as 50 ms. A stall of the machine (a busy neighbour, the process stopped) stops
// this time with the passes, where the wall clock jumps on.
class LaufZeit {
public:
    LaufZeit() { fUhr.start(); }
    int64_t Ms()
    {
        const int64_t t = fUhr.elapsed();
        fMs += std::min<int64_t>(t - fGesehen, 50);
        fGesehen = t;
        return fMs;
    }

private:
    QElapsedTimer fUhr;
    int64_t fGesehen = 0, fMs = 0;
};

// A value that steps once a period of the passes' time, counted from its own last step: a stall
// costs it time, never a step, and what it sent before the stall has the time of a period after
// it to arrive. So whoever watches it may expect every step, each in turn.
struct LaufStufen {
    int64_t PeriodeMs;
    int Stufe = 0; // the steps made
    int64_t Naechste = 0;
    void Weiter(int64_t jetztMs)
    {
        if (jetztMs < Naechste)
            return;
        ++Stufe;
        Naechste = jetztMs + PeriodeMs;
    }
};

// What a receiving end saw of a stepping value: each change, and how many steps the sender had
// made when it was seen.
struct LaufEmpfang {
    std::vector<int> Werte;
    std::vector<int> BeimSender;
    // A change is noted once; Wert is what the pin shows now.
    void Sehen(int Wert, int SenderStufe)
    {
        if (!Werte.empty() && Werte.back() == Wert)
            return;
        Werte.push_back(Wert);
        BeimSender.push_back(SenderStufe);
    }
};

std::string laufDispatcher()
{
    const QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    return d ? d->metaObject()->className() : "none";
}

} // namespace

TEST_F(LaufTest, AValueLinkPairInTheFastLoopCarriesEachValueAtItsOwnPeriod)
{
    // A server and a client driver of one channel in one project: the server sends a value that
    // steps every 150 ms, the client one that steps every 230 ms; each end watches what the other
    // sends. Every step must arrive, one by one, while its sender is less than a second of its
    // own steps further on.
    SCOPED_TRACE(laufDispatcher());
    const uint16_t port = [] {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }();
    TestForm1& f = bereit(true);
    std::optional<LaufZeit> uhr; // from the link's start
    TBauteilPin zumClient, zumServer;
    constexpr int kSchritte = 20;
    LaufStufen vomServer{150}, vomClient{230};
    auto zt = std::make_unique<LaufZaehlTreiber>();
    zt->ImSchritt = [&] {
        if (!uhr)
            return;
        const int64_t jetzt = uhr->Ms();
        vomServer.Weiter(jetzt);
        vomClient.Weiter(jetzt);
        zumClient.Value = static_cast<long double>(vomServer.Stufe) / 10;
        zumServer.Value = static_cast<long double>(vomClient.Stufe) / 10;
    };
    laufTreiber(*f.HauptSchaltung, std::move(zt), QStringLiteral("Takt"));
    TTCP* enden[2] = {};
    TBTHardware* bauteile[2] = {};
    for (const TcsType typ : {csServer, csClient}) {
        auto link = laufTreiberNeu("TTCP");
        auto* tcp = static_cast<TTCP*>(link.get());
        tcp->csType = typ;
        tcp->TCP_Port = port;
        tcp->Channel = 7;
        const int i = typ == csServer ? 0 : 1;
        enden[i] = tcp;
        bauteile[i] = laufTreiber(*f.HauptSchaltung, std::move(link), i == 0 ? QStringLiteral("Server") : QStringLiteral("Client"));
    }
    TTCP* server = enden[0];
    TTCP* client = enden[1];
    LaufEmpfang beimClient, beimServer;
    auto beobachter = std::make_unique<LaufZaehlTreiber>();
    beobachter->ImSchritt = [&] {
        if (!uhr || client->InPort->PinListe.back()->GetStatus() < 2.5L)
            return;
        beimClient.Sehen(int(std::lround(double(client->InPort->PinListe[0]->GetStatus()) * 10)), vomServer.Stufe);
        beimServer.Sehen(int(std::lround(double(server->InPort->PinListe[0]->GetStatus()) * 10)), vomClient.Stufe);
    };
    laufTreiber(*f.HauptSchaltung, std::move(beobachter), QStringLiteral("Beobachter"));

    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    // The values on the transmit pins, as wires would bring them (the start has made the nets).
    bauteile[0]->E_Pin[0]->ConnectedTo = &zumClient;
    bauteile[1]->E_Pin[0]->ConnectedTo = &zumServer;
    ASSERT_TRUE(serialkit::waitUntil([&] { return client->TheClient && client->TheClient->Verbunden(); }, 30000));
    uhr.emplace();
    const auto angekommen = [](const LaufEmpfang& e) { return !e.Werte.empty() && e.Werte.back() >= kSchritte; };
    EXPECT_TRUE(laufBis([&] { return angekommen(beimClient) && angekommen(beimServer); }, 120000))
        << "the server's step " << vomServer.Stufe << ", the client's " << vomClient.Stufe;
    f.SB_StopClick();
    LinkServers().setActive(false);
    LinkServers().Clear();
    LinkClients().Clear();

    const struct {
        const char* was;
        const LaufEmpfang& e;
        int64_t periodeMs;
    } richtungen[] = {{"server to client", beimClient, vomServer.PeriodeMs}, {"client to server", beimServer, vomClient.PeriodeMs}};
    for (const auto& r : richtungen) {
        SCOPED_TRACE(r.was);
        // The first value seen is the one before the sender's first step or that step; from there
        // every step, each in turn.
        ASSERT_FALSE(r.e.Werte.empty());
        EXPECT_LE(r.e.Werte.front(), 1);
        for (size_t i = 1; i < r.e.Werte.size(); ++i) {
            EXPECT_EQ(r.e.Werte[i], r.e.Werte[i - 1] + 1) << "change " << i;
            // Held up behind the fast loop, a value would be seen with its sender steps further on.
            EXPECT_LE(r.e.BeimSender[i] - r.e.Werte[i], 1000 / r.periodeMs)
                << "change " << i << ": the sender at step " << r.e.BeimSender[i];
        }
    }
}

TEST_F(LaufTest, AModbusTcpMasterInTheFastLoopTakesEveryReplyForItsOwnRequest)
{
    // A clock edge every 20 ms asks a server of the test's own for two registers; it answers each
    // request after 0 to 7 ms with the request's transaction id in the first register. Every reply
    // must be taken for its own request, good, and long before its time-out, and none dropped.
    SCOPED_TRACE(laufDispatcher());
    serialkit::ModbusTcpFake srv;
    int verzoegerung = 0;
    int geantwortet = 0; // replies written
    srv.antwort = [&](QTcpSocket& s, const QByteArray& a) {
        QByteArray r = serialkit::ModbusTcpFake::registerAntwort(a);
        r[9] = a[0];
        r[10] = a[1];
        const int ms = std::array{0, 1, 3, 7}[size_t(verzoegerung++ % 4)];
        QTimer::singleShot(ms, &s, [&, sp = &s, r] {
            sp->write(r);
            ++geantwortet;
        });
    };
    TestForm1& f = bereit(true);
    TBauteilPin takt;
    std::optional<LaufZeit> uhr; // from the clock's start
    // The clock's level turns every 10 ms of the passes' time: its turns are a time that a stall
    // of the machine cannot stretch.
    LaufStufen wechsel{10};
    auto zt = std::make_unique<LaufZaehlTreiber>();
    zt->ImSchritt = [&] {
        if (uhr)
            wechsel.Weiter(uhr->Ms());
        takt.Value = wechsel.Stufe % 2 ? 5 : 0;
    };
    laufTreiber(*f.HauptSchaltung, std::move(zt), QStringLiteral("Takt"));
    auto treiber = laufTreiberNeu("TModbus_ReadRegs");
    auto* mb = static_cast<TModbusTCP*>(treiber.get());
    mb->Hostname = QStringLiteral("127.0.0.1");
    mb->TCP_Port = srv.port();
    mb->mbRegisterAdress = 1;
    mb->DataPort->SetModbusFunktion(mb->mbFunctionCode, 2);
    mb->getPinListe();
    // The time-out counts wall-clock time, which a stalled machine stretches: at its longest, so
    // only a reply left unread runs into it.
    mb->Timeout = 20000;
    TBTHardware* b = laufTreiber(*f.HauptSchaltung, std::move(treiber), QStringLiteral("Modbus"));
    // Each end of a request: the clock's turns by then, the error pin and the transaction id in
    // the first register.
    struct Ende {
        int Wechsel;
        long double Fehler;
        long Id;
        uint16_t Gefragt;
    };
    std::vector<Ende> enden;
    bool beschaeftigt = false;
    auto beobachter = std::make_unique<LaufZaehlTreiber>();
    beobachter->ImSchritt = [&] {
        const bool jetzt = mb->InPort->PinListe[2]->GetStatus() > 2.5L;
        if (beschaeftigt && !jetzt && uhr)
            enden.push_back({wechsel.Stufe, mb->InPort->PinListe[0]->GetStatus(),
                             std::lround(double(mb->DataPort->PinListe[0]->GetStatus())), ModbusTCPTransactionID});
        beschaeftigt = jetzt;
    };
    laufTreiber(*f.HauptSchaltung, std::move(beobachter), QStringLiteral("Beobachter"));

    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    b->E_Pin[0]->ConnectedTo = &takt; // the clock on "Send Clock", as a wire would bring it
    uhr.emplace();
    constexpr size_t kAnfragen = 100;
    EXPECT_TRUE(laufBis([&] { return enden.size() >= kAnfragen; }, 120000))
        << enden.size() << " ends after " << wechsel.Stufe << " clock turns";
    f.SB_StopClick();
    PureClients().Clear();

    std::printf("[ %zu requests, %zu ends, %d replies written, %d clock turns ]\n", srv.anfragen.size(), enden.size(),
                geantwortet, wechsel.Stufe);
    ASSERT_GE(enden.size(), kAnfragen) << srv.anfragen.size() << " requests";
    EXPECT_LE(srv.anfragen.size() - enden.size(), 1u) << "requests without their end";
    EXPECT_LE(size_t(geantwortet) - enden.size(), 1u);
    EXPECT_EQ(mb->VerworfeneAntworten, 0);
    for (size_t i = 0; i < enden.size(); ++i) {
        const Ende& e = enden[i];
        EXPECT_EQ(e.Fehler, 0) << "request " << i << " at turn " << e.Wechsel;
        EXPECT_EQ(e.Id, e.Gefragt) << "request " << i << " at turn " << e.Wechsel;
        EXPECT_EQ(e.Id, serialkit::ModbusTcpFake::transaktion(srv.anfragen[i])) << "request " << i;
        // A second of the clock's own turns: a reply left to its 20 s time-out would take 2000.
        if (i > 0) {
            EXPECT_LE(e.Wechsel - enden[i - 1].Wechsel, 100) << "request " << i;
        }
    }
}

TEST_F(LaufTest, ABoardFailingMidRunIsShownWhileThePassesAndTheOtherDriversGoOn)
{
    const LaufK8055 k8055(QStringLiteral(TESSEL_STANDIN_K8055));
    for (const bool schnell : {true, false}) {
        TestForm1& f = bereit(schnell);
        f.HinweiseAuchZeigen = true;
        f.Boxen.clear();
        laufTreiber(*f.HauptSchaltung, laufTreiberNeu("TK8055"), QStringLiteral("Kessel"));
        auto zt = std::make_unique<LaufZaehlTreiber>();
        LaufZaehlTreiber* andere = zt.get();
        laufTreiber(*f.HauptSchaltung, std::move(zt), QStringLiteral("Pumpe"));
        standin::hub().setResult(QStringLiteral("ReadAllDigital"), 0);
        f.StartSimulation();
        ASSERT_TRUE(SimLaeuft);
        EXPECT_TRUE(serialkit::waitUntil([&] { return andere->Schritte > 20; }, 30000));
        EXPECT_TRUE(f.Boxen.empty());

        // Unplugged: the reads fail; one box, which the run does not wait for.
        standin::hub().setResult(QStringLiteral("ReadAllDigital"), -1);
        EXPECT_TRUE(serialkit::waitUntil([&] { return !laufBoxen().empty(); }, 30000)) << schnell;
        ASSERT_EQ(f.Boxen.size(), 1u);
        EXPECT_TRUE(f.Boxen[0].OhneWarten);
        EXPECT_EQ(f.Boxen[0].Titel, QStringLiteral("Kessel"));
        ASSERT_EQ(laufBoxen().size(), 1u);
        EXPECT_EQ(laufBoxen()[0]->windowTitle(), QStringLiteral("Kessel"));
        EXPECT_EQ(laufBoxen()[0]->standardButtons(), QMessageBox::Ok);

        // While it is open: the passes (the other driver steps in each) and the board's calls go
        // on; the failure is not shown again.
        const int64_t schritte = andere->Schritte;
        const qsizetype lesen = standin::hub().callsOf(QStringLiteral("ReadAllDigital")).size();
        EXPECT_TRUE(serialkit::waitUntil([&] {
            return andere->Schritte > schritte + 20 &&
                   standin::hub().callsOf(QStringLiteral("ReadAllDigital")).size() > lesen + 5;
        }, 30000)) << schnell;
        EXPECT_TRUE(SimLaeuft);
        EXPECT_EQ(laufBoxen().size(), 1u);
        EXPECT_EQ(f.Boxen.size(), 1u);

        // The box says what is true now: the board answers again, and then fails again.
        const QString nicht = laufBoxen()[0]->text();
        EXPECT_TRUE(nicht.contains(QStringLiteral("antwortet nicht"))) << nicht.toStdString();
        standin::hub().setResult(QStringLiteral("ReadAllDigital"), 0);
        EXPECT_TRUE(serialkit::waitUntil([&] {
            return !laufBoxen().empty() && laufBoxen()[0]->text().contains(QStringLiteral("antwortet wieder"));
        }, 30000)) << schnell;
        standin::hub().setResult(QStringLiteral("ReadAllDigital"), -1);
        EXPECT_TRUE(serialkit::waitUntil([&] { return !laufBoxen().empty() && laufBoxen()[0]->text() == nicht; }, 30000))
            << schnell;
        EXPECT_EQ(laufBoxen().size(), 1u) << "one notice for the board, changed in place";
        EXPECT_EQ(f.Boxen.size(), 1u);

        laufBoxen()[0]->button(QMessageBox::Ok)->click();
        EXPECT_TRUE(serialkit::waitUntil([] { return laufBoxen().empty(); }));
        // Closed, the next change shows again.
        standin::hub().setResult(QStringLiteral("ReadAllDigital"), 0);
        EXPECT_TRUE(serialkit::waitUntil([&] { return laufBoxen().size() == 1; }, 30000)) << schnell;
        EXPECT_TRUE(laufBoxen()[0]->text().contains(QStringLiteral("antwortet wieder")));
        EXPECT_EQ(f.Boxen.size(), 2u);
        laufBoxen()[0]->button(QMessageBox::Ok)->click();
        EXPECT_TRUE(serialkit::waitUntil([] { return laufBoxen().empty(); }));
        f.SB_StopClick();
        neuesFenster();
    }
}

TEST_F(LaufTest, ARunStartShowsWhatItsDriversLackInOneNoticeAndRunsAtOnce)
{
    const LaufK8055 k8055(QStringLiteral("/nonexistent/libk8055d.so"));
    TestForm1& f = bereit(true);
    SprachIndex = 1;
    f.HinweiseAuchZeigen = true;
    for (int i = 1; i <= 19; ++i)
        laufTreiber(*f.HauptSchaltung, laufTreiberNeu("TK8055"), QStringLiteral("Karte %1").arg(i));
    laufTreiber(*f.HauptSchaltung, laufTreiberNeu("TCompulab_USB"), QStringLiteral("Compulab"));
    f.StartSimulation();
    // Running before anything was shown, let alone clicked.
    EXPECT_TRUE(SimLaeuft);
    EXPECT_TRUE(f.Boxen.empty());
    EXPECT_TRUE(serialkit::waitUntil([&] { return !f.Boxen.empty() && f.HauptSchaltung->IdleCount > 100; }, 30000));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(f.Boxen.size(), 1u);
    const TestForm1::Box& b = f.Boxen[0];
    EXPECT_TRUE(b.OhneWarten);
    EXPECT_EQ(b.Titel, QStringLiteral("Tessel"));
    const QString alles = b.Text + b.Einzelheiten;
    EXPECT_TRUE(b.Text.startsWith(QStringLiteral("At the start these drivers lack something"))) << b.Text.toStdString();
    for (int i = 1; i <= 19; ++i)
        EXPECT_TRUE(b.Text.contains(QStringLiteral("Karte %1").arg(i))) << i;
    EXPECT_TRUE(b.Text.contains(QStringLiteral("Compulab")));
    EXPECT_TRUE(alles.contains(QStringLiteral("libk8055d.so")));
    EXPECT_EQ(laufBoxen().size(), 1u);
    EXPECT_TRUE(SimLaeuft);

    // The next run says it again, once.
    f.SB_StopClick();
    for (QMessageBox* m : laufBoxen())
        m->close();
    f.Boxen.clear();
    f.StartSimulation();
    EXPECT_TRUE(serialkit::waitUntil([&] { return !f.Boxen.empty(); }, 30000));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(f.Boxen.size(), 1u);
    for (QMessageBox* m : laufBoxen())
        m->close();
}

namespace {

// The Universal Library's stand-in for the Measurement Computing boxes of a test.
struct LaufCbw {
    LaufCbw()
    {
        UnloadCbw32Library();
        Cbw32Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_CBW));
    }
    ~LaufCbw()
    {
        UnloadCbw32Library();
        Cbw32Bibliothek().setPath(QString());
    }
};

// How the operator's input during a start comes: while a library call is under way (as from a
// library that serves events in its call: the frame holds it), or queued behind a call that
// blocks, as the window system's waits until events are served again; or the stop is a press on
// the main window's stop button (in the call) instead of Escape.
enum class LaufStartTasten { ImAufruf, Dahinter, StopKnopf };

} // namespace

TEST_F(LaufTest, EscapeDuringARunStartEndsItAfterTheStepInProgress)
{
    // A start is part of the run. While the drivers start, every library call waiting 10 ms (or
    // one blocking 600 ms), the operator presses Escape on the panel (or the stop button) and
    // then types into a text field there. The start ends after the step in progress: no later driver is started and a
    // board search asks for no more than the name in progress; what was opened is closed again;
    // no box is shown, the run does not begin, and the keys pressed after Escape are not carried
    // out. Typing alone is held to the start's end and carried out then, and the start goes on.
    // The time from the key to the start's end is printed.
    const LaufK8055 k8055(QStringLiteral(TESSEL_STANDIN_K8055));
    const LaufCbw cbw;
    struct Fall {
        const char* Name;
        bool Pmd;          // a PMD-1008 starts before the boards
        const char* Bei;   // the call in which the keys come
        int BeiNr;         // its how-many-th of the start
        int BlockMs;       // how long that call takes (the others 10 ms)
        LaufStartTasten Wie;
        bool Escape = true; // without it the arrow keys alone: the start goes on
    };
    const Fall faelle[] = {
        {"ten boards, Escape in the fourth one's start", false, "OpenDevice(", 4, 10, LaufStartTasten::ImAufruf},
        {"a board search of a hundred names, Escape in it", true, "cbGetBoardName(", 10, 10, LaufStartTasten::ImAufruf},
        {"a call that blocks, the keys in it", false, "OpenDevice(", 2, 600, LaufStartTasten::ImAufruf},
        {"a call that blocks, the keys queued behind it", false, "OpenDevice(", 2, 600, LaufStartTasten::Dahinter},
        {"a board search, the stop button pressed in it", true, "cbGetBoardName(", 10, 10, LaufStartTasten::StopKnopf},
        {"a board search, typing alone in it", true, "cbGetBoardName(", 10, 10, LaufStartTasten::ImAufruf, false},
    };
    QStringList zeiten;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        TestForm1& f = bereit(true);
        if (fall.Pmd)
            laufTreiber(*f.HauptSchaltung, laufTreiberNeu("TPMD1008"), QStringLiteral("PMD"));
        for (int i = 0; i < 10; ++i)
            laufTreiber(*f.HauptSchaltung, laufTreiberNeu("TK8055"), QStringLiteral("Karte %1").arg(i));
        // A text field with the focus on the panel, where the user is.
        QWidget* tafel = frontplatte.get();
        auto* feld = new QLineEdit(tafel);
        feld->show();
        tafel->show();
        tafel->activateWindow();
        QApplication::setActiveWindow(tafel);
        ASSERT_TRUE(QTest::qWaitForWindowActive(tafel));

        standin::hub().clearCalls();
        int bei = 0;
        qsizetype nachDerTaste = -1; // calls recorded before the keys
        QElapsedTimer uhr;
        QString imStart; // what the field held at the start's calls
        standin::hub().setResponder([&](const QString& aufruf) {
            imStart += feld->text();
            const bool jetzt = aufruf.startsWith(QLatin1String(fall.Bei)) && ++bei == fall.BeiNr;
            if (jetzt) {
                nachDerTaste = standin::hub().calls().size();
                uhr.start();
                // Where the user types (the start may have moved the panel's focus).
                feld->setFocus();
                QWindow* w = tafel->windowHandle();
                if (fall.Wie == LaufStartTasten::StopKnopf)
                    QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, f.SB_Stop->mapTo(&f, f.SB_Stop->rect().center()));
                for (const Qt::Key k : {Qt::Key_Escape, Qt::Key_X, Qt::Key_Y}) {
                    if (k == Qt::Key_Escape && (!fall.Escape || fall.Wie == LaufStartTasten::StopKnopf))
                        continue;
                    if (fall.Wie != LaufStartTasten::Dahinter) {
                        QTest::keyClick(w, k);
                    } else {
                        const QString text = k == Qt::Key_Escape ? QString() : QString(QChar(QTest::keyToAscii(k)));
                        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier, text));
                        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, k, Qt::NoModifier, text));
                    }
                }
            }
            QThread::msleep(jetzt ? fall.BlockMs : 10);
        });
        f.StartSimulation();
        const qint64 ms = uhr.isValid() ? uhr.elapsed() : -1;
        standin::hub().setResponder(nullptr);
        QCoreApplication::processEvents();

        ASSERT_GE(nachDerTaste, 0) << "the keys came";
        const QStringList aufrufe = standin::hub().calls();
        const QStringList danach = aufrufe.mid(nachDerTaste);
        if (!fall.Escape) {
            // Given back once the start has ended; the search and the start go on.
            EXPECT_TRUE(SimLaeuft);
            EXPECT_EQ(imStart, QString());
            EXPECT_EQ(feld->text(), QStringLiteral("xy"));
            EXPECT_EQ(aufrufe.filter(QStringLiteral("cbGetBoardName(")).size(), 100);
            EXPECT_EQ(aufrufe.filter(QStringLiteral("OpenDevice(")).size(), 10);
            f.SB_StopClick();
            neuesFenster();
            continue;
        }
        EXPECT_FALSE(SimLaeuft);
        EXPECT_TRUE(f.Boxen.empty());
        EXPECT_EQ(feld->text(), QString()) << "keys after Escape";
        EXPECT_EQ(danach.filter(QStringLiteral("OpenDevice(")).size(), 0) << danach.join(u' ').toStdString();
        EXPECT_LE(danach.filter(QStringLiteral("cbGetBoardName(")).size(), 1);
        EXPECT_EQ(aufrufe.filter(QStringLiteral("CloseDevice(")).size(), aufrufe.filter(QStringLiteral("OpenDevice(")).size());
        zeiten << QStringLiteral("%1: %2 ms").arg(QString::fromLatin1(fall.Name)).arg(ms);
        neuesFenster();
    }
    std::printf("[ from Escape to the end of the start: %s ]\n", qPrintable(zeiten.join(QStringLiteral("; "))));
}

TEST_F(LaufTest, ADdeLinkWithoutItsPartnerTriesAgainOnItsOwnClockWhileTheNoticeIsOpen)
{
    TestForm1& f = bereit(true);
    f.HinweiseAuchZeigen = true;
    auto* c = laufNeu<TBT_DDE_Client>(*f.HauptSchaltung, QPoint(400, 400));
    c->ServerName = QStringLiteral("KeinProgrammDiesesNamens");
    c->ServerTopic = QStringLiteral("DDE");
    c->ServerItem = QStringLiteral("X");
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    EXPECT_TRUE(serialkit::waitUntil([&] { return !laufBoxen().empty(); }, 30000));
    ASSERT_EQ(f.Boxen.size(), 1u);
    EXPECT_TRUE(f.Boxen[0].Text.contains(QStringLiteral("KeinProgrammDiesesNamens"))) << f.Boxen[0].Text.toStdString();
    ASSERT_TRUE(c->DDEClientConv());
    const int versuche = c->DDEClientConv()->Versuche;
    // The next try comes after the link's own pause, with the notice still open and unanswered.
    EXPECT_TRUE(serialkit::waitUntil([&] { return c->DDEClientConv()->Versuche > versuche; }, DDEWiederholMs + 3000));
    EXPECT_EQ(laufBoxen().size(), 1u);
    EXPECT_EQ(f.Boxen.size(), 1u) << "said once per run";
    f.SB_StopClick();
    for (QMessageBox* m : laufBoxen())
        m->close();
}

TEST(StartHinweis, DriversWithTheSameTextShareAnEntryAndALongListGoesBehindTheDetails)
{
    const uint8_t alt = SprachIndex;
    SprachIndex = 0;
    const TStartHinweis kurz = StartHinweis({{QStringLiteral("K1"), QStringLiteral("Bibliothek fehlt\rInstallieren")},
                                             {QStringLiteral("K2"), QStringLiteral("Bibliothek fehlt\rInstallieren")},
                                             {QStringLiteral("Port"), QStringLiteral("COM 3 lässt sich nicht öffnen")}});
    EXPECT_EQ(kurz.Text, QStringLiteral("Beim Start fehlt diesen Treibern etwas; der Lauf geht ohne das Fehlende weiter.\n\n"
                                        "K1, K2:\nBibliothek fehlt\nInstallieren\n\nPort:\nCOM 3 lässt sich nicht öffnen"));
    EXPECT_TRUE(kurz.Einzelheiten.isEmpty());

    // A two-line caption is one driver; a warning under the program's own name names no driver.
    const TStartHinweis namen = StartHinweis({{QStringLiteral("Oak\rHumidity"), QStringLiteral("Gerät fehlt")},
                                              {QStringLiteral("Oak\nLux"), QStringLiteral("Gerät fehlt")},
                                              {QStringLiteral("Tessel"), QStringLiteral("Bibliothek fehlt")}});
    EXPECT_EQ(namen.Text, QStringLiteral("Beim Start fehlt diesen Treibern etwas; der Lauf geht ohne das Fehlende weiter.\n\n"
                                         "Oak Humidity, Oak Lux:\nGerät fehlt\n\nBibliothek fehlt"));

    SprachIndex = 2;
    std::vector<std::pair<QString, QString>> viele;
    for (int i = 0; i < 20; ++i)
        viele.emplace_back(QStringLiteral("T%1").arg(i), QStringLiteral("Fehler %1\nZeile 2").arg(i));
    const TStartHinweis lang = StartHinweis(viele);
    EXPECT_TRUE(lang.Text.startsWith(QStringLiteral("Au démarrage")));
    EXPECT_TRUE(lang.Text.contains(QStringLiteral("- T19")));
    EXPECT_FALSE(lang.Text.contains(QStringLiteral("Fehler 19")));
    EXPECT_TRUE(lang.Einzelheiten.contains(QStringLiteral("T19:\nFehler 19\nZeile 2")));
    SprachIndex = alt;
}

namespace {

// A start with three K8055 boards, every call 10 ms, the second board's open blocking BlockMs,
// and (MitSeriellen) two K8056 relay cards and a meter on COM ports after them: Bei runs inside
// the start's library call number BeiNr (1-based; 0: never), and the calls the start made before
// it are noted.
struct LaufDreiKarten {
    static constexpr int kComs[] = {3, 4, 5};
    explicit LaufDreiKarten(TestForm1& f, bool MitSeriellen = false)
    {
        for (int i = 0; i < 3; ++i)
            laufTreiber(*f.HauptSchaltung, laufTreiberNeu("TK8055"), QStringLiteral("Karte %1").arg(i));
        if (MitSeriellen) {
            Ports.emplace();
            for (const int com : kComs) {
                Geraete.push_back(std::make_unique<serialkit::FakeDevice>(Ports->attach(com)));
                auto t = laufTreiberNeu(com == kComs[2] ? "TDMMInterface" : "TK8056");
                static_cast<TSerialInterface*>(t.get())->setComIndex(com);
                laufTreiber(*f.HauptSchaltung, std::move(t), QStringLiteral("Seriell %1").arg(com));
            }
        }
        standin::hub().clearCalls();
        standin::hub().setResponder([this](const QString& aufruf) {
            const bool oeffnen = aufruf.startsWith(QLatin1String("OpenDevice("));
            const int nr = ++Aufrufe;
            if (BeiNr > 0 && nr == BeiNr) {
                Davor = standin::hub().calls().size();
                if (Bei)
                    Bei();
            }
            if (ImAufruf)
                ImAufruf(aufruf);
            QThread::msleep(oeffnen && ++Oeffnungen == 2 ? BlockMs : 10);
        });
    }
    ~LaufDreiKarten()
    {
        standin::hub().setResponder(nullptr);
        Geraete.clear();
    }
    // What the drivers were called for after the call in which Bei ran.
    QStringList Danach() const { return Davor < 0 ? QStringList() : standin::hub().calls().mid(Davor); }
    static int Anzahl(const QString& Name) { return int(standin::hub().calls().filter(Name + u'(').size()); }
    // Drivers of a run left on a COM port (the last one closes it).
    static int SerielleNutzer()
    {
        int n = 0;
        for (const int com : kComs)
            n += CateTabelle.Laufnutzer(com);
        return n;
    }
    std::optional<serialkit::ComPortSandbox> Ports;
    std::vector<std::unique_ptr<serialkit::FakeDevice>> Geraete;
    int BeiNr = 0;
    int BlockMs = 400;
    std::function<void()> Bei;
    std::function<void(const QString&)> ImAufruf;
    int Aufrufe = 0, Oeffnungen = 0;
    qsizetype Davor = -1;
};

// How the stop comes: Escape typed on the panel or on the main window (at once, as from a
// library that serves events in its call, or queued behind a call that blocks), a press on the
// stop button, the window's close (queued, as the window system's comes), SIGTERM.
enum class LaufStopWeg { EscapeTafel, EscapeFenster, EscapeDahinter, StopKnopf, Schliessen, Signal };

void laufStoppen(TestForm1& f, QWidget* tafel, LaufStopWeg Weg)
{
    switch (Weg) {
    case LaufStopWeg::EscapeTafel: QTest::keyClick(tafel->windowHandle(), Qt::Key_Escape); break;
    case LaufStopWeg::EscapeFenster: QTest::keyClick(f.windowHandle(), Qt::Key_Escape); break;
    case LaufStopWeg::EscapeDahinter:
        QCoreApplication::postEvent(tafel->windowHandle(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::postEvent(tafel->windowHandle(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        break;
    case LaufStopWeg::StopKnopf:
        QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, f.SB_Stop->mapTo(&f, f.SB_Stop->rect().center()));
        break;
    case LaufStopWeg::Schliessen: QCoreApplication::postEvent(f.windowHandle(), new QCloseEvent); break;
    case LaufStopWeg::Signal: QTimer::singleShot(0, &f, [&f] { f.SignalEnde(); }); break;
    }
}

} // namespace

TEST_F(LaufTest, AStopAtEveryStepOfAStartEndsItThereAndClosesWhatItOpened)
{
    // A start of three boards, the second one's open blocking, two serial relay cards and a meter
    // after them: the stop comes in each of the boards' calls and after the preparation (before
    // the run's first pass), by every way. The start ends
    // after the step in progress: no driver is called after it but to close, every open is
    // closed, no box, the run does not begin; the next F9 starts anew. A close or a signal then
    // closes the window.
    const LaufK8055 k8055(QStringLiteral(TESSEL_STANDIN_K8055));
    const LaufStopWeg wege[] = {LaufStopWeg::EscapeTafel, LaufStopWeg::EscapeFenster, LaufStopWeg::EscapeDahinter,
                                LaufStopWeg::StopKnopf,   LaufStopWeg::Schliessen,    LaufStopWeg::Signal};
    // Calls 1-3 are the opens; 4: after the preparation's last step.
    for (int bei = 1; bei <= 4; ++bei)
        for (const LaufStopWeg weg : wege) {
            SCOPED_TRACE(testing::Message() << "at " << bei << ", way " << int(weg));
            TestForm1& f = bereit(true);
            bool geschlossen = false;
            f.OnGeschlossen = [&] { geschlossen = true; };
            QWidget* tafel = frontplatte.get();
            tafel->show();
            LaufDreiKarten karten(f, true);
            karten.BlockMs = 300;
            const auto vorher = f.HauptSchaltung->OnFortschrittEnde;
            const auto stoppen = [&] { laufStoppen(f, tafel, weg); };
            if (bei <= 3) {
                karten.BeiNr = bei;
                karten.Bei = stoppen;
            } else {
                // The preparation's end: the start has done its last step and the run has not
                // begun.
                f.HauptSchaltung->OnFortschrittEnde = [&, vorher] {
                    if (vorher)
                        vorher();
                    karten.Davor = standin::hub().calls().size();
                    stoppen();
                };
            }
            f.StartSimulation();
            ASSERT_GE(karten.Davor, 0);
            // What came queued (a key behind the block, the close, the signal) has come.
            laufBis([&] { return !f.CloseTimer->isActive() && !SimLaeuft; }, 3000);
            QCoreApplication::processEvents();
            if (f.CloseTimer->isActive())
                f.CloseTimerTimer();
            EXPECT_FALSE(SimLaeuft);
            // After the stopped step only closes.
            QStringList andere = karten.Danach();
            andere.removeIf([](const QString& a) { return a.startsWith(QLatin1String("CloseDevice(")); });
            EXPECT_TRUE(andere.isEmpty()) << andere.mid(0, 8).join(u' ').toStdString();
            EXPECT_EQ(LaufDreiKarten::Anzahl(QStringLiteral("CloseDevice")), LaufDreiKarten::Anzahl(QStringLiteral("OpenDevice")));
            EXPECT_EQ(LaufDreiKarten::Anzahl(QStringLiteral("OpenDevice")), std::min(bei, 3));
            EXPECT_EQ(LaufDreiKarten::SerielleNutzer(), 0) << "every serial port closed";
            EXPECT_TRUE(f.Boxen.empty());
            if (weg == LaufStopWeg::Schliessen || weg == LaufStopWeg::Signal) {
                EXPECT_TRUE(laufBis([&] { return geschlossen; }, 30000));
            } else {
                // The window's commands, locked for the start, are free again; the next F9 starts
                // anew.
                EXPECT_FALSE(geschlossen);
                EXPECT_TRUE(f.menuBar()->actions().first()->isEnabled());
                EXPECT_TRUE(f.StandardBtn->isEnabled());
                karten.BeiNr = 0;
                karten.Bei = nullptr;
                f.HauptSchaltung->OnFortschrittEnde = vorher;
                standin::hub().clearCalls();
                f.StartSimulation();
                EXPECT_TRUE(SimLaeuft);
                EXPECT_EQ(LaufDreiKarten::Anzahl(QStringLiteral("OpenDevice")), 3);
                EXPECT_EQ(LaufDreiKarten::SerielleNutzer(), 3);
                f.SB_StopClick();
                EXPECT_EQ(LaufDreiKarten::Anzahl(QStringLiteral("CloseDevice")), 3);
                EXPECT_EQ(LaufDreiKarten::SerielleNutzer(), 0);
            }
            neuesFenster();
        }
}

namespace {

// Counts the times a widget was hidden.
class LaufVersteckZaehler : public QObject {
public:
    explicit LaufVersteckZaehler(QWidget* W) : fW(W) { W->installEventFilter(this); }
    ~LaufVersteckZaehler() override
    {
        if (fW)
            fW->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            ++Versteckt;
        return false;
    }
    int Versteckt = 0;

private:
    QPointer<QWidget> fW;
};

} // namespace

TEST_F(LaufTest, TheWindowWithTheKeyboardKeepsItThroughAStartAndAStop)
{
    // The panel changes its frame for the run and back (a fixed frame, a tool window's, none at
    // full screen): it stays shown meanwhile, and the window that had the keyboard (the panel's
    // text field, or the main window's speed box) keeps it, so Escape typed there after F9
    // reaches the program.
    struct Rahmen {
        const char* Name;
        bool Werkzeug, Vollbild;
    };
    const Rahmen rahmen[] = {{"fixed", false, false}, {"tool window", true, false}, {"full screen", false, true}};
    for (const Rahmen& r : rahmen)
        for (const bool aufTafel : {true, false}) {
            SCOPED_TRACE(testing::Message() << r.Name << (aufTafel ? ", on the panel" : ", on the main window"));
            TestForm1& f = bereit(true);
            frontplatte->WillsteToolTitel = r.Werkzeug;
            frontplatte->FullScreen = r.Vollbild;
            QWidget* tafel = frontplatte.get();
            auto* feld = new QLineEdit(tafel);
            feld->show();
            tafel->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(tafel));
            QWidget* fenster = aufTafel ? tafel : static_cast<QWidget*>(&f);
            QWidget* fokus = aufTafel ? static_cast<QWidget*>(feld) : static_cast<QWidget*>(f.cbSpeed);
            fenster->activateWindow();
            QApplication::setActiveWindow(fenster);
            ASSERT_TRUE(QTest::qWaitForWindowActive(fenster));
            fokus->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), fokus);
            const LaufVersteckZaehler versteckt(tafel);

            f.StartSimulation();
            ASSERT_TRUE(SimLaeuft);
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::activeWindow(), fenster) << "after the start";
            EXPECT_EQ(QApplication::focusWidget(), fokus) << "after the start";
            // The keyboard works there: Escape stops the run.
            QTest::keyClick(fenster->windowHandle(), Qt::Key_Escape);
            EXPECT_TRUE(laufBis([] { return !SimLaeuft; }, 30000));
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::activeWindow(), fenster) << "after the stop";
            EXPECT_EQ(QApplication::focusWidget(), fokus) << "after the stop";
            EXPECT_EQ(versteckt.Versteckt, 0);
            EXPECT_TRUE(tafel->isVisible());
            neuesFenster();
        }
}

namespace {

// The ways a project is loaded or replaced: the shortcut typed on the main window (its file
// dialog answered with the file), the menu's command, the history, New, and a load asked for
// by a command from outside (a link, another instance).
enum class LaufLadeWeg { Taste, Menue, Verlauf, Neu, Befehl };

void laufLaden(TestForm1& f, LaufLadeWeg Weg, const QString& Datei)
{
    switch (Weg) {
    case LaufLadeWeg::Taste: QTest::keyClick(f.windowHandle(), Qt::Key_L, Qt::ControlModifier); break;
    case LaufLadeWeg::Menue: f.ffnen2->trigger(); break;
    case LaufLadeWeg::Verlauf: {
        // Its line (a start puts the backup first).
        const auto& d = f.HistoryList.D;
        const auto it = std::find(d.begin(), d.end(), Datei);
        ASSERT_NE(it, d.end());
        f.HistoryClick(int(it - d.begin()) + 1);
        break;
    }
    case LaufLadeWeg::Neu: f.NewProject(); break;
    case LaufLadeWeg::Befehl: f.LoadProjectFile(Datei); break;
    }
}

} // namespace

TEST_F(LaufTest, InputHeldDuringAStartActsOnlyOnceItHasEnded)
{
    // Keys typed on the main window while the second board's open blocks are held to the start's
    // end and judged as keys typed in the run: the menus' shortcuts are locked (Ctrl+L opens no
    // file dialog, in the start or in the run, and the run goes on), the speed box, usable in
    // the run, takes its key once the start has ended. After the stop the shortcut works again:
    // the project chosen is loaded. The project stays as it is under the start and the run.
    const LaufK8055 k8055(QStringLiteral(TESSEL_STANDIN_K8055));
    struct Fall {
        const char* Name;
        Qt::Key Taste;
        Qt::KeyboardModifiers Mit;
        bool AufDerBox; // typed with the speed box holding the focus
    };
    const Fall faelle[] = {
        {"Ctrl+L (open a project)", Qt::Key_L, Qt::ControlModifier, false},
        {"Down on the speed box", Qt::Key_Down, Qt::NoModifier, true},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        TestForm1& f = bereit(true);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        if (fall.AufDerBox)
            f.cbSpeed->setFocus();
        const QString leer = ordner.pfad() + QStringLiteral("leer.prj");
        ASSERT_TRUE(f.SaveProjectFile(leer));
        LaufDreiKarten karten(f);
        TPlatine* haupt = f.HauptSchaltung;
        const size_t teile = haupt->BauteilListe.size();
        karten.BeiNr = 2; // the open that blocks
        karten.Bei = [&] { QTest::keyClick(f.windowHandle(), fall.Taste, fall.Mit); };
        int imStart = 0, geaendert = 0;
        karten.ImAufruf = [&](const QString&) {
            if (f.LaufOderStart() && !SimLaeuft)
                imStart += int(f.Dialoge.size()) + f.cbSpeed->currentIndex();
            geaendert += f.HauptSchaltung != haupt || haupt->BauteilListe.size() != teile;
        };
        f.Dateien.push_back(leer);
        f.StartSimulation();
        EXPECT_TRUE(SimLaeuft) << "the start went on";
        // What was held has come, and the run has made its passes.
        EXPECT_TRUE(laufBis([&] { return f.HauptSchaltung->IdleCount > 50; }, 30000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(SimLaeuft);
        EXPECT_TRUE(f.Dialoge.empty()) << "no file dialog, in the start or in the run";
        EXPECT_EQ(f.cbSpeed->currentIndex(), fall.AufDerBox ? 1 : 0);
        EXPECT_EQ(imStart, 0);
        f.SB_StopClick();
        EXPECT_EQ(geaendert, 0);
        EXPECT_EQ(LaufDreiKarten::Anzahl(QStringLiteral("OpenDevice")), 3);
        EXPECT_EQ(LaufDreiKarten::Anzahl(QStringLiteral("CloseDevice")), 3);
        if (!fall.AufDerBox) {
            // Stopped, the window's commands are free again (typed where the operator is, on the
            // main window: the run showed the panel).
            f.activateWindow();
            QApplication::setActiveWindow(&f);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
            QTest::keyClick(f.windowHandle(), fall.Taste, fall.Mit);
            EXPECT_TRUE(laufBis([&] { return f.HauptSchaltung && f.HauptSchaltung->BauteilListe.empty(); }, 30000));
            EXPECT_EQ(f.Dialoge.size(), 1u);
            EXPECT_EQ(f.AktDatei(), leer);
        }
        EXPECT_TRUE(f.Boxen.empty());
        neuesFenster();
    }
}

TEST_F(LaufTest, AProjectLoadedOrReplacedDuringAStartOrARunWaitsForItsEnd)
{
    // By every way, during a start (in the second board's blocking open) and during a run: the
    // start or the run ends as the stop ends it, every board is closed, and only then is the
    // project replaced. No driver is called on a project that went.
    const LaufK8055 k8055(QStringLiteral(TESSEL_STANDIN_K8055));
    const LaufLadeWeg wege[] = {LaufLadeWeg::Taste, LaufLadeWeg::Menue, LaufLadeWeg::Verlauf, LaufLadeWeg::Neu,
                                LaufLadeWeg::Befehl};
    for (const bool imLauf : {false, true})
        for (const LaufLadeWeg weg : wege) {
            // Typed, the shortcut is locked, in the start as in the run; a command from code
            // comes at the start's next event service.
            if (!imLauf && weg == LaufLadeWeg::Menue)
                continue; // the menu is reached by input only, held as the shortcut
            SCOPED_TRACE(testing::Message() << (imLauf ? "in the run" : "in the start") << ", way " << int(weg));
            TestForm1& f = bereit(true);
            const QString leer = ordner.pfad() + QStringLiteral("leer.prj");
            ASSERT_TRUE(f.SaveProjectFile(leer));
            f.Dateien.push_back(leer);
            LaufDreiKarten karten(f);
            TPlatine* haupt = f.HauptSchaltung;
            const size_t teile = haupt->BauteilListe.size();
            int geaendert = 0;
            karten.ImAufruf = [&](const QString&) {
                geaendert += f.HauptSchaltung != haupt || haupt->BauteilListe.size() != teile;
            };
            const auto laden = [&] { laufLaden(f, weg, leer); };
            if (!imLauf) {
                karten.BeiNr = 2;
                karten.Bei = [&] {
                    if (weg == LaufLadeWeg::Taste)
                        laden();
                    else
                        QTimer::singleShot(0, &f, laden);
                };
            }
            f.StartSimulation();
            if (imLauf) {
                ASSERT_TRUE(SimLaeuft);
                ASSERT_TRUE(laufBis([&] { return f.HauptSchaltung->IdleCount > 50; }, 30000));
                // Typed where the operator is, on the main window (the run showed the panel).
                f.activateWindow();
                QApplication::setActiveWindow(&f);
                ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
                laden();
            }
            if (weg == LaufLadeWeg::Taste) {
                // The menus are locked from the start's first step to the run's end: the shortcut
                // does nothing, also once the start has ended.
                EXPECT_TRUE(laufBis([&] { return f.HauptSchaltung->IdleCount > 50; }, 30000));
                QCoreApplication::processEvents();
                EXPECT_TRUE(f.Dialoge.empty());
                EXPECT_TRUE(SimLaeuft);
                f.SB_StopClick();
                EXPECT_EQ(geaendert, 0);
                EXPECT_EQ(LaufDreiKarten::Anzahl(QStringLiteral("CloseDevice")), 3);
                neuesFenster();
                continue;
            }
            EXPECT_TRUE(laufBis([&] { return f.HauptSchaltung && f.HauptSchaltung->BauteilListe.empty(); }, 30000));
            EXPECT_FALSE(SimLaeuft);
            EXPECT_FALSE(f.LaufOderStart());
            EXPECT_EQ(geaendert, 0);
            const int offen = LaufDreiKarten::Anzahl(QStringLiteral("OpenDevice"));
            EXPECT_EQ(offen, imLauf ? 3 : 2);
            EXPECT_EQ(LaufDreiKarten::Anzahl(QStringLiteral("CloseDevice")), offen);
            EXPECT_TRUE(f.Boxen.empty());
            neuesFenster();
        }
}

namespace {

// A component that asks the operator in its preparation for a run: a dialog the test answers
// with a click on its button (a second fallback rejects it, so a test that fails does not hang).
class LaufStartFrageBT : public TGrundBT {
public:
    LaufStartFrageBT()
    {
        Praefix = QStringLiteral("S");
        SetEingangsAnz(1);
        SetAusgangsAnz(1);
    }
    void Reset() override
    {
        TGrundBT::Reset();
        QDialog frage;
        auto* ja = new QPushButton(QStringLiteral("OK"), &frage);
        QObject::connect(ja, &QPushButton::clicked, &frage, &QDialog::accept);
        QTimer::singleShot(50, ja, [ja] { QTest::mouseClick(ja, Qt::LeftButton); });
        QTimer::singleShot(10000, &frage, &QDialog::reject);
        Antwort = frage.exec();
    }
    int Antwort = -1;
};

} // namespace

TEST_F(LaufTest, ADialogThatAStartOpensGetsTheOperatorsAnswer)
{
    // The start holds the operator's input to its end, except for what it opens itself.
    BauteilKlassen().Register<LaufStartFrageBT>(QStringLiteral("TLaufStartFrageBT"));
    TestForm1& f = bereit(true);
    auto* frage = laufNeu<LaufStartFrageBT>(*f.HauptSchaltung, QPoint(400, 400));
    f.StartSimulation();
    EXPECT_EQ(frage->Antwort, int(QDialog::Accepted));
    EXPECT_TRUE(SimLaeuft);
    f.SB_StopClick();
}
