/*
 * Exercises the Modbus TCP drivers through their pins: a test sets data pins, gives a clock edge
 * and runs passes until the request is over, then compares data pins, the error pin and the
 * driver's counters. One fixture talks to a pymodbus peer and checks real reads and writes; the
 * other talks to a fake server in the test, whose reply function decides what comes back. The
 * request in progress is held in the global ActiveModbusTCP, and the connections in PureClients(),
 * so teardown stops the drivers first and clears the connections after them.
 */
#include "drivers/net/modbustcp.h"

#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "tests/drivers/net/net_testhelper.h"
#include "tests/support/modbustcpfake.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using nettest::pass;
using nettest::passesUntil;

std::unique_ptr<TModbusTCP> mbtcpTreiber(const char* klasse, uint16_t port, int start, int kanaele)
{
    // The cast is unchecked: klasse has to name a registered class derived from TModbusTCP.
    std::unique_ptr<TModbusTCP> d(static_cast<TModbusTCP*>(TreiberKlassen().Create(QString::fromLatin1(klasse))));
    d->Hostname = QStringLiteral("127.0.0.1");
    d->TCP_Port = port;
    d->mbRegisterAdress = start;
    // The function code comes from the created class, so the same helper serves coils and
    // registers; kanaele is the number of data pins a test may then index.
    d->DataPort->SetModbusFunktion(d->mbFunctionCode, kanaele);
    d->getPinListe();
    return d;
}

// No range check: i has to be below the channel count the driver was made with.
TPin& mbtcpPin(TIOPort* p, int i) { return *p->PinListe[size_t(i)]; }
long double mbtcpFehler(TModbusTCP& d) { return d.InPort->PinListe[0]->GetStatus(); }

// One falling clock edge and the passes until its request is over.
bool mbtcpAnfrage(TModbusTCP& d, int timeoutMs = 30000)
{
    const int vorher = d.GesendeteAnfragen;
    nettest::flanke(d, *d.OutPort->PinListe[0]);
    // Both conditions are needed. ActiveModbusTCP is also null before the request has gone out, so
    // without the counter the wait could end on the first pass.
    return passesUntil(d, [&] { return d.GesendeteAnfragen > vorher && ActiveModbusTCP == nullptr; }, timeoutMs);
}

class ModbusTcpGegenPymodbus : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer.ok()) << peer.fehler().constData(); }
    void TearDown() override
    {
        for (auto& d : treiber)
            d->SimStop();
        PureClients().Clear();
    }
    // The reference stays good while later calls add drivers: a growing vector moves the
    // unique_ptrs, not the drivers they own. Waiting for pin 1 to pass 2.5 makes sure the
    // connection stands before a test gives its edge.
    TModbusTCP& neu(const char* klasse, int start, int kanaele)
    {
        treiber.push_back(mbtcpTreiber(klasse, peer.port(), start, kanaele));
        TModbusTCP& d = *treiber.back();
        d.SimStart();
        EXPECT_TRUE(passesUntil(d, [&] { return d.InPort->PinListe[1]->GetStatus() > 2.5L; }));
        return d;
    }
    // Reads through a fresh driver, so the values come from the peer and not from pins a test has
    // set itself. Its checks are not fatal: after a failure the pins are still returned and
    // compared.
    std::vector<long double> lesen(const char* klasse, int start, int kanaele)
    {
        TModbusTCP& d = neu(klasse, start, kanaele);
        EXPECT_TRUE(mbtcpAnfrage(d));
        EXPECT_EQ(mbtcpFehler(d), 0) << klasse;
        std::vector<long double> v;
        for (auto& p : d.DataPort->PinListe)
            v.push_back(p->GetStatus());
        return v;
    }

    nettest::ModbusPeer peer;
    std::vector<std::unique_ptr<TModbusTCP>> treiber;
};

TEST_F(ModbusTcpGegenPymodbus, ReadFunctionsShowThePeersTables)
{
    using V = std::vector<long double>;
    EXPECT_EQ(lesen("TModbus_ReadCoils", 1, 6), (V{5, 0, 0, 5, 0, 0}));
    EXPECT_EQ(lesen("TModbus_ReadDiscreteInputs", 1, 4), (V{5, 0, 5, 0}));
    // The expected registers fit three times the zero-based address, cut to 16 bits: start 11 is
    // address 10 and gives 30, while address 65535 gives 196605 - 131072 = 65533.
    EXPECT_EQ(lesen("TModbus_ReadRegs", 11, 3), (V{30, 33, 36}));
    EXPECT_EQ(lesen("TModbus_ReadInputRegs", 1, 2), (V{1000, 1001}));
    // Start address 65536 is address 0xFFFF.
    EXPECT_EQ(lesen("TModbus_ReadRegs", 65536, 1), (V{65533}));
}

TEST_F(ModbusTcpGegenPymodbus, WriteFunctionsReachThePeer)
{
    using V = std::vector<long double>;
    TModbusTCP& spule = neu("TModbus_WriteSingleCoil", 2, 1);
    mbtcpPin(spule.DataPort, 0).SetStatus(5.0L);
    ASSERT_TRUE(mbtcpAnfrage(spule));
    EXPECT_EQ(mbtcpFehler(spule), 0);
    // Reading from coil 1 also covers the neighbours of the written coil 2: the first was on
    // before, the third has to stay off.
    EXPECT_EQ(lesen("TModbus_ReadCoils", 1, 3), (V{5, 5, 0}));

    // Registers: clamped to 0 .. 65535 and rounded half to even.
    TModbusTCP& reg = neu("TModbus_WriteSingleReg", 101, 1);
    const struct {
        long double pin, gelesen;
    } faelle[] = {{1234, 1234}, {-3, 0}, {70000, 65535}, {2.5L, 2}, {3.5L, 4}};
    for (const auto& f : faelle) {
        mbtcpPin(reg.DataPort, 0).SetStatus(f.pin);
        ASSERT_TRUE(mbtcpAnfrage(reg));
        EXPECT_EQ(lesen("TModbus_ReadRegs", 101, 1), (V{f.gelesen})) << double(f.pin);
    }

    // Fifteen is no multiple of eight, so the last byte is only partly used; the alternating
    // pattern shows bits that are shifted or reversed.
    TModbusTCP& spulen = neu("TModbus_WriteCoils", 201, 15);
    for (int k = 0; k < 15; ++k)
        mbtcpPin(spulen.DataPort, k).SetStatus(k % 2 ? 5.0L : 0);
    ASSERT_TRUE(mbtcpAnfrage(spulen));
    EXPECT_EQ(mbtcpFehler(spulen), 0);
    V erwartet;
    for (int k = 0; k < 15; ++k)
        erwartet.push_back(k % 2 ? 5 : 0);
    EXPECT_EQ(lesen("TModbus_ReadCoils", 201, 15), erwartet);

    TModbusTCP& regs = neu("TModbus_WriteRegs", 301, 4);
    const long double werte[] = {7, 70000, -3, 2.5L};
    for (int k = 0; k < 4; ++k)
        mbtcpPin(regs.DataPort, k).SetStatus(werte[k]);
    ASSERT_TRUE(mbtcpAnfrage(regs));
    EXPECT_EQ(mbtcpFehler(regs), 0);
    EXPECT_EQ(lesen("TModbus_ReadRegs", 301, 4), (V{7, 65535, 0, 2}));
}

TEST_F(ModbusTcpGegenPymodbus, IllegalAddressGivesTheExceptionAndKeepsThePins)
{
    // The first register is address 0xFFFF, the last one there is, so the second lies outside the
    // address range. The 42 set beforehand shows whether the refused read touched the pin.
    TModbusTCP& d = neu("TModbus_ReadRegs", 65536, 2);
    mbtcpPin(d.DataPort, 0).SetStatus(42);
    ASSERT_TRUE(mbtcpAnfrage(d));
    EXPECT_EQ(mbtcpFehler(d), 258);
    EXPECT_EQ(mbtcpPin(d.DataPort, 0).GetStatus(), 42);
    EXPECT_LT(d.InPort->PinListe[2]->GetStatus(), 2.5L); // not busy
}

TEST_F(ModbusTcpGegenPymodbus, TwoEdgesInFlightMakeOneMoreRequestAfterTheReply)
{
    TModbusTCP& d = neu("TModbus_ReadRegs", 1, 1);
    TPin& clk = *d.OutPort->PinListe[0];
    nettest::flanke(d, clk);
    pass(d); // sent
    ASSERT_EQ(d.GesendeteAnfragen, 1);
    // Makes sure the next two edges really fall while the first request is awaiting its reply.
    ASSERT_EQ(ActiveModbusTCP, &d);
    nettest::flanke(d, clk);
    nettest::flanke(d, clk);
    ASSERT_TRUE(passesUntil(d, [&] { return d.GesendeteAnfragen == 2 && !ActiveModbusTCP; }));
    // Three edges make two requests, as edges during a request are not counted up; the extra
    // passes would bring out a third.
    nettest::passes(d, 20);
    EXPECT_EQ(d.GesendeteAnfragen, 2);
}

using EigenerServer = serialkit::ModbusTcpFake;

class ModbusTcpEigenerServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        d = mbtcpTreiber("TModbus_ReadRegs", srv.port(), 1, 2);
        d->Timeout = 500;
        d->SimStart();
        ASSERT_TRUE(passesUntil(*d, [&] { return d->InPort->PinListe[1]->GetStatus() > 2.5L; }));
    }
    void TearDown() override
    {
        d->SimStop();
        PureClients().Clear();
    }
    long double reg(int k) { return mbtcpPin(d->DataPort, k).GetStatus(); }
    EigenerServer srv;
    std::unique_ptr<TModbusTCP> d;
};

TEST_F(ModbusTcpEigenerServer, ReplyInOneByteSegmentsIsGathered)
{
    srv.antwort = [](QTcpSocket& s, const QByteArray& a) {
        // Switches off the joining of small writes; with the flush and the pause, the bytes tend
        // to arrive one by one, so the driver has to keep a partial frame across passes.
        s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        for (char b : EigenerServer::registerAntwort(a)) {
            s.write(&b, 1);
            s.flush();
            QThread::msleep(2);
        }
    };
    ASSERT_TRUE(mbtcpAnfrage(*d));
    EXPECT_EQ(mbtcpFehler(*d), 0);
    EXPECT_EQ(reg(0), 100);
    EXPECT_EQ(reg(1), 101);
    EXPECT_EQ(d->VerworfeneAntworten, 0);
}

TEST_F(ModbusTcpEigenerServer, TwoRepliesInOneSegmentAreTakenApart)
{
    // A late reply to an earlier transaction, then the one awaited, in one write.
    srv.antwort = [](QTcpSocket& s, const QByteArray& a) {
        QByteArray alt = EigenerServer::registerAntwort(a);
        // Byte 1 is the low byte of the transaction id, byte 10 that of the first register. Had
        // the old frame been applied, the pin would show 99 instead of 100.
        alt[1] = char(alt[1] - 1);
        alt[10] = char(99);
        s.write(alt + EigenerServer::registerAntwort(a));
    };
    ASSERT_TRUE(mbtcpAnfrage(*d));
    EXPECT_EQ(mbtcpFehler(*d), 0);
    EXPECT_EQ(reg(0), 100);
    EXPECT_EQ(d->VerworfeneAntworten, 1);
}

TEST_F(ModbusTcpEigenerServer, FramesThatDoNotAnswerAreDroppedThenTheTimeOutStrikes)
{
    // Each frame differs from a proper reply in one respect. The offsets follow the Modbus TCP
    // layout: protocol id in bytes 2 and 3, unit in 6, function in 7, byte count in 8, where two
    // registers need 4.
    const struct {
        const char* was;
        std::function<QByteArray(const QByteArray&)> rahmen;
    } faelle[] = {
        {"wrong length", [](const QByteArray& a) { return EigenerServer::registerAntwort(a, -1); }},
        {"wrong unit",
         [](const QByteArray& a) {
             QByteArray r = EigenerServer::registerAntwort(a);
             r[6] = 7;
             return r;
         }},
        {"wrong function",
         [](const QByteArray& a) {
             QByteArray r = EigenerServer::registerAntwort(a);
             r[7] = 4;
             return r;
         }},
        {"wrong byte count",
         [](const QByteArray& a) {
             QByteArray r = EigenerServer::registerAntwort(a);
             r[8] = 2;
             return r;
         }},
        {"protocol id", [](const QByteArray& a) {
             QByteArray r = EigenerServer::registerAntwort(a);
             r[3] = 1;
             return r;
         }},
    };
    for (const auto& f : faelle) {
        srv.antwort = [&](QTcpSocket& s, const QByteArray& a) { s.write(f.rahmen(a)); };
        // No register can hold -1, so finding it afterwards proves that nothing was applied.
        mbtcpPin(d->DataPort, 0).SetStatus(-1);
        const int verworfen = d->VerworfeneAntworten;
        // A dropped frame does not end the request, so this returns only once the 500 ms time-out
        // has struck.
        ASSERT_TRUE(mbtcpAnfrage(*d)) << f.was;
        EXPECT_EQ(mbtcpFehler(*d), 5.0L) << f.was;
        EXPECT_EQ(reg(0), -1) << f.was;
        EXPECT_GT(d->VerworfeneAntworten, verworfen) << f.was;
    }
}

TEST_F(ModbusTcpEigenerServer, SilenceIsATimeOutOnTheClock)
{
    platform::ScopedFakeClock uhr;
    d->Timeout = 1000;
    ASSERT_EQ(srv.anfragen.size(), 0u);
    nettest::flanke(*d, *d->OutPort->PinListe[0]);
    pass(*d);
    ASSERT_EQ(ActiveModbusTCP, d.get());
    nettest::passes(*d, 20);
    EXPECT_EQ(mbtcpFehler(*d), 512); // waiting, nothing came
    // The limit itself still counts as waiting: at 1000 ms the request is active, at 1001 ms it is
    // given up.
    uhr.clock.advanceMs(1000);
    pass(*d);
    EXPECT_EQ(ActiveModbusTCP, d.get());
    uhr.clock.advanceMs(1);
    pass(*d);
    EXPECT_EQ(ActiveModbusTCP, nullptr);
    EXPECT_EQ(mbtcpFehler(*d), 5.0L);
    EXPECT_LT(d->InPort->PinListe[2]->GetStatus(), 2.5L);
}

TEST_F(ModbusTcpEigenerServer, TransactionIdsRunFromOneTo30000)
{
    srv.antwort = [](QTcpSocket& s, const QByteArray& a) { s.write(EigenerServer::registerAntwort(a)); };
    // The id is advanced before it is sent: 29999 gives 30000, which is 0x7530, and the next one
    // starts again at 1.
    ModbusTCPTransactionID = 29999;
    ASSERT_TRUE(mbtcpAnfrage(*d));
    ASSERT_TRUE(mbtcpAnfrage(*d));
    ASSERT_EQ(srv.anfragen.size(), 2u);
    EXPECT_EQ(srv.anfragen[0].left(2).toHex(), QByteArray("7530"));
    EXPECT_EQ(srv.anfragen[1].left(2).toHex(), QByteArray("0001"));
    // Id 1, protocol 0, length 6, unit 0xff, function 3, address 0 and count 2: start register 1
    // goes out as address 0.
    EXPECT_EQ(srv.anfragen[1].toHex(), QByteArray("000100000006ff0300000002"));
}

TEST_F(ModbusTcpEigenerServer, ClosedConnectionShows768AndFreesTheLine)
{
    srv.antwort = nullptr; // never answers
    nettest::flanke(*d, *d->OutPort->PinListe[0]);
    pass(*d);
    ASSERT_EQ(ActiveModbusTCP, d.get());
    for (QTcpSocket* s : srv.sockets)
        s->close();
    ASSERT_TRUE(passesUntil(*d, [&] { return mbtcpFehler(*d) == 768; }));
    EXPECT_EQ(ActiveModbusTCP, nullptr);
    EXPECT_LT(d->InPort->PinListe[1]->GetStatus(), 2.5L);
}

TEST_F(ModbusTcpEigenerServer, FifteenCoilsGoOutInTwoBytes)
{
    auto w = mbtcpTreiber("TModbus_WriteCoils", srv.port(), 1, 15);
    w->SimStart(); // shares the open connection
    for (int k = 0; k < 15; ++k)
        mbtcpPin(w->DataPort, k).SetStatus(5.0L);
    srv.antwort = [](QTcpSocket& s, const QByteArray& a) {
        // The reply to a coil write repeats the request up to the count, without the data bytes,
        // so its length field drops from 9 to 6.
        QByteArray r = a.left(12);
        r[5] = 6;
        s.write(r);
    };
    ASSERT_TRUE(mbtcpAnfrage(*w));
    EXPECT_EQ(mbtcpFehler(*w), 0);
    ASSERT_EQ(srv.anfragen.size(), 1u);
    // Compared from the length field on, as the id depends on earlier requests. Fifteen coils fill
    // ff and the lower seven bits of 7f; the spare top bit stays 0.
    EXPECT_EQ(srv.anfragen[0].mid(4).toHex(), QByteArray("0009ff0f0000000f02ff7f"));
    // w is local and not stopped by TearDown, so it has to stop here, before the shared connection
    // is cleared.
    w->SimStop();
}

} // namespace
