// The real tessel40 on an X server of the test's own, its run started with F9 and stopped with
// Escape in the front panel twenty times, as a user does: a K8055 board (the stand-in library in
// the program's "lib" folder), a DDE client whose partner is this process, and a value-link client
// whose server is this process. Every run links, every stop lets go, and the program ends on
// SIGTERM with nothing left hanging.

#include "core/bthardware.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "drivers/net/ddebauteile.h"
#include "drivers/net/ddeconv.h"
#include "drivers/net/netklassen.h"
#include "drivers/net/tcp.h"
#include "drivers/net/tsserver.h"
#include "drivers/usb/usbklassen.h"
#include "hardware/treiberklassen.h"
#include "panel/frontplatte.h"
#include "panel/frontplattenprojekt.h"
#include "platform/peercheck.h"
#include "tests/drivers/net/dde_testhelper.h"
#include "tests/support/platinebau.h"
#include "tests/support/xsitzung.h"
#include "tests/support/freierport.h"
#include "tests/support/prozesssignal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

constexpr uint32_t kEscape = 0xff1b;
constexpr uint32_t kF9 = 0xffc6;

// How often a call stands in the board's call file.
int lwAufrufe(const QString& datei, const QByteArray& aufruf)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(f.readAll().count(aufruf + '\n'));
}

TBTHardware* lwTreiber(TPlatine& P, const char* klasse, QPoint pos, const std::function<void(TIOInterface&)>& einrichten = {})
{
    std::unique_ptr<TIOInterface> t(TreiberKlassen().Create(QString::fromLatin1(klasse)));
    if (einrichten)
        einrichten(*t);
    auto* hw = new TBTHardware;
    hw->SetzeTreiber(std::move(t));
    return TestSetzen(P, hw, pos);
}

} // namespace

TEST(LaufWechsel, TheRealProgramRunsAndStopsByKeyTwentyTimesWithABoardADdePartnerAndAValueLink)
{
    XSitzung x;
    if (x.Display().isEmpty())
        GTEST_SKIP() << x.Fehler().toStdString();
    QTemporaryDir ordner;
    ASSERT_TRUE(ordner.isValid());
    const QByteArray altRuntime = qgetenv("XDG_RUNTIME_DIR"), altConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(ddeLaufordner(ordner, QStringLiteral("run"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ordner.filePath(QStringLiteral("config"))));
    struct Zurueck {
        QByteArray runtime, config;
        ~Zurueck()
        {
            qputenv("XDG_RUNTIME_DIR", runtime);
            qputenv("XDG_CONFIG_HOME", config);
            SetDDEDienstName(QString());
        }
    } zurueck{altRuntime, altConfig};

    // The program in a folder of its own (a link to the built one): its settings and its "lib"
    // folder, where the board's library is found, are this test's alone.
    const QString programmOrdner = ordner.filePath(QStringLiteral("programm"));
    ASSERT_TRUE(QDir().mkpath(programmOrdner + QStringLiteral("/lib")));
    const QString programm = programmOrdner + QStringLiteral("/tessel40");
    if (::link(QFile::encodeName(QStringLiteral(TESSEL40_PROGRAM)).constData(), QFile::encodeName(programm).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(TESSEL40_PROGRAM), programm));
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSEL_STANDIN_K8055_SOLO), programmOrdner + QStringLiteral("/lib/libk8055d.so")));
    const QString aufrufe = ordner.filePath(QStringLiteral("k8055.txt"));

    RegisterKernKlassen();
    RegisterNetTreiber();
    RegisterUsbTreiber();

    // This process: the value-link server and the DDE partner "Partner" with its item "X".
    const uint16_t port = FreierTcpPort();
    ASSERT_NE(port, 0);
    TTSServer wertServer(port, QString());
    ASSERT_TRUE(wertServer.SetActive(true));
    SetDDEDienstName(QStringLiteral("Partner"));
    TDDEServerConv partner;
    TDDEServerItem item(QStringLiteral("X"));
    partner.Anhaengen(&item);
    ASSERT_TRUE(partner.Lauschen());

    const QString datei = ordner.filePath(QStringLiteral("Wechsel.prj"));
    {
        TFrontplatte fenster; // hidden: the panel's part of the file is written from it
        TProjekt p(std::make_unique<TFrontplattenProjekt>());
        TPlatine& P = p.Haupt();
        lwTreiber(P, "TK8055", QPoint(400, 400));
        auto* c = TestSetzen(P, new TBT_DDE_Client, QPoint(4000, 400));
        c->ServerName = QStringLiteral("Partner");
        c->ServerTopic = QStringLiteral("DDE");
        c->ServerItem = QStringLiteral("X");
        lwTreiber(P, "TTCP", QPoint(8000, 4000), [port](TIOInterface& t) {
            auto& tcp = static_cast<TTCP&>(t);
            tcp.csType = csClient;
            tcp.TCP_Port = port;
            tcp.Channel = 3;
        });
        QString fehler;
        ASSERT_TRUE(p.Speichern(datei, &fehler)) << fehler.toStdString();
    }

    QProcess tessel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.Display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), ordner.path());
    env.insert(QStringLiteral("TESSEL_STANDIN_PROTOKOLL"), aufrufe);
    env.remove(QStringLiteral("XAUTHORITY"));
    tessel.setProcessEnvironment(env);
    tessel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tessel.start(programm, {datei, QStringLiteral("/RUN")});
    ASSERT_TRUE(tessel.waitForStarted(10000));
    struct Ende {
        QProcess& p;
        ~Ende()
        {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
    } ende{tessel};

    int item_ = 0;
    // A run: linked both ways, the board opened once more and read a few times (the board
    // pauses 10 ms after each call, so the key comes mostly while a pass waits).
    const auto laeuft = [&](int oeffnungen) {
        const int gelesen = lwAufrufe(aufrufe, "ReadAllDigital()");
        return ddeWarten([&] {
            item.SetText(QString::number(++item_ % 7));
            return tessel.state() == QProcess::Running && wertServer.ServerClients() > 0 && partner.Verbindungen() > 0 &&
                   lwAufrufe(aufrufe, "OpenDevice(0)") >= oeffnungen && lwAufrufe(aufrufe, "ReadAllDigital()") >= gelesen + 5;
        }, 60000);
    };
    // A stop: the value link let go, the board closed.
    const auto steht = [&](int schliessungen) {
        return ddeWarten([&] {
            return tessel.state() == QProcess::Running && wertServer.ServerClients() == 0 &&
                   lwAufrufe(aufrufe, "CloseDevice()") >= schliessungen;
        }, 30000);
    };

    ASSERT_TRUE(laeuft(1)) << "the first run: " << wertServer.ServerClients() << " value links, " << partner.Verbindungen()
                           << " DDE links; windows: " << x.Titel().join(QStringLiteral(", ")).toStdString();
    const QString tafel = QStringLiteral("Frontplatte");
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(x.Taste(tafel, kEscape)) << x.Titel().join(QStringLiteral(", ")).toStdString();
        ASSERT_TRUE(steht(i)) << "stop " << i << ": " << wertServer.ServerClients() << " value links";
        // The board is left alone between runs.
        const int gelesen = lwAufrufe(aufrufe, "ReadAllDigital()");
        ddeWarten([] { return false; }, 200);
        EXPECT_EQ(lwAufrufe(aufrufe, "ReadAllDigital()"), gelesen);
        ASSERT_TRUE(x.Taste(tafel, kF9));
        ASSERT_TRUE(laeuft(i + 1)) << "run " << i + 1;
    }

    std::printf("[ board opened %d times, closed %d times, read %d times; windows: %s ]\n", lwAufrufe(aufrufe, "OpenDevice(0)"),
                lwAufrufe(aufrufe, "CloseDevice()"), lwAufrufe(aufrufe, "ReadAllDigital()"),
                qPrintable(x.Titel().join(QStringLiteral(", "))));
    signalSenden(tessel.processId(), SIGTERM);
    const bool beendet = ddeWarten([&] { return tessel.state() == QProcess::NotRunning; }, 60000);
    ASSERT_TRUE(beendet) << "the program waits for something";
    EXPECT_EQ(tessel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tessel.exitCode(), 0);
    EXPECT_TRUE(ddeWarten([&] { return wertServer.ServerClients() == 0; }));
    EXPECT_FALSE(platform::instanceRunning(DDESocketPfad(QStringLiteral("tessel40"))));
    EXPECT_EQ(lwAufrufe(aufrufe, "OpenDevice(0)"), lwAufrufe(aufrufe, "CloseDevice()"));
    partner.Abhaengen(&item);
}
