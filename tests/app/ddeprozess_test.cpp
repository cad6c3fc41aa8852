// DDE between two programs: a tessel40 started with a project this test writes serves a clock's
// level as MAIN_DDES1_S0; a client in this process follows it and a poke client writes another
// item. Killed, the program's link drops without a storm of retries; started again, it is linked
// at the next try. A second server of the same name does not serve.

#include "tests/drivers/net/dde_testhelper.h"
#include "tests/support/platinebau.h"
#include "components/logic/logikregister.h"
#include "components/logic/takt.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "drivers/net/ddebauteile.h"
#include "drivers/net/netklassen.h"
#include "hardware/hardwaredienste.h"
#include "panel/frontplatte.h"
#include "panel/frontplattenprojekt.h"
#include "platform/peercheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Every text that arrives for the item, in order.
struct DdeProzessMitschrift : TDDEClientItem {
    void Empfangen(const QString& T) override
    {
        TDDEClientItem::Empfangen(T);
        Texte << T;
    }
    QStringList Texte;
};

struct DdeProgramm {
    explicit DdeProgramm(const QString& projekt, const QString& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(TESSEL40_PROGRAM), {projekt, QStringLiteral("/RUN")});
    }
    ~DdeProgramm() { ende(); }
    void ende()
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.kill();
        p.waitForFinished(5000);
    }
    bool lauscht(int ms)
    {
        return ddeWarten([] { return platform::instanceRunning(DDESocketPfad(QStringLiteral("tessel40"))); }, ms);
    }
    QProcess p;
};

TEST(DDEProzess, AClientFollowsAndPokesAnotherProgramAndLinksAgainAfterItsRestart)
{
    QTemporaryDir ordner;
    const QByteArray altRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(ddeLaufordner(ordner, QStringLiteral("run"))));
    RegisterKernKlassen();
    RegisterLogikBauteile();
    RegisterNetTreiber();
    QStringList meldungen;
    HardwareDienste().Warnung = [&](const QString&, const QString& text) { meldungen << text; };

    // The other program: a clock on the first input of a DDE server.
    const QString datei = ordner.filePath(QStringLiteral("DDE.prj"));
    {
        TFrontplatte fenster;
        TProjekt p(std::make_unique<TFrontplattenProjekt>());
        TPlatine& P = p.Haupt();
        auto* takt = TestSetzen(P, new TBTTaktgeber, QPoint(400, 400));
        auto* s = TestSetzen(P, new TBT_DDE_Server, QPoint(3000, 400));
        TestDraht(P, takt->A_Pin[0]->Pos, s->E_Pin[0]->Pos, 1600);
        QString fehler;
        ASSERT_TRUE(p.Speichern(datei, &fehler)) << fehler.toStdString();
    }
    auto programm = std::make_unique<DdeProgramm>(datei, ordner.path());
    ASSERT_TRUE(programm->lauscht(30000)) << "the other program never served";

    // This program's circuit: a client on the clock's item, a poke client on the last input.
    TPlatine P;
    auto* c = TestSetzen(P, new TBT_DDE_Client, QPoint(400, 400));
    c->ServerName = QStringLiteral("Tessel40");
    c->ServerTopic = QStringLiteral("DDE");
    c->ServerItem = QStringLiteral("MAIN_DDES1_S0");
    auto* pk = TestSetzen(P, new TBT_DDE_Client_Poke, QPoint(3000, 400));
    pk->ServerName = c->ServerName;
    pk->ServerTopic = c->ServerTopic;
    pk->ServerItem = QStringLiteral("MAIN_DDES1_S3");
    auto* q = TestSetzen(P, new DdeQuelle, QPoint(400, 3000));
    TestDraht(P, q->A_Pin[1]->Pos, pk->E_Pin[0]->Pos, 2000);
    TestDraht(P, q->A_Pin[0]->Pos, pk->E_Pin[1]->Pos, 2100);
    ASSERT_TRUE(P.SimulationVorbereiten()) << P.SimulationsFehler.toStdString();
    // Both clients share one conversation; a third item of this test watches the poked one.
    EXPECT_EQ(c->DDEClientConv(), pk->DDEClientConv());
    DdeProzessMitschrift gepokt;
    gepokt.SetDdeItem(pk->ServerItem);
    gepokt.SetDdeConv(c->DDEClientConv());
    const auto laufen = [&](const std::function<bool()>& fertig, int ms) {
        return ddeWarten([&] {
            P.Simuliere();
            return fertig();
        }, ms);
    };

    // The clock's level, changing.
    QStringList gesehen;
    const bool folgt = laufen([&] {
        const QString t = c->A_Pin[0]->StringValue();
        if (c->LinkOK && !t.isEmpty() && (gesehen.isEmpty() || gesehen.back() != t))
            gesehen << t;
        return gesehen.size() >= 4;
    }, 20000);
    EXPECT_TRUE(folgt) << gesehen.join(',').toStdString();
    for (const QString& t : gesehen)
        EXPECT_TRUE(t == QStringLiteral("0") || t == QStringLiteral("5")) << gesehen.join(QLatin1Char('|')).toStdString();

    // A falling clock pokes the text.
    q->Text = QStringLiteral("von außen");
    q->Pegel = false;
    EXPECT_TRUE(laufen([&] { return gepokt.Texte.contains(QStringLiteral("von außen")); }, 5000))
        << gepokt.Texte.join(',').toStdString();

    // A second server of the same name does not serve.
    SetDDEDienstName(QStringLiteral("tessel40"));
    {
        TDDEServerConv zweiter;
        EXPECT_FALSE(zweiter.Lauschen());
        EXPECT_TRUE(zweiter.Belegt());
    }
    SetDDEDienstName({});

    // Killed: the link drops; the retries stay one per 3 s.
    programm->ende();
    EXPECT_TRUE(laufen([&] { return !c->LinkOK; }, 5000));
    const int versuche = c->DDEClientConv()->Versuche;
    QElapsedTimer weg;
    weg.start();
    programm = std::make_unique<DdeProgramm>(datei, ordner.path());
    ASSERT_TRUE(programm->lauscht(30000));
    EXPECT_TRUE(laufen([&] { return c->LinkOK; }, 3000 + 2000)) << "not linked again";
    EXPECT_LE(c->DDEClientConv()->Versuche - versuche, weg.elapsed() / 3000 + 2);
    EXPECT_TRUE(laufen([&] { return c->A_Pin[0]->StringValue() == QStringLiteral("5"); }, 5000));

    gepokt.SetDdeConv(nullptr);
    P.SimulationStop();
    programm.reset();
    HardwareDienste().Warnung = nullptr;
    qputenv("XDG_RUNTIME_DIR", altRuntime);
}

} // namespace
