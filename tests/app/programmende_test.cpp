// The end on a signal (SIGTERM, SIGINT, the session's end): as the window's own close, with every
// question's default. A recording Y/t recorder writes its file, nothing asks, a changed project
// goes into the backup and its own file stays as saved; the real program ends by itself.

#include "app_testsupport.h"
#include "components/analog/generatoren.h"
#include "components/analog/mathbauteile.h"
#include "core/bthardware.h"
#include "core/grundbt.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/sharedhelpers.h"
#include "panel/recorders/fpgraf.h"
#include "panel/recorders/graf.h"
#include "panel/recorders/grafdatei.h"
#include "panel/schreiberbauteile.h"
#include "hardware/iointerface.h"
#include "platform/inifile.h"
#include "platform/peercheck.h"
#include "platform/signalende.h"
#include "drivers/net/ddeconv.h"
#include "tests/drivers/net/dde_testhelper.h"
#include "tests/support/gezeigtedialoge.h"
#include "tests/support/platinebau.h"
#include "tests/support/whenmodal.h"
#include "tests/support/prozesssignal.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

namespace {

TIOBauteil* peNeu(TPlatine& s, const char* Klasse, QPoint p)
{
    return TestSetzen(s, dynamic_cast<TIOBauteil*>(ErzeugeBauteil(QString::fromLatin1(Klasse)).release()), p);
}

QByteArray peLesen(const QString& datei)
{
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The samples of the recorder's first curve in a chart file; -1 when it cannot be read.
long peProben(const QString& datei)
{
    TGrafDatei d;
    QString fehler;
    if (!GrafDateiLesen(peLesen(datei), d, fehler) || d.Kurven.empty()) {
        ADD_FAILURE() << datei.toStdString() << ": " << fehler.toStdString();
        return -1;
    }
    return long(d.Kurven[0].Punkte.size());
}

} // namespace

class ProgrammEnde : public AppTest {
protected:
    // A sawtooth into a Y/t recorder whose REC input a clock starts; the recorder writes
    // "<praefix>.GRF" into the data folder when it stops. Saved and loaded, so the element is there.
    TBTGraf* schreiberProjekt(TestForm1& f, const QString& datei, const QString& praefix, bool dde = false)
    {
        TPlatine& s = *f.HauptSchaltung;
        TIOBauteil* sg = peNeu(s, "TBTFktGenerator", QPoint(600, 400));
        for (int e = 0; e < 2; ++e) {
            auto* w = static_cast<TBTFest*>(peNeu(s, "TBTFest", QPoint(100, 200 + 300 * e)));
            w->Wert = e == 0 ? 1.0L : 5.0L;
            TestDraht(s, w->A_Pin[0]->Pos, sg->E_Pin[size_t(e)]->Pos, 400 + 20 * e);
        }
        TIOBauteil* takt = peNeu(s, "TBTTaktgeber", QPoint(600, 1400));
        TIOBauteil* yt = peNeu(s, "TBTGraf", QPoint(1400, 200));
        TestDraht(s, sg->A_Pin[size_t(TBTFktGenerator::A_SUP)]->Pos, yt->E_Pin[2]->Pos, 1000);
        TestDraht(s, takt->A_Pin[0]->Pos, yt->E_Pin[0]->Pos, 1100);
        if (dde) {
            // Serves only while the circuit runs: how the test sees the other program's run.
            TIOBauteil* server = peNeu(s, "TBT_DDE_Server", QPoint(3000, 1400));
            TestDraht(s, takt->A_Pin[0]->Pos, server->E_Pin[0]->Pos, 1200);
        }
        EXPECT_TRUE(f.SaveProjectFile(datei));
        EXPECT_TRUE(f.LoadProjectFile(datei, false));
        TBTGraf* g = nullptr;
        for (TBauteil* b : f.HauptSchaltung->BauteilListe)
            if (auto* x = dynamic_cast<TBTGraf*>(b))
                g = x;
        if (!g || !g->Graf())
            return nullptr;
        g->Graf()->CBTimeBaseIndex = 0; // 1 ms
        g->Graf()->SaveFile = praefix;
        g->Graf()->OverwriteFile = true;
        EXPECT_TRUE(f.SaveProjectFile(datei));
        return g;
    }
    // A board whose four relays a fixed 5 V switches on in the run: the driver's pins hold the
    // levels the run left.
    void platinenProjekt(TestForm1& f, const QString& datei)
    {
        TPlatine& s = *f.HauptSchaltung;
        auto* w = static_cast<TBTFest*>(peNeu(s, "TBTFest", QPoint(100, 200)));
        w->Wert = 5.0L;
        auto* h = TestSetzen(s, new TBTHardware(QStringLiteral("TOak_Relais")), QPoint(1000, 200));
        for (size_t i = 0; i < 4; ++i)
            TestDraht(s, w->A_Pin[0]->Pos, h->E_Pin[i]->Pos, 600 + 20 * int(i));
        EXPECT_TRUE(f.SaveProjectFile(datei));
    }
};

// In the window: the signal comes during a run while the save question would be due; the run
// stops as the user's stop does and the window closes with nothing asked.
TEST_F(ProgrammEnde, ASignalDuringARunStopsWritesAndAsksNothing)
{
    TestForm1& f = zeige();
    const QString datei = ordner.datei(QStringLiteral("yt.prj"));
    TBTGraf* g = schreiberProjekt(f, datei, QStringLiteral("signal"));
    ASSERT_TRUE(g);
    const QByteArray gespeichert = peLesen(datei);
    bool geschlossen = false;
    f.OnGeschlossen = [&] { geschlossen = true; };
    f.StartSimulation();
    ASSERT_TRUE(SimLaeuft);
    QEventLoop warten;
    QTimer::singleShot(0, &warten, [&] { g->OnREC(); });
    // A box of the user's open when the signal comes goes as by Escape.
    QTimer::singleShot(300, &warten, [&] {
        QTimer::singleShot(200, &f, [&] { f.SignalEnde(); });
        QMessageBox::information(&f, QStringLiteral("Tessel"), QStringLiteral("offen"));
    });
    QTimer ende;
    QObject::connect(&ende, &QTimer::timeout, &warten, [&] {
        if (geschlossen)
            warten.quit();
    });
    ende.start(20);
    QTimer::singleShot(20000, &warten, &QEventLoop::quit);
    warten.exec();

    ASSERT_TRUE(geschlossen) << "the window closed by itself";
    EXPECT_FALSE(SimLaeuft);
    EXPECT_EQ(f.Fragen, 0) << "nothing asked";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const QString grf = DatenOrdner() + QStringLiteral("signal.GRF");
    EXPECT_GT(peProben(grf), 10) << "the recording is in the file";
    EXPECT_EQ(peLesen(datei), gespeichert) << "the project's own file is not written over";
}

// SIGTERM while a box of a chain of dialogs is open (the box before the print dialog on a machine
// without a printer; the save question of a close): the box goes, nothing opens after it, the
// window closes as its close does with the settings written; a changed project goes into the
// backup and its own file stays.
TEST_F(ProgrammEnde, ASignalInAChainOfDialogsOpensNoFurtherDialog)
{
    const struct {
        const char* kette;
        bool geaendert;
    } faelle[] = {{"print without a printer", false}, {"save question", true}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.kette);
        TestForm1& f = zeige(); // a new window for each chain, the last one goes with it
        const QString datei = ordner.datei(QStringLiteral("kette.prj"));
        TBTGraf* g = schreiberProjekt(f, datei, QStringLiteral("kette"));
        ASSERT_TRUE(g);
        f.ProjektStandMerken();
        const QByteArray gespeichert = peLesen(datei);
        if (fall.geaendert)
            peNeu(*f.HauptSchaltung, "TBTFest", QPoint(2000, 2000));
        f.EchteSpeichernFrage = true;
        const QString einstellungen = EinstellungsDateiName(QStringLiteral("VORTES.INI"));
        const QString backup = ordner.datei(QStringLiteral("Backup.prj"));
        QFile::remove(backup);
        // A setting of this chain's own, so the file shows it was written on the way out.
        const QString marke = QStringLiteral("makros-") + QString::fromLatin1(fall.kette).left(5);
        f.MakroPfad = ordner.datei(marke + QLatin1Char('/'));
        bool geschlossen = false;
        f.OnGeschlossen = [&] { geschlossen = true; };

        platform::TSignalEnde signale;
        QObject::connect(&signale, &platform::TSignalEnde::Ende, &f, [&f] { f.SignalEnde(); });
        std::unique_ptr<GezeigteDialoge> danach;
        WhenModal<QMessageBox>([&](QMessageBox*) {
            danach = std::make_unique<GezeigteDialoge>();
            ::raise(SIGTERM);
        });
        QEventLoop warten;
        QTimer::singleShot(0, &warten, [&] {
            if (fall.geaendert)
                f.close();
            else
                g->Graf()->Graf->PrintNow();
        });
        QTimer ende;
        QObject::connect(&ende, &QTimer::timeout, &warten, [&] {
            if (geschlossen && !QApplication::activeModalWidget())
                warten.quit();
        });
        ende.start(20);
        QTimer::singleShot(20000, &warten, &QEventLoop::quit);
        warten.exec();

        ASSERT_TRUE(danach) << "the box came";
        EXPECT_TRUE(geschlossen) << "the window closed by itself";
        EXPECT_EQ(danach->Liste, QStringList()) << "no dialog after the signal";
        EXPECT_EQ(platform::IniFile(einstellungen).readString(QStringLiteral("DIRECTORIES"), QStringLiteral("MACROS"), {}),
                  ordner.datei(marke + QLatin1Char('/')))
            << "the settings were written";
        EXPECT_EQ(QFileInfo::exists(backup), fall.geaendert) << "a changed project is kept in the backup";
        EXPECT_EQ(peLesen(datei), gespeichert) << "the project's own file is not written over";
        TearDown();
    }
}

// The real program: SIGTERM during a run of a recording project ends it by itself, its recorder's
// file holds the run and no box waits.
TEST_F(ProgrammEnde, SigtermEndsTheRealProgramWithTheRecordingWritten)
{
    TestForm1& f = zeige();
    QTemporaryDir lauf;
    const QByteArray altRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(ddeLaufordner(lauf, QStringLiteral("run"))));
    const QString datei = ordner.datei(QStringLiteral("ytsignal.prj"));
    // The program writes into the data folder beside it: a name of this test's own.
    const QString praefix = QStringLiteral("signalende-%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(schreiberProjekt(f, datei, praefix, true));
    const QString grf = QDir(QFileInfo(QStringLiteral(TESSEL40_PROGRAM)).absolutePath()).filePath(QStringLiteral("Data/") + praefix + QStringLiteral(".GRF"));
    QFile::remove(grf);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), lauf.path());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(TESSEL40_PROGRAM), {datei, QStringLiteral("/RUN")});
    ASSERT_TRUE(p.waitForStarted(10000));
    const bool laeuft = ddeWarten([] { return platform::instanceRunning(DDESocketPfad(QStringLiteral("tessel40"))); }, 60000);
    EXPECT_TRUE(laeuft) << "the run never started";
    // Long enough for the clock to start the recording and for samples to come.
    ddeWarten([] { return false; }, 1500);
    signalSenden(p.processId(), SIGTERM);
    const bool beendet = p.waitForFinished(60000);
    if (!beendet) {
        p.kill();
        p.waitForFinished(5000);
    }
    qputenv("XDG_RUNTIME_DIR", altRuntime);
    ASSERT_TRUE(beendet) << "the program waits for something";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_GT(peProben(grf), 10);
    QFile::remove(grf);
}

// The example and a recording Y/t recorder, run for a while and stopped: each project is as it
// was opened, so closing asks nothing (a run changes values and recordings, not the project).
TEST_F(ProgrammEnde, ARunLeavesAnUnchangedProjectUnchanged)
{
    const QString kopie = ordner.datei(QStringLiteral("kopie.prj"));
    ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(TESSEL_TEST_DATA "/../../examples")).absoluteFilePath(QStringLiteral("zaehler.prj")), kopie));
    TestForm1& f = zeige();
    const QString schreiber = ordner.datei(QStringLiteral("yt.prj"));
    ASSERT_TRUE(schreiberProjekt(f, schreiber, QStringLiteral("unveraendert")));
    f.NewProject();
    f.Fragen = 0;
    const QString platine = ordner.datei(QStringLiteral("platine.prj"));
    platinenProjekt(f, platine);
    for (const QString& datei : {kopie, schreiber, platine}) {
        ASSERT_TRUE(f.LoadProjectFile(datei, false));
        if (datei == platine) // the relays are off as saved, and on after a run
            for (TBauteil* b : f.HauptSchaltung->BauteilListe)
                if (auto* h = dynamic_cast<TBTHardware*>(b))
                    EXPECT_EQ(h->Hardware->OutputState(3), 0.0L);
        for (const int modus : {0, 1}) {
            f.cbSpeed->setCurrentIndex(modus);
            f.StartSimulation();
            ASSERT_TRUE(SimLaeuft);
            QEventLoop warten;
            QTimer::singleShot(1500, &warten, &QEventLoop::quit);
            warten.exec();
            f.SB_StopClick();
            if (datei == platine)
                for (TBauteil* b : f.HauptSchaltung->BauteilListe)
                    if (auto* h = dynamic_cast<TBTHardware*>(b))
                        EXPECT_EQ(h->Hardware->OutputState(3), 5.0L) << "the run left the relays on";
            EXPECT_FALSE(f.ProjektGeaendert()) << datei.toStdString() << ", mode " << modus;
        }
    }
    EXPECT_TRUE(f.close());
    EXPECT_EQ(f.Fragen, 0);
}
