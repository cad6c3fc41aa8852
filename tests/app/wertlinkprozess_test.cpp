// Two programs linked by value: a second tessel40, started with a project this test writes,
// sends a counter over the value link; a driver in this process receives every step, also while
// strangers flood the second program's port.

#include "tests/support/platinebau.h"
#include "components/logic/logikregister.h"
#include "components/logic/masse.h"
#include "components/logic/takt.h"
#include "components/logic/zaehler.h"
#include "core/bthardware.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "core/segment.h"
#include "drivers/net/netklassen.h"
#include "drivers/net/tcp.h"
#include "drivers/net/tsserver.h"
#include "hardware/treiberklassen.h"
#include "panel/frontplatte.h"
#include "panel/frontplattenprojekt.h"
#include "tests/support/freierport.h"
#include "tests/support/verbindungsflut.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <memory>
#include <vector>

namespace {

bool prozessWarten(const std::function<bool()>& fertig, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!fertig()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(500);
    }
    return true;
}

// `flutProSekunde` > 0: strangers from this address connect that often from the client's start
// on (the server's program must go on taking them in turns, its window and passes between).
void zaehlerUeberDenLink(int flutProSekunde)
{
    QTemporaryDir ordner;
    const QByteArray altRuntime = qgetenv("XDG_RUNTIME_DIR"), altConfig = qgetenv("XDG_CONFIG_HOME");
    QDir(ordner.path()).mkdir(QStringLiteral("run"));
    QFile::setPermissions(ordner.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(ordner.filePath(QStringLiteral("run"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ordner.filePath(QStringLiteral("config"))));
    RegisterKernKlassen();
    RegisterLogikBauteile();
    RegisterNetTreiber();

    const uint16_t port = FreierTcpPort();
    ASSERT_NE(port, 0);
    constexpr uint8_t kanal = 12;

    // Written with its (empty) front panel, as the program reads projects. Clock -> 4-bit counter -> the low four transmit pins of a server-role driver; supply on
    // "Transmit Enable".
    const QString datei = ordner.filePath(QStringLiteral("Zaehler.prj"));
    {
        TFrontplatte fenster; // hidden: the panel's part of the file is written from it
        TProjekt p(std::make_unique<TFrontplattenProjekt>());
        TPlatine& P = p.Haupt();
        auto* takt = TestSetzen(P, new TBTTaktgeber, QPoint(400, 400));
        // A count every 400 ms: the sending driver pauses 100 ms after each value, and a step
        // every 100 ms lost one whenever a busy machine stretched that pause.
        takt->TaktFaktor = 4;
        auto* z = TestSetzen(P, new TBTZaehler("TBTCNT4"), QPoint(2000, 400));
        auto* vcc = TestSetzen(P, new TBTVcc, QPoint(400, 3000));
        std::unique_ptr<TTCP> d(static_cast<TTCP*>(TreiberKlassen().Create(QStringLiteral("TTCP"))));
        d->csType = csServer;
        d->TCP_Port = port;
        d->Channel = kanal;
        d->setSignalType(stDigital);
        auto* hw = new TBTHardware;
        hw->SetzeTreiber(std::move(d));
        TestSetzen(P, hw, QPoint(8000, 6000));
        ASSERT_EQ(hw->E_Pin.size(), 17u);
        TestDraht(P, takt->A_Pin[0]->Pos, z->E_Pin[TBTZaehler::E_CK]->Pos, 1600);
        // Counter outputs: /RCO, Q3, Q2, Q1, Q0 from the top.
        for (int bit = 0; bit < 4; ++bit)
            TestDraht(P, z->A_Pin[size_t(4 - bit)]->Pos, hw->E_Pin[size_t(bit)]->Pos, 5000 + 200 * bit);
        TestDraht(P, vcc->A_Pin[0]->Pos, hw->E_Pin[16]->Pos, 6000);
        QString fehler;
        ASSERT_TRUE(p.Speichern(datei, &fehler)) << fehler.toStdString();
        TProjekt geladen(std::make_unique<TFrontplattenProjekt>());
        ASSERT_TRUE(geladen.Laden(datei, &fehler)) << fehler.toStdString();
    }

    QProcess tessel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), ordner.path());
    tessel.setProcessEnvironment(env);
    tessel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tessel.start(QStringLiteral(TESSEL40_PROGRAM), {datei, QStringLiteral("/RUN")});
    ASSERT_TRUE(tessel.waitForStarted(10000));
    // The listener opens once the program runs its project.
    const bool lauscht = prozessWarten([&] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(200);
    }, 30000);
    if (!lauscht) {
        tessel.kill();
        tessel.waitForFinished(5000);
        FAIL() << "the second program never listened";
    }

    std::optional<testkit::VerbindungsFlut> flut;
    if (flutProSekunde > 0)
        flut.emplace(port, flutProSekunde);
    QElapsedTimer seitStart;
    seitStart.start();
    std::unique_ptr<TTCP> c(static_cast<TTCP*>(TreiberKlassen().Create(QStringLiteral("TTCP"))));
    c->TCP_Port = port;
    c->Channel = kanal;
    c->setSignalType(stDigital);
    // Enabled, so the link opens with a channel request that the other program answers.
    c->OutPort->PinListe.back()->setBoolStatus(true);
    c->SimStart();
    std::vector<int> schritte;
    const bool genug = prozessWarten([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        c->MachEsJetzt();
        if (c->InPort->PinListe.back()->GetStatus() > 2.5L) {
            const int w = c->InPort->getPortWord();
            if (schritte.empty() || schritte.back() != w)
                schritte.push_back(w);
        }
        return schritte.size() >= 13;
    }, 30000);
    std::printf("[ %d strangers a second: %zu steps in %lld ms; %d strangers closed ]\n", flutProSekunde, schritte.size(),
                static_cast<long long>(seitStart.elapsed()), flut ? flut->Geschlossen() : 0);
    flut.reset();
    c->SimStop();
    LinkClients().Clear();
    tessel.terminate();
    if (!tessel.waitForFinished(5000)) {
        tessel.kill();
        tessel.waitForFinished(5000);
    }
    qputenv("XDG_RUNTIME_DIR", altRuntime);
    qputenv("XDG_CONFIG_HOME", altConfig);

    ASSERT_TRUE(genug) << schritte.size() << " steps";
    // The first word may be the 0 shown before the answer came; from the answer on every step is
    // there: one up, 15 wraps to 0. The open transmit pins read high and stay so.
    for (size_t i = 2; i < schritte.size(); ++i) {
        EXPECT_EQ(schritte[i] & 15, ((schritte[i - 1] & 15) + 1) % 16) << "step " << i;
        EXPECT_EQ(schritte[i] >> 4, schritte[1] >> 4) << "step " << i;
    }
}

TEST(WertLinkProzess, ASecondProgramSendsItsCounterAndEveryStepArrives) { zaehlerUeberDenLink(0); }

// 20,000 strangers a second, faster than a program takes newcomers: the link comes and every
// step arrives within the same half minute.
TEST(WertLinkProzess, EveryStepArrivesWhileStrangersFloodTheSecondProgram) { zaehlerUeberDenLink(20000); }

} // namespace
