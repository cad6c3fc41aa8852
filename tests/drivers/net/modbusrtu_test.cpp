#include "drivers/net/modbusrtu.h"

#include "drivers/serial/comports.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "tests/drivers/net/net_testhelper.h"
#include "tests/support/spaetepost.h"
#include "tests/support/logfang.h"
#include "tests/support/serialkit.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace {

using nettest::pass;
using nettest::passesUntil;
using serialkit::FakeDevice;

std::unique_ptr<TModbusRTU> mbrtuTreiber(const char* klasse, int com, TBaudRate baud, int start, int kanaele)
{
    std::unique_ptr<TModbusRTU> d(static_cast<TModbusRTU*>(TreiberKlassen().Create(QString::fromLatin1(klasse))));
    d->setComIndex(com);
    d->getCate()->SetBaudRate(baud);
    d->mbRegisterAdress = start;
    d->TimeOut = 1000;
    d->DataPort->SetModbusFunktion(d->mbFunctionCode, kanaele);
    d->getPinListe();
    d->OutPort->PinListe[0]->SetStatus(1); // unit 1
    return d;
}

long double mbrtuFehler(TModbusRTU& d) { return d.InPort->PinListe[0]->GetStatus(); }

bool mbrtuAnfrage(TModbusRTU& d, int timeoutMs = 30000)
{
    const int vorher = d.GesendeteAnfragen;
    nettest::flanke(d, *d.OutPort->PinListe[1]);
    return passesUntil(d, [&] { return d.GesendeteAnfragen > vorher && ActiveModbusRTU == nullptr; }, timeoutMs);
}

// A socat pty pair: COM 5 is one end, pymodbus serves RTU on the other.
class ModbusRtuGegenPymodbus : public ::testing::TestWithParam<TBaudRate> {
protected:
    void SetUp() override
    {
        a = dir.filePath(QStringLiteral("a"));
        b = dir.filePath(QStringLiteral("b"));
        socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a,
                                              QStringLiteral("pty,raw,echo=0,link=") + b});
        ASSERT_TRUE(serialkit::waitUntil([&] { return QFileInfo::exists(a) && QFileInfo::exists(b); }, 10000));
        ComPorts().SetPfad(5, a);
        peer = std::make_unique<nettest::ModbusPeer>(b, TCustomComm::BaudrateToInt(GetParam()));
        ASSERT_TRUE(peer->ok()) << peer->fehler().constData();
    }
    void TearDown() override
    {
        for (auto& d : treiber)
            d->SimStop();
        treiber.clear();
        peer.reset();
        socat.kill();
        socat.waitForFinished();
    }
    TModbusRTU& neu(const char* klasse, int start, int kanaele)
    {
        treiber.push_back(mbrtuTreiber(klasse, 5, GetParam(), start, kanaele));
        treiber.back()->SimStart();
        return *treiber.back();
    }
    std::vector<long double> lesen(const char* klasse, int start, int kanaele)
    {
        TModbusRTU& d = neu(klasse, start, kanaele);
        EXPECT_TRUE(mbrtuAnfrage(d));
        EXPECT_EQ(mbrtuFehler(d), 0) << klasse;
        std::vector<long double> v;
        for (auto& p : d.DataPort->PinListe)
            v.push_back(p->GetStatus());
        return v;
    }

    serialkit::ComPortSandbox box;
    QTemporaryDir dir;
    QString a, b;
    QProcess socat;
    std::unique_ptr<nettest::ModbusPeer> peer;
    std::vector<std::unique_ptr<TModbusRTU>> treiber;
};

TEST_P(ModbusRtuGegenPymodbus, AllFunctions)
{
    using V = std::vector<long double>;
    EXPECT_EQ(lesen("TModbusRTU_ReadCoils", 1, 6), (V{5, 0, 0, 5, 0, 0}));
    EXPECT_EQ(lesen("TModbusRTU_ReadDiscreteInputs", 1, 4), (V{5, 0, 5, 0}));
    EXPECT_EQ(lesen("TModbusRTU_ReadRegs", 11, 3), (V{30, 33, 36}));
    EXPECT_EQ(lesen("TModbusRTU_ReadInputRegs", 1, 2), (V{1000, 1001}));

    TModbusRTU& spule = neu("TModbusRTU_WriteSingleCoil", 2, 1);
    spule.DataPort->PinListe[0]->SetStatus(5.0L);
    ASSERT_TRUE(mbrtuAnfrage(spule));
    EXPECT_EQ(mbrtuFehler(spule), 0);
    EXPECT_EQ(lesen("TModbusRTU_ReadCoils", 1, 3), (V{5, 5, 0}));

    TModbusRTU& reg = neu("TModbusRTU_WriteSingleReg", 101, 1);
    reg.DataPort->PinListe[0]->SetStatus(70000);
    ASSERT_TRUE(mbrtuAnfrage(reg));
    EXPECT_EQ(lesen("TModbusRTU_ReadRegs", 101, 1), (V{65535}));

    TModbusRTU& spulen = neu("TModbusRTU_WriteCoils", 201, 10);
    for (int k = 0; k < 10; ++k)
        spulen.DataPort->PinListe[size_t(k)]->SetStatus(k < 5 ? 5.0L : 0);
    ASSERT_TRUE(mbrtuAnfrage(spulen));
    EXPECT_EQ(mbrtuFehler(spulen), 0);
    EXPECT_EQ(lesen("TModbusRTU_ReadCoils", 201, 10), (V{5, 5, 5, 5, 5, 0, 0, 0, 0, 0}));

    TModbusRTU& regs = neu("TModbusRTU_WriteRegs", 301, 3);
    for (int k = 0; k < 3; ++k)
        regs.DataPort->PinListe[size_t(k)]->SetStatus(10 * (k + 1));
    ASSERT_TRUE(mbrtuAnfrage(regs));
    EXPECT_EQ(mbrtuFehler(regs), 0);
    EXPECT_EQ(lesen("TModbusRTU_ReadRegs", 301, 3), (V{10, 20, 30}));

    TModbusRTU& falsch = neu("TModbusRTU_ReadRegs", 65536, 2);
    ASSERT_TRUE(mbrtuAnfrage(falsch));
    EXPECT_EQ(mbrtuFehler(falsch), 258);
    EXPECT_GT(falsch.InPort->PinListe[1]->GetStatus(), 2.5L); // answered
}

INSTANTIATE_TEST_SUITE_P(Baud, ModbusRtuGegenPymodbus, ::testing::Values(TBaudRate::br115200, TBaudRate::br9600));

class ModbusRtuFake : public ::testing::Test {
protected:
    void SetUp() override { dev = std::make_unique<FakeDevice>(box.attach(3)); }
    void TearDown() override
    {
        if (d)
            d->SimStop();
    }
    void starte(const char* klasse, int kanaele)
    {
        d = mbrtuTreiber(klasse, 3, TBaudRate::br115200, 1, kanaele);
        d->SimStart();
    }
    static QByteArray rtu(const char* hexOhneCrc)
    {
        const QByteArray f = QByteArray::fromHex(hexOhneCrc);
        const uint16_t crc = modbus::Crc16(reinterpret_cast<const uint8_t*>(f.constData()), size_t(f.size()));
        return f + char(crc & 0xFF) + char(crc >> 8);
    }
    serialkit::ComPortSandbox box;
    std::unique_ptr<FakeDevice> dev;
    std::unique_ptr<TModbusRTU> d;
};

TEST_F(ModbusRtuFake, UnitIdPinIsClampedAndZeroIsABroadcast)
{
    starte("TModbusRTU_WriteSingleReg", 1);
    d->DataPort->PinListe[0]->SetStatus(5);
    d->OutPort->PinListe[0]->SetStatus(300);
    dev->on(rtu("ff0600000005"), FakeDevice::Reply::whole(rtu("ff0600000005")));
    ASSERT_TRUE(mbrtuAnfrage(*d));
    EXPECT_EQ(dev->received(), rtu("ff0600000005"));
    EXPECT_EQ(mbrtuFehler(*d), 0);

    d->OutPort->PinListe[0]->SetStatus(-1);
    const int vorher = d->GesendeteAnfragen;
    nettest::flanke(*d, *d->OutPort->PinListe[1]);
    // The edge is kept while the line waits for what may trail the last reply.
    ASSERT_TRUE(passesUntil(*d, [&] { return d->GesendeteAnfragen > vorher; }));
    EXPECT_EQ(d->GesendeteAnfragen, vorher + 1);
    EXPECT_EQ(ActiveModbusRTU, nullptr); // no reply awaited
    EXPECT_EQ(mbrtuFehler(*d), 0);
    ASSERT_TRUE(dev->waitReceived(16));
    EXPECT_EQ(dev->received().mid(8), rtu("000600000005"));
}

// A refused reply is its request's reply, spoiled: dropped and counted, one log line, "Error"
// 512, and the same request goes out again once the line was quiet behind it (at most a fifth of
// the time-out), with nothing else to wait for; only a reply that passes reaches the pins.
TEST_F(ModbusRtuFake, BadRepliesAreDroppedCountedAndAskedAgainAtOnce)
{
    platform::ScopedFakeClock uhr;
    serialkit::LogFang log;
    starte("TModbusRTU_ReadRegs", 2);
    QByteArray kaputt = rtu("0103040001000200");
    kaputt[kaputt.size() - 1] = char(kaputt[kaputt.size() - 1] ^ 0x55);
    const struct {
        const char* was;
        QByteArray antwort;
    } faelle[] = {
        {"corrupted CRC", kaputt},
        {"other unit", rtu("0203040001000200")},
        {"other function", rtu("0104040001000200")},
        {"byte count short", rtu("01030200010200")},
        {"junk glued before", QByteArray::fromHex("a55a") + rtu("01030400010002")},
    };
    QByteArray anfrage = rtu("010300000002");
    for (const auto& f : faelle) {
        FakeDevice einer(box.attach(4));
        d->SimStop();
        d->setComIndex(4);
        d->SimStart();
        std::atomic<int> gefragt{0};
        einer.onParse([&](const QByteArray& p, FakeDevice::Reply& r) {
            if (p.size() < anfrage.size())
                return 0;
            r = FakeDevice::Reply::whole(gefragt++ == 0 ? f.antwort : rtu("01030400070008"));
            return int(anfrage.size());
        });
        d->DataPort->PinListe[0]->SetStatus(-1);
        const int verworfen = d->VerworfeneAntworten;
        const int zeilen = log.anzahl(QStringLiteral("Antwort verworfen"));
        nettest::flanke(*d, *d->OutPort->PinListe[1]);
        ASSERT_TRUE(passesUntil(*d, [&] { return d->VerworfeneAntworten > verworfen; })) << f.was;
        EXPECT_EQ(mbrtuFehler(*d), 512) << f.was;
        EXPECT_EQ(d->DataPort->PinListe[0]->GetStatus(), -1) << f.was;
        EXPECT_EQ(log.anzahl(QStringLiteral("Antwort verworfen")), zeilen + 1) << f.was;
        for (int i = 0; i < 5; ++i)
            pass(*d);
        EXPECT_EQ(gefragt, 1) << f.was << ": the line is quiet behind the refused reply first";
        uhr.clock.advanceMs(200);
        ASSERT_TRUE(passesUntil(*d, [&] { return d->DataPort->PinListe[0]->GetStatus() == 7; })) << f.was;
        EXPECT_EQ(gefragt, 2) << f.was << ": asked again";
        EXPECT_EQ(mbrtuFehler(*d), 0) << f.was;
        EXPECT_EQ(d->VerworfeneAntworten, verworfen + 1) << f.was;
        EXPECT_EQ(d->VerloreneAntworten, 0) << f.was << ": refused, not lost";
        EXPECT_FALSE(d->KeineAntwort()) << f.was;
        ASSERT_TRUE(passesUntil(*d, [&] { return ActiveModbusRTU == nullptr; })) << f.was << ": no other wait";
    }
}

// A reply carries nothing that tells it from the reply to the next request of the same kind: a
// request given up goes out again at once, and the next request waits until the first ask's
// reply came or can no longer come (SpaetFaktor time-outs after the ask again). A peer that
// answers out of order (the first ask late, the ask again at once): the late reply is older than
// the one taken, and is dropped and counted, never applied; once it came the next request goes.
TEST_F(ModbusRtuFake, LateReplyAnswersOnlyItsOwnRequest)
{
    platform::ScopedFakeClock uhr;
    starte("TModbusRTU_ReadRegs", 1);
    const QByteArray anfrage = rtu("010300000001");
    dev->onParse([&](const QByteArray& p, FakeDevice::Reply& r) {
        if (p.size() < anfrage.size())
            return 0;
        r = FakeDevice::Reply::silent(); // the test lets the replies out
        return int(anfrage.size());
    });
    nettest::flanke(*d, *d->OutPort->PinListe[1]);
    pass(*d);
    ASSERT_EQ(ActiveModbusRTU, d.get());
    ASSERT_TRUE(dev->waitReceived(8));
    uhr.clock.advanceMs(1001);
    pass(*d);
    EXPECT_FALSE(d->KeineAntwort()) << "asked again first: its reply may just have been lost";
    EXPECT_EQ(mbrtuFehler(*d), 512);
    ASSERT_TRUE(dev->waitReceived(16)) << "asked again at once";
    EXPECT_EQ(dev->received(), anfrage + anfrage);
    const int gesendet = d->GesendeteAnfragen;

    nettest::flanke(*d, *d->OutPort->PinListe[1]); // the next request is due at once
    pass(*d);
    dev->send(rtu("01030200bb")); // the reply to the ask again, at once
    ASSERT_TRUE(passesUntil(*d, [&] { return d->DataPort->PinListe[0]->GetStatus() == 0xbb; }, 2000));
    EXPECT_EQ(mbrtuFehler(*d), 0);
    EXPECT_FALSE(d->KeineAntwort());
    for (int i = 0; i < 5; ++i)
        pass(*d);
    EXPECT_EQ(d->GesendeteAnfragen, gesendet) << "the twin reply may still come";
    EXPECT_EQ(ActiveModbusRTU, d.get());
    EXPECT_LT(d->InPort->PinListe[2]->GetStatus(), 2.5L) << "not busy meanwhile";

    dev->send(rtu("01030200aa")); // the twin: the first ask's reply, late and older
    ASSERT_TRUE(passesUntil(*d, [&] { return d->VerworfeneAntworten > 0; }, 2000));
    // A checked frame of this unit and function, and no other driver of the line asks them: both
    // asks' replies came, so the request is over at once, without waiting out the tolerated
    // lateness: only the quiet behind a reply (at most a fifth of the time-out).
    uhr.clock.advanceMs(200);
    ASSERT_TRUE(passesUntil(*d, [&] { return d->GesendeteAnfragen > gesendet; }, 2000));
    EXPECT_EQ(d->DataPort->PinListe[0]->GetStatus(), 0xbb) << "a twin is never applied over the reply taken";
    ASSERT_TRUE(dev->waitReceived(24));
    EXPECT_EQ(d->VerworfeneAntworten, 1) << "the twin, dropped and counted";
}

// Two drivers on one line read two registers each from the same unit; the peer answers every
// third request of each 2.5 s late (the time-out is 1 s). A late reply has the same unit, function and
// byte count as the reply to any request of either driver, so only the line's turn keeps it from
// another request: neither driver's data pins may ever show the other's registers, and "Error"
// 0 only stands beside the driver's own values.
TEST_F(ModbusRtuFake, TwoDriversOnALineWithEveryThirdReplyLateNeverSwapValues)
{
    platform::ScopedFakeClock uhr;
    serialkit::SimulatedLines lines;
    serialkit::LogFang log;
    const std::map<int, uint16_t> register_ = {{0, 0x1234}, {1, 0x2345}, {100, 0xDEAD}, {101, 0xBEEF}};
    SpaetePost post; // every third reply to each driver's request, 2.5 s late
    std::map<int, int> anfragen; // by start address (the device's thread alone)
    dev->onParse([&](const QByteArray& p, FakeDevice::Reply& r) {
        if (p.size() < 8)
            return 0;
        r = FakeDevice::Reply::silent();
        const int adresse = (uint8_t(p[2]) << 8) | uint8_t(p[3]);
        const int anzahl = (uint8_t(p[4]) << 8) | uint8_t(p[5]);
        if (p[0] != 1 || p[1] != 3 || anzahl != 2 || !register_.count(adresse))
            return 8;
        QByteArray h = "010304";
        for (int k = 0; k < anzahl; ++k)
            h += QByteArray::number(register_.at(adresse + k), 16).rightJustified(4, '0');
        const QByteArray antwort = rtu(h.constData());
        if (++anfragen[adresse] % 3 == 0)
            post.halten(antwort, 2500);
        else
            r = FakeDevice::Reply::whole(antwort);
        return 8;
    });
    struct Seite {
        const char* name;
        int start;
        std::unique_ptr<TModbusRTU> d;
        bool eigeneGesehen = false;
        bool fehlerGesehen = false;
    };
    Seite seiten[2] = {{"driver A (registers 1, 2)", 1, nullptr}, {"driver B (registers 101, 102)", 101, nullptr}};
    struct Halt {
        Seite (&seiten)[2];
        ~Halt()
        {
            for (auto& s : seiten)
                if (s.d)
                    s.d->SimStop();
        }
    } halt{seiten};
    for (auto& s : seiten) {
        s.d = mbrtuTreiber("TModbusRTU_ReadRegs", 3, TBaudRate::br115200, s.start, 2);
        s.d->SimStart();
        s.d->DataPort->PinListe[0]->SetStatus(-1);
        s.d->DataPort->PinListe[1]->SetStatus(-1);
    }
    const auto eigen = [&](const Seite& s, int k) { return static_cast<long double>(register_.at(s.start - 1 + k)); };
    const uint64_t anfang = platform::passTickCount64();
    for (uint64_t jetzt = anfang; jetzt - anfang < 40000; jetzt = platform::passTickCount64()) {
        for (const bool hoch : {true, false})
            for (auto& s : seiten) {
                s.d->OutPort->PinListe[1]->SetStatus(hoch ? 5.0L : 0);
                pass(*s.d);
            }
        ASSERT_TRUE(dev->waitAnswered(int(lines.written())));
        post.faellige(jetzt, *dev);
        serialkit::waitUntil(
            [&] {
                for (auto& s : seiten)
                    pass(*s.d);
                return lines.taken() >= dev->sent();
            },
            500);
        for (auto& s : seiten)
            pass(*s.d);
        for (auto& s : seiten) {
            bool eigene = true;
            for (int k = 0; k < 2; ++k) {
                const long double v = s.d->DataPort->PinListe[size_t(k)]->GetStatus();
                eigene = eigene && v == eigen(s, k);
                ASSERT_TRUE(v == -1 || v == eigen(s, k))
                    << s.name << ": data pin " << k << " shows " << double(v) << " (its register holds "
                    << double(eigen(s, k)) << ") at " << (jetzt - anfang) << " ms";
            }
            const long double fehler = mbrtuFehler(*s.d);
            if (fehler == 0 && s.d->GesendeteAnfragen > 0 && ActiveModbusRTU != s.d.get()) {
                ASSERT_TRUE(eigene) << s.name << ": \"Error\" 0 without its own values at " << (jetzt - anfang) << " ms";
            }
            s.eigeneGesehen = s.eigeneGesehen || eigene;
            s.fehlerGesehen = s.fehlerGesehen || fehler == 512;
        }
        uhr.clock.advanceMs(100);
    }
    // A request given up is asked again at once: its "Error" 512 lasts only until the answer to
    // the ask again, which this peer gives in time; the late reply then comes as its twin, which
    // shows a peer that answers late (the log's line), and is dropped.
    // Each driver logs under a name of its own: the two are told apart, and so are their counts.
    EXPECT_NE(seiten[0].d->LogName(), seiten[1].d->LogName());
    for (auto& s : seiten) {
        EXPECT_TRUE(s.eigeneGesehen) << s.name << " never got its registers";
        EXPECT_GT(log.anzahl(s.d->LogName() + QStringLiteral(": antwortet verspätet")), 0)
            << s.name << ": a reply 2.5 s late on a 1 s time-out was never seen as late";
    }
}

TEST_F(ModbusRtuFake, ReplyInPiecesIsGatheredAndSilenceTimesOut)
{
    platform::ScopedFakeClock uhr;
    starte("TModbusRTU_ReadRegs", 2);
    dev->on(rtu("010300000002"), FakeDevice::Reply::split(rtu("0103040001abcd"), {1, 2, 3}, 20));
    ASSERT_TRUE(mbrtuAnfrage(*d));
    EXPECT_EQ(mbrtuFehler(*d), 0);
    EXPECT_EQ(d->DataPort->PinListe[1]->GetStatus(), 0xabcd);
    EXPECT_GT(d->InPort->PinListe[1]->GetStatus(), 2.5L);
    EXPECT_FALSE(d->KeineAntwort());

    uhr.clock.advanceMs(200); // past what may trail the reply
    d->mbRegisterAdress = 9; // a request the device does not answer
    const int vorher = d->GesendeteAnfragen;
    nettest::flanke(*d, *d->OutPort->PinListe[1]);
    pass(*d);
    ASSERT_EQ(ActiveModbusRTU, d.get());
    EXPECT_GT(d->InPort->PinListe[2]->GetStatus(), 2.5L); // busy
    uhr.clock.advanceMs(1000);
    pass(*d);
    EXPECT_EQ(ActiveModbusRTU, d.get());
    uhr.clock.advanceMs(1);
    pass(*d);
    EXPECT_EQ(mbrtuFehler(*d), 512);
    EXPECT_LT(d->InPort->PinListe[1]->GetStatus(), 2.5L); // not connected
    EXPECT_FALSE(d->KeineAntwort()) << "asked again first: its reply may just have been lost";
    // A late reply would pass for the next request of its kind: the same request goes out again
    // each time-out for SpaetFaktor time-outs, and the line is held as long again for the
    // replies of its asks.
    for (uint32_t t = 1000; t < TModbusRTU::SpaetFaktor * 1000; t += 1000) {
        uhr.clock.advanceMs(1000);
        pass(*d);
        EXPECT_EQ(ActiveModbusRTU, d.get());
    }
    EXPECT_EQ(d->GesendeteAnfragen, vorher + int(TModbusRTU::SpaetFaktor));
    EXPECT_TRUE(d->KeineAntwort()) << "silence past the reply's time-out, asked again in vain";
    uhr.clock.advanceMs(1000);
    pass(*d);
    EXPECT_EQ(d->GesendeteAnfragen, vorher + int(TModbusRTU::SpaetFaktor)) << "asked no more";
    EXPECT_LT(d->InPort->PinListe[2]->GetStatus(), 2.5L);
    EXPECT_EQ(ActiveModbusRTU, d.get());
    uhr.clock.advanceMs(TModbusRTU::SpaetFaktor * 1000);
    pass(*d);
    EXPECT_EQ(ActiveModbusRTU, nullptr);
}

} // namespace

namespace {

// No line for 10 s of passes (a reconnect attempt every 2 s), first after a hang-up, then on a
// COM number that names nothing: the data pins keep what was read, "Error" shows 512 in every
// pass, and nothing is sent. Back again, the next request is answered.
TEST_F(ModbusRtuFake, WithoutALineTheDataStayAndTheErrorShows)
{
    starte("TModbusRTU_ReadRegs", 2);
    dev->on(rtu("010300000002"), FakeDevice::Reply::whole(rtu("01030400070009")));
    ASSERT_TRUE(mbrtuAnfrage(*d));
    ASSERT_EQ(mbrtuFehler(*d), 0);
    const auto ohneLeitung = [](TModbusRTU& t, long double a, long double b) {
        platform::ScopedFakeClock uhr;
        const int gesendet = t.GesendeteAnfragen;
        for (int i = 0; i < 100; ++i) {
            uhr.clock.advanceMs(100);
            if (i % 10 == 0)
                nettest::flanke(t, *t.OutPort->PinListe[1]);
            pass(t);
            ASSERT_EQ(mbrtuFehler(t), 512) << "pass " << i;
            ASSERT_EQ(t.DataPort->PinListe[0]->GetStatus(), a) << "pass " << i;
            ASSERT_EQ(t.DataPort->PinListe[1]->GetStatus(), b) << "pass " << i;
            ASSERT_LT(t.InPort->PinListe[1]->GetStatus(), 2.5L) << "not connected";
        }
        EXPECT_EQ(t.GesendeteAnfragen, gesendet);
        EXPECT_EQ(ActiveModbusRTU, nullptr);
    };

    dev.reset();
    box.pty(3).unplug();
    ASSERT_TRUE(nettest::passesUntil(*d, [&] { return !d->getCate()->isOpen(); }));
    ohneLeitung(*d, 7, 9);

    auto nirgends = mbrtuTreiber("TModbusRTU_ReadRegs", 9, TBaudRate::br115200, 1, 2);
    nirgends->SimStart();
    nirgends->DataPort->PinListe[0]->SetStatus(-1);
    nirgends->DataPort->PinListe[1]->SetStatus(-2);
    EXPECT_FALSE(nirgends->getCate()->isOpen());
    ohneLeitung(*nirgends, -1, -2);
    nirgends->SimStop();

    box.pty(3).plug();
    dev = std::make_unique<FakeDevice>(box.pty(3));
    dev->on(rtu("010300000002"), FakeDevice::Reply::whole(rtu("01030400080006")));
    ASSERT_TRUE(nettest::passesUntil(*d, [&] { return d->getCate()->isOpen(); }, 10000));
    ASSERT_TRUE(mbrtuAnfrage(*d));
    EXPECT_EQ(mbrtuFehler(*d), 0);
    EXPECT_EQ(d->DataPort->PinListe[0]->GetStatus(), 8);
    EXPECT_EQ(d->DataPort->PinListe[1]->GetStatus(), 6);
}

} // namespace
