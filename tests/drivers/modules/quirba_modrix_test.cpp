#include "drivers/modules/quirba_modrix.h"

#include "base/typedstream.h"
#include "hardware/treiberklassen.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/support/lanboxfake.h"
#include "tests/support/logfang.h"
#include "tests/support/modrixfake.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <memory>

using serialkit::FakeDevice;
using serialkit::ModrixFake;

namespace {

// A driver made by class name on COM 3 in USB mode, the fake module on the pty behind it.
class ModrixTreiber : public ::testing::Test {
protected:
    void SetUp() override
    {
        dev = std::make_unique<FakeDevice>(box.attach(3));
        modul.Auf(*dev);
        modul.Aendern([](ModrixFake::Bild& b, ModrixFake::Bild&) {
            for (int i = 0; i < 18; ++i)
                b.werte[i] = uint8_t(10 * i);
            b.modi[3] = Pm_blink100ms; // B3
            b.modi[7] = Pm_pulse1s;    // C1
            b.modi[12] = Pm_pwm;       // D2: not timed
        });
        treiber.reset(static_cast<TQUIRBA_Modrix*>(TreiberKlassen().Create(QStringLiteral("TQUIRBA_Modrix"))));
        treiber->DeviceIsUSB = true;
        treiber->DeviceCOM = 3;
    }
    void TearDown() override
    {
        if (treiber->SimGestartet)
            treiber->SimStop();
        treiber.reset();
        dev.reset();
    }
    // Start and the mode read: the run's first exchange.
    void start()
    {
        treiber->SimStart();
        clock.clock.advanceMs(500); // the port settles
        ASSERT_TRUE(austausch());
        ASSERT_TRUE(treiber->ModiGelesen);
    }
    // The next request when it is due, and its reply; false when none went out or none came.
    bool austausch()
    {
        const size_t vor = modul.Anfragen().size();
        const int beantwortet = modul.Antworten();
        treiber->MachEsJetzt();
        if (!treiber->Requested)
            return false;
        if (!serialkit::waitUntil([&] { return modul.Anfragen().size() > vor; }))
            return false;
        treiber->MachEsJetzt(); // a pass before the module's 100 ms changes nothing
        EXPECT_TRUE(treiber->Requested);
        clock.clock.advanceMs(100);
        if (modul.Antworten() > beantwortet)
            serialkit::waitUntil([&] {
                treiber->MachEsJetzt();
                return !treiber->Requested;
            });
        if (treiber->Requested) { // silent: the reply's time runs out
            clock.clock.advanceMs(treiber->DeviceIsUSB ? 1000 : 3000);
            treiber->MachEsJetzt();
        }
        return !treiber->aModrix.NoResponse;
    }
    void naechste()
    {
        clock.clock.advanceMs(treiber->RequestDelay);
    }
    QByteArray letzte() const { return modul.Anfragen().back(); }
    TPin& aus(TModrixPort* p, int i) { return *p->PinListe[size_t(i)]; }

    platform::ScopedFakeClock clock;
    serialkit::ComPortSandbox box;
    std::unique_ptr<FakeDevice> dev;
    ModrixFake modul;
    std::unique_ptr<TQUIRBA_Modrix> treiber;
};

TEST_F(ModrixTreiber, PortsAndPins)
{
    const char* namen[] = {"READ B", "READ C", "READ D", "WRITE B", "WRITE C", "WRITE D"};
    const char* erste[] = {"B0", "C0", "D2", "B0", "C0", "D2"};
    ASSERT_EQ(treiber->PortListe.size(), 6u);
    for (int p = 0; p < 6; ++p) {
        TIOPort& port = *treiber->PortListe[size_t(p)];
        EXPECT_EQ(port.Name, QString::fromLatin1(namen[p]));
        EXPECT_EQ(port.istEingang(), p < 3);
        ASSERT_EQ(port.PinListe.size(), 6u);
        EXPECT_EQ(port.PinListe[0]->KurzName, QString::fromLatin1(erste[p]));
        EXPECT_EQ(port.PinListe[5]->Name, QString::fromLatin1(namen[p]) + (p % 3 == 2 ? "7" : "5"));
        EXPECT_EQ(port.PinListe[0]->PinType, p % 3 == 2 ? ptAnalogue : ptDigital);
    }
    EXPECT_EQ(treiber->OutputAnz, 18);
}

// The modes come first, then "T" with the outputs as they are; the reply lands on the inputs.
TEST_F(ModrixTreiber, ReadOnlyPollsWithT)
{
    aus(treiber->PortOutB, 1).SetStatus(42);
    start();
    EXPECT_EQ(modul.Befehle(), QByteArray("E"));
    EXPECT_EQ(treiber->aModrix.DeviceConfig.Port_Mode[3], Pm_blink100ms);
    for (int i = 0; i < 3; ++i) {
        naechste();
        ASSERT_TRUE(austausch()) << i;
    }
    EXPECT_EQ(modul.Befehle(), QByteArray("ETTT"));
    EXPECT_EQ(uint8_t(letzte()[3]), 42);
    EXPECT_EQ(treiber->PortInB->PinListe[2]->GetStatus(), 20.0L);
    EXPECT_EQ(treiber->PortInC->PinListe[0]->GetStatus(), 60.0L);
    EXPECT_EQ(treiber->PortInD->PinListe[5]->GetStatus(), 170.0L);
    // The module kept its values: "T" applies nothing.
    EXPECT_EQ(modul.Lesen([](const ModrixFake::Bild& b, const ModrixFake::Bild&) { return b.werte[1]; }), 10);
}

// Writes allowed: "S"; a changed timed channel is named, one per request in channel order;
// values are held within a byte.
TEST_F(ModrixTreiber, WritesNameOneChangedTimedChannelPerRequest)
{
    treiber->NurLesen = false;
    start();
    naechste();
    ASSERT_TRUE(austausch());
    EXPECT_EQ(letzte()[0], 'S');
    EXPECT_EQ(letzte()[1], 0);
    aus(treiber->PortOutC, 1).SetStatus(3); // C1, timed
    aus(treiber->PortOutB, 3).SetStatus(5); // B3, timed
    aus(treiber->PortOutD, 0).SetStatus(300); // D2, PWM: not timed, clamped
    aus(treiber->PortOutB, 0).SetStatus(-4);
    aus(treiber->PortOutB, 1).SetStatus(127.6L);
    const int kanaele[] = {4, 8, 0};
    for (int k : kanaele) {
        naechste();
        ASSERT_TRUE(austausch());
        EXPECT_EQ(letzte()[0], 'S');
        EXPECT_EQ(int(letzte()[1]), k);
    }
    const QByteArray p = letzte().mid(2);
    EXPECT_EQ(uint8_t(p[12]), 255);
    EXPECT_EQ(uint8_t(p[0]), 0);
    EXPECT_EQ(uint8_t(p[1]), 128);
    EXPECT_EQ(uint8_t(p[3]), 5);
    EXPECT_EQ(uint8_t(p[7]), 3);
}

// No reply: the inputs stay, the resource line says so, and the next request waits 20 s longer.
TEST_F(ModrixTreiber, SilentModuleBacksOff)
{
    start();
    naechste();
    ASSERT_TRUE(austausch());
    EXPECT_EQ(treiber->PortInB->PinListe[1]->GetStatus(), 10.0L);
    modul.Aendern([](ModrixFake::Bild& b, ModrixFake::Bild&) { b.werte.fill(99); });
    modul.Stumm(true);
    naechste();
    const uint64_t gesendet = platform::tickCount64();
    EXPECT_FALSE(austausch());
    EXPECT_EQ(treiber->PortInB->PinListe[1]->GetStatus(), 10.0L);
    treiber->getResources();
    EXPECT_TRUE(treiber->Resources.join(' ').endsWith(AntwortZusatz(TAntwortZustand::Stumm, 0))) << treiber->Resources.join(' ').toStdString();
    const size_t n = modul.Anfragen().size();
    const uint64_t frei = gesendet + 20000 + uint64_t(treiber->RequestDelay);
    clock.clock.advanceMs(int64_t(frei - platform::tickCount64()) - 1);
    treiber->MachEsJetzt();
    EXPECT_FALSE(treiber->Requested);
    modul.Stumm(false);
    clock.clock.advanceMs(1);
    ASSERT_TRUE(austausch());
    EXPECT_EQ(modul.Anfragen().size(), n + 1);
    EXPECT_EQ(treiber->PortInB->PinListe[1]->GetStatus(), 99.0L);
    EXPECT_EQ(treiber->WaitForReconnect, 0u);
}

// Two drivers on one COM number share its port: the first to stop leaves it open for the other.
TEST_F(ModrixTreiber, SharedPortStaysOpenForTheLastUser)
{
    std::unique_ptr<TQUIRBA_Modrix> zweiter(new TQUIRBA_Modrix);
    zweiter->DeviceIsUSB = true;
    zweiter->DeviceCOM = 3;
    start();
    zweiter->SimStart();
    EXPECT_EQ(zweiter->getCate(), treiber->getCate());
    zweiter->SimStop();
    naechste();
    EXPECT_TRUE(austausch());
    treiber->SimStop();
    EXPECT_FALSE(CateTabelle[3] && CateTabelle[3]->isOpen());
}

// The record after the driver's: host, port, COM, USB, interval, read-only; numbers out of
// range fall back.
TEST_F(ModrixTreiber, RecordFieldsAndRanges)
{
    treiber->DeviceHost = QStringLiteral("modul.local");
    treiber->DevicePort = 4000;
    treiber->RequestDelay = 700;
    treiber->NurLesen = false;
    const QByteArray gut = StreamBytes([&](TWriter& w) { treiber->writeToStream(w); });
    TQUIRBA_Modrix b;
    ASSERT_EQ(ReadBytes(gut, [&](TReader& r) { b.readFromStream(r); }), 0);
    EXPECT_EQ(b.DeviceHost, QStringLiteral("modul.local"));
    EXPECT_EQ(b.DevicePort, 4000);
    EXPECT_EQ(b.DeviceCOM, 3);
    EXPECT_TRUE(b.DeviceIsUSB);
    EXPECT_EQ(b.RequestDelay, 700);
    EXPECT_FALSE(b.NurLesen);
    EXPECT_EQ(b.ComIndex(), 3);
    const QByteArray kopf = StreamBytes([&](TWriter& w) { treiber->TIOInterface::writeToStream(w); });
    const QByteArray schlecht = kopf + StreamBytes([](TWriter& w) {
        w.WriteString(QStringLiteral("h"));
        w.WriteInteger(70000);
        w.WriteInteger(500);
        w.WriteBoolean(true);
        w.WriteInteger(5);
        w.WriteBoolean(true);
    });
    TQUIRBA_Modrix c;
    ASSERT_EQ(ReadBytes(schlecht, [&](TReader& r) { c.readFromStream(r); }), 0);
    EXPECT_EQ(c.DevicePort, 37155);
    EXPECT_EQ(c.DeviceCOM, 0);
    EXPECT_EQ(c.RequestDelay, 120);
}

// The same module behind a network module on loopback: the 20-byte records are tunnelled, and a
// silent module backs off as on the COM port.
// Replies that are no reply of 20 bytes on the USB port: garbage before (which would shift the
// reply onto the wrong pins), bytes behind, a byte short, two glued. None reaches a pin; each is
// counted; refused for the stale time the module shows "no answer" with one log line, and the
// first whole reply ends it with one more.
TEST_F(ModrixTreiber, BrokenRepliesReachNoPin)
{
    const struct {
        const char* name;
        std::function<QByteArray(const QByteArray&)> form;
    } faelle[] = {
        {"garbage before", [](const QByteArray& r) { return QByteArray::fromHex("55aa33") + r; }},
        {"bytes behind", [](const QByteArray& r) { return r + QByteArray::fromHex("007f"); }},
        {"a byte short", [](const QByteArray& r) { return r.left(19); }},
        {"two glued", [](const QByteArray& r) { return r + r; }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        start();
        naechste();
        ASSERT_TRUE(austausch());
        const auto bild = [&] {
            std::vector<long double> b;
            for (TModrixPort* p : {treiber->PortInB, treiber->PortInC, treiber->PortInD})
                for (auto& pin : p->PinListe)
                    b.push_back(pin->GetStatus());
            return b;
        };
        const std::vector<long double> vorher = bild();
        serialkit::LogFang log;
        modul.Aendern([](ModrixFake::Bild& b, ModrixFake::Bild&) { b.werte.fill(99); });
        modul.Form(f.form);
        for (int i = 0; i < 40 && !treiber->Antworten.Stumm(); ++i) {
            naechste();
            const size_t vor = modul.Anfragen().size();
            treiber->MachEsJetzt();
            ASSERT_TRUE(treiber->Requested);
            ASSERT_TRUE(serialkit::waitUntil([&] { return modul.Anfragen().size() > vor; }));
            ASSERT_TRUE(dev->waitAnswered(int(20 * modul.Anfragen().size())));
            clock.clock.advanceMs(100);
            serialkit::waitUntil([&] {
                treiber->MachEsJetzt();
                return !treiber->Requested;
            }, 200);
            if (treiber->Requested) { // a reply cut short: its time runs out
                clock.clock.advanceMs(1000);
                treiber->MachEsJetzt();
            }
            ASSERT_FALSE(treiber->Requested);
            ASSERT_EQ(bild(), vorher) << "exchange " << i;
        }
        EXPECT_TRUE(treiber->Antworten.Stumm());
        EXPECT_GE(treiber->VerworfeneAntworten, 2);
        treiber->getResources();
        EXPECT_TRUE(treiber->Resources.join(' ').endsWith(AntwortZusatz(TAntwortZustand::Stumm, treiber->VerworfeneAntworten)))
            << treiber->Resources.join(' ').toStdString();
        EXPECT_EQ(log.anzahl(QStringLiteral("Modrix: keine Antwort")), 1);

        modul.Form({});
        naechste();
        ASSERT_TRUE(austausch());
        EXPECT_FALSE(treiber->Antworten.Stumm());
        EXPECT_EQ(bild(), std::vector<long double>(18, 99.0L));
        EXPECT_EQ(log.anzahl(QStringLiteral("Modrix: antwortet wieder")), 1);
        treiber->SimStop();
        modul.Aendern([](ModrixFake::Bild& b, ModrixFake::Bild&) {
            for (int i = 0; i < 18; ++i)
                b.werte[size_t(i)] = uint8_t(10 * i);
        });
    }
}

TEST_F(ModrixTreiber, OverTheNetworkModule)
{
    serialkit::LanboxFake lanbox;
    lanbox.setType(LanboxModrix);
    lanbox.setDevice([this](const QByteArray& frame, int replyLen) {
        EXPECT_EQ(replyLen, 20);
        return modul.Antwort(frame);
    });
    treiber->DeviceIsUSB = false;
    treiber->DeviceHost = lanbox.address();
    treiber->DevicePort = lanbox.port();
    treiber->SimStart();
    EXPECT_EQ(treiber->ComIndex(), 0);
    ASSERT_TRUE(austausch());
    naechste();
    ASSERT_TRUE(austausch());
    EXPECT_EQ(modul.Befehle(), QByteArray("ET"));
    const QByteArray tx = lanbox.received().back();
    EXPECT_EQ(tx.left(6), QByteArray("TXDATA"));
    EXPECT_EQ(tx.size(), 6 + 20 + 2);
    EXPECT_EQ(tx.mid(26).toHex(), QByteArray("1400"));
    EXPECT_EQ(treiber->PortInD->PinListe[0]->GetStatus(), 120.0L);
    modul.Stumm(true);
    naechste();
    EXPECT_FALSE(austausch());
    EXPECT_EQ(treiber->WaitForReconnect, 20000u);
    treiber->getResources();
    EXPECT_EQ(treiber->Resources.join(' '),
              QStringLiteral("Modrix: %1:%2").arg(lanbox.address()).arg(lanbox.port()) + AntwortZusatz(TAntwortZustand::Stumm, 0));
}

} // namespace
