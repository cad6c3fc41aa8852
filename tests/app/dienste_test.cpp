#include "app/dienste.h"

#include "app_testsupport.h"
#include "core/bthardware.h"
#include "core/dienste.h"
#include "core/panelservice.h"
#include "core/platine.h"
#include "hardware/iointerface.h"
#include "hardware/ui/makerinfodlg.h"
#include "platform/inifile.h"
#include "platform/library.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <thread>

namespace {

class DiensteTreiber : public TIOInterface {
public:
    QString Praefix() override { return QStringLiteral("HW"); }
};

class DiensteTest : public AppTest {};

TEST_F(DiensteTest, TesselInstallsEveryService)
{
    const QStringList vorher = FehlendeDienste();
    for (const char* name : {"Hardware.HerstellerDlg", "Hardware.Warnung", "Bibliotheksmeldung", "Frage",
                             "MakroFlaecheLesen", "FrontplatteAktivieren"})
        EXPECT_TRUE(vorher.contains(QString::fromLatin1(name))) << name;

    starte();
    EXPECT_EQ(FehlendeDienste(), QStringList());
    EXPECT_TRUE(bool(HardwareDienste().HerstellerDlg));

    DiensteEntfernen();
    EXPECT_EQ(FehlendeDienste(), vorher);
}

// The component menu's "Weitere Informationen..." reaches the maker dialog of the driver, and
// the links edited there are kept per driver class.
TEST_F(DiensteTest, MoreInformationOpensTheMakerDialog)
{
    TestForm1& f = zeige();
    auto* b = new TBTHardware();
    b->SetzeTreiber(std::make_unique<DiensteTreiber>());
    f.HauptSchaltung->BauteilAufnehmen(b);
    f.HauptSchaltung->AllesMarkieren(false);
    f.HauptSchaltung->BtMarkieren(b, true);
    f.PlatinePopupRequest(f.HauptSchaltung);
    auto* info = f.BauteilMenu->findChild<QAction*>(QStringLiteral("HerstellerDatenblattVertrieb1"));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    f.BauteilMenu->hide();

    QString titel;
    QTimer antwort; // goes with the test when no dialog came up
    antwort.setSingleShot(true);
    QObject::connect(&antwort, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<THerstellerDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        titel = dlg->windowTitle();
        dlg->LinkEdit1->setText(QStringLiteral("https://example.com/karte"));
        dlg->reject();
    });
    antwort.start(0);
    info->trigger();
    EXPECT_EQ(titel, b->Hardware->Name);
    ASSERT_NE(HardwareLinksIni, nullptr);
    EXPECT_EQ(HardwareLinksIni->readString(b->Hardware->ClassName(), QStringLiteral("Link1"), QString()),
              QStringLiteral("https://example.com/karte"));
}

// Driver warnings and library reports come to the user as message boxes, each text once per
// run, also from another thread; during a run as boxes that nothing waits for.
TEST_F(DiensteTest, WarningsReachTheUserOncePerRun)
{
    TestForm1& f = zeige();
    IOWarnung(QStringLiteral("Karte"), QStringLiteral("Kein Zugriff"));
    IOWarnung(QStringLiteral("Karte"), QStringLiteral("Kein Zugriff"));
    IOWarnung(QStringLiteral("Karte"), QStringLiteral("Anderer Text"));
    ASSERT_EQ(f.Boxen.size(), 2u);
    EXPECT_FALSE(f.Boxen[0].OhneWarten);
    EXPECT_EQ(f.Boxen[0].Titel, QStringLiteral("Karte"));
    EXPECT_EQ(f.Boxen[0].Text, QStringLiteral("Kein Zugriff"));

    const QString fehlt = ordner.datei(QStringLiteral("libfehlt.so"));
    EXPECT_EQ(platform::acquireLibrary(fehlt), nullptr);
    ASSERT_EQ(f.Boxen.size(), 3u);
    EXPECT_TRUE(f.Boxen[2].Text.contains(QStringLiteral("libfehlt.so"))) << f.Boxen[2].Text.toStdString();

    std::thread([] { IOWarnung(QStringLiteral("Karte"), QStringLiteral("Aus dem Lesefaden")); }).join();
    EXPECT_EQ(f.Boxen.size(), 3u) << "shown by the window's thread, not the reporting one";
    QCoreApplication::processEvents();
    ASSERT_EQ(f.Boxen.size(), 4u);
    EXPECT_EQ(f.Boxen[3].Text, QStringLiteral("Aus dem Lesefaden"));

    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    QCoreApplication::processEvents(); // the start's notice (none here) has come
    IOWarnung(QStringLiteral("Karte"), QStringLiteral("Kein Zugriff"));
    ASSERT_EQ(f.Boxen.size(), 5u) << "a new run shows it again";
    EXPECT_EQ(f.Boxen[4].Text, QStringLiteral("Kein Zugriff"));
    EXPECT_TRUE(f.Boxen[4].OhneWarten);
    f.SB_StopClick();
}

// A circuit's stop request ends the run once the pass that asked has returned; a key sent by a
// circuit acts as if pressed on the front panel (Escape ends the run too).
TEST_F(DiensteTest, CircuitEndsTheRunAndSendsKeysThroughTheFrontPanel)
{
    TestForm1& f = zeige();
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    LaufBeendenAnfordern();
    EXPECT_TRUE(SimLaeuft) << "not inside the asking pass";
    QCoreApplication::processEvents();
    EXPECT_FALSE(SimLaeuft);

    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    FrontplatteTasteDruecken(platform::vk::Escape, {});
    FrontplatteTasteLoslassen(platform::vk::Escape, {});
    QCoreApplication::processEvents();
    EXPECT_FALSE(SimLaeuft);

    // A request still queued when the run ended otherwise leaves the window open.
    f.StartSimulation();
    LaufBeendenAnfordern();
    f.SB_StopClick();
    frontplatte->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frontplatte->isVisible());
}

} // namespace
