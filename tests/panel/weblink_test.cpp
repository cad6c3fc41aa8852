#include "panel/weblink.h"

#include "panel/elementklassen.h"
#include "panel/webausgabe.h"
#include "frontplatte_testsupport.h"

#include <QFile>
#include <QImageReader>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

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

    bool annehmen()
    {
        if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000))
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
        if (!QTest::qWaitFor([&] { return panel->canReadLine(); }, 5000))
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

class WebLinkTest : public FensterTest {
protected:
    WebLinkTest() : xdgAlt_(qgetenv("XDG_DATA_HOME")), nrAlt_(WebClientNr)
    {
        qputenv("XDG_DATA_HOME", ordner.path().toLocal8Bit());
        WebClientNr = 0;
        ElementKlassen().Register<TAktionElement>(QStringLiteral("TAktionElement"));
        fp->setWindowTitle(QStringLiteral("Kessel"));
        fp->WebRefresh = 5;
        fp->WebLink().ServerProgramm.clear();
    }
    ~WebLinkTest() override
    {
        fp.reset();
        qputenv("XDG_DATA_HOME", xdgAlt_);
        WebClientNr = nrAlt_;
        WebServerPfad.clear();
    }
    // Publishing at any time, linked to peer, which gives the panel number nr.
    void verbinden(LinkPeer& peer, int32_t nr = 1)
    {
        fp->WebLink().Port = peer.server.serverPort();
        fp->SetWebPublishMode(2);
        ASSERT_TRUE(peer.annehmen());
        EXPECT_EQ(peer.gruss(WebRootOrdner(), QString::number(nr)),
                  QStringList({QStringLiteral("Kessel"), QString::number(WebClientNr)}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return WebClientNr == nr; }, 5000));
    }
    static bool hatRefresh(const QStringList& l, int s)
    {
        return l.contains(QStringLiteral("<meta http-equiv=\"refresh\" content=\"%1\">").arg(s));
    }

private:
    QByteArray xdgAlt_;
    int32_t nrAlt_;
};

TEST_F(WebLinkTest, GreetingGivesTheNumberAndPublishesTheIcon)
{
    LinkPeer peer;
    verbinden(peer);
    ASSERT_TRUE(QFile::exists(WebTempOrdner() + QStringLiteral("1.JPG")));
    EXPECT_EQ(QImageReader(WebTempOrdner() + QStringLiteral("1.JPG")).format(), "jpeg");
    EXPECT_TRUE(fp->WebClientConnected());
    EXPECT_EQ(WebServerPfad, WebRootOrdner());
}

TEST_F(WebLinkTest, PagesHeadLinesControlsRefreshAndModes)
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
    EXPECT_TRUE(l.join(QString()).contains(QStringLiteral("<img src=\"/TempFiles/MainModul.A%20B.jpg\"")));

    // An encoded plus arrives as a blank; the next page refreshes after 5 s, once.
    fp->WebRefresh = 0;
    peer.senden({QStringLiteral("Action!"), QStringLiteral("MainModul.A%2BB"), {}, QStringLiteral("2")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !led->Aktionen.isEmpty(); }, 5000));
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

TEST_F(WebLinkTest, ShutDownDisconnectsAndTheNextConnectKeepsTheNumber)
{
    LinkPeer peer;
    verbinden(peer);
    peer.senden({QStringLiteral("ShutDown!")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fp->WebClientConnected(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.panel->state() == QAbstractSocket::UnconnectedState; }, 5000));

    // The main window's timer connects again; the panel offers its old number.
    fp->ConnectToWebServer();
    ASSERT_TRUE(peer.annehmen());
    EXPECT_EQ(peer.gruss(WebRootOrdner(), QStringLiteral("1")), QStringList({QStringLiteral("Kessel"), QStringLiteral("1")}));
}

TEST_F(WebLinkTest, RefusesAForeignWebRootAndOverlongLines)
{
    LinkPeer peer;
    fp->WebLink().Port = peer.server.serverPort();
    fp->SetWebPublishMode(2);
    ASSERT_TRUE(peer.annehmen());
    peer.senden({QStringLiteral("Name?"), QStringLiteral("/tmp/")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.panel->state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_FALSE(peer.panel->canReadLine()) << "no name was sent";
    EXPECT_TRUE(WebServerPfad.isEmpty());

    fp->ConnectToWebServer();
    ASSERT_TRUE(peer.annehmen());
    peer.panel->write(QByteArray(100 * 1024, 'x'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.panel->state() == QAbstractSocket::UnconnectedState; }, 5000));

    // Mode 0 neither connects nor starts anything.
    fp->SetWebPublishMode(0);
    fp->ConnectToWebServer();
    EXPECT_FALSE(QTest::qWaitFor([&] { return peer.server.hasPendingConnections(); }, 200));
}

} // namespace
