/*
 * Checks a raw TCP driver from the bare cutting of a byte stream up to a complete run. The first
 * tests need no network. The fixture tests then start drivers against real loopback sockets, turn
 * them pass by pass and read the result from their pins. Drivers do not own a connection alone:
 * SimStart takes a server or client from the lists behind PureServers() and PureClients(), and a
 * server listens only once its list is set active. These lists outlast a test, so each fixture
 * test ends by stopping its drivers and emptying both. The last test works on the rows of the
 * settings sheet without any connection.
 */
#include "drivers/net/puretcp.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "core/bthardware.h"
#include "core/lauf.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "tests/drivers/net/net_testhelper.h"

#include "tests/fuzz/korpus_testhelper.h"
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using nettest::pass;
using nettest::passesUntil;

// Returns the messages cut from the pieces, fed in one by one to a single cutter, so what a piece
// leaves unfinished is completed by the next. What is still waiting after the last piece is not
// returned. The same input is also put down as a fuzz seed.
std::vector<QByteArray> schneiden(TRecMode modus, const QByteArray& trenner, int n, const std::vector<QByteArray>& stuecke)
{
    // A seed of the fuzz target: mode, separator, count and piece size, then the stream.
    QByteArray strom;
    for (const QByteArray& b : stuecke)
        strom += b;
    // Count and piece size are stored less one, so 1 to 256 fit a byte and n must be at least 1.
    // For {"abcd", "efg"} with n = 3 the last two bytes are 2 and 3. A longer first piece keeps
    // only the low byte of its size, which changes the seed but not the test.
    const char kopf[] = {char(modus), char(trenner == "\r" ? 0 : trenner == "\r\n" ? 1 : trenner == "\n" ? 2 : 4),
                         char(n - 1), char(stuecke.empty() ? 0 : std::max<qsizetype>(stuecke[0].size(), 1) - 1)};
    FuzzKorpusAblegen("puretcp", QByteArray(kopf, 4) + strom.left(4000));
    TNachrichtenSchnitt s;
    s.Einstellen(modus, trenner, n);
    std::vector<QByteArray> aus;
    for (const QByteArray& b : stuecke)
        s.Hinzu(b, [&](const QByteArray& m) { aus.push_back(m); });
    return aus;
}

TEST(PureTcpMessages, CutByMode)
{
    using L = std::vector<QByteArray>;
    // "de" waits in the cutter until "f\r" completes it. The second "\r" directly behind it ends a
    // message of no bytes, which is delivered too.
    EXPECT_EQ(schneiden(rmSync, "\r", 1, {"abc\rde", "f\r\r"}), (L{"abc", "def", ""}));
    // The two-byte separator is split between the pieces, so a "\r" at the end of a piece must be
    // kept until the next byte is known.
    EXPECT_EQ(schneiden(rmSync, "\r\n", 1, {"a\r", "\nb\r\n"}), (L{"a", "b"}));
    // "abcd" gives "abc" and leaves "d", which "ef" completes. The final "g" is short of three
    // bytes and is not delivered.
    EXPECT_EQ(schneiden(rmNBytes, "", 3, {"abcd", "efg"}), (L{"abc", "def"}));
    EXPECT_EQ(schneiden(rmAll, "\r", 1, {"ab\r", "c"}), (L{"ab\r", "c"}));
    EXPECT_EQ(schneiden(rmSync, "", 1, {"ab\r"}), (L{"ab\r"})); // no separator: as it comes
    // A message without separator is cut at 64 KiB; the rest waits for its separator.
    const QByteArray lang(MaxTcpNachricht + 10, 'x');
    const L l = schneiden(rmSync, "\r", 1, {lang, "\r"});
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].size(), MaxTcpNachricht);
    EXPECT_EQ(l[1], QByteArray(10, 'x'));
}

TEST(PureTcpMessages, ReadersBehindSkipToTheOldestKept)
{
    TNachrichtenLog log;
    uint64_t a = 0;
    QByteArray m;
    EXPECT_FALSE(log.Naechste(a, m));
    // Ten more messages than the log keeps, so 1 to 10 are gone. A reader still at position 0
    // continues with "11".
    for (int i = 1; i <= int(TNachrichtenLog::Max) + 10; ++i)
        log.Hinzu(QByteArray::number(i));
    ASSERT_TRUE(log.Naechste(a, m));
    EXPECT_EQ(m, QByteArray("11"));
    // One position behind the newest entry: the next call delivers exactly that entry and moves
    // the position on, so the call after it finds nothing.
    uint64_t b = log.Letzte() - 1;
    ASSERT_TRUE(log.Naechste(b, m));
    EXPECT_EQ(m, QByteArray::number(int(TNachrichtenLog::Max) + 10));
    EXPECT_FALSE(log.Naechste(b, m));
}

std::unique_ptr<TPureTCP> pureTreiber(TcsType typ, uint16_t port, const QString& host = QStringLiteral("127.0.0.1"))
{
    // The registry creates by class name and the cast is unchecked, so the name given here must
    // belong to TPureTCP. The caller owns the driver, which is not started yet.
    std::unique_ptr<TPureTCP> d(static_cast<TPureTCP*>(TreiberKlassen().Create(QStringLiteral("TPureTCP"))));
    d->csType = typ;
    d->TCP_Port = port;
    d->Hostname = host;
    return d;
}

class PureTcp : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Drivers are stopped while the lists still hold their connections. Only then are the
        // servers closed and both lists emptied, as the next test would otherwise find their
        // entries.
        for (auto& d : treiber)
            d->SimStop();
        PureServers().setActive(false);
        PureServers().Clear();
        PureClients().Clear();
    }
    TPureTCP& neu(TcsType typ, uint16_t port, const QString& host = QStringLiteral("127.0.0.1"))
    {
        // The vector holds pointers, so references handed out earlier stay valid when it grows
        // with the next driver.
        treiber.push_back(pureTreiber(typ, port, host));
        return *treiber.back();
    }
    static QString rx(TPureTCP& d) { return d.InPort->PinListe[0]->StringStatus; }
    // Half of the 5.0 that the tests put on a pin as high level.
    static bool hoch(TPin& p) { return p.GetStatus() > 2.5L; }
    std::vector<std::unique_ptr<TPureTCP>> treiber;
};

TEST_F(PureTcp, OneHostTextSharesAConnectionTwoTextsMakeTwo)
{
    // Two texts of one loopback machine; numeric, so no name lookup thread outlives the test.
    QTcpServer srv;
    ASSERT_TRUE(srv.listen(QHostAddress::AnyIPv4, 0));
    TPureTCP& a = neu(csClient, srv.serverPort());
    TPureTCP& b = neu(csClient, srv.serverPort());
    TPureTCP& c = neu(csClient, srv.serverPort(), QStringLiteral("127.0.0.2"));
    for (TPureTCP* d : {&a, &b, &c})
        d->SimStart();
    EXPECT_EQ(a.TheClient, b.TheClient);
    EXPECT_NE(a.TheClient, c.TheClient);
    EXPECT_EQ(PureClients().Count(), 2u);
    EXPECT_TRUE(passesUntil(a, [&] { return hoch(*a.InPort->PinListe[1]); }));
    EXPECT_TRUE(passesUntil(c, [&] { return hoch(*c.InPort->PinListe[1]); }));
}

TEST_F(PureTcp, TwoServersOnOnePortShareOneObjectTheSecondsSettingsWin)
{
    const uint16_t port = nettest::freierPort();
    TPureTCP& a = neu(csServer, port);
    TPureTCP& b = neu(csServer, port);
    // Only b gets these settings. As it starts second, they must show up in the server that a
    // holds as well.
    b.RecMode = rmNBytes;
    b.NBytes = 4;
    a.SimStart();
    b.SimStart();
    EXPECT_EQ(a.TheServer, b.TheServer);
    EXPECT_EQ(PureServers().Count(), 1u);
    EXPECT_EQ(a.TheServer->RecMode, rmNBytes);
    EXPECT_EQ(a.TheServer->NumBytes, 4);
}

TEST_F(PureTcp, ServerCutsWhatClientsSendAndSendsToEveryClient)
{
    const uint16_t port = nettest::freierPort();
    TPureTCP& d = neu(csServer, port);
    d.PrefixString = QStringLiteral("$02");
    d.SuffixString = QStringLiteral("13 10");
    d.SimStart();
    PureServers().setActive(true);
    EXPECT_FALSE(hoch(*d.InPort->PinListe[1]));
    QTcpSocket k1, k2;
    k1.connectToHost(QHostAddress::LocalHost, port);
    k2.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(passesUntil(d, [&] { return d.TheServer->ServerClients() == 2; }));
    // The server's count can reach 2 before the driver has written its pins, so one more pass
    // brings it to the "connected" pin.
    pass(d);
    EXPECT_TRUE(hoch(*d.InPort->PinListe[1])); // connected

    k1.write("abc\r");
    ASSERT_TRUE(passesUntil(d, [&] { return rx(d) == QLatin1String("abc"); }));
    EXPECT_FALSE(hoch(*d.InPort->PinListe[2]));
    // "Receive clock": busy until the next message has been taken.
    nettest::flanke(d, *d.OutPort->PinListe[2]);
    EXPECT_TRUE(hoch(*d.InPort->PinListe[2]));
    nettest::passes(d, 5);
    EXPECT_TRUE(hoch(*d.InPort->PinListe[2]));
    // Two writes and a different client, yet one message: "d" stays with its connection until
    // "ef\r" brings the separator.
    k2.write("d");
    k2.write("ef\r");
    ASSERT_TRUE(passesUntil(d, [&] { return rx(d) == QLatin1String("def"); }));
    EXPECT_FALSE(hoch(*d.InPort->PinListe[2]));

    d.OutPort->PinListe[0]->StringStatus = QStringLiteral("hi");
    // The server drivers look at the send clock at most once a millisecond: a level held for
    // longer is seen.
    d.OutPort->PinListe[1]->SetStatus(5.0L);
    for (int i = 0; i < 3; ++i) {
        pass(d);
        QThread::msleep(2);
    }
    d.OutPort->PinListe[1]->SetStatus(0);
    // One prefix byte, two of text and two of suffix make the 5 bytes waited for below. Each
    // client must get them exactly once, although the clock level was held over three passes.
    const QByteArray erwartet("\x02hi\r\n");
    ASSERT_TRUE(passesUntil(d, [&] { return k1.bytesAvailable() >= 5 && k2.bytesAvailable() >= 5; }));
    EXPECT_EQ(k1.readAll(), erwartet);
    EXPECT_EQ(k2.readAll(), erwartet);

    k1.close();
    k2.close();
    ASSERT_TRUE(passesUntil(d, [&] { return !hoch(*d.InPort->PinListe[1]); }));
    EXPECT_EQ(d.TheServer->ServerClients(), 0);
}

TEST_F(PureTcp, ServerKeepsAtMost64ConnectionsDroppingTheLongestIdle)
{
    const uint16_t port = nettest::freierPort();
    TPureTCP& d = neu(csServer, port);
    d.SimStart();
    PureServers().setActive(true);
    std::vector<std::unique_ptr<QTcpSocket>> k;
    for (int i = 0; i < MaxServerVerbindungen + 1; ++i) {
        k.push_back(std::make_unique<QTcpSocket>());
        k.back()->connectToHost(QHostAddress::LocalHost, port);
        // The first connection has to be known to the server before the others come, or it would
        // not surely be the one that has been idle longest.
        if (i == 0)
            ASSERT_TRUE(passesUntil(d, [&] { return d.TheServer->ServerClients() == 1; }));
        if (i > 0 && i < 5) { // the first stays idle the longest, the others talk
            // The socket must be connected before it can be written to.
            ASSERT_TRUE(k.back()->waitForConnected(2000));
            k.back()->write("x\r");
        }
    }
    // 65 connections against a limit of 64: one is displaced and counted.
    ASSERT_TRUE(passesUntil(d, [&] { return d.TheServer->Verdraengt == 1; }));
    EXPECT_EQ(d.TheServer->ServerClients(), MaxServerVerbindungen);
    EXPECT_TRUE(passesUntil(d, [&] { return k[0]->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(PureTcp, ClientReceivesBusyFallsAndSendsOnTheSendClock)
{
    QTcpServer srv;
    ASSERT_TRUE(srv.listen(QHostAddress::LocalHost, 0));
    TPureTCP& d = neu(csClient, srv.serverPort());
    d.SuffixString = QStringLiteral("13");
    d.SimStart();
    ASSERT_TRUE(passesUntil(d, [&] { return srv.hasPendingConnections() && hoch(*d.InPort->PinListe[1]); }));
    // Qt makes this socket a child of srv. Being declared later, s is destroyed first and leaves
    // the server's children; the other way round it would be deleted twice.
    std::unique_ptr<QTcpSocket> s(srv.nextPendingConnection());

    nettest::flanke(d, *d.OutPort->PinListe[2]);
    EXPECT_TRUE(hoch(*d.InPort->PinListe[2]));
    // Two messages in one write. Waiting for "y2" lets both pass, and either one ends the busy
    // state.
    s->write("x1\ry2\r");
    ASSERT_TRUE(passesUntil(d, [&] { return rx(d) == QLatin1String("y2"); }));
    EXPECT_FALSE(hoch(*d.InPort->PinListe[2]));

    d.OutPort->PinListe[0]->StringStatus = QStringLiteral("Grüße");
    nettest::flanke(d, *d.OutPort->PinListe[1]);
    ASSERT_TRUE(passesUntil(d, [&] { return s->bytesAvailable() >= 6; }));
    // Six bytes, since ü and ß take one each here. The literal is split because "e" is a hex digit
    // and would otherwise be read as part of \xdf.
    EXPECT_EQ(s->readAll(), QByteArray("Gr\xfc\xdf" "e\r")); // the ANSI code page
}

TEST_F(PureTcp, ClosedClientIsTriedAgainOnlyInSeconds0And30)
{
    platform::ScopedFakeClock uhr;
    uhr.clock.setTimeOfDay(12, 0, 0, 500);
    TPureTCP& d = neu(csClient, nettest::freierPort()); // nobody listens
    d.SimStart();
    ASSERT_TRUE(passesUntil(d, [&] { return d.TheClient->Client()->state() == QAbstractSocket::UnconnectedState; }));
    // From 12:00:00.500 to 12:00:01.000, out of second 0, so its attempt is already in the count
    // taken next.
    uhr.clock.advanceMs(500);
    const int versuche = d.TheClient->Versuche;
    // Passes run in seconds 1 to 29 and the clock then stands at 30, where no pass has run yet
    // when the count is compared.
    for (int s = 1; s < 30; ++s) {
        nettest::passes(d, 3);
        uhr.clock.advanceMs(1000);
    }
    EXPECT_EQ(d.TheClient->Versuche, versuche);
    nettest::passes(d, 20); // second 30: one attempt, however often it is refused
    EXPECT_EQ(d.TheClient->Versuche, versuche + 1);
    uhr.clock.advanceMs(1000);
    const int danach = d.TheClient->Versuche;
    for (int s = 31; s < 60; ++s) {
        nettest::passes(d, 3);
        uhr.clock.advanceMs(1000);
    }
    EXPECT_EQ(d.TheClient->Versuche, danach);
    EXPECT_FALSE(hoch(*d.InPort->PinListe[1]));
}

TEST_F(PureTcp, ARunOpensTheServersAndEmptiesBothListsAfterItsStop)
{
    const uint16_t port = nettest::freierPort();
    TProjekt p;
    auto* hw = new TBTHardware(QStringLiteral("TPureTCP"));
    auto* d = static_cast<TPureTCP*>(hw->Hardware.get());
    d->csType = csServer;
    d->TCP_Port = port;
    p.Haupt().BauteilAufnehmen(hw);
    auto* c = new TBTHardware(QStringLiteral("TPureTCP"));
    // Only the port is set: a new driver is a client already, so this one joins the server of the
    // same project.
    static_cast<TPureTCP*>(c->Hardware.get())->TCP_Port = port;
    p.Haupt().BauteilAufnehmen(c);

    TStilleUhr uhr;
    TLauf lauf(p, uhr);
    lauf.SetSchnell(false);
    ASSERT_TRUE(lauf.Vorbereiten()) << lauf.Fehler().toStdString();
    EXPECT_FALSE(PureServers().getServer(port)->Lauscht()); // drivers made it, the run opens it
    lauf.Starten(QString());
    ASSERT_EQ(PureServers().Count(), 1u);
    EXPECT_TRUE(PureServers().getServer(port)->Lauscht());
    EXPECT_EQ(PureClients().Count(), 1u);
    ASSERT_TRUE(lauf.Stoppen(QString()));
    EXPECT_EQ(PureServers().Count(), 0u);
    EXPECT_EQ(PureClients().Count(), 0u);
    EXPECT_FALSE(PureServers().factive);
}

class PureKonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

// The sheet greys what the chosen type and receive mode do not use.
TEST(PureTcpSheet, HostSeparatorAndByteCountRowsFollowTypeAndMode)
{
    auto d = pureTreiber(csClient, 30000);
    auto skript = std::make_unique<PureKonfigSkript>();
    // Taken before the dialog is moved into the driver. The reference and the row pointers below
    // hold until KonfigDlg is reset at the end.
    TScriptedPropDialog& dlg = *skript;
    d->KonfigDlg = std::move(skript);
    d->getKonfigData();
    // Rows are found by their shown name, so translated names must be looked up translated. An
    // unknown name gives null, which the ASSERT below catches before any row is used.
    const auto zeile = [&dlg](const QString& name) -> TProp* {
        for (auto& row : dlg.PropScrollBox().PropList)
            if (row->Name == name)
                return row.get();
        return nullptr;
    };
    auto* typ = dynamic_cast<TComboProp*>(zeile(QStringLiteral("Typ")));
    auto* modus = dynamic_cast<TComboProp*>(zeile(QStringLiteral("Synchronisation")));
    TProp* host = zeile(QStringLiteral("Host"));
    TProp* trenner = zeile(Translate(QStringLiteral("Trennzeichen")));
    TProp* anzahl = zeile(Translate(QStringLiteral("Fest")) + QStringLiteral(" (n Bytes)"));
    ASSERT_TRUE(typ && modus && host && trenner && anzahl);
    EXPECT_TRUE(host->Enabled());
    EXPECT_TRUE(trenner->Enabled());
    EXPECT_FALSE(anzahl->Enabled());
    // Index 1 is the server, which has no use for a host. In the receive mode, index 1 is the
    // fixed byte count, which swaps the separator row for the count row.
    typ->SetItemIndex(1);
    EXPECT_FALSE(host->Enabled());
    modus->SetItemIndex(1);
    EXPECT_FALSE(trenner->Enabled());
    EXPECT_TRUE(anzahl->Enabled());
    typ->SetItemIndex(0);
    modus->SetItemIndex(0);
    EXPECT_TRUE(host->Enabled());
    EXPECT_TRUE(trenner->Enabled());
    EXPECT_FALSE(anzahl->Enabled());
    d->KonfigDlg.reset();
}

} // namespace
