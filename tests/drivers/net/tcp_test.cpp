/*
 * Checks a driver pair that keeps a value, or a 16-bit word, the same at both ends of a TCP link,
 * each pair on its own channel. A value put on an output pin is picked up in a driver's step,
 * crosses the shared connection of that port and appears on the input pin of the driver with the
 * same channel at the other end. The first fixture steps the drivers by hand on one thread,
 * servers opened before clients start. The second drives the settings sheet through a scripted
 * dialog, and the last test feeds stored records to the reader. Server and client lists are shared
 * by all drivers, so they are emptied after each link test.
 */
#include "drivers/net/tcp.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "core/bthardware.h"
#include "core/lauf.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "hardware/hardwaredienste.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/net/net_testhelper.h"
#include "tests/drivers/net/wertlink_testhelper.h"
#include "tests/support/schreitendeuhr.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using wertlinktest::RohPeer;

// Holds all drivers of a test on one port. Nothing moves by itself: sockets and drivers advance
// only when a test calls runde, bis or runden, so a changed pin has no effect before the next
// round.
class WertLinkTreiber : public ::testing::Test {
protected:
    // The drivers step without a run, in fast mode: a slow run earlier in this process left its
    // mode behind, and a send's pause would then sleep a millisecond for every turn of the clock.
    void SetUp() override { SimSchnell = true; }
    void TearDown() override
    {
        // The drivers let go of their connections first, then the listeners close and the shared
        // lists are emptied for the next test.
        for (auto& d : treiber)
            d->SimStop();
        LinkServers().setActive(false);
        LinkServers().Clear();
        LinkClients().Clear();
    }
    TTCP& neu(TcsType typ, uint8_t kanal, TSignalType signal = stAnalog)
    {
        treiber.emplace_back(static_cast<TTCP*>(TreiberKlassen().Create(QStringLiteral("TTCP"))));
        TTCP& d = *treiber.back();
        d.csType = typ;
        d.TCP_Port = port;
        d.Channel = kanal;
        d.setSignalType(signal);
        // Enable is the last output pin and its place depends on the signal type, so it can be set
        // only after setSignalType has laid out the pins.
        freigeben(d, true);
        return d;
    }
    // Servers are started first and opened by the run, as a run does it; then the clients.
    void starten()
    {
        for (auto& d : treiber)
            if (d->csType == csServer)
                d->SimStart();
        // Opened before any client starts, because a client makes its first attempt in SimStart.
        // Refused there, it would wait for second 0, 20 or 40 of the clock.
        LinkServers().setActive(true);
        for (auto& d : treiber)
            if (d->csType == csClient)
                d->SimStart();
    }
    void runde()
    {
        // Socket events come first, so that data which has arrived is there for the drivers
        // stepped right after.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        for (auto& d : treiber)
            d->MachEsJetzt();
    }
    bool bis(const std::function<bool()>& fertig, int ms = 30000)
    {
        // Plays a round before each look at the condition. The default limit of 30 seconds is
        // longer than the 20 seconds between two attempts of a client.
        return wertlinktest::warten([&] {
            runde();
            return fertig();
        }, ms);
    }
    void runden(int n)
    {
        // For showing that something does not happen: there is no condition to wait for, so a
        // fixed number of rounds gives a wrong value the time to arrive.
        for (int i = 0; i < n; ++i) {
            runde();
            QThread::usleep(300);
        }
    }
    // Enable and "Connected" are the last pin of their port for both signal types, hence back()
    // and no fixed index.
    static void freigeben(TTCP& d, bool an) { d.OutPort->PinListe.back()->setBoolStatus(an); }
    static void senden(TTCP& d, long double v) { d.OutPort->PinListe[0]->SetStatus(v); }
    static long double rx(TTCP& d) { return d.InPort->PinListe[0]->GetStatus(); }
    static bool verbunden(TTCP& d) { return d.InPort->PinListe.back()->GetStatus() > 2.5L; }

    wertlinktest::Umgebung umgebung;
    uint16_t port = nettest::freierPort();
    std::vector<std::unique_ptr<TTCP>> treiber;
};

TEST_F(WertLinkTreiber, PinsFollowTheSignalType)
{
    TTCP& d = neu(csClient, 0, stDigital);
    // Sixteen data pins, 0 to 15, and enable at 16. The input port has "Connected" in the same
    // place. Analog needs one data pin, which makes 2.
    ASSERT_EQ(d.OutPort->PinListe.size(), 17u);
    EXPECT_EQ(d.OutPort->Name, QStringLiteral("Tranmit"));
    EXPECT_EQ(d.OutPort->PinListe[15]->Name, QStringLiteral("Transmit 15"));
    EXPECT_EQ(d.OutPort->PinListe[16]->KurzName, QStringLiteral("EN"));
    EXPECT_EQ(d.InPort->PinListe[3]->KurzName, QStringLiteral("RX3"));
    EXPECT_EQ(d.InPort->PinListe[16]->Name, QStringLiteral("Connected"));
    EXPECT_EQ(d.OutputAnz, 17);
    d.setSignalType(stAnalog);
    EXPECT_EQ(d.OutputAnz, 2);
    EXPECT_EQ(d.InPort->PinListe[0]->Name, QStringLiteral("Receive"));
    EXPECT_EQ(d.BasisAdresse, 3389);
}

TEST_F(WertLinkTreiber, DigitalWordsTravelWithATenthAndArriveWhole)
{
    TTCP& server = neu(csServer, 3, stDigital);
    TTCP& client = neu(csClient, 3, stDigital);
    starten();
    ASSERT_TRUE(bis([&] { return verbunden(client) && verbunden(server); }));
    // All bits low, all high, a mixed pattern and back to 0, so that each pin is also seen falling
    // again.
    for (uint16_t wort : {uint16_t(0), uint16_t(65535), uint16_t(0x1234), uint16_t(0)}) {
        client.OutPort->SetPortWord(wort);
        // Enable lies in the same port as the word just written, so it is set again before the
        // word is to be sent.
        freigeben(client, true);
        ASSERT_TRUE(bis([&] { return server.InPort->getPortWord() == wort; })) << wort;
        // The link carries the word as a number with a tenth added: 0x1234 is 4660 and travels as
        // 4660.1. The input port shows the whole part, 4660.
        EXPECT_EQ(server.TheServer->ReceivedData[3], double(wort + 0.1L)) << wort;
        // The way back carries the inverted word, so the two directions cannot be mistaken for
        // each other. ~ works on int, and the cast brings the result back to 16 bits: 0 becomes
        // 65535.
        server.OutPort->SetPortWord(uint16_t(~wort));
        freigeben(server, true);
        ASSERT_TRUE(bis([&] { return client.InPort->getPortWord() == uint16_t(~wort); })) << wort;
        EXPECT_TRUE(verbunden(client)); // the word leaves "Connected" alone
    }
}

TEST_F(WertLinkTreiber, ANewClientGetsTheServersUnchangedValueAndEnableHoldsChanges)
{
    TTCP& server = neu(csServer, 5);
    senden(server, 2.5L);
    starten();
    runden(3); // the server's value is seen (nobody to send it to)
    EXPECT_FALSE(verbunden(server));
    EXPECT_EQ(rx(server), 0.0L);

    TTCP& client = neu(csClient, 5);
    senden(client, 1.0L);
    client.SimStart();
    // The 2.5 was set before this client existed and has not changed since, so it can arrive only
    // because a new client is given the current value.
    ASSERT_TRUE(bis([&] { return rx(client) == 2.5L; }));
    EXPECT_EQ(rx(server), 1.0L); // the client's value came first
    EXPECT_TRUE(verbunden(server));
    EXPECT_EQ(server.TheServer->RequestedChannel, -1);

    freigeben(client, false);
    senden(client, 3.0L);
    // While enable is low the 3.0 must not cross. It is not lost either: setting enable again
    // sends it without another change of the pin.
    runden(20);
    EXPECT_EQ(rx(server), 1.0L);
    freigeben(client, true);
    ASSERT_TRUE(bis([&] { return rx(server) == 3.0L; }));
    // And the server's side the same way.
    freigeben(server, false);
    senden(server, -4.0L);
    runden(20);
    EXPECT_EQ(rx(client), 2.5L);
    freigeben(server, true);
    ASSERT_TRUE(bis([&] { return rx(client) == -4.0L; }));
}

TEST_F(WertLinkTreiber, TwoClientsShareOneConnectionAndOneStopsAlone)
{
    TTCP& s1 = neu(csServer, 1);
    TTCP& s2 = neu(csServer, 2);
    TTCP& c1 = neu(csClient, 1);
    TTCP& c2 = neu(csClient, 2);
    senden(s1, 11.0L);
    senden(s2, 22.0L);
    starten();
    EXPECT_EQ(c1.TheClient, c2.TheClient);
    EXPECT_EQ(LinkClients().Count(), 1u);
    EXPECT_EQ(LinkServers().Count(), 1u);
    ASSERT_TRUE(bis([&] { return rx(c1) == 11.0L && rx(c2) == 22.0L; }));
    // Two channels at each end, but a single connection seen by the server.
    EXPECT_EQ(s1.TheServer->ServerClients(), 1);

    // c1 gives up its part of the shared connection, which must stay open for c2.
    c1.SimStop();
    // Channel 2 is changed first and channel 1 after it, so the 12.0 comes behind the 23.0. The
    // five rounds after its arrival let a value of the wrong channel show up on c2.
    senden(s2, 23.0L);
    senden(s1, 12.0L);
    ASSERT_TRUE(bis([&] { return rx(c2) == 23.0L; }));
    runden(5);
    EXPECT_EQ(rx(c2), 23.0L); // only its own channel
    EXPECT_TRUE(verbunden(c2));
    senden(c2, 5.0L);
    ASSERT_TRUE(bis([&] { return rx(s2) == 5.0L; }));
}

TEST_F(WertLinkTreiber, ADownServerIsTriedOnlyInSeconds0_20_40AndGetsTheValueAgain)
{
    // The pauses after a send (client and server) count on this clock: it moves 50 us at every
    // reading, so they end however often the drivers are stopped and started.
    SchreitendeUhr uhr(50'000);
    // Second 5 is none of the retry seconds. The one attempt counted below is therefore the one
    // made by SimStart, which does not wait for them.
    uhr.clock.setTimeOfDay(12, 0, 5);
    TTCP& c = neu(csClient, 9);
    senden(c, 1.5L);
    starten(); // nobody listens
    ASSERT_EQ(c.TheClient->Versuche, 1);
    ASSERT_TRUE(wertlinktest::warten([&] { return !c.TheClient->Fehler.isEmpty(); }));
    // The component's hint in the run says why.
    c.getResources();
    EXPECT_EQ(c.Resources.last(), QStringLiteral("%1:%2: %3").arg(c.Hostname).arg(c.TCP_Port).arg(c.TheClient->Fehler));
    for (int s = 6; s < 20; ++s) {
        uhr.clock.setTimeOfDay(12, 0, s);
        runden(3);
    }
    EXPECT_EQ(c.TheClient->Versuche, 1);
    // Ten rounds within second 20 make one attempt, not ten.
    uhr.clock.setTimeOfDay(12, 0, 20);
    runden(10);
    EXPECT_EQ(c.TheClient->Versuche, 2);

    TTCP& s = neu(csServer, 9);
    // The clock still stands in second 20, whose attempt is used up. A server that now listens
    // therefore stays unnoticed through seconds 21 to 39.
    s.SimStart();
    LinkServers().setActive(true);
    for (int sek = 21; sek < 40; ++sek) {
        uhr.clock.setTimeOfDay(12, 0, sek);
        runden(2);
    }
    EXPECT_EQ(c.TheClient->Versuche, 2);
    EXPECT_FALSE(verbunden(c));
    uhr.clock.setTimeOfDay(12, 0, 40, 500);
    ASSERT_TRUE(bis([&] { return rx(s) == 1.5L; }));
    EXPECT_TRUE(verbunden(c));

    // The server goes and comes back: the unchanged value is sent again.
    LinkServers().setActive(false);
    LinkServers().Clear();
    ASSERT_TRUE(bis([&] { return !verbunden(c); }));
    // The list was emptied, so the restart gives the driver a new server object. Its table starts
    // at 0.0, which is checked before the client can return in second 0.
    s.SimStop();
    s.SimStart();
    LinkServers().setActive(true);
    runde();
    EXPECT_EQ(s.TheServer->ReceivedData[9], 0.0);
    uhr.clock.setTimeOfDay(12, 1, 0, 100);
    // Read from the new server's table and not from the pin, which could still show the 1.5 of the
    // earlier connection.
    ASSERT_TRUE(bis([&] { return s.TheServer->ReceivedData[9] == 1.5; }));
}

TEST_F(WertLinkTreiber, APeerWithoutTheTokenChangesNoPin)
{
    TTCP& s = neu(csServer, 4);
    starten();
    RohPeer falsch(port, QByteArray(32, 'y'));
    EXPECT_FALSE(falsch.beweisen());
    unsigned char roh[CommBlkBytes];
    // A well-formed block with 8.0 for channel 4, the channel of s. Only the failed proof before
    // it keeps the value from the pin.
    CommBlkKodieren({8.0L, cValue, 4}, roh);
    falsch.roh(QByteArray(reinterpret_cast<char*>(roh), CommBlkBytes));
    EXPECT_TRUE(falsch.wirdGeschlossen());
    runden(5);
    EXPECT_EQ(rx(s), 0.0L);
    EXPECT_FALSE(verbunden(s));
    s.getResources();
    // The expected text is put together by the same language choice as the driver's, so the
    // comparison holds in each of the three languages. It names one refused peer and its address.
    EXPECT_EQ(s.Resources.last(), QStringLiteral("Port %1: ").arg(port) +
                                      SprachText("abgewiesene Partner: %1 (zuletzt %2)", "refused peers: %1 (last %2)",
                                                 "partenaires refusés : %1 (dernier %2)")
                                          .arg(1)
                                          .arg(QStringLiteral("127.0.0.1")));
}

TEST_F(WertLinkTreiber, AKeyTheServerRefusesIsToldOncePerRun)
{
    // Each end looks up its key under a name of its own: the server's has no host, the client's
    // has the host it connects to. Both must be stored before the start, and here they differ on
    // purpose.
    ASSERT_TRUE(WertLinkSchluesselSetzen(WertLinkSchluesselName(true, QString(), port), QStringLiteral("geheim 1")));
    ASSERT_TRUE(WertLinkSchluesselSetzen(WertLinkSchluesselName(false, QStringLiteral("127.0.0.1"), port),
                                         QStringLiteral("geheim 2")));
    QStringList warnungen;
    // The hook refers to the local list, so it is taken out again below before that list goes out
    // of scope.
    HardwareDienste().Warnung = [&](const QString&, const QString& text) { warnungen << text; };
    neu(csServer, 4);
    TTCP& c = neu(csClient, 4);
    starten();
    ASSERT_TRUE(bis([&] { return c.TheClient && c.TheClient->Abgewiesen(); }));
    // Twenty more rounds with the refusal standing: the driver must not repeat its warning in each
    // step.
    runden(20);
    HardwareDienste().Warnung = nullptr;
    ASSERT_EQ(warnungen.size(), 1);
    EXPECT_EQ(warnungen[0], QStringLiteral("Der Server hat den gemeinsamen Schlüssel abgewiesen."));
    EXPECT_FALSE(verbunden(c));
}

TEST_F(WertLinkTreiber, ARunOpensTheListenersAfterItsStartAndEmptiesTheListsAfterItsStop)
{
    TProjekt p;
    auto* hs = new TBTHardware(QStringLiteral("TTCP"));
    auto* ds = static_cast<TTCP*>(hs->Hardware.get());
    ds->csType = csServer;
    ds->TCP_Port = port;
    p.Haupt().BauteilAufnehmen(hs);
    auto* hc = new TBTHardware(QStringLiteral("TTCP"));
    // Type and host stay as created, a client for the local machine, so both ends of the link are
    // in one project.
    static_cast<TTCP*>(hc->Hardware.get())->TCP_Port = port;
    p.Haupt().BauteilAufnehmen(hc);

    TStilleUhr uhr;
    TLauf lauf(p, uhr);
    lauf.SetSchnell(false);
    ASSERT_TRUE(lauf.Vorbereiten()) << lauf.Fehler().toStdString();
    ASSERT_EQ(LinkServers().Count(), 1u);
    // Preparing the run has made the server but not opened it; the port is taken only by Starten.
    EXPECT_FALSE(LinkServers().getServer(port)->Lauscht());
    lauf.Starten(QString());
    EXPECT_TRUE(LinkServers().getServer(port)->Lauscht());
    EXPECT_EQ(LinkClients().Count(), 1u);
    ASSERT_TRUE(lauf.Stoppen(QString()));
    EXPECT_EQ(LinkServers().Count(), 0u);
    EXPECT_EQ(LinkClients().Count(), 0u);
    EXPECT_FALSE(LinkServers().factive);
}

// One object with two faces: the driver's side holds it as TKonfigDialog, while the test reaches
// its rows as TScriptedPropDialog.
class TcpKonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

template <class Row> Row* tcpZeile(TScriptedPropDialog& dlg, const QString& name)
{
    // Gives null both when no row has the name and when the row is of another kind than Row. Most
    // callers use the result at once, so name and kind must match the sheet.
    for (auto& row : dlg.PropScrollBox().PropList)
        if (row->Name == name)
            return dynamic_cast<Row*>(row.get());
    return nullptr;
}

// Opens the real settings sheet of a component without a window and collects its warnings instead
// of showing them.
class WertLinkSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        HardwareDienste().Warnung = [this](const QString&, const QString& text) { warnungen << text; };
    }
    void TearDown() override
    {
        // Both hooks refer to the fixture or to arguments of a finished call, so neither may
        // remain after the test.
        HardwareDienste().CreateKonfigDlg = nullptr;
        HardwareDienste().Warnung = nullptr;
    }
    // Shows the sheet, lets `edit` change the rows, and confirms it.
    int zeigen(TBTHardware& b, const std::function<void(TScriptedPropDialog&)>& edit, int ergebnis = 1)
    {
        // The hook keeps references to the arguments of this call, so it is good only for the
        // ShowDlg below. Each further call of zeigen replaces it.
        HardwareDienste().CreateKonfigDlg = [&](TIOInterface&) {
            auto d = std::make_unique<TcpKonfigSkript>();
            // Runs when the sheet is shown. Its return value stands for the button: 1 confirms,
            // and with 2 the sheet closes unconfirmed.
            d->Script = [&, ergebnis](TScriptedPropDialog& dlg) {
                edit(dlg);
                return ergebnis;
            };
            return std::unique_ptr<TKonfigDialog>(std::move(d));
        };
        return b.ShowDlg();
    }
    wertlinktest::Umgebung umgebung;
    QStringList warnungen;
};

TEST_F(WertLinkSheet, APortOutside1To65535OrNoNumberIsRefusedAndNothingApplied)
{
    TBTHardware b(QStringLiteral("TTCP"));
    auto& d = static_cast<TTCP&>(*b.Hardware);
    // Cut to 16 bits, 70000 would become 4464 and -1 would become 65535, both valid ports. The
    // text must therefore be checked as a whole number before it is stored.
    for (const char* port : {"70000", "abc", "0", "", "-1", "65536"}) {
        warnungen.clear();
        const int r = zeigen(b, [&](TScriptedPropDialog& dlg) {
            tcpZeile<TComboProp>(dlg, QStringLiteral("Typ"))->SetItemIndex(1);
            tcpZeile<TComboProp>(dlg, QStringLiteral("Signal"))->SetItemIndex(1);
            tcpZeile<TSpinProp>(dlg, QStringLiteral("Kanal"))->SetValue(77);
            tcpZeile<TEditProp>(dlg, QStringLiteral("Port [TCP]"))->SetText(QString::fromLatin1(port));
            EXPECT_EQ(d.OutputAnz, 17) << port; // the pins follow the sheet at once
        });
        // The script confirmed with 1, but ShowDlg reports 2: a refused port turns the
        // confirmation into a cancel.
        EXPECT_EQ(r, 2) << port;
        ASSERT_EQ(warnungen.size(), 1) << port;
        EXPECT_TRUE(warnungen[0].contains(QStringLiteral("65535"))) << port;
        EXPECT_EQ(d.TCP_Port, 30000) << port;
        EXPECT_EQ(d.Channel, 0) << port;
        EXPECT_EQ(d.csType, csClient) << port;
        EXPECT_EQ(d.SignalType(), stAnalog) << port;
        // The change to 17 pins made while the sheet was open has been taken back along with the
        // signal type.
        EXPECT_EQ(d.OutputAnz, 2) << port;
    }
    warnungen.clear();
    // The highest port and the highest channel together are still accepted, without a warning.
    EXPECT_EQ(zeigen(b, [&](TScriptedPropDialog& dlg) {
                  tcpZeile<TComboProp>(dlg, QStringLiteral("Typ"))->SetItemIndex(1);
                  tcpZeile<TSpinProp>(dlg, QStringLiteral("Kanal"))->SetValue(255);
                  tcpZeile<TEditProp>(dlg, QStringLiteral("Port [TCP]"))->SetText(QStringLiteral("65535"));
              }),
              1);
    EXPECT_TRUE(warnungen.isEmpty());
    EXPECT_EQ(d.TCP_Port, 65535);
    EXPECT_EQ(d.Channel, 255);
    EXPECT_EQ(d.csType, csServer);
}

TEST_F(WertLinkSheet, TheHostRowIsGreyForAServer)
{
    TBTHardware b(QStringLiteral("TTCP"));
    // Closed with 2 at the end, as only the state of the row while the sheet is open matters here.
    zeigen(b, [&](TScriptedPropDialog& dlg) {
        auto* host = tcpZeile<TEditProp>(dlg, QStringLiteral("Host"));
        ASSERT_TRUE(host);
        EXPECT_TRUE(host->Enabled());
        tcpZeile<TComboProp>(dlg, QStringLiteral("Typ"))->SetItemIndex(1);
        EXPECT_FALSE(host->Enabled());
        tcpZeile<TComboProp>(dlg, QStringLiteral("Typ"))->SetItemIndex(0);
        EXPECT_TRUE(host->Enabled());
    }, 2);
}

TEST_F(WertLinkSheet, TheSharedKeyIsKeptForItsLinkEndAndNeverShown)
{
    TBTHardware b(QStringLiteral("TTCP"));
    auto& d = static_cast<TTCP&>(*b.Hardware);
    const QString schluessel = QStringLiteral("Gemeinsamer Schlüssel");
    const QString neuer = QStringLiteral("Neuer Schlüssel");
    // Switched on with no key: refused.
    EXPECT_EQ(zeigen(b, [&](TScriptedPropDialog& dlg) { tcpZeile<TCheckProp>(dlg, schluessel)->SetChecked(true); }), 2);
    EXPECT_EQ(warnungen.size(), 1);
    EXPECT_EQ(zeigen(b, [&](TScriptedPropDialog& dlg) {
                  tcpZeile<TCheckProp>(dlg, schluessel)->SetChecked(true);
                  tcpZeile<TEditProp>(dlg, neuer)->SetText(QStringLiteral("s3cret"));
              }),
              1);
    // Stored under a name built from the link end, not in the driver. The test therefore asks the
    // driver for the name and the key store for the key.
    EXPECT_EQ(WertLinkSchluessel(d.SchluesselName()), QStringLiteral("s3cret"));
    // Shown again: switched on, the key row empty; a new port takes the key along.
    EXPECT_EQ(zeigen(b, [&](TScriptedPropDialog& dlg) {
                  EXPECT_TRUE(tcpZeile<TCheckProp>(dlg, schluessel)->Checked());
                  EXPECT_TRUE(tcpZeile<TEditProp>(dlg, neuer)->Text().isEmpty());
                  tcpZeile<TEditProp>(dlg, QStringLiteral("Port [TCP]"))->SetText(QStringLiteral("30002"));
              }),
              1);
    // SchluesselName now contains port 30002. The key was moved and not copied: the next line
    // finds nothing under the old port 30000.
    EXPECT_EQ(WertLinkSchluessel(d.SchluesselName()), QStringLiteral("s3cret"));
    EXPECT_TRUE(WertLinkSchluessel(WertLinkSchluesselName(false, d.Hostname, 30000)).isEmpty());
    // Switching the shared key off also removes the stored one.
    EXPECT_EQ(zeigen(b, [&](TScriptedPropDialog& dlg) { tcpZeile<TCheckProp>(dlg, schluessel)->SetChecked(false); }), 1);
    EXPECT_TRUE(WertLinkSchluessel(d.SchluesselName()).isEmpty());
    // The key never enters the driver record.
    EXPECT_FALSE(StreamBytes([&](TWriter& w) { d.writeToStream(w); }).contains("s3cret"));
}

TEST(WertLinkRecord, ARecordOutOfRangeIsRefused)
{
    struct Fall {
        int32_t typ, port, kanal, signal;
        bool gut;
    };
    // Type, port, channel, signal, and whether the record may be read. The first case has the
    // upper limits, and each of the others breaks one rule only.
    const Fall faelle[] = {
        {1, 65535, 255, 0, true}, {0, 70000, 0, 0, false}, {0, 1, 256, 0, false}, {2, 1, 0, 0, false}, {0, 1, 0, 2, false},
        {0, 1, 0, 1, false}, // digital, but the ports hold the analog pins
    };
    for (const Fall& f : faelle) {
        std::unique_ptr<TTCP> a(static_cast<TTCP*>(TreiberKlassen().Create(QStringLiteral("TTCP"))));
        const QByteArray bytes = StreamBytes([&](TWriter& w) {
            // The qualified call writes just the base part, including the two analog pins. The
            // fields after it are written by hand in the order the reader takes them, because a
            // port such as 70000 does not fit the driver's own 16-bit field.
            a->TIOInterface::writeToStream(w);
            w.WriteInteger(f.typ);
            w.WriteString(QStringLiteral("10.1.2.3"));
            w.WriteInteger(f.port);
            w.WriteInteger(f.kanal);
            w.WriteInteger(f.signal);
        });
        std::unique_ptr<TTCP> b(static_cast<TTCP*>(TreiberKlassen().Create(QStringLiteral("TTCP"))));
        bool gelesen = true;
        try {
            EXPECT_EQ(ReadBytes(bytes, [&](TReader& r) { b->readFromStream(r); }), 0);
        } catch (const EReadError&) {
            gelesen = false;
        }
        EXPECT_EQ(gelesen, f.gut) << f.port << " " << f.kanal;
        // Just the first case gets here, hence its fixed numbers; type 1 is the server.
        if (f.gut) {
            EXPECT_EQ(b->TCP_Port, 65535);
            EXPECT_EQ(b->Hostname, QStringLiteral("10.1.2.3"));
            EXPECT_EQ(b->csType, csServer);
        }
    }
}

} // namespace
