/*
 * Checks a Modbus request in three stages: the bytes it builds, the text it makes of a reply, and
 * whole exchanges over TCP, RTU and ASCII. The first two need no partner: a test sets fields of a
 * TModbusRequest and compares what AnfragePdu, getWriteValue or FormatResult gives. The exchanges
 * go through Execute, which hands back result and failure alike as a text. Where the answering
 * server lives on the test's own thread, Execute has to run on another while this one turns the
 * event loop, or no reply would ever be sent. Messages follow the language that a TestSprache
 * object sets.
 */
#include "drivers/net/modbusanfrage.h"

#include "base/format.h"
#include "base/translate.h"
#include "drivers/net/modbusrahmen.h"
#include "drivers/serial/cate.h"
#include "drivers/serial/comports.h"
#include "tests/drivers/net/net_testhelper.h"
#include "tests/support/serialkit.h"
#include "tests/support/sprachwahl.h"

#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

namespace {

// Hands AnfragePdu a buffer of the largest size and then cuts it to the length returned, so a
// comparison covers the length of the request as well as its bytes.
std::vector<uint8_t> mbaPdu(const TModbusRequest& q)
{
    std::vector<uint8_t> p(modbus::MaxPdu);
    p.resize(size_t(q.AnfragePdu(p.data())));
    return p;
}

TEST(ModbusAnfrage, AddressSentFollowsOneBased)
{
    struct Fall {
        bool einsBasiert;
        int start;
        int gesendet;
    };
    // One-based numbering takes one off: 1 goes out as 0 and 65536 as 65535, the highest address
    // in 16 bits. A start of 0 stays 0 instead of wrapping round to 65535.
    for (const Fall& f : {Fall{true, 0, 0}, Fall{true, 1, 0}, Fall{false, 1, 1}, Fall{true, 65536, 65535}}) {
        TModbusRequest q;
        q.ModbusFunctionType = mbReadHoldingRegs;
        q.AddrOffset = f.einsBasiert;
        q.StartRegAddress = f.start;
        const auto p = mbaPdu(q);
        // A read request is five bytes: function, address and count, the last two with the high
        // byte first.
        ASSERT_EQ(p.size(), 5u);
        EXPECT_EQ(p[1] << 8 | p[2], f.gesendet) << f.einsBasiert << " " << f.start;
    }
}

TEST(ModbusAnfrage, WriteValuesBecomeRegistersAndCoils)
{
    TModbusRequest spulen;
    spulen.ModbusFunctionType = mbWriteCoils;
    spulen.NumVars = 3;
    spulen.WriteValues = QStringLiteral("1;0;1");
    // The first item is the lowest bit: "1;0;1" gives 1 + 4 = 5.
    EXPECT_EQ(spulen.getWriteValue(0), 5);
    EXPECT_EQ(mbaPdu(spulen), (std::vector<uint8_t>{15, 0, 0, 0, 3, 1, 5}));

    // Every coil takes its own item, also past the sixteenth.
    spulen.NumVars = 20;
    // Items 0, 17 and 19 are on. Twenty coils fill three bytes: the first is 1, the second 0, and
    // the third has bits 1 and 3, which is 0x0A.
    spulen.WriteValues = QStringLiteral("1;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;1;0;1");
    EXPECT_EQ(mbaPdu(spulen), (std::vector<uint8_t>{15, 0, 0, 0, 20, 3, 1, 0, 0x0A}));
    // Without a list the value is the mask of the first sixteen coils.
    spulen.WriteValues = QStringLiteral("$8001");
    // Bits 0 and 15 of the mask become 1 in the first byte and 0x80 in the second; coils 16 to 19
    // lie beyond the mask and stay off.
    EXPECT_EQ(mbaPdu(spulen), (std::vector<uint8_t>{15, 0, 0, 0, 20, 3, 1, 0x80, 0}));

    TModbusRequest f;
    f.ModbusFunctionType = mbWriteRegs;
    f.VarType = mbIEEE742;
    f.NumVars = 2;
    f.WriteValues = QStringLiteral("1.5;2");
    // Two floats take four registers, hence count 4 and 8 data bytes. 1.5 is 0x3FC00000 and 2 is
    // 0x40000000, high word first.
    EXPECT_EQ(mbaPdu(f), (std::vector<uint8_t>{16, 0, 0, 0, 4, 8, 0x3F, 0xC0, 0, 0, 0x40, 0, 0, 0}));
    // Exchanges the two registers within each value; the values themselves keep their order.
    f.SwapWords = true;
    EXPECT_EQ(mbaPdu(f), (std::vector<uint8_t>{16, 0, 0, 0, 4, 8, 0, 0, 0x3F, 0xC0, 0, 0, 0x40, 0}));
    f.SwapWords = false;
    // Turns the bytes round within each register, so 3F C0 becomes C0 3F while the registers stay
    // in place.
    f.SwapBytes = true;
    EXPECT_EQ(mbaPdu(f), (std::vector<uint8_t>{16, 0, 0, 0, 4, 8, 0xC0, 0x3F, 0, 0, 0, 0x40, 0, 0}));

    // Clamping and rounding by type; the default value when nothing is handed in.
    struct Fall {
        TModbusVarType typ;
        const char* text;
        uint16_t hoch;
        uint16_t tief;
    };
    // Values out of range stop at the limit of the type: 70000 becomes 65535 as a WORD, 40000
    // becomes 0x7FFF as an INT16. 65538.4 is rounded to 65538, which is 0x00010002 and so the
    // words 1 and 2. Text that is no number counts as 0.
    for (const Fall& c : {Fall{mbWORD, "70000", 65535, 65535}, Fall{mbWORD, "-3", 0, 0}, Fall{mbINT16, "-2", 0xFFFE, 0xFFFE},
                          Fall{mbINT16, "40000", 0x7FFF, 0x7FFF}, Fall{mbINT32, "-2", 0xFFFF, 0xFFFE},
                          Fall{mbDWORD, "65538.4", 1, 2}, Fall{mbWORD, "abc", 0, 0}}) {
        TModbusRequest q;
        q.ModbusFunctionType = mbWriteRegs;
        q.VarType = c.typ;
        q.DefaultWriteValue = QString::fromLatin1(c.text);
        // The index counts registers, not values: a 32-bit type gives its high word at 0 and its
        // low word at 1, whereas with a 16-bit type both registers here take the same default.
        EXPECT_EQ(q.getWriteValue(0), c.hoch) << c.text;
        EXPECT_EQ(q.getWriteValue(1), c.tief) << c.text;
    }

    TModbusRequest spule;
    spule.ModbusFunctionType = mbWriteSingleCoil;
    spule.DefaultWriteValue = QStringLiteral("1");
    // A single coil is switched on with the value 0xFF00, not with a 1.
    EXPECT_EQ(mbaPdu(spule), (std::vector<uint8_t>{5, 0, 0, 0xFF, 0}));
}

TEST(ModbusAnfrage, ResultsFormatted)
{
    struct Fall {
        TModbusFunctionType funktion;
        TModbusVarType typ;
        TModbusOutputFormat format;
        int anzahl;
        // Contents as a reply leaves them: one element per register or per coil, and for a
        // multiple write the count written.
        QVector<uint16_t> regs;
        bool wortTausch;
        QString text;
    };
    // Coils are gathered into one word, so 1, 0, 1 shows as 5. A float shown with ofDEZ gives its
    // bit pattern, 0x3FC00000 = 1069547520, not its value. With swapped words FFFE, FFFF is read
    // as 0xFFFFFFFE, that is -2.
    const Fall faelle[] = {
        {mbReadHoldingRegs, mbINT32, ofHEX, 2, {0x1234, 0x5678, 0xFFFF, 0xFFFE}, false, "$12345678;$FFFFFFFE"},
        {mbReadHoldingRegs, mbINT32, ofDEZ, 2, {0x1234, 0x5678, 0xFFFF, 0xFFFE}, false, "305419896;-2"},
        {mbReadHoldingRegs, mbINT32, ofDEZ, 1, {0xFFFE, 0xFFFF}, true, "-2"},
        {mbReadCoils, mbWORD, ofBIN, 3, {1, 0, 1}, false, IntToBinText(5, 16)},
        {mbReadCoils, mbWORD, ofHEX, 3, {1, 0, 1}, false, "$0005"},
        {mbReadInputRegs, mbINT16, ofDEZ, 2, {0xFFFF, 7}, false, "-1;7"},
        {mbReadInputRegs, mbWORD, ofBOOL, 2, {0, 9}, false, "False;True"},
        {mbReadInputRegs, mbIEEE742, ofFLOAT, 1, {0x3FC0, 0}, false, "1.5"},
        {mbReadInputRegs, mbIEEE742, ofDEZ, 1, {0x3FC0, 0}, false, "1069547520"},
        {mbReadInputRegs, mbIEEE742, ofFLOAT, 1, {0x7FC0, 0}, false, "NAN"},
        {mbWriteRegs, mbWORD, ofDEZ, 3, {3}, false, "3 register(s) written."},
        {mbWriteCoils, mbWORD, ofDEZ, 300, {300}, false, "300 coil(s) written."},
    };
    for (const Fall& f : faelle) {
        TModbusRequest q;
        q.ModbusFunctionType = f.funktion;
        q.VarType = f.typ;
        q.OutputFormat = f.format;
        q.NumVars = f.anzahl;
        q.SwapWords = f.wortTausch;
        q.ResultRegs = f.regs;
        EXPECT_EQ(q.FormatResult(), f.text) << f.text.toStdString();
    }
    // As many registers as a read brings: every one, in order.
    TModbusRequest viele;
    viele.ModbusFunctionType = mbReadHoldingRegs;
    viele.VarType = mbWORD;
    viele.OutputFormat = ofDEZ;
    // 125 registers are the most that one Modbus read may ask for.
    viele.NumVars = 125;
    QStringList soll;
    for (uint16_t r = 0; r < 125; ++r) {
        viele.ResultRegs << uint16_t(1000 + r);
        soll << QString::number(1000 + r);
    }
    EXPECT_EQ(viele.FormatResult(), soll.join(QLatin1Char(';')));
}

TEST(ModbusAnfrage, ExceptionTextsAndTransactionIds)
{
    {
        // The block bounds the life of the language setting, so that the German one below starts
        // after this has ended.
        TestSprache en(1);
        EXPECT_EQ(ModbusExceptionText(2), QStringLiteral("Illegal Data Address"));
        // 9 is not among the exception codes Modbus defines and gets the general text.
        EXPECT_EQ(ModbusExceptionText(9), QStringLiteral("Unknown Error"));
    }
    {
        TestSprache de(0);
        EXPECT_EQ(ModbusExceptionText(2), QStringLiteral("Adresse nicht erlaubt"));
        EXPECT_EQ(ModbusExceptionText(11), QStringLiteral("Gateway Kein Antwort vom Gerät"));
    }
    SetRequestTransactionID(29999);
    // The counter runs up to 30000 and then begins again at 1, so 0 is not given out at the turn.
    EXPECT_EQ(NextRequestTransactionID(), 30000);
    EXPECT_EQ(NextRequestTransactionID(), 1);
}

// Runs a request on a thread of its own while this thread turns the event loop (for the test's
// own servers).
QString mbaAusfuehren(TModbusRequest& q)
{
    // The launch policy matters: a deferred call would start only in get(), and the loop below,
    // waiting for "ready", would never end.
    auto f = std::async(std::launch::async, [&] { return q.Execute(); });
    while (f.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return f.get();
}

// Here the tests call Execute straight from their own thread, so the peer has to answer without
// this thread's event loop.
class ModbusAnfrageTcp : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer.ok()) << peer.fehler().constData(); }
    std::unique_ptr<TModbusRequest> anfrage(TModbusFunctionType f, int start, int anzahl)
    {
        auto q = std::make_unique<TModbusRequest>();
        q->ConnectData->Port = peer.port();
        q->ModbusFunctionType = f;
        q->StartRegAddress = start;
        q->NumVars = anzahl;
        // Bounds the wait, so a peer that fails to answer costs two seconds and not the whole run.
        q->ResponseTimeout = 2000;
        return q;
    }
    nettest::ModbusPeer peer;
    TestSprache en{1};
};

TEST_F(ModbusAnfrageTcp, ReadsWritesAndExceptions)
{
    auto q = anfrage(mbReadHoldingRegs, 11, 2); // registers 10 .. 13: 30, 33, 36, 39
    q->VarType = mbINT32;
    q->OutputFormat = ofHEX;
    // Start 11 is one-based and means register 10. Each INT32 joins two registers: 30 and 33 are
    // 0x001E and 0x0021, 36 and 39 are 0x0024 and 0x0027.
    EXPECT_EQ(q->Execute(), QStringLiteral("$001E0021;$00240027"));
    EXPECT_FALSE(q->ConnectData->DataConnected()); // closed after every request

    auto spulen = anfrage(mbReadCoils, 1, 3); // coils 0, 1, 2: on, off, off
    spulen->OutputFormat = ofBIN;
    EXPECT_EQ(spulen->Execute(), IntToBinText(1, 16));

    auto schreiben = anfrage(mbWriteRegs, 101, 2);
    schreiben->WriteValues = QStringLiteral("7;8");
    EXPECT_EQ(schreiben->Execute(), QStringLiteral("2 register(s) written."));
    // A second request reads the registers back, since the message above tells only the count and
    // not what arrived.
    auto zurueck = anfrage(mbReadHoldingRegs, 101, 2);
    EXPECT_EQ(zurueck->Execute(), QStringLiteral("7;8"));

    // 65536 goes out as the last address, 65535; a second register would lie past the end, so the
    // peer refuses the read.
    auto ausnahme = anfrage(mbReadHoldingRegs, 65536, 2);
    EXPECT_EQ(ausnahme->Execute(), QStringLiteral("Modbus Error: Illegal Data Address"));
}

TEST(ModbusAnfrageFehler, NoConnectionNamesTheDevice)
{
    TestSprache en(1);
    TModbusRequest q;
    q.ConnectData->Name = QStringLiteral("Pumpe");
    // A port nobody listens on, so the connection fails and the message has to name the device and
    // its address.
    q.ConnectData->Port = nettest::freierPort();
    q.ConnectData->ConnectTimeOut = 500;
    EXPECT_EQ(q.Execute(), QStringLiteral("Error: No Connection! Pumpe (127.0.0.1:%1)").arg(q.ConnectData->Port));
    // The same request is run again under the other language: the message is made at each
    // execution, not kept from the first.
    TestSprache de(0);
    EXPECT_TRUE(q.Execute().startsWith(QStringLiteral("Error: Keine Verbindung! Pumpe")));
}

// A server of the test's own: answers a read of one register first with `vorher` replies that
// carry other transaction ids, then (unless `antworten` is false) with the right one.
class AnfrageEigenerServer {
public:
    AnfrageEigenerServer(int vorher, bool antworten)
    {
        // Port 0 lets the system pick a free one; the tests ask serverPort() for it.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this, vorher, antworten] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, vorher, antworten] {
                const QByteArray a = s->readAll();
                // A read request over TCP has 12 bytes: 7 of header and 5 of PDU.
                if (a.size() < 12)
                    return;
                // The first two header bytes are the transaction id, high byte first; a reply
                // counts only if it repeats them.
                const uint16_t tid = uint16_t(uint8_t(a[0]) << 8 | uint8_t(a[1]));
                auto antwort = [&](uint16_t id, uint16_t wert) {
                    const uint8_t pdu[] = {3, 2, uint8_t(wert >> 8), uint8_t(wert)};
                    uint8_t f[modbus::MaxTcpAdu];
                    // Byte 6 of the request is the unit id, sent back unchanged so that the
                    // transaction id is the only thing wrong with a false reply.
                    const int n = modbus::TcpRahmen(id, uint8_t(a[6]), pdu, 4, f);
                    s->write(reinterpret_cast<const char*>(f), n);
                };
                // The false replies carry the ids tid + 100, tid + 101 and so on, and the value
                // 999, which would show in the result if one were taken.
                for (int i = 0; i < vorher; ++i)
                    antwort(uint16_t(tid + 100 + i), 999);
                if (antworten)
                    antwort(tid, 42);
                s->flush();
            });
        });
    }
    QTcpServer server;
};

TEST(ModbusAnfrageFehler, ReplyOfAnotherTransactionIsSkipped)
{
    TestSprache en(1);
    // With the right reply last, the two before it are passed over and 42 comes out. Without it
    // they must not count as an answer, and the request runs into its 500 ms limit.
    for (const bool antworten : {true, false}) {
        AnfrageEigenerServer s(2, antworten);
        TModbusRequest q;
        q.ConnectData->Name = QStringLiteral("Dev");
        q.ConnectData->Port = s.server.serverPort();
        q.ModbusFunctionType = mbReadHoldingRegs;
        q.ResponseTimeout = 500;
        q.ResultRegs = {999}; // what an earlier execution left
        // The server lives on this thread, so calling Execute here directly would keep it from
        // answering.
        const QString text = mbaAusfuehren(q);
        if (antworten)
            EXPECT_EQ(text, QStringLiteral("42"));
        else
            EXPECT_EQ(text, QStringLiteral("Error: No Response Dev (127.0.0.1:%1)").arg(s.server.serverPort()));
    }
}

// A socat pty pair: COM `com` is one end, pymodbus serves RTU or ASCII on the other.
class ModbusAnfrageSeriell : public ::testing::TestWithParam<TModbusConnectionType> {
protected:
    void SetUp() override
    {
        a = dir.filePath(QStringLiteral("a"));
        b = dir.filePath(QStringLiteral("b"));
        socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a,
                                              QStringLiteral("pty,raw,echo=0,link=") + b});
        // start() returns before socat has made its ends, so both links must be there before
        // either is opened.
        ASSERT_TRUE(serialkit::waitUntil([&] { return QFileInfo::exists(a) && QFileInfo::exists(b); }, 10000));
        ComPorts().SetPfad(7, a);
        // The speed has to match the Baud that anfrage() sets.
        peer = std::make_unique<nettest::ModbusPeer>(b, 19200, GetParam() == mbASCII);
        ASSERT_TRUE(peer->ok()) << peer->fehler().constData();
    }
    void TearDown() override
    {
        // The peer goes first, while the line it has open still exists; only then is socat ended
        // and waited for.
        peer.reset();
        socat.kill();
        socat.waitForFinished();
    }
    std::unique_ptr<TModbusRequest> anfrage(TModbusFunctionType f, int start, int anzahl)
    {
        auto q = std::make_unique<TModbusRequest>();
        q->ConnectData->ConnectionType = GetParam();
        q->ConnectData->COM = 7;
        q->ConnectData->Baud = int(TBaudRate::br19200);
        q->ModbusFunctionType = f;
        q->StartRegAddress = start;
        q->NumVars = anzahl;
        q->ResponseTimeout = 2000;
        return q;
    }
    QTemporaryDir dir;
    QString a, b;
    QProcess socat;
    std::unique_ptr<nettest::ModbusPeer> peer;
    TestSprache en{1};
};

TEST_P(ModbusAnfrageSeriell, ReadsWritesAndExceptions)
{
    auto lesen = anfrage(mbReadInputRegs, 1, 3); // 1000, 1001, 1002
    EXPECT_EQ(lesen->Execute(), QStringLiteral("1000;1001;1002"));
    // Inputs 0 and 2 of the four are on, bits 1 + 4, hence $0005.
    auto eingaenge = anfrage(mbReadInputs, 1, 4); // even inputs on
    eingaenge->OutputFormat = ofHEX;
    EXPECT_EQ(eingaenge->Execute(), QStringLiteral("$0005"));
    // Write replies and exception replies carry no byte count.
    auto einzeln = anfrage(mbWriteSingleReg, 201, 1);
    // 513 is 0x0201: its two bytes differ, so a mix-up of their order would come back as 258.
    einzeln->WriteValues = QStringLiteral("513");
    // A single write reports the value itself, unlike the multiple write below, which reports a
    // count.
    EXPECT_EQ(einzeln->Execute(), QStringLiteral("513"));
    auto spulen = anfrage(mbWriteCoils, 301, 3);
    spulen->WriteValues = QStringLiteral("1;0;1");
    EXPECT_EQ(spulen->Execute(), QStringLiteral("3 coil(s) written."));
    auto zurueck = anfrage(mbReadCoils, 301, 3);
    zurueck->OutputFormat = ofDEZ;
    // On, off, on read back as one number: 1 + 4 = 5.
    EXPECT_EQ(zurueck->Execute(), QStringLiteral("5"));
    auto ausnahme = anfrage(mbReadHoldingRegs, 65536, 2);
    EXPECT_EQ(ausnahme->Execute(), QStringLiteral("Modbus Error: Illegal Data Address"));
}

// Runs the suite once for each framing, each time with a socat pair and a peer of its own.
INSTANTIATE_TEST_SUITE_P(RtuUndAscii, ModbusAnfrageSeriell, ::testing::Values(mbRTU, mbASCII));

// A fake whose checksums are wrong: refused with the check on, taken with it off.
TEST(ModbusAnfrageFehler, ChecksumSwitchedOffAcceptsBadFrames)
{
    TestSprache en(1);
    serialkit::ComPortSandbox box;
    serialkit::FakeDevice dev(box.attach(3));
    // Reads one register at address 0. The requests below leave address and count at their
    // defaults, which have to encode to just these bytes for the device to know them.
    const uint8_t pdu[] = {3, 0, 0, 0, 1};
    uint8_t rtu[modbus::MaxRtuAdu];
    const int n = modbus::RtuRahmen(1, pdu, 5, rtu);
    dev.on(QByteArray(reinterpret_cast<const char*>(rtu), n),
           serialkit::FakeDevice::Reply::whole(QByteArray::fromHex("0103020042FFFF")));
    // The request's checksum FB is right, as the bytes add up to 5. The reply adds up to 0x48 and
    // would need B8, but carries 00. Its value 0x0042 is the 66 expected with the check off.
    dev.on(QByteArray(":010300000001FB\r\n"), serialkit::FakeDevice::Reply::whole(QByteArray(":010302004200\r\n")));
    for (const TModbusConnectionType typ : {mbRTU, mbASCII}) {
        for (const bool pruefen : {true, false}) {
            TModbusRequest q;
            q.ConnectData->ConnectionType = typ;
            q.ConnectData->COM = 3;
            q.ConnectData->ChecksumEnabled = pruefen;
            q.ModbusFunctionType = mbReadHoldingRegs;
            q.ResponseTimeout = 300;
            const QString text = q.Execute();
            if (pruefen)
                EXPECT_TRUE(text.startsWith(QStringLiteral("Error: No Response"))) << text.toStdString();
            else
                EXPECT_EQ(text, QStringLiteral("66")) << typ;
        }
    }
}

TEST(ModbusAnfrageFehler, AbortEndsTheWait)
{
    AnfrageEigenerServer s(0, false);
    TModbusRequest q;
    q.ConnectData->Port = s.server.serverPort();
    q.ModbusFunctionType = mbReadHoldingRegs;
    q.ResponseTimeout = 3600000; // an hour: without the abort the test hangs
    // Declared before the future, so it outlives the thread that reads it: the future's destructor
    // waits for that thread.
    std::atomic<bool> abbruch{false};
    auto f = std::async(std::launch::async, [&] { return q.Execute(&abbruch); });
    // At least 100 ms of event loop let the server accept the connection and take the request, so
    // the abort should meet a request already waiting for its reply.
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    abbruch = true;
    // get() returns only when Execute does, so reaching the comparison at all shows that the flag
    // ended the wait.
    EXPECT_TRUE(f.get().startsWith(QStringLiteral("Error: ")));
}

} // namespace
