#include "drivers/net/tsserver.h"
#include "base/translate.h"

#include "platform/peercheck.h"
#include "tests/drivers/net/net_testhelper.h"
#include "tests/drivers/net/wertlink_testhelper.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "tests/support/freierport.h"
#include "tests/support/logfang.h"

#include <QNetworkInterface>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A value-link server running on a port free a moment ago (another if a test took that one
// meanwhile); none when no port could be had.
std::unique_ptr<TTSServer> laufenderServer(const QString& schluessel)
{
    std::unique_ptr<TTSServer> server;
    const uint16_t port = MitFreiemPort([&](uint16_t frei) {
        server = std::make_unique<TTSServer>(frei, schluessel);
        return server->SetActive(true);
    });
    return port != 0 ? std::move(server) : nullptr;
}

using wertlinktest::RohPeer;
using wertlinktest::warten;

TEST(WertLinkBlock, BytesOnTheWire)
{
    struct Fall {
        TCommBlk blk;
        std::array<unsigned char, 12> bytes;
    };
    const Fall faelle[] = {
        {{5.0L, cValue, 7}, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0x40, 0, 7}},
        {{0.0L, cChannelRequest, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {{-1.0L, cValue, 255}, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xBF, 0, 255}},
        {{65535.1L, cValue, 1}, {}}, // only the round trip below
    };
    for (const Fall& f : faelle) {
        unsigned char roh[CommBlkBytes];
        CommBlkKodieren(f.blk, roh);
        if (f.bytes != std::array<unsigned char, 12>{})
            EXPECT_EQ(std::memcmp(roh, f.bytes.data(), 12), 0) << double(f.blk.Value);
        const TCommBlk b = CommBlkDekodieren(roh);
        EXPECT_EQ(b.Value, f.blk.Value);
        EXPECT_EQ(b.Command, f.blk.Command);
        EXPECT_EQ(b.ChannelNo, f.blk.ChannelNo);
    }
}

class WertLinkServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = nettest::freierPort();
        server = std::make_unique<TTSServer>(port, QString());
        QString why;
        ASSERT_TRUE(server->SetActive(true, &why)) << why.toStdString();
    }
    wertlinktest::Umgebung umgebung;
    uint16_t port = 0;
    std::unique_ptr<TTSServer> server;
};

TEST_F(WertLinkServer, ProvenPeerSetsValuesAndRequestsOtherCommandsAreConsumed)
{
    RohPeer p(port, umgebung.token());
    ASSERT_TRUE(p.beweisen());
    ASSERT_TRUE(warten([&] { return server->ServerClients() == 1; }));
    // Channels 0 and 255, a block in pieces, commands 2 and 255 between them.
    p.block({1.5L, cValue, 0});
    p.block({-2.25L, cValue, 255});
    unsigned char roh[12];
    CommBlkKodieren({9.0L, 2, 0}, roh);
    p.roh(QByteArray(reinterpret_cast<char*>(roh), 12));
    CommBlkKodieren({9.0L, 255, 255}, roh);
    p.roh(QByteArray(reinterpret_cast<char*>(roh), 5));
    p.roh(QByteArray(reinterpret_cast<char*>(roh) + 5, 7));
    CommBlkKodieren({42.0L, cValue, 7}, roh);
    p.roh(QByteArray(reinterpret_cast<char*>(roh), 7));
    ASSERT_TRUE(warten([&] { return server->ReceivedData[255] == -2.25; }));
    EXPECT_EQ(server->ReceivedData[7], 0.0); // half a block is no block
    p.roh(QByteArray(reinterpret_cast<char*>(roh) + 7, 5));
    ASSERT_TRUE(warten([&] { return server->ReceivedData[7] == 42.0; }));
    EXPECT_EQ(server->ReceivedData[0], 1.5);
    EXPECT_EQ(server->RequestedChannel, -1);
    // More precision than a double holds is stored converted.
    const long double fein = 1.0L + std::ldexp(1.0L, -60);
    p.block({fein, cValue, 3});
    p.block({0, cChannelRequest, 200});
    ASSERT_TRUE(warten([&] { return server->RequestedChannel == 200; }));
    EXPECT_EQ(server->ReceivedData[3], 1.0);
    // And back: every proven connection gets what the server sends.
    server->AnAlle({7.5L, cValue, 9});
    TCommBlk b;
    ASSERT_TRUE(p.lies(b));
    EXPECT_EQ(b.Value, 7.5L);
    EXPECT_EQ(b.ChannelNo, 9);
}

TEST_F(WertLinkServer, PeersWithoutTheTokenAreClosedAndChangeNothing)
{
    struct Fall {
        const char* was;
        QByteArray token;
        QByteArray statt; // sent in place of the proof
    };
    const Fall faelle[] = {
        {"wrong token", QByteArray(32, 'x'), {}},
        {"blocks at once", {}, QByteArray(12, '\0') + QByteArray(12, '\1')},
        {"a long line", {}, QByteArray(400, 'a')},
    };
    serialkit::LogFang log;
    for (const Fall& f : faelle) {
        RohPeer p(port, f.token);
        ASSERT_TRUE(p.verbunden()) << f.was;
        if (f.statt.isEmpty())
            EXPECT_FALSE(p.beweisen()) << f.was;
        else
            p.roh(f.statt);
        EXPECT_TRUE(p.wirdGeschlossen()) << f.was;
    }
    EXPECT_EQ(server->ServerClients(), 0);
    EXPECT_EQ(server->Abgewiesen, 3);
    for (double v : server->ReceivedData)
        ASSERT_EQ(v, 0.0);
    // Logged once for the address, however often it tries.
    EXPECT_EQ(server->LetzterAbgewiesen, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(log.anzahl(QStringLiteral("peer 127.0.0.1 refused")), 1) << log.zeilen().join('\n').toStdString();
}

TEST_F(WertLinkServer, ASilentPeerIsClosedAfterTwoSeconds)
{
    RohPeer p(port, {});
    ASSERT_TRUE(p.verbunden());
    EXPECT_TRUE(p.wirdGeschlossen(WertLinkPruefMs + 2000));
    EXPECT_EQ(server->Abgewiesen, 1);
}

TEST_F(WertLinkServer, AtMost64ConnectionsTheLongestIdleMakesRoom)
{
    std::vector<std::unique_ptr<RohPeer>> peers;
    for (int i = 0; i < MaxWertLinkVerbindungen + 1; ++i) {
        peers.push_back(std::make_unique<RohPeer>(port, umgebung.token()));
        ASSERT_TRUE(peers.back()->verbunden()) << i;
    }
    ASSERT_TRUE(warten([&] { return server->Verdraengt == 1; }));
    EXPECT_TRUE(peers[0]->wirdGeschlossen());
    // The newest can still prove itself.
    EXPECT_TRUE(peers.back()->beweisen());
}

// While every place is held by a peer that announced itself, a newcomer is closed instead: none
// of them is cut before it answered, however long it takes, and each can still prove itself.
TEST_F(WertLinkServer, ANewcomerGoesWhileEveryPeerHasAnnouncedItself)
{
    std::vector<std::unique_ptr<RohPeer>> peers;
    for (int i = 0; i < MaxWertLinkVerbindungen; ++i) {
        peers.push_back(std::make_unique<RohPeer>(port, umgebung.token()));
        ASSERT_TRUE(peers.back()->ankuendigen()) << i;
        // Its challenge came: the server holds it.
        ASSERT_TRUE(warten([&] { return peers.back()->socket().canReadLine(); })) << i;
    }
    RohPeer neu(port, umgebung.token());
    EXPECT_TRUE(neu.wirdGeschlossen());
    EXPECT_EQ(server->Verdraengt, 1);
    for (auto& p : peers)
        EXPECT_EQ(p->socket().state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(peers.front()->beweisen());
    EXPECT_TRUE(peers.back()->beweisen());
}

// A partner links again while strangers flood the server from its own address, 2000 a second
// (four times what broke it), and the server's thread turns to its sockets only every 20 ms, as
// in a busy run: a batch of strangers comes between the challenge and the answer. The partner's
// new connection keeps its place once its announcing line is in, so it links within half a
// minute, and its standing link stays.
TEST_F(WertLinkServer, APartnerLinksAgainDuringAFloodFromItsOwnAddress)
{
    RohPeer stehend(port, umgebung.token());
    ASSERT_TRUE(stehend.beweisen());
    ASSERT_TRUE(warten([&] { return server->ServerClients() == 1; }));
    auto beschaeftigt = [](const std::function<bool()>& fertig, int ms) { return warten(fertig, ms, 20000); };
    nettest::VerbindungsFlut flut(port, 2000);
    ASSERT_TRUE(beschaeftigt([&] { return server->Verdraengt >= 2 * MaxWertLinkVerbindungen; }, 30000));
    TTSClient partner(port, QStringLiteral("127.0.0.1"), QString());
    // As the driver does: another try once the last has ended. Each try has 10 s, not the
    // driver's 2 s: on a starved machine the try's own deadline would end it before the server
    // decided anything, and the server's choice is what this is about.
    QElapsedTimer t;
    t.start();
    const bool verbunden = beschaeftigt(
        [&] {
            partner.Verbinden(10000);
            return partner.Verbunden();
        },
        30000);
    std::printf("[ linked: %s after %d tries (%d connects within them), %lld ms; %d strangers closed, %d of them for want of "
                "room ]\n",
                verbunden ? "yes" : "no", partner.Versuche, partner.Versuche + partner.Nachgeholt,
                static_cast<long long>(t.elapsed()), flut.Geschlossen(), server->Verdraengt);
    EXPECT_TRUE(verbunden) << partner.Fehler.toStdString();
    EXPECT_EQ(server->ServerClients(), 2);
    stehend.block({4.5L, cValue, 11});
    EXPECT_TRUE(warten([&] { return server->ReceivedData[11] == 4.5; }));
    EXPECT_TRUE(partner.Senden({6.5L, cValue, 12}));
    EXPECT_TRUE(warten([&] { return server->ReceivedData[12] == 6.5; }));
}

// A partner on a busy core answers its challenge only half a second after it came, while strangers
// flood the server from its own address: once announced it keeps its place while it answers.
TEST_F(WertLinkServer, ASlowPartnerLinksDuringAFloodFromItsOwnAddress)
{
    nettest::VerbindungsFlut flut(port, 2000);
    ASSERT_TRUE(warten([&] { return server->Verdraengt >= 2 * MaxWertLinkVerbindungen; }, 30000));
    int versuche = 0;
    std::unique_ptr<RohPeer> partner;
    QElapsedTimer t;
    t.start();
    while (!t.hasExpired(30000)) {
        ++versuche;
        partner = std::make_unique<RohPeer>(port, umgebung.token());
        if (partner->beweisen(5000, 500))
            break;
        partner.reset();
    }
    std::printf("[ the slow partner linked: %s after %d tries, %lld ms ]\n", partner ? "yes" : "no", versuche,
                static_cast<long long>(t.elapsed()));
    ASSERT_TRUE(partner);
    EXPECT_TRUE(warten([&] { return server->ServerClients() == 1; }));
}

// A client restarted during a flood from its own address, 2000 strangers a second, with the
// server's thread turning to its sockets only every 20 ms: attempts of the driver's length link
// within half a minute, on a busy machine too (on an idle one the first), as an attempt connects
// again each time the server closes it for want of room.
TEST_F(WertLinkServer, AClientLinksWithinHalfAMinuteDuringAFloodFromItsOwnAddress)
{
    auto beschaeftigt = [](const std::function<bool()>& fertig, int ms) { return warten(fertig, ms, 20000); };
    nettest::VerbindungsFlut flut(port, 2000);
    ASSERT_TRUE(beschaeftigt([&] { return server->Verdraengt >= 2 * MaxWertLinkVerbindungen; }, 30000));
    TTSClient partner(port, QStringLiteral("127.0.0.1"), QString());
    QElapsedTimer t;
    t.start();
    while (!t.hasExpired(30000) && !partner.Verbunden()) {
        partner.Verbinden(WertLinkPruefMs);
        beschaeftigt([&] { return partner.Verbunden(); }, 2 * WertLinkPruefMs + 1000);
    }
    std::printf("[ linked: %s after %d attempts (%d connects within them), %lld ms ]\n", partner.Verbunden() ? "yes" : "no",
                partner.Versuche, partner.Versuche + partner.Nachgeholt, static_cast<long long>(t.elapsed()));
    EXPECT_TRUE(partner.Verbunden()) << partner.Fehler.toStdString();
}

// Strangers from a partner's own address fill the server past its cap: they push out each other,
// never the partner's proven link.
TEST_F(WertLinkServer, AtTheCapConnectionsStillProvingGoBeforeAProvenLink)
{
    RohPeer partner(port, umgebung.token());
    ASSERT_TRUE(partner.beweisen());
    ASSERT_TRUE(warten([&] { return server->ServerClients() == 1; }));
    std::vector<std::unique_ptr<RohPeer>> fremde;
    for (int i = 0; i < MaxWertLinkVerbindungen + 20; ++i) {
        fremde.push_back(std::make_unique<RohPeer>(port, QByteArray()));
        ASSERT_TRUE(fremde.back()->verbunden()) << i;
    }
    ASSERT_TRUE(warten([&] { return server->Verdraengt >= 1; }));
    EXPECT_EQ(server->ServerClients(), 1);
    EXPECT_EQ(partner.socket().state(), QAbstractSocket::ConnectedState);
    partner.block({4.5L, cValue, 11});
    EXPECT_TRUE(warten([&] { return server->ReceivedData[11] == 4.5; }));
    server->AnAlle({2.0L, cValue, 12});
    TCommBlk b;
    ASSERT_TRUE(partner.lies(b));
    EXPECT_EQ(b.Value, 2.0L);
}

TEST_F(WertLinkServer, WithoutAKeyOnlyLoopbackIsHeard)
{
    const QHostAddress fremd = wertlinktest::nichtLoopbackAdresse();
    if (fremd.isNull())
        GTEST_SKIP() << "this machine has no other address";
    QTcpSocket s;
    s.connectToHost(fremd, port);
    EXPECT_FALSE(warten([&] { return s.state() == QAbstractSocket::ConnectedState; }, 1000));
}

TEST(WertLinkSchluessel, APeerOnAnotherAddressLinksOnlyWithTheKey)
{
    wertlinktest::Umgebung umgebung;
    const QHostAddress fremd = wertlinktest::nichtLoopbackAdresse();
    if (fremd.isNull())
        GTEST_SKIP() << "this machine has no other address";
    umgebung.token(); // a token exists, yet it is no key
    const std::unique_ptr<TTSServer> laufend = laufenderServer(QStringLiteral("geheim 1"));
    ASSERT_TRUE(laufend);
    TTSServer& server = *laufend;
    const uint16_t port = server.Port();
    {
        TTSClient richtig(port, fremd.toString(), QStringLiteral("geheim 1"));
        richtig.Verbinden();
        ASSERT_TRUE(warten([&] { return richtig.Verbunden(); })) << richtig.Fehler.toStdString();
        EXPECT_TRUE(richtig.Senden({3.0L, cValue, 4}));
        ASSERT_TRUE(warten([&] { return server.ReceivedData[4] == 3.0; }));
    }
    TTSClient falsch(port, fremd.toString(), QStringLiteral("geheim 2"));
    falsch.Verbinden();
    EXPECT_FALSE(warten([&] { return falsch.Verbunden(); }, 1500));
    EXPECT_FALSE(falsch.Senden({9.0L, cValue, 4}));
    TTSClient ohne(port, fremd.toString(), QString());
    ohne.Verbinden();
    EXPECT_FALSE(warten([&] { return ohne.Verbunden(); }, 1500));
    EXPECT_GE(server.Abgewiesen, 2);
    EXPECT_EQ(server.ReceivedData[4], 3.0);
}

TEST(WertLinkSchluessel, AClientWhoseProofTheServerRefusesSaysSo)
{
    wertlinktest::Umgebung umgebung;
    umgebung.token(); // the per-user token exists, yet the server asks for its key
    const std::unique_ptr<TTSServer> laufend = laufenderServer(QStringLiteral("geheim 1"));
    ASSERT_TRUE(laufend);
    TTSServer& server = *laufend;
    const uint16_t port = server.Port();
    const struct {
        const char* key;
        const char* grund;
    } faelle[] = {
        {"geheim 2", "Der Server hat den gemeinsamen Schlüssel abgewiesen."},
        {"", "Der Server hat die Verbindung abgewiesen: Er gehört einem anderen Benutzer"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.key);
        TTSClient c(port, QStringLiteral("127.0.0.1"), QString::fromUtf8(f.key));
        c.Verbinden();
        ASSERT_TRUE(warten([&] { return c.Abgewiesen(); })) << c.Fehler.toStdString();
        EXPECT_FALSE(c.Verbunden());
        EXPECT_TRUE(c.Fehler.startsWith(QString::fromUtf8(f.grund))) << c.Fehler.toStdString();
    }
}

// The socket's and the server's failures in the user's language, from real ones on the loopback
// interface: nobody listening, and a port another server holds.
TEST(WertLinkSchluessel, RefusedLinksAndTakenPortsAreSaidInTheUsersLanguage)
{
    wertlinktest::Umgebung umgebung;
    umgebung.token();
    const uint16_t frei = nettest::freierPort();
    TTSServer erster(nettest::freierPort(), QString());
    ASSERT_TRUE(erster.SetActive(true));
    const struct {
        const char* abgelehnt;
        const char* belegt;
    } sprachen[] = {
        {"Verbindung abgelehnt", "Die Adresse ist schon belegt"},
        {"Connection refused", "The address is already in use"},
        {"Connexion refusée", "L'adresse est déjà utilisée"},
    };
    const uint8_t vorher = SprachIndex;
    for (uint8_t sprache = 0; sprache < 3; ++sprache) {
        SCOPED_TRACE(int(sprache));
        SprachIndex = sprache;
        TTSClient c(frei, QStringLiteral("127.0.0.1"), QString());
        c.Verbinden(100);
        ASSERT_TRUE(warten([&] { return !c.Fehler.isEmpty(); }));
        // Past the attempt's deadline the reason is still the refusal.
        warten([] { return false; }, 300);
        EXPECT_EQ(c.Fehler, QString::fromUtf8(sprachen[sprache].abgelehnt));
        TTSServer zweiter(erster.Port(), QString());
        QString warum;
        EXPECT_FALSE(zweiter.SetActive(true, &warum));
        EXPECT_EQ(warum, QString::fromUtf8(sprachen[sprache].belegt));
    }
    SprachIndex = vorher;
}

TEST(WertLinkSchluessel, KeysAreKeptOwnerOnlyPerLinkEnd)
{
    wertlinktest::Umgebung umgebung;
    const QString a = WertLinkSchluesselName(true, QString(), 30000);
    const QString b = WertLinkSchluesselName(false, QStringLiteral("10.0.0.2"), 30000);
    EXPECT_NE(a, b);
    ASSERT_TRUE(WertLinkSchluesselSetzen(a, QStringLiteral("eins=zwei\nÄ")));
    ASSERT_TRUE(WertLinkSchluesselSetzen(b, QStringLiteral("drei")));
    EXPECT_EQ(WertLinkSchluessel(a), QStringLiteral("eins=zwei\nÄ"));
    EXPECT_EQ(WertLinkSchluessel(b), QStringLiteral("drei"));
    QFile f(WertLinkSchluesselDatei());
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    if (f.open(QIODevice::ReadOnly)) {
        FuzzKorpusAblegen("wertlinkschluessel", f.readAll());
        f.close();
    }
    ASSERT_TRUE(WertLinkSchluesselSetzen(a, QString()));
    EXPECT_TRUE(WertLinkSchluessel(a).isEmpty());
    EXPECT_EQ(WertLinkSchluessel(b), QStringLiteral("drei"));
    // A long key comes back whole; a host text that would read as another name is refused.
    const QString lang(3000, QChar(0x00C4));
    ASSERT_TRUE(WertLinkSchluesselSetzen(a, lang));
    EXPECT_EQ(WertLinkSchluessel(a), lang);
    EXPECT_EQ(WertLinkSchluessel(b), QStringLiteral("drei"));
    QString why;
    EXPECT_FALSE(WertLinkSchluesselSetzen(WertLinkSchluesselName(false, QStringLiteral("a=b"), 30000), QStringLiteral("k"), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("a=b")));
    ASSERT_TRUE(WertLinkSchluesselSetzen(a, QString()));
    // A file others may read holds no key we use.
    ASSERT_TRUE(f.setPermissions(f.permissions() | QFileDevice::ReadOther));
    EXPECT_TRUE(WertLinkSchluessel(b).isEmpty());
}

TEST(WertLinkClients, SharedClientIsClosedByItsLastUserOnly)
{
    wertlinktest::Umgebung umgebung;
    const std::unique_ptr<TTSServer> laufend = laufenderServer(QString());
    ASSERT_TRUE(laufend);
    TTSServer& server = *laufend;
    const uint16_t port = server.Port();
    TClients liste;
    TTSClient* a = liste.getClient(port, QStringLiteral("127.0.0.1"));
    TTSClient* b = liste.getClient(port, QStringLiteral("127.0.0.1"));
    TTSClient* c = liste.getClient(port, QStringLiteral("127.0.0.2")); // another text, another link
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    liste.Anmelden(a);
    liste.Anmelden(b);
    a->Verbinden();
    ASSERT_TRUE(warten([&] { return a->Verbunden(); })) << a->Fehler.toStdString();
    liste.Abmelden(a);
    server.AnAlle({4.0L, cValue, 2});
    ASSERT_TRUE(warten([&] { return b->ReceivedData[2] == 4.0; }));
    liste.Abmelden(b);
    EXPECT_FALSE(b->Verbunden());
    EXPECT_TRUE(warten([&] { return server.ServerClients() == 0; }));
}

} // namespace
