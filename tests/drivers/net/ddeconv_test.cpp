// DDE links over the per-user local socket: two endpoints in this process under different
// service names, raw peers that fail the check or send too much, the connection limit, and a
// second program of the same name.

#include "drivers/net/ddeconv.h"

#include "base/publics.h"
#include "core/ddeclientdienst.h"
#include "hardware/hardwaredienste.h"
#include "platform/peercheck.h"
#include "tests/drivers/net/dde_testhelper.h"
#include "tests/drivers/net/net_testhelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A peer speaking the protocol by hand: the check with the token given, then raw bytes.
struct DdeRoherPeer {
    explicit DdeRoherPeer(const QString& pfad)
    {
        s.connectToServer(pfad);
        s.waitForConnected(2000);
    }
    // Opens with the announcing line as a client does; true once the server took the proof,
    // false when it hung up, or said nothing for `ms`. With `zoegernMs` each line is answered
    // only that long after it came (a busy core).
    bool pruefen(const QByteArray& token, int ms = 30000, int zoegernMs = 0)
    {
        platform::PeerCheck c(platform::PeerCheck::Role::Client, token);
        s.write(c.announceLine() + "\r\n");
        s.flush();
        while (c.state() == platform::PeerCheck::State::Waiting) {
            if (!ddeWarten([&] { return s.canReadLine() || s.state() != QLocalSocket::ConnectedState; }, ms) ||
                !s.canReadLine())
                return false;
            if (zoegernMs > 0)
                ddeWarten([] { return false; }, zoegernMs);
            QByteArray zeile;
            bool zuLang = false;
            if (!platform::readPeerCheckLine(s, zeile, zuLang))
                return false;
            const QByteArray antwort = c.take(zeile);
            if (!antwort.isEmpty())
                s.write(antwort + "\r\n");
        }
        return c.state() == platform::PeerCheck::State::Passed;
    }
    bool geschlossen(int ms = 30000)
    {
        return ddeWarten([&] { return s.state() == QLocalSocket::UnconnectedState; }, ms);
    }
    QLocalSocket s;
};

class DDEConv : public ::testing::Test {
protected:
    void SetUp() override
    {
        altRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(ddeLaufordner(ordner, QStringLiteral("run"))));
        HardwareDienste().Warnung = [this](const QString&, const QString& text) { meldungen << text; };
        DDEServerConvFreigeben();
        // This process serves as "ddeserver" ...
        SetDDEDienstName(QStringLiteral("ddeserver"));
        ASSERT_TRUE(DDEServerConv().Lauschen());
        DDEServerConv().Anhaengen(&item);
        // ... and its clients speak as another program.
        SetDDEDienstName(QStringLiteral("ddeclient"));
        clientItem.LinkOK = &linkOK;
    }
    void TearDown() override
    {
        clientItem.SetDdeConv(nullptr);
        if (DDEClientKonversationenFreigeben)
            DDEClientKonversationenFreigeben();
        DDEServerConvFreigeben();
        SetDDEDienstName({});
        HardwareDienste().Warnung = nullptr;
        qputenv("XDG_RUNTIME_DIR", altRuntime);
    }
    TDDEClientConv* verbinden(const QString& dienst, const QString& thema = QStringLiteral("DDE"))
    {
        TDDEClientConv* c = DDEKonversation(dienst, thema);
        clientItem.SetDdeItem(QStringLiteral("main_ddes1_s0"));
        clientItem.SetDdeConv(c);
        c->SetLink();
        return c;
    }
    QString pfad() const { return DDESocketPfad(QStringLiteral("ddeserver")); }
    QByteArray token() const { return platform::sharedPeerToken(QStringLiteral("TesselDDE"), false); }

    QTemporaryDir ordner;
    QByteArray altRuntime;
    QStringList meldungen;
    TDDEServerItem item{QStringLiteral("MAIN_DDES1_S0")};
    TDDEClientItem clientItem;
    bool linkOK = false;
};

TEST(DDERahmen, FramesRoundTripAndBadOnesAreRefused)
{
    QByteArray puffer = DDERahmen(TDDEArt::Poke, "MAIN_DDES1_S0", "Text") + DDERahmen(TDDEArt::Advise, "x");
    TDDENachricht n;
    const QByteArray ganz = puffer;
    QByteArray teil = ganz.left(7);
    EXPECT_EQ(DDERahmenLesen(teil, n), TDDELesen::Unvollstaendig);
    ASSERT_EQ(DDERahmenLesen(puffer, n), TDDELesen::Fertig);
    EXPECT_EQ(n.Art, TDDEArt::Poke);
    EXPECT_EQ(n.Name, "MAIN_DDES1_S0");
    EXPECT_EQ(n.Text, "Text");
    ASSERT_EQ(DDERahmenLesen(puffer, n), TDDELesen::Fertig);
    EXPECT_EQ(n.Art, TDDEArt::Advise);
    EXPECT_TRUE(puffer.isEmpty());

    // Names over 255 bytes and texts over 64 KiB are cut by the sender.
    QByteArray lang = DDERahmen(TDDEArt::Daten, QByteArray(300, 'n'), QByteArray(70000, 't'));
    ASSERT_EQ(DDERahmenLesen(lang, n), TDDELesen::Fertig);
    EXPECT_EQ(n.Name.size(), DDEMaxNameBytes);
    EXPECT_EQ(n.Text.size(), DDEMaxTextBytes);

    struct Fall {
        const char* was;
        QByteArray bytes;
    };
    const Fall faelle[] = {
        {"length over the limit", QByteArray("\xff\xff\xff\x7f\x05\x00", 6)},
        {"length below kind and name", QByteArray("\x01\x00\x00\x00\x05", 5)},
        {"unknown kind", QByteArray("\x02\x00\x00\x00\x09\x00", 6)},
        {"name past the payload", QByteArray("\x03\x00\x00\x00\x05\x09x", 7)},
    };
    for (const Fall& f : faelle) {
        QByteArray b = f.bytes;
        EXPECT_EQ(DDERahmenLesen(b, n), TDDELesen::Fehler) << f.was;
    }
}

TEST_F(DDEConv, AClientOfAnotherProgramFollowsAnItemAndPokesIt)
{
    TDDEClientConv* c = verbinden(QStringLiteral("DDESERVER")); // the service in other case
    EXPECT_FALSE(c->Lokal());
    ASSERT_TRUE(ddeWarten([&] { return linkOK; }));
    // The item's text at once, then every change.
    ASSERT_TRUE(ddeWarten([&] { return clientItem.Text == QStringLiteral("0"); }));
    item.SetText(QStringLiteral("Grüße"));
    ASSERT_TRUE(ddeWarten([&] { return clientItem.Text == QStringLiteral("Grüße"); }));
    const uint32_t stand = clientItem.Stand;
    item.SetText(QStringLiteral("Grüße")); // unchanged: nothing sent
    c->PokeData(QStringLiteral("MAIN_DDES1_S0"), QByteArray("gepokt\0Rest", 11));
    ASSERT_TRUE(ddeWarten([&] { return item.Text() == QStringLiteral("gepokt"); }));
    ASSERT_TRUE(ddeWarten([&] { return clientItem.Text == QStringLiteral("gepokt"); }));
    EXPECT_EQ(clientItem.Stand, stand + 1);

    // The server goes: the link is lost, and nothing spins; it comes back: linked at the next try.
    DDEServerConv().Abhaengen(&item);
    DDEServerConvFreigeben();
    ASSERT_TRUE(ddeWarten([&] { return !linkOK; }));
    EXPECT_FALSE(c->SetLink());
    ASSERT_TRUE(ddeWarten([&] { return !c->Fehler.isEmpty(); }));
    SetDDEDienstName(QStringLiteral("ddeserver"));
    ASSERT_TRUE(DDEServerConv().Lauschen());
    DDEServerConv().Anhaengen(&item);
    SetDDEDienstName(QStringLiteral("ddeclient"));
    item.SetText(QStringLiteral("wieder da"));
    c->SetLink();
    ASSERT_TRUE(ddeWarten([&] { return linkOK && clientItem.Text == QStringLiteral("wieder da"); }));
    // The failed try was told once.
    EXPECT_EQ(meldungen.filter(QStringLiteral("ddeserver"), Qt::CaseInsensitive).size(), 1) << meldungen.join('\n').toStdString();
}

TEST_F(DDEConv, AWrongTopicOrAnUnknownServiceGivesNoLink)
{
    struct Fall {
        const char* dienst;
        const char* thema;
    };
    for (const Fall& f : {Fall{"ddeserver", "System"}, Fall{"niemand", "DDE"}}) {
        TDDEClientConv* c = verbinden(QString::fromLatin1(f.dienst), QString::fromLatin1(f.thema));
        ASSERT_TRUE(ddeWarten([&] { return !c->Fehler.isEmpty(); })) << f.dienst;
        EXPECT_FALSE(c->Verbunden()) << f.dienst;
        EXPECT_FALSE(linkOK);
    }
}

TEST_F(DDEConv, PeersWithoutTheTokenOrWithAnOversizeFrameAreClosedAndChangeNothing)
{
    TDDEClientConv* c = verbinden(QStringLiteral("ddeserver"));
    ASSERT_TRUE(ddeWarten([&] { return linkOK; }));

    // A program of another user: its own runtime folder, its own token.
    QTemporaryDir anderer;
    const QByteArray fremd = platform::createPeerToken(ddeLaufordner(anderer, QStringLiteral("run")) + "/x.token");
    ASSERT_FALSE(fremd.isEmpty());
    DdeRoherPeer f(pfad());
    EXPECT_FALSE(f.pruefen(fremd));
    EXPECT_TRUE(f.geschlossen());

    // Ours, but a frame announced beyond the limit after a poke that never completes.
    DdeRoherPeer g(pfad());
    ASSERT_TRUE(g.pruefen(token()));
    g.s.write(DDERahmen(TDDEArt::Link, "DDE"));
    g.s.write(QByteArray("\xff\xff\x10\x00\x05\x0dMAIN_DDES1_S0boese", 23));
    EXPECT_TRUE(g.geschlossen());

    // Before the link nothing but a link is taken.
    DdeRoherPeer h(pfad());
    ASSERT_TRUE(h.pruefen(token()));
    h.s.write(DDERahmen(TDDEArt::Poke, "MAIN_DDES1_S0", "boese"));
    EXPECT_TRUE(h.geschlossen());

    EXPECT_EQ(item.Text(), QStringLiteral("0"));
    EXPECT_EQ(DDEServerConv().Abgewiesen, 3);
    EXPECT_TRUE(linkOK); // the others' connection goes on
    item.SetText(QStringLiteral("noch da"));
    EXPECT_TRUE(ddeWarten([&] { return clientItem.Text == QStringLiteral("noch da"); }));
    (void)c;
}

TEST_F(DDEConv, APeerSilentInTheCheckIsClosed)
{
    DDEServerConv().PruefMs = 50;
    DdeRoherPeer stumm(pfad());
    EXPECT_TRUE(stumm.geschlossen());
    EXPECT_EQ(DDEServerConv().Abgewiesen, 1);
}

// A partner that links, asks for an item and then reads nothing: the data waiting for it stay
// within DDEMaxUngesendet; then it is reported with its process and closed, and the other
// partners go on.
TEST_F(DDEConv, APartnerThatStopsReadingIsBoundedReportedAndClosed)
{
    verbinden(QStringLiteral("ddeserver"));
    ASSERT_TRUE(ddeWarten([&] { return linkOK; }));
    DdeRoherPeer p(pfad());
    ASSERT_TRUE(p.pruefen(token()));
    p.s.write(DDERahmen(TDDEArt::Link, "DDE"));
    p.s.write(DDERahmen(TDDEArt::Advise, "MAIN_DDES1_S0"));
    ASSERT_TRUE(ddeWarten([&] { return p.s.bytesAvailable() > 0; }));
    // From here on the partner takes no more than its socket's own buffers hold.
    p.s.setReadBufferSize(1);
    const int verbindungen = DDEServerConv().Verbindungen();

    const QString block(1000, QLatin1Char('x'));
    int gesendet = 0;
    for (int i = 0; i < 20000 && DDEServerConv().Ueberlaufen == 0; ++i) {
        item.SetText(block + QString::number(i));
        gesendet += 1000;
        if (i % 10 == 0)
            QCoreApplication::processEvents();
    }
    EXPECT_EQ(DDEServerConv().Ueberlaufen, 1);
    EXPECT_GT(gesendet, DDEMaxUngesendet) << "the bound, not the test, ended it";
    ASSERT_TRUE(ddeWarten([&] { return DDEServerConv().Verbindungen() == verbindungen - 1; }));
    ASSERT_EQ(meldungen.size(), 1);
    EXPECT_TRUE(meldungen[0].contains(QString::number(QCoreApplication::applicationPid()))) << meldungen[0].toStdString();
    EXPECT_TRUE(meldungen[0].contains(QStringLiteral("1024"))) << meldungen[0].toStdString();

    // The partner that reads still gets every change.
    item.SetText(QStringLiteral("weiter"));
    EXPECT_TRUE(ddeWarten([&] { return clientItem.Text == QStringLiteral("weiter"); }));
}

TEST_F(DDEConv, The65thConnectionClosesTheLongestIdle)
{
    std::vector<std::unique_ptr<DdeRoherPeer>> peers;
    for (int i = 0; i < DDEMaxVerbindungen; ++i) {
        peers.push_back(std::make_unique<DdeRoherPeer>(pfad()));
        ASSERT_TRUE(ddeWarten([&] { return DDEServerConv().Verbindungen() == i + 1; }));
    }
    // The first speaks last, so the second is the longest idle.
    QThread::msleep(5);
    ASSERT_TRUE(peers[0]->pruefen(token()));
    ASSERT_TRUE(ddeWarten([&] { return DDEServerConv().Verbindungen() == DDEMaxVerbindungen; }));
    DdeRoherPeer neu(pfad());
    ASSERT_TRUE(peers[1]->geschlossen());
    EXPECT_EQ(DDEServerConv().Verdraengt, 1);
    EXPECT_EQ(peers[0]->s.state(), QLocalSocket::ConnectedState);
    EXPECT_TRUE(neu.pruefen(token()));
}

// Strangers flood the server, 2000 connections a second, saying nothing: a partner's standing
// link is never closed for them and keeps its updates, and a new partner gets a place and proves
// itself meanwhile.
TEST_F(DDEConv, AFloodOfStrangersClosesNoLinkAndLetsANewPartnerIn)
{
    verbinden(QStringLiteral("ddeserver"));
    ASSERT_TRUE(ddeWarten([&] { return linkOK; }));
    nettest::VerbindungsFlut flut(pfad(), 2000);
    ASSERT_TRUE(ddeWarten([&] { return DDEServerConv().Verdraengt >= 2 * DDEMaxVerbindungen; }, 30000));
    int versuche = 0;
    std::unique_ptr<DdeRoherPeer> neu;
    QElapsedTimer t;
    t.start();
    while (!t.hasExpired(30000)) {
        ++versuche;
        neu = std::make_unique<DdeRoherPeer>(pfad());
        if (neu->pruefen(token(), 3000)) // a try the flood left waiting unserved gives way to the next
            break;
        neu.reset();
    }
    std::printf("[ the new partner proved itself: %s after %d tries, %lld ms ]\n", neu ? "yes" : "no", versuche,
                static_cast<long long>(t.elapsed()));
    ASSERT_TRUE(neu);
    // A thousand more strangers close neither link.
    const int bisher = DDEServerConv().Verdraengt;
    ASSERT_TRUE(ddeWarten([&] { return DDEServerConv().Verdraengt >= bisher + 1000; }, 30000));
    EXPECT_EQ(neu->s.state(), QLocalSocket::ConnectedState);
    item.SetText(QStringLiteral("während"));
    EXPECT_TRUE(ddeWarten([&] { return clientItem.Text == QStringLiteral("während"); }));
    EXPECT_TRUE(linkOK);
}

// A partner on a busy core answers each line of the check only 300 ms after it came: among
// strangers flooding the server it keeps its place, once announced, while it answers.
TEST_F(DDEConv, ASlowPartnerProvesItselfDuringAFlood)
{
    nettest::VerbindungsFlut flut(pfad(), 2000);
    ASSERT_TRUE(ddeWarten([&] { return DDEServerConv().Verdraengt >= 2 * DDEMaxVerbindungen; }, 30000));
    int versuche = 0;
    bool bewiesen = false;
    QElapsedTimer t;
    t.start();
    while (!bewiesen && !t.hasExpired(30000)) {
        ++versuche;
        DdeRoherPeer neu(pfad());
        bewiesen = neu.pruefen(token(), 3000, 300);
    }
    std::printf("[ the slow partner proved itself: %s after %d tries, %lld ms ]\n", bewiesen ? "yes" : "no", versuche,
                static_cast<long long>(t.elapsed()));
    EXPECT_TRUE(bewiesen);
}

// A client conversation started while strangers flood the server, 2000 a second: it links within
// half a minute, on a busy machine too (on an idle one at its first attempt), as an attempt
// connects again each time the server closes it for want of room.
TEST_F(DDEConv, AClientLinksWithinHalfAMinuteDuringAFlood)
{
    nettest::VerbindungsFlut flut(pfad(), 2000);
    ASSERT_TRUE(ddeWarten([&] { return DDEServerConv().Verdraengt >= 2 * DDEMaxVerbindungen; }, 30000));
    TDDEClientConv* c = verbinden(QStringLiteral("ddeserver"));
    QElapsedTimer t;
    t.start();
    while (!ddeWarten([&] { return linkOK; }, DDEPruefMs + 1000) && !t.hasExpired(30000))
        c->SetLink();
    std::printf("[ linked: %s after %d attempts (%d connects within them), %lld ms ]\n", linkOK ? "yes" : "no", c->Versuche,
                c->Versuche + c->Nachgeholt, static_cast<long long>(t.elapsed()));
    EXPECT_TRUE(linkOK) << c->Fehler.toStdString();
}

TEST_F(DDEConv, ASecondProgramOfTheSameNameDoesNotServeAndSaysSoOnce)
{
    SetDDEDienstName(QStringLiteral("DdeServer"));
    TDDEServerConv zweiter;
    EXPECT_FALSE(zweiter.Lauschen());
    EXPECT_FALSE(zweiter.Lauschen());
    EXPECT_TRUE(zweiter.Belegt());
    EXPECT_EQ(meldungen.size(), 1);
    EXPECT_TRUE(meldungen.value(0).contains(QStringLiteral("DdeServer")));

    // A socket left behind by a program that ended without cleaning up is replaced.
    SetDDEDienstName(QStringLiteral("verlassen"));
    const QByteArray alt = QFile::encodeName(DDESocketPfad(QStringLiteral("verlassen")));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un adr{};
    adr.sun_family = AF_UNIX;
    std::memcpy(adr.sun_path, alt.constData(), size_t(alt.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&adr), sizeof adr), 0);
    ::close(fd);
    TDDEServerConv dritter;
    EXPECT_TRUE(dritter.Lauschen());
    EXPECT_FALSE(dritter.Belegt());
    SetDDEDienstName(QStringLiteral("ddeclient"));
}

} // namespace
