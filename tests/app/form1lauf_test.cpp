#include "app/einstellungen.h"
#include "app/form1.h"
#include "core/lauf.h"
#include "core/standbydatei.h"
#include "app_testsupport.h"
#include "components/logic/gatter.h"
#include "core/bthardware.h"
#include "core/grundbt.h"
#include "hardware/iointerface.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/segment.h"
#include "core/ui/platinenansicht.h"
#include "panel/hintbox.h"
#include "platform/inifile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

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

TEST_F(LaufTest, TheFastLoopServesTheQueueExactlyEvery17Passes)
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
    zaehler.start();
    QCoreApplication::processEvents(); // the loop runs in here until the stop
    EXPECT_FALSE(SimLaeuft);
    ASSERT_EQ(gesehen.size(), 40u);
    for (int32_t n : gesehen)
        EXPECT_EQ(n % 17, 0) << n;
    EXPECT_GT(gesehen.back(), 0);
}

TEST_F(LaufTest, SlowToFastEntersTheLoopAtOnceFastToSlowEndsItAfterThePass)
{
    TestForm1& f = bereit(false);
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    f.SimTimerTimer(); // slow mode: one pass per tick
    EXPECT_EQ(f.HauptSchaltung->IdleCount, 1);

    // Fast from inside the speed box's handler: the loop runs before setCurrentIndex returns.
    bool imHandler = false;
    int32_t beimUmschalten = -1;
    QTimer umschalten;
    umschalten.setInterval(0);
    QObject::connect(&umschalten, &QTimer::timeout, [&] {
        if (f.HauptSchaltung->IdleCount < 100 || beimUmschalten >= 0)
            return;
        EXPECT_TRUE(imHandler);
        beimUmschalten = f.HauptSchaltung->IdleCount;
        f.cbSpeed->setCurrentIndex(1); // back to slow, from inside the loop
    });
    umschalten.start();
    imHandler = true;
    f.cbSpeed->setCurrentIndex(0);
    imHandler = false;
    umschalten.stop();
    // The loop ended after the pass in which slow mode was chosen; the run goes on.
    EXPECT_EQ(f.HauptSchaltung->IdleCount, beimUmschalten);
    EXPECT_TRUE(SimLaeuft);
    EXPECT_FALSE(f.Lauf().Schnell());
    EXPECT_TRUE(f.SimTimer->isActive());
    f.SimTimerTimer();
    EXPECT_EQ(f.HauptSchaltung->IdleCount, beimUmschalten + 1);
    EXPECT_FALSE(LeseSimSchnell());
}

TEST_F(LaufTest, TheSimulationTimerMakesOnePassPerTickInSlowModeOnly)
{
    TestForm1& f = bereit(false);
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    // A tick delivered by the handler's own message processing returns at once.
    int verschachtelt = 0;
    QTimer nochmal;
    nochmal.setInterval(0);
    QObject::connect(&nochmal, &QTimer::timeout, [&] {
        ++verschachtelt;
        f.SimTimerTimer();
    });
    nochmal.start();
    f.SimTimerTimer();
    nochmal.stop();
    EXPECT_GT(verschachtelt, 0);
    EXPECT_EQ(f.HauptSchaltung->IdleCount, 1);
    EXPECT_FALSE(f.Lauf().InSimTakt());
    EXPECT_TRUE(f.SimTimer->isActive());

    // In fast mode the loop makes the passes; a tick inside it only serves the queue.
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
    QCoreApplication::processEvents();
    schliessen.stop();
    EXPECT_FALSE(SimLaeuft);
    EXPECT_TRUE(f.CloseTimer->isActive());
    f.CloseTimerTimer();
    EXPECT_TRUE(geschlossen);
    EXPECT_EQ(f.HauptSchaltung, nullptr);
}
