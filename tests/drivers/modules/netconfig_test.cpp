/*
 * Exercises the Lanbox UDP client against fakes on loopback addresses: the bytes of outgoing
 * commands, the local record they change, which replies are accepted, and device discovery. In the
 * command tests a module object is aimed at a fake's port, sends, and the fake's list of received
 * datagrams is compared. In the discovery tests sucheBei is handed the fakes first, then
 * FindLanboxDevices returns the modules that answered, plus lines from the external device list.
 */
#include "drivers/modules/netconfig.h"

#include "tests/drivers/modules/lanbox_testhelper.h"
#include "tests/support/serialkit.h"

#include <QFile>

#include <functional>

namespace {

using serialkit::LanboxFake;

// A module object aimed at a fake, with its own client.
struct LanboxAnFake {
    // UDP points at the member of this same object, so a copied or moved instance would not use
    // its own client. Because udp is declared before m, it is destroyed after m and the pointer
    // holds for m's whole life.
    explicit LanboxAnFake(const LanboxFake& f)
    {
        m.ConfigData.IP = {127, 0, 0, 1};
        m.ConfigData.UDPPort = f.port();
        m.UDP = &udp;
    }
    TLanboxUdp udp;
    TLanbox m;
};

// The text part ends at the first zero byte, so binary parameters go in as hex: "CHANGEPORT" with
// "2391" gives 10 + 2 = 12 bytes.
QByteArray lanboxBytes(const char* text, const char* hex) { return QByteArray(text) + QByteArray::fromHex(hex); }

TEST_F(LanboxTest, EveryCommandGoesOutByteForByte)
{
    struct Fall {
        const char* was;
        std::function<bool(TLanbox&)> befehl;
        QByteArray bytes;
    };
    const T_MAC mac{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    // The expected bytes are written out by hand. Port 37155 is 0x9123 and goes out as 23 91; a
    // name fills exactly 18 bytes, "abc" plus 15 spaces; the MAC goes out with 02 in place of its
    // first byte 00; the factory command puts its two numbers, 03 02, before the MAC.
    const Fall faelle[] = {
        {"name of three", [](TLanbox& m) { return m.changeName(QStringLiteral("abc")); },
         QByteArray("CHANGENAMEabc") + QByteArray(15, ' ')},
        {"name of twenty cut to 18", [](TLanbox& m) { return m.changeName(QStringLiteral("ABCDEFGHIJKLMNOPQRST")); },
         QByteArray("CHANGENAMEABCDEFGHIJKLMNOPQR")},
        {"MAC, first byte 0x02", [&](TLanbox& m) { return m.changeMAC(mac); }, lanboxBytes("CHANGEMAC", "021122334455")},
        {"factory MAC", [&](TLanbox& m) { return m.changeFactoryMAC(mac, 3, 2); },
         lanboxBytes("FACTORMAC", "0302021122334455")},
        {"port low byte first", [](TLanbox& m) { return m.changePort(37155); }, lanboxBytes("CHANGEPORT", "2391")},
        {"address", [](TLanbox& m) { return m.changeIP({192, 168, 2, 50}); }, lanboxBytes("CHANGEIP", "c0a80232")},
        {"gateway with its MAC", [](TLanbox& m) { return m.changeGateway({10, 0, 0, 1}); },
         lanboxBytes("GATEWAY", "0a000001aabbccddeeff")},
        {"LED", [](TLanbox& m) { return m.ToggleLED(); }, QByteArray("LEDTOGGLE")},
    };
    LanboxFake fake;
    for (const Fall& f : faelle) {
        // A fresh module per row, because a command that was sent can also change the local
        // record, as the next test shows for MAC and name.
        LanboxAnFake a(fake);
        // changeGateway takes only the address; the six MAC bytes at the end of its datagram come
        // from this field.
        a.m.ConfigData.GateWay_MAC = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
        fake.clearReceived();
        ASSERT_TRUE(f.befehl(a.m)) << f.was;
        // A true result only means the datagram was sent. It reaches the fake a moment later, so
        // first() must not be read before this wait ends.
        ASSERT_TRUE(serialkit::waitUntil([&] { return !fake.received().isEmpty(); })) << f.was;
        EXPECT_EQ(fake.received().first(), f.bytes) << f.was;
    }
}

TEST_F(LanboxTest, ChangesUpdateTheRecordOnlyOnceSent)
{
    LanboxFake fake;
    LanboxAnFake a(fake);
    const T_MAC mac{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    ASSERT_TRUE(a.m.changeMAC(mac));
    EXPECT_EQ(a.m.ConfigData.MAC, mac); // the record keeps 0x00, only the wire has 0x02
    ASSERT_TRUE(a.m.changeName(QStringLiteral("abc")));
    EXPECT_EQ(QByteArray(a.m.ConfigData.friendlyname.data(), 18), QByteArray("abc") + QByteArray(15, ' '));

    // No module chosen: nothing goes out, nothing changes locally.
    TLanboxUdp udp;
    TLanbox leer;
    leer.UDP = &udp;
    // The port is a real one, so the address alone makes the calls below fail.
    leer.ConfigData.UDPPort = fake.port(); // address 0.0.0.0
    EXPECT_FALSE(leer.changeMAC(mac));
    EXPECT_FALSE(leer.changeIP({10, 0, 0, 9}));
    EXPECT_FALSE(leer.changeGateway({10, 0, 0, 1}));
    EXPECT_FALSE(leer.changeName(QStringLiteral("neu")));
    EXPECT_EQ(leer.ConfigData.MAC, T_MAC{});
    EXPECT_EQ(leer.ConfigData.IP, T_IP{});
    EXPECT_EQ(leer.ConfigData.Gateway_IP, T_IP{});
    EXPECT_EQ(leer.ConfigData.friendlyname[0], '\0');
}

TEST(LanboxHilfen, ParseHexWordAndMacText)
{
    // A character that is no hex digit counts as 0 in its place: "1G" gives 0x10 = 16. Nine digits
    // are too many and give 0, as does empty text, while eight digits fill all 32 bits, so
    // "ffffffff" comes back as -1.
    const std::pair<const char*, int32_t> faelle[] = {
        {"00ff", 255}, {"3F05", 0x3F05}, {"1G", 16}, {"123456789", 0}, {"", 0}, {"ffffffff", -1}};
    for (const auto& [text, wert] : faelle)
        EXPECT_EQ(ParseHexWord(QString::fromLatin1(text)), wert) << text;

    TLanbox m;
    EXPECT_TRUE(m.StringToMAC(QStringLiteral("00-11-22-aa-BB-zz")));
    EXPECT_EQ(m.ConfigData.MAC, (T_MAC{0x00, 0x11, 0x22, 0xAA, 0xBB, 0x01})); // not hexadecimal: 1
    // Two groups instead of six are refused, unlike a bad group among six, which is replaced and
    // still returns true.
    EXPECT_FALSE(m.StringToMAC(QStringLiteral("00-11")));
    EXPECT_EQ(IpToDottedText({192, 168, 2, 50}), QStringLiteral("192.168.2.50"));
    EXPECT_EQ(LanboxDeviceTypeName(2), QStringLiteral("Pinnix"));
    EXPECT_EQ(LanboxDeviceTypeName(9), QStringLiteral("UNKNOWN"));
}

TEST_F(LanboxTest, VersionAndAuxStatusAreTakenOnlyFromTheModule)
{
    LanboxFake fake;
    fake.setType(4, 7);
    fake.setAux(0x3F05);
    LanboxAnFake a(fake);
    const TVersInfo v = a.m.GetVersInfo();
    EXPECT_EQ(v.Version, 7);
    EXPECT_EQ(v.DevType, 4);
    uint16_t aux = 0;
    ASSERT_TRUE(a.m.GetAuxStatus(aux));
    EXPECT_EQ(aux, 0x3F05);

    // The same answers from another port of the same host are no answers.
    fake.replyFromOtherPort("VERSINFO");
    // From here the fake answers both requests with valid contents, so only the sender's port can
    // be the reason for refusing them.
    fake.replyFromOtherPort("GETAUX");
    TVersInfo alt;
    // Without an accepted reply GetVersInfo hands back the value passed in, so 42 shows that the
    // module's 7 was not taken.
    alt.Version = 42;
    EXPECT_EQ(a.m.GetVersInfo(alt).Version, 42);
    EXPECT_FALSE(a.m.GetAuxStatus(aux));
}

TEST_F(LanboxTest, ReceiveTakesOnlyTheExpectedLengthFromTheAddressedPort)
{
    LanboxFake fake;
    QByteArray antwort(24, '\x5A');
    // The reply is captured by reference, so assigning antwort further down changes what the fake
    // sends. It ignores the requested length on purpose.
    fake.setDevice([&](const QByteArray&, int) { return antwort; });
    TLanboxUdp udp;
    ASSERT_TRUE(udp.Ziel(fake.address(), fake.port()));
    const uint8_t rahmen[7] = {0x83, 0, 0, 0, 0, 0, 0};
    uint8_t puffer[32];
    // Filled with a value that the replies do not contain, so a refused reply that still wrote to
    // the buffer would show.
    std::fill(std::begin(puffer), std::end(puffer), 0xEE);

    ASSERT_TRUE(LanboxSendTxData(udp, rahmen, 7, 15));
    EXPECT_FALSE(LanboxReceiveData(udp, puffer, 15)); // 24 bytes are no 15-byte reply
    EXPECT_TRUE(std::all_of(std::begin(puffer), std::end(puffer), [](uint8_t b) { return b == 0xEE; }));
    // The tunnel datagram is the word, the 7 frame bytes and the expected reply length as 0f 00: 6
    // + 7 + 2 = 15 bytes.
    EXPECT_EQ(fake.received().last(), QByteArray("TXDATA") + QByteArray::fromHex("83000000000000") + '\x0f' + '\0');

    fake.replyFromOtherPort("TXDATA");
    // The length now fits, 24 for 24; the wrong sender port alone makes this fail.
    EXPECT_FALSE(LanboxTransfer(udp, rahmen, 7, puffer, 24));
    EXPECT_EQ(puffer[0], 0xEE);

    fake.replyFromOtherPort("TXDATA", false);
    ASSERT_TRUE(LanboxTransfer(udp, rahmen, 7, puffer, 24));
    EXPECT_EQ(puffer[23], 0x5A);
    int n = 0;
    antwort = QByteArray(5, '\x01');
    ASSERT_TRUE(LanboxSendTxData(udp, rahmen, 7, 255));
    ASSERT_TRUE(LanboxReceiveData(udp, puffer, 255, &n)); // 255: any length
    EXPECT_EQ(n, 5);
}

TEST_F(LanboxTest, NoModuleChosenSendsNothing)
{
    TLanboxUdp udp;
    // Empty, zero, zero with blanks around it, and a name under the reserved "invalid" domain that
    // never resolves. After these refusals Senden has no target and must fail too.
    for (const char* host : {"", "0.0.0.0", " 0.0.0.0 ", "no.such.host.invalid"})
        EXPECT_FALSE(udp.Ziel(QString::fromLatin1(host), LanboxStandardPort)) << host;
    EXPECT_FALSE(udp.Senden("GETAUX"));
}

// ---- discovery

TEST_F(LanboxTest, DiscoveryListsModulesInArrivalOrderFilteredByType)
{
    LanboxFake a(QStringLiteral("127.0.0.2"));
    // Both fakes share one port number on different addresses, since a search datagram is sent to
    // a single port.
    LanboxFake b(QStringLiteral("127.0.0.3"), a.port());
    a.setType(LanboxPinnix);
    a.setName("erste");
    b.setType(LanboxRotix3);
    a.delay("Lanbox?", 1000); // b answers first, however late a busy machine lets it
    sucheBei({&a, &b});

    TLanboxListe alle = FindLanboxDevices(LanboxAlle);
    ASSERT_EQ(alle.size(), 2u);
    EXPECT_EQ(alle[0]->GetHost(), QStringLiteral("127.0.0.3"));
    EXPECT_EQ(alle[1]->GetHost(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(alle[1]->GetPort(), a.port());
    EXPECT_EQ(alle[1]->DeviceInfo.DevType, LanboxPinnix);
    EXPECT_EQ(QByteArray(alle[1]->ConfigData.friendlyname.data(), 5), QByteArray("erste"));

    // The type filter uses what each module reports: only the first fake is a LanboxPinnix, and
    // neither is a LanboxFreq.
    TLanboxListe pinnix = FindLanboxDevices(LanboxPinnix);
    ASSERT_EQ(pinnix.size(), 1u);
    EXPECT_EQ(pinnix[0]->GetHost(), QStringLiteral("127.0.0.2"));
    EXPECT_TRUE(FindLanboxDevices(LanboxFreq).empty());
}

TEST_F(LanboxTest, DiscoveryIgnoresAnswersThatAreNoModulesOwn)
{
    LanboxFake gut(QStringLiteral("127.0.0.2"));
    LanboxFake falsch(QStringLiteral("127.0.0.3"), gut.port());
    sucheBei({&gut, &falsch});
    const QByteArray adresse = QByteArray::fromHex("7f000003");
    // A proper answer is the 7 characters "Lanbox!" plus the sender's own 4 address bytes, 11 in
    // all. Each row breaks one of these points.
    const std::pair<const char*, QByteArray> faelle[] = {
        {"10 bytes", QByteArray("Lanbox!") + adresse.left(3)},
        {"12 bytes", QByteArray("Lanbox!") + adresse + 'x'},
        {"wrong text", QByteArray("Lanbox?") + adresse},
        {"another host's address", QByteArray("Lanbox!") + QByteArray::fromHex("7f000002")},
    };
    for (const auto& [was, antwort] : faelle) {
        falsch.replyOverride("Lanbox?", antwort);
        // Clears the count so that the GETCONFIG check below covers this row's search alone.
        gut.clearReceived();
        const TLanboxListe l = FindLanboxDevices(LanboxAlle);
        ASSERT_EQ(l.size(), 1u) << was;
        EXPECT_EQ(l[0]->GetHost(), QStringLiteral("127.0.0.2")) << was;
        EXPECT_EQ(gut.count("GETCONFIG"), 1) << was; // the foreign address was not probed twice
    }
}

TEST_F(LanboxTest, NoModuleGivesAnEmptyList)
{
    LanboxFake still;
    still.setSilent(true);
    sucheBei({&still});
    EXPECT_TRUE(FindLanboxDevices(LanboxAlle).empty());
    // The silent fake still records what it receives, which shows that the search went out, and
    // just once.
    EXPECT_EQ(still.count("Lanbox?"), 1);
}

TEST_F(LanboxTest, ExternalDeviceListLinesProbeTheirHostAndPort)
{
    LanboxFake extern1(QStringLiteral("127.0.0.4"));
    LanboxFake extern2(QStringLiteral("127.0.0.5"));
    extern2.setType(LanboxThermik);
    QFile f(LanboxSuche().ListenDatei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Covers a line with a name, one without, both line endings, a blank before the port and an
    // empty line. The last line's port is no number; it stays in the list as host "invalid" with
    // port 0, so four lines give three entries.
    f.write(QStringLiteral("Halle 2,127.0.0.4,%1\r\n127.0.0.5, %2\n\nkaputt,127.0.0.6,37x55\n")
                .arg(extern1.port())
                .arg(extern2.port())
                .toLatin1());
    // Closing writes the buffered text to disk before the list is read back.
    f.close();

    const auto zeilen = LeseExternalDeviceList(LanboxSuche().ListenDatei);
    ASSERT_EQ(zeilen.size(), 3u);
    EXPECT_EQ(zeilen[0].Host, QStringLiteral("127.0.0.4"));
    EXPECT_EQ(zeilen[0].Port, extern1.port());
    EXPECT_EQ(zeilen[1].Host, QStringLiteral("127.0.0.5"));
    EXPECT_EQ(zeilen[2].Host, QStringLiteral("invalid"));
    EXPECT_EQ(zeilen[2].Port, 0);

    LanboxFake leer; // the broadcast reaches nobody
    leer.setSilent(true);
    sucheBei({&leer});
    const TLanboxListe alle = FindLanboxDevices(LanboxAlle);
    ASSERT_EQ(alle.size(), 3u);
    EXPECT_TRUE(alle[0]->Extern());
    EXPECT_EQ(alle[0]->GetHost(), QStringLiteral("127.0.0.4"));
    EXPECT_TRUE(LanboxDeviceValid(alle[0].get()));
    EXPECT_EQ(alle[1]->DeviceInfo.DevType, LanboxThermik);
    EXPECT_EQ(alle[2]->GetHost(), QStringLiteral("invalid"));
    EXPECT_FALSE(LanboxDeviceValid(alle[2].get())); // kept under the type rule, never answered
    EXPECT_EQ(extern1.count("Lanbox?"), 1);

    // Under a specific type the entry that never answered drops out, and so does the first module,
    // leaving one of three.
    const TLanboxListe thermik = FindLanboxDevices(LanboxThermik);
    ASSERT_EQ(thermik.size(), 1u);
    EXPECT_EQ(thermik[0]->GetHost(), QStringLiteral("127.0.0.5"));
}

} // namespace
