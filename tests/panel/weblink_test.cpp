#include "panel/weblink.h"

#include "panel/elementklassen.h"
#include "panel/webausgabe.h"
#include "platform/peercheck.h"
#include "platform/webserverfolder.h"
#include "frontplatte_testsupport.h"
#include "tests/support/freierport.h"
#include "tests/support/prozesssignal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QImageReader>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <cstdio>

namespace {

// A hang guard for every wait on what the link, the server program or the panel brings: long, so
// a stalled machine passes too; anywhere else it comes at once.
constexpr int Frist = 30000;

// Records what reaches it from a browser.
class TAktionElement : public TTestElement {
public:
    using TTestElement::TTestElement;
    void OnWebAction(int32_t Action) override { Aktionen << Action; }
    QList<int32_t> Aktionen;
};

// The server's side of the link, scripted line by line on a free loopback port.
class LinkPeer {
public:
    LinkPeer() { EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0)); }
    explicit LinkPeer(uint16_t port) { EXPECT_TRUE(server.listen(QHostAddress::LocalHost, port)); }

    // Takes the panel's connection and proves itself with the token, as our server does.
    bool annehmen(const QByteArray& token)
    {
        if (!annehmenOhnePruefung())
            return false;
        platform::PeerCheck pruefung(platform::PeerCheck::Role::Server, token);
        senden({QString::fromLatin1(pruefung.firstLine())});
        QByteArray antwort;
        // The panel's announcing line leaves the check waiting, as on our server.
        while (pruefung.state() == platform::PeerCheck::State::Waiting && antwort.isEmpty())
            antwort = pruefung.take(zeile().toLatin1());
        if (!antwort.isEmpty())
            senden({QString::fromLatin1(antwort)});
        return pruefung.state() == platform::PeerCheck::State::Passed;
    }
    bool annehmenOhnePruefung()
    {
        if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, Frist))
            return false;
        panel = server.nextPendingConnection();
        return true;
    }
    void senden(const QStringList& zeilen)
    {
        for (const QString& z : zeilen)
            panel->write(z.toUtf8() + "\r\n");
        panel->flush();
    }
    // The next line from the panel; "<timeout>" when none came.
    QString zeile()
    {
        if (!QTest::qWaitFor([&] { return panel->canReadLine(); }, Frist))
            return QStringLiteral("<timeout>");
        QByteArray z = panel->readLine();
        EXPECT_TRUE(z.endsWith("\r\n")) << z.toStdString();
        z.chop(2);
        return QString::fromUtf8(z);
    }
    // The handshake as the server runs it; returns the panel's name and number lines.
    QStringList gruss(const QString& wurzel, const QString& nummer)
    {
        senden({QStringLiteral("Name?"), wurzel});
        QStringList l{zeile(), zeile()};
        senden({nummer});
        return l;
    }
    // A page request: the panel's lines after the count, then the server's closing line.
    QStringList seite(const QString& fpl, const QString& control)
    {
        senden({QStringLiteral("FPL=") + fpl, control});
        bool ok = false;
        const int n = zeile().toInt(&ok);
        EXPECT_TRUE(ok);
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << zeile();
        senden({QStringLiteral("fertig")});
        return l;
    }

    QTcpServer server;
    QTcpSocket* panel = nullptr;
};

class WebLinkClientTest : public FensterTest {
protected:
    WebLinkClientTest()
        : xdgAlt_(qgetenv("XDG_DATA_HOME")), laufzeitAlt_(qgetenv("XDG_RUNTIME_DIR")), nrAlt_(WebClientNr)
    {
        qputenv("XDG_DATA_HOME", ordner.path().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", laufzeit.path().toLocal8Bit());
        QFile::setPermissions(laufzeit.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        token = platform::createPeerToken(platform::peerTokenPath(platform::webServerServiceName()));
        WebClientNr = 0;
        ElementKlassen().Register<TAktionElement>(QStringLiteral("TAktionElement"));
        fp->setWindowTitle(QStringLiteral("Kessel"));
        fp->WebRefresh = 5;
        fp->WebLink().ServerProgramm.clear();
    }
    ~WebLinkClientTest() override
    {
        fp.reset();
        qputenv("XDG_DATA_HOME", xdgAlt_);
        qputenv("XDG_RUNTIME_DIR", laufzeitAlt_);
        WebClientNr = nrAlt_;
        WebServerPfad.clear();
    }
    // Publishing at any time, linked to peer, which gives the panel number nr.
    void verbinden(LinkPeer& peer, int32_t nr = 1)
    {
        fp->WebLink().Port = peer.server.serverPort();
        fp->SetWebPublishMode(2);
        ASSERT_TRUE(peer.annehmen(token));
        EXPECT_EQ(peer.gruss(WebRootOrdner(), QString::number(nr)),
                  QStringList({QStringLiteral("Kessel"), QString::number(WebClientNr)}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return WebClientNr == nr; }, Frist));
    }
    static bool hatRefresh(const QStringList& l, int s)
    {
        return l.contains(QStringLiteral("<meta http-equiv=\"refresh\" content=\"%1\">").arg(s));
    }

    QTemporaryDir laufzeit;
    QByteArray token;

private:
    QByteArray xdgAlt_, laufzeitAlt_;
    int32_t nrAlt_;
};

TEST_F(WebLinkClientTest, GreetingGivesTheNumberAndPublishesTheIcon)
{
    LinkPeer peer;
    verbinden(peer);
    ASSERT_TRUE(QFile::exists(WebTempOrdner() + QStringLiteral("1.JPG")));
    EXPECT_EQ(QImageReader(WebTempOrdner() + QStringLiteral("1.JPG")).format(), "jpeg");
    EXPECT_TRUE(fp->WebClientConnected());
    EXPECT_EQ(WebServerPfad, WebRootOrdner());
}

TEST_F(WebLinkClientTest, PagesHeadLinesControlsRefreshAndModes)
{
    auto* led = static_cast<TAktionElement*>(element(0, {10, 10, 30, 30}, "TAktionElement"));
    led->Bezeichner = QStringLiteral("A B");
    LinkPeer peer;
    verbinden(peer);
    // Keep-alive lines between requests are skipped.
    peer.senden({{}, {}});

    // Tab 12 with an empty control: the head lines, then the page heading and body.
    QStringList l = peer.seite(QStringLiteral("12"), {});
    ASSERT_GE(l.size(), 12);
    EXPECT_EQ(l[0], QStringLiteral("<head>"));
    EXPECT_TRUE(hatRefresh(l, 5));
    EXPECT_EQ(l.count(QStringLiteral("<head>")), 1);
    EXPECT_EQ(l[l.indexOf(QStringLiteral("<body onload=\"doScroll()\" onunload=\"detectScrollbar()\">")) + 1],
              QStringLiteral("<BASEFONT SIZE=\"2\">"));
    // One page: the caption alone as title, no page links.
    EXPECT_TRUE(l.contains(QStringLiteral("<TITLE>Kessel</TITLE>")));
    EXPECT_FALSE(l.join(QString()).contains(QStringLiteral("/Front?")));

    // With a control: no head lines, the heading and the control's details.
    l = peer.seite(QStringLiteral("0"), QStringLiteral("MainModul.A B"));
    ASSERT_FALSE(l.isEmpty());
    EXPECT_EQ(l[0], QStringLiteral("<BASEFONT SIZE=\"2\">"));
    EXPECT_TRUE(l.join(QString()).contains(QStringLiteral("<img src=\"/TempFiles/1.MainModul.A%20B.jpg\"")));

    // An encoded plus arrives as a blank; the next page refreshes after 5 s, once.
    fp->WebRefresh = 0;
    peer.senden({QStringLiteral("Action!"), QStringLiteral("MainModul.A%2BB"), {}, QStringLiteral("2")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !led->Aktionen.isEmpty(); }, Frist));
    EXPECT_EQ(led->Aktionen, QList<int32_t>{2});
    EXPECT_TRUE(hatRefresh(peer.seite(QStringLiteral("0"), {}), 5));
    l = peer.seite(QStringLiteral("0"), {});
    EXPECT_FALSE(l.join(QString()).contains(QStringLiteral("refresh")));

    // Numbers that are no numbers are ignored; the link stays in step.
    peer.senden({QStringLiteral("Action!"), QStringLiteral("MainModul.A B"), QStringLiteral("zwei")});
    EXPECT_TRUE(peer.seite(QStringLiteral("x"), {}).isEmpty());
    EXPECT_EQ(led->Aktionen, QList<int32_t>{2});

    // More pages: the title names the page, and every page is linked.
    seiten(2);
    fp->TabControl1->setTabText(1, QStringLiteral("Druck<2>"));
    l = peer.seite(QStringLiteral("1"), {});
    EXPECT_TRUE(l.contains(QStringLiteral("<TITLE>Kessel - Druck&lt;2&gt;</TITLE>")));
    EXPECT_TRUE(l.join(QString()).contains(
        QStringLiteral("<span style=\"font-weight:bold\"><A HREF=\"/Front?ClientNo=1&FPLNo=1\">Druck&lt;2&gt;</A></span> | ")));

    // Mode 0 keeps nothing but the head lines of a whole page.
    fp->fWebPublishMode = 0;
    l = peer.seite(QStringLiteral("0"), {});
    EXPECT_EQ(l.first(), QStringLiteral("<head>"));
    EXPECT_EQ(l.last(), QStringLiteral("<body onload=\"doScroll()\" onunload=\"detectScrollbar()\">"));
    EXPECT_TRUE(peer.seite(QStringLiteral("0"), QStringLiteral("MainModul.A B")).isEmpty());
}

TEST_F(WebLinkClientTest, ShutDownDisconnectsAndTheNextConnectKeepsTheNumber)
{
    LinkPeer peer;
    verbinden(peer);
    peer.senden({QStringLiteral("ShutDown!")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fp->WebClientConnected(); }, Frist));
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.panel->state() == QAbstractSocket::UnconnectedState; }, Frist));

    // The main window's timer connects again; the panel offers its old number.
    fp->ConnectToWebServer();
    ASSERT_TRUE(peer.annehmen(token));
    EXPECT_EQ(peer.gruss(WebRootOrdner(), QStringLiteral("1")), QStringList({QStringLiteral("Kessel"), QStringLiteral("1")}));
}

TEST_F(WebLinkClientTest, RefusesAForeignWebRootAndOverlongLines)
{
    LinkPeer peer;
    fp->WebLink().Port = peer.server.serverPort();
    fp->SetWebPublishMode(2);
    ASSERT_TRUE(peer.annehmen(token));
    peer.senden({QStringLiteral("Name?"), QStringLiteral("/tmp/")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.panel->state() == QAbstractSocket::UnconnectedState; }, Frist));
    EXPECT_FALSE(peer.panel->canReadLine()) << "no name was sent";
    EXPECT_TRUE(WebServerPfad.isEmpty());

    fp->ConnectToWebServer();
    ASSERT_TRUE(peer.annehmen(token));
    peer.panel->write(QByteArray(100 * 1024, 'x'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.panel->state() == QAbstractSocket::UnconnectedState; }, Frist));

    // Mode 0 neither connects nor starts anything.
    fp->SetWebPublishMode(0);
    fp->ConnectToWebServer();
    EXPECT_FALSE(QTest::qWaitFor([&] { return peer.server.hasPendingConnections(); }, 200));
}

TEST_F(WebLinkClientTest, AListenerWithoutTheTokenGetsNothing)
{
    const auto nichtsGesagt = [&](LinkPeer& peer, const QStringList& zuerst) {
        fp->WebLink().Port = peer.server.serverPort();
        fp->SetWebPublishMode(2);
        EXPECT_TRUE(peer.annehmenOhnePruefung());
        peer.senden(zuerst);
        peer.senden({QStringLiteral("Name?"), WebRootOrdner(), QStringLiteral("FPL=0"), {}});
        EXPECT_TRUE(QTest::qWaitFor([&] { return peer.panel->state() == QAbstractSocket::UnconnectedState; }, Frist));
        const QByteArray gesagt = peer.panel->readAll();
        EXPECT_FALSE(gesagt.contains("Kessel")) << gesagt.toStdString();
        EXPECT_FALSE(gesagt.contains("<head>")) << gesagt.toStdString();
        EXPECT_FALSE(fp->WebClientConnected());
    };
    {
        SCOPED_TRACE("straight to the greeting");
        LinkPeer peer;
        nichtsGesagt(peer, {});
    }
    {
        SCOPED_TRACE("a challenge, then a proof made with another token");
        LinkPeer peer;
        platform::PeerCheck falsch(platform::PeerCheck::Role::Server, QByteArray(32, 'x'));
        fp->WebLink().Port = peer.server.serverPort();
        fp->SetWebPublishMode(2);
        ASSERT_TRUE(peer.annehmenOhnePruefung());
        peer.senden({QString::fromLatin1(falsch.firstLine())});
        // The announcing line, then the panel's proof: neither carries the token.
        while (falsch.state() == platform::PeerCheck::State::Waiting) {
            const QString antwort = peer.zeile();
            EXPECT_FALSE(antwort.contains(QString::fromLatin1(token.toHex()))) << "the token never crosses the wire";
            falsch.take(antwort.toLatin1());
        }
        peer.senden({QString(64, QLatin1Char('0'))});
        peer.senden({QStringLiteral("Name?"), WebRootOrdner()});
        EXPECT_TRUE(QTest::qWaitFor([&] { return peer.panel->state() == QAbstractSocket::UnconnectedState; }, Frist));
        EXPECT_FALSE(peer.panel->readAll().contains("Kessel"));
    }
}

#ifdef TESSEL_WEBSERVER
// The installed server program, run by the test on a free port, with the test's folders.
class ServerProgramm {
public:
    explicit ServerProgramm(const QStringList& mehr = {})
    {
        prozess.setProgram(QStringLiteral(TESSEL_WEBSERVER));
        prozess.setArguments(QStringList{QStringLiteral("--weblink-port"), QStringLiteral("0"), QStringLiteral("--http-port"),
                                         QStringLiteral("0")} +
                             mehr);
        prozess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        prozess.start();
        EXPECT_TRUE(prozess.waitForStarted(Frist));
        // "TSWebServer10: web link on port <n>", after the line of the HTTP port
        const auto portVon = [](const QByteArray& zeile) { return uint16_t(zeile.mid(zeile.lastIndexOf(' ') + 1).toUInt()); };
        QByteArray z;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                while (prozess.canReadLine() && !z.contains("web link")) {
                    z = prozess.readLine().trimmed();
                    if (z.contains("http on port"))
                        HttpPort = portVon(z);
                }
                return z.contains("web link");
            },
            Frist));
        Port = portVon(z);
        EXPECT_NE(Port, 0) << z.toStdString();
    }
    ~ServerProgramm() { Beenden(); }
    void Beenden()
    {
        if (prozess.state() == QProcess::NotRunning)
            return;
        prozess.terminate();
        if (!prozess.waitForFinished(10000))
            prozess.kill();
    }
    QProcess prozess;
    uint16_t Port = 0;
    uint16_t HttpPort = 0;
};

TEST_F(WebLinkClientTest, WithTheServerProgramNumberIconShutDownAndReconnect)
{
    QFile::remove(platform::peerTokenPath(platform::webServerServiceName())); // the server makes its own
    auto server = std::make_unique<ServerProgramm>();
    ASSERT_NE(server->Port, 0);
    fp->WebLink().Port = server->Port;
    fp->SetWebPublishMode(2);
    ASSERT_TRUE(QTest::qWaitFor([] { return WebClientNr == 1; }, Frist));
    EXPECT_TRUE(fp->WebClientConnected());
    EXPECT_EQ(WebServerPfad, platform::webServerRootDir());
    ASSERT_TRUE(QTest::qWaitFor([] { return QFile::exists(WebTempOrdner() + QStringLiteral("1.JPG")); }, Frist));
    EXPECT_EQ(QImageReader(WebTempOrdner() + QStringLiteral("1.JPG")).format(), "jpeg");

    // Ending, the server says "ShutDown!": the panel lets go.
    server->Beenden();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fp->WebClientConnected(); }, Frist));

    // A new server counts from 0 again; the timer's connect offers the old number, which stays.
    server = std::make_unique<ServerProgramm>();
    ASSERT_NE(server->Port, 0);
    fp->WebLink().Port = server->Port;
    fp->ConnectToWebServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fp->WebClientConnected(); }, Frist));
    QTest::qWait(200);
    EXPECT_EQ(WebClientNr, 1);
}

// The server programs of this test's runtime folder that are running (their process ids).
QList<qint64> laufendeServer(const QString& laufzeit)
{
    QList<qint64> ids;
    const QByteArray kennung = "XDG_RUNTIME_DIR=" + QFile::encodeName(laufzeit) + '\0';
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid)), umgebung(QStringLiteral("/proc/%1/environ").arg(pid));
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "TSWebServer10" ||
            !umgebung.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        if ((umgebung.readAll() + '\0').contains(kennung) && !status.readAll().contains("State:\tZ"))
            ids << pid.toLongLong();
    }
    return ids;
}

// The server (with its window) is ended by SIGTERM while this panel publishes. Asked to connect
// again while the old server is still ending, the panel waits for it to go, then starts exactly
// one new server, however often the main window's timer asks meanwhile.
TEST_F(WebLinkClientTest, AfterTheServerEndedExactlyOneNewServerIsStarted)
{
    QFile::remove(platform::peerTokenPath(platform::webServerServiceName()));
    // The new server takes any free HTTP port and opens no browser: its settings say so.
    QDir().mkpath(platform::webServerDataDir());
    QFile einstellungen(platform::webServerDataDir() + QStringLiteral("Settings.sst"));
    ASSERT_TRUE(einstellungen.open(QIODevice::WriteOnly));
    einstellungen.write(QByteArray::fromHex("080808") + "\x06\x04Test" + QByteArray::fromHex("0600" "0600" "0200"));
    einstellungen.close();
    const QString programmPfad = ProgrammPfad;
    ProgrammPfad = QFileInfo(QStringLiteral(TESSEL_WEBSERVER)).absolutePath() + QLatin1Char('/');
    const auto zurueck = qScopeGuard([&] { ProgrammPfad = programmPfad; });

    auto alt = std::make_unique<ServerProgramm>(QStringList{QStringLiteral("--window")});
    ASSERT_NE(alt->Port, 0);
    fp->WebLink().Port = alt->Port;
    fp->SetWebPublishMode(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fp->WebClientConnected() && WebClientNr == 1; }, Frist));
    EXPECT_EQ(fp->WebLink().GestarteterServer, 0) << "the panel found the running server";
    const qint64 altePid = alt->prozess.processId();

    signalSenden(altePid, SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fp->WebClientConnected(); }, Frist)) << "ShutDown! reached the panel";
    // The main window's timer, at the worst moment and then again and again.
    QElapsedTimer seit;
    seit.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            fp->ConnectToWebServer();
            return fp->WebClientConnected();
        },
        Frist));
    const qint64 neu = fp->WebLink().GestarteterServer;
    std::printf("[ connected to the new server %lld ms after the old one was told to end ]\n", static_cast<long long>(seit.elapsed()));
    EXPECT_TRUE(alt->prozess.state() == QProcess::NotRunning || alt->prozess.waitForFinished(Frist));
    EXPECT_EQ(alt->prozess.exitCode(), 0);
    ASSERT_NE(neu, 0);
    for (int i = 0; i < 10; ++i) {
        fp->ConnectToWebServer();
        QTest::qWait(50);
    }
    EXPECT_EQ(laufendeServer(laufzeit.path()), QList<qint64>{neu});
    EXPECT_EQ(fp->WebLink().GestarteterServer, neu);
    EXPECT_EQ(WebClientNr, 1) << "the panel kept its number";

    signalSenden(neu, SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return laufendeServer(laufzeit.path()).isEmpty(); }, Frist));
}

// A switch whose state a browser sees on the panel page and turns with action 2. With Klicken its
// page clicks the link once, as a user would, in the browser's own session.
class TWebSchalter : public TTestElement {
public:
    using TTestElement::TTestElement;
    void GetWebActions(QStringList& WebContent) override
    {
        WebContent << QLatin1String("<A id=\"schalter\" ") + WebActionLink(2) + QStringLiteral(">Stand %1</A>").arg(Wert);
        if (Klicken)
            WebContent << QStringLiteral("<script>if (!sessionStorage.getItem(\"geklickt\")) { sessionStorage.setItem(\"geklickt\", \"1\");"
                                         " document.getElementById(\"schalter\").click(); }</script>");
    }
    bool Klicken = false;
    void OnWebAction(int32_t Action) override
    {
        if (Action == 2)
            Wert = Wert ? 0 : 1;
        TTestElement::OnWebAction(Action);
    }
};

// Runs a program to its end while this thread keeps serving the panel's link; its output.
QByteArray ausgabeVon(const QString& programm, const QStringList& argumente)
{
    QProcess p;
    p.start(programm, argumente);
    if (!p.waitForStarted(Frist))
        return {};
    QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    }
    return p.readAllStandardOutput();
}

// The whole way: a browser against the server program, which relays to this panel.
TEST_F(WebLinkClientTest, ABrowserSeesAndSwitchesTheRunningPanel)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/deps.sh)";
    ElementKlassen().Register<TWebSchalter>(QStringLiteral("TWebSchalter"));
    auto* schalter = static_cast<TWebSchalter*>(element(0, {10, 10, 40, 20}, "TWebSchalter"));
    schalter->Bezeichner = QStringLiteral("Pumpe");
    QFile::remove(platform::peerTokenPath(platform::webServerServiceName()));
    ServerProgramm server;
    ASSERT_NE(server.HttpPort, 0);
    fp->WebLink().Port = server.Port;
    fp->SetWebPublishMode(2);
    // The server program starts first: on a small busy machine that alone may take seconds.
    ASSERT_TRUE(QTest::qWaitFor([] { return WebClientNr == 1; }, 30000));

    QTemporaryDir profil;
    const QString basis = QStringLiteral("http://127.0.0.1:%1").arg(server.HttpPort);
    // The panel's page reloads itself after 5 s: the browser's virtual time ends before, or it
    // would be caught in the reload with nothing to show.
    // A browser that leaves nothing on its output did not get to load the page (its profile may
    // still be held by the one before, on a loaded machine): it is started again, twice at most,
    // each time with a profile of its own.
    const auto domEinmal = [&](const QString& ziel, const QString& ordner) {
        return ausgabeVon(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                                     QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                                     QStringLiteral("--disable-background-networking"),
                                     QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                                     QStringLiteral("--user-data-dir=") + ordner,
                                     QStringLiteral("--virtual-time-budget=3000"), QStringLiteral("--dump-dom"), basis + ziel});
    };
    const auto dom = [&](const QString& ziel) {
        QByteArray seite = domEinmal(ziel, profil.path());
        for (int versuch = 0; versuch < 2 && seite.trimmed().isEmpty(); ++versuch) {
            QTest::qWait(500);
            const QTemporaryDir frisch;
            seite = domEinmal(ziel, frisch.path());
        }
        return seite;
    };

    const QByteArray home = dom(QStringLiteral("/"));
    EXPECT_TRUE(home.contains("Kessel")) << home.toStdString();
    EXPECT_TRUE(home.contains("TempFiles")) << "the thumbnail: " << home.toStdString();

    const QByteArray front = dom(QStringLiteral("/Front?ClientNo=1&FPLNo=0"));
    EXPECT_TRUE(front.contains("Stand 0")) << front.toStdString();
    const QRegularExpressionMatch link =
        QRegularExpression(QStringLiteral("/Details\\?[^\"]*Action=2")).match(QString::fromUtf8(front));
    ASSERT_TRUE(link.hasMatch()) << front.toStdString();

    // Clicked on its page, it turns the switch; the redirect leads back to the panel's page, which
    // shows the new state once the panel has taken the action (the redirect allows 100 ms for
    // that, which a loaded machine may exceed: then the next fetch shows it).
    schalter->Klicken = true;
    const QByteArray nachKlick = dom(QStringLiteral("/Front?ClientNo=1&FPLNo=0"));
    schalter->Klicken = false;
    EXPECT_EQ(schalter->Wert, 1);
    EXPECT_TRUE(nachKlick.contains("Stand 1") || dom(QStringLiteral("/Front?ClientNo=1&FPLNo=0")).contains("Stand 1"))
        << nachKlick.toStdString();

    // A change made in the panel shows in the next page.
    schalter->Wert = 7;
    EXPECT_TRUE(dom(QStringLiteral("/Front?ClientNo=1&FPLNo=0")).contains("Stand 7"));

    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        return;
    struct Fall {
        const char* pfad;
        const char* status;
        const char* enthaelt;
    };
    // The action link taken out of its page, without that page's session, does nothing.
    const QString ohneSitzung = basis + link.captured().replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    for (const Fall& f : {Fall{"/front", "404", "Diese Seite gibt es nicht."}, Fall{"/Front?ClientNo=1&FplNo=0", "200", "Stand 7"},
                          Fall{"/../etc/passwd", "404", ""}, Fall{"/%2e%2e/etc/passwd", "404", ""},
                          Fall{"/TempFiles/..%5C..%5Cx", "404", ""}}) {
        SCOPED_TRACE(f.pfad);
        const QByteArray antwort = ausgabeVon(curl, {QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--path-as-is"),
                                                     basis + QString::fromLatin1(f.pfad)});
        EXPECT_TRUE(antwort.startsWith(QByteArray("HTTP/1.1 ") + f.status)) << antwort.left(200).toStdString();
        EXPECT_TRUE(antwort.contains(f.enthaelt));
    }
    const QByteArray fremd = ausgabeVon(curl, {QStringLiteral("-s"), QStringLiteral("-i"), ohneSitzung});
    EXPECT_TRUE(fremd.startsWith("HTTP/1.1 403")) << fremd.left(200).toStdString();
    EXPECT_TRUE(fremd.contains("nicht ausgeführt"));
    EXPECT_EQ(schalter->Wert, 7);
}

TEST_F(WebLinkClientTest, StartsTheInstalledServerWhenNoneRuns)
{
    QFile::remove(platform::peerTokenPath(platform::webServerServiceName()));
    const uint16_t port = FreierTcpPort();
    ASSERT_NE(port, 0);
    const QString programmPfad = ProgrammPfad;
    ProgrammPfad = QFileInfo(QStringLiteral(TESSEL_WEBSERVER)).absolutePath() + QLatin1Char('/');
    fp->WebServerProgramm = QStringLiteral("/bin/false"); // what a project names is never started
    fp->WebLink().Port = port;
    fp->SetWebPublishMode(2);
    const qint64 pid = fp->WebLink().GestarteterServer;
    ProgrammPfad = programmPfad;
    ASSERT_NE(pid, 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return WebClientNr == 1; }, Frist));
    EXPECT_TRUE(fp->WebClientConnected());
    signalSenden(pid, SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fp->WebClientConnected(); }, Frist));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(pid_t(pid), 0) != 0; }, Frist)) << "the server ended";
}
#endif

} // namespace
