#include "drivers/modules/pinnix.h"

#include "platform/clock.h"
#include "tests/drivers/modules/lanbox_testhelper.h"
#include "tests/support/serialkit.h"

#include <QCoreApplication>

#include <atomic>

namespace {

using serialkit::FakeDevice;
using serialkit::LanboxFake;

// The module's reply: pin states B, C, D, six converter values, for a read-only request also the
// directions (1 = output).
QByteArray pinnixAntwort(std::array<uint8_t, 3> pins, std::array<uint16_t, 6> adc, int laenge = 15,
                         std::array<uint8_t, 3> ausgaenge = {})
{
    QByteArray r;
    for (uint8_t p : pins)
        r.append(char(p));
    for (uint16_t a : adc)
        r.append(char(a >> 8)).append(char(a & 0xFF));
    if (laenge == 24) {
        for (uint8_t a : ausgaenge)
            r.append(char(a));
        r.append(QByteArray(6, '\0'));
    }
    return r;
}

// The frames the driver tunnelled: the 7 request bytes and the reply length of each.
struct PinnixGetunnelt {
    QByteArray rahmen;
    int antwortLaenge;
};
QList<PinnixGetunnelt> pinnixGetunnelt(const LanboxFake& box)
{
    QList<PinnixGetunnelt> l;
    for (const QByteArray& d : box.received())
        if (d.startsWith("TXDATA") && d.size() == 15)
            l << PinnixGetunnelt{d.mid(6, 7), uint8_t(d[13])};
    return l;
}

// A circuit-driven pin wired in the circuit (an open digital output reads high).
void pinnixPin(TIOPort* port, int pin, bool hoch)
{
    port->PinListe[size_t(pin)]->angeschlossen = true;
    port->PinListe[size_t(pin)]->SetStatus(hoch ? 5.0L : 0.0L);
}

// Every direction and output pin wired and low: module pins are outputs driven low.
void pinnixVerdrahten(TPinnixPorts& p)
{
    for (size_t k = 0; k < 3; ++k)
        for (int i = 0; i < 6; ++i) {
            pinnixPin(p.Dir[k], i, false);
            pinnixPin(p.Out[k], i, false);
        }
}

class PinnixNetTest : public LanboxTreiberTest<TQUIRBA_Pinnix_NET> {
protected:
    void SetUp() override
    {
        LanboxTreiberTest::SetUp();
        box.setDevice([this](const QByteArray&, int laenge) {
            return laenge == 24 ? pinnixAntwort(pins, adc, 24, ausgaenge) : pinnixAntwort(pins, adc);
        });
        pinnixVerdrahten(d.Ports);
    }
    // Passes (the clock standing) until a reply was taken; false when none came.
    bool antwortAbwarten()
    {
        pass(); // the request
        return serialkit::waitUntil([&] {
            pass();
            return !d.Requested;
        }, 2000) && !d.Stumm();
    }
    // What the module reports; set before the driver starts (read on the fake's thread).
    std::array<uint8_t, 3> pins{};
    std::array<uint16_t, 6> adc{};
    std::array<uint8_t, 3> ausgaenge{};
};

TEST_F(PinnixNetTest, RequestBytesFollowTheDirectionAndOutputPins)
{
    struct Fall {
        const char* was;
        std::function<void(TPinnixPorts&)> pins;
        int byte;
        uint8_t wert;
    };
    const Fall faelle[] = {
        {"DRD2 high alone", [](TPinnixPorts& p) { pinnixPin(p.Dir[2], 0, true); }, 3, 0xFB},
        {"DRB0 high alone", [](TPinnixPorts& p) { pinnixPin(p.Dir[0], 0, true); }, 1, 0xFE},
        {"no direction pin high", [](TPinnixPorts&) {}, 2, 0xFF},
        {"D2 out high", [](TPinnixPorts& p) { pinnixPin(p.Out[2], 0, true); }, 6, 0x04},
        {"C5 out high", [](TPinnixPorts& p) { pinnixPin(p.Out[1], 5, true); }, 5, 0x20},
    };
    d.NurLesen = false;
    for (const Fall& f : faelle) {
        pinnixVerdrahten(d.Ports);
        f.pins(d.Ports);
        TQUIRBA_Pinnix_NET frisch; // the first request of a driver writes every direction
        frisch.NurLesen = false;
        frisch.DeviceHost = box.address();
        frisch.DevicePort = box.port();
        frisch.OnSleeping = [this] { uhr.clock.advanceMs(1); };
        for (size_t p = 0; p < frisch.PortListe.size(); ++p)
            for (size_t i = 0; i < frisch.PortListe[p]->PinListe.size(); ++i)
                if (d.PortListe[p]->PinListe[i]->angeschlossen)
                    pinnixPin(frisch.PortListe[p].get(), int(i), d.PortListe[p]->PinListe[i]->GetStatus() > 2.5L);
        box.clearReceived();
        frisch.SimStart();
        {
            platform::PassTime t;
            frisch.MachEsJetzt();
        }
        frisch.SimStop();
        ASSERT_TRUE(serialkit::waitUntil([&] { return !pinnixGetunnelt(box).isEmpty(); })) << f.was;
        const PinnixGetunnelt g = pinnixGetunnelt(box).first();
        EXPECT_EQ(g.antwortLaenge, 15) << f.was;
        EXPECT_EQ(uint8_t(g.rahmen[0]), 3) << f.was; // INTERNAL 1.1 V
        EXPECT_EQ(uint8_t(g.rahmen[f.byte]), f.wert) << f.was;
    }
}

TEST_F(PinnixNetTest, ReplySetsInputsAndAnalogValues)
{
    pins = {0x15, 0x00, 0xFC};
    adc = {0x03FF, 0x0200, 0, 0, 0, 1};
    starte();
    ASSERT_TRUE(antwortAbwarten());
    EXPECT_EQ(d.Ports.In[0]->getPortWord(), 0x15);
    EXPECT_EQ(d.Ports.In[2]->getPortWord(), 0x3F); // 0xFC: all six pins of port D
    EXPECT_NEAR(double(d.Ports.AIN->PinListe[0]->GetStatus()), 1.1, 1e-9);
    EXPECT_NEAR(double(d.Ports.AIN->PinListe[1]->GetStatus()), 0.55, 0.001);
    EXPECT_EQ(d.Ports.In[0]->PinListe[0]->Name, QStringLiteral("Port B (read) 0"));
    EXPECT_EQ(d.Ports.In[2]->PinListe[0]->KurzName, QStringLiteral("D2"));
    EXPECT_EQ(d.Ports.Dir[2]->Name, QStringLiteral("Data Direction D (HI=INPUT)"));
    EXPECT_EQ(d.Ports.Dir[1]->PinListe[3]->KurzName, QStringLiteral("DRC3"));
}

TEST_F(PinnixNetTest, ReadOnlyWhileWritesAreProhibitedOrNothingChanged)
{
    ausgaenge = {0x01, 0x00, 0x04}; // B0 and D2 outputs on the module
    d.RequestDelay = 0;
    pinnixPin(d.Ports.Out[0], 0, true);
    starte(); // NurLesen by default
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(antwortAbwarten());
        uhr.clock.advanceMs(1);
    }
    for (const PinnixGetunnelt& g : pinnixGetunnelt(box)) {
        EXPECT_EQ(uint8_t(g.rahmen[0]), 0x83);
        EXPECT_EQ(g.antwortLaenge, 24);
    }
    EXPECT_EQ(d.DirReadback, (std::array<uint8_t, 3>{0x3E, 0x3F, 0xF8}));
    d.SimStop();

    // Writes allowed: the changed output goes out once, then reading again.
    d.NurLesen = false;
    box.clearReceived();
    starte();
    ASSERT_TRUE(antwortAbwarten());
    uhr.clock.advanceMs(1);
    ASSERT_TRUE(antwortAbwarten());
    const auto g = pinnixGetunnelt(box);
    ASSERT_EQ(g.size(), 2);
    EXPECT_EQ(g[0].antwortLaenge, 15);
    EXPECT_EQ(uint8_t(g[0].rahmen[4]), 0x01);
    EXPECT_EQ(uint8_t(g[0].rahmen[1]), 0xFF); // the read-back (B1..B5 inputs) disagreed: the circuit's
    EXPECT_EQ(g[1].antwortLaenge, 24);
    EXPECT_EQ(uint8_t(g[1].rahmen[0]), 0x83);
}

TEST_F(PinnixNetTest, AWriteWhoseReplyIsLostIsSentAgain)
{
    d.NurLesen = false;
    d.RequestDelay = 0;
    starte();
    ASSERT_TRUE(antwortAbwarten()); // the first request writes every direction
    uhr.clock.advanceMs(1);
    pinnixPin(d.Ports.Out[1], 2, true);
    box.dropNext("TXDATA");
    pass();
    ASSERT_TRUE(serialkit::waitUntil([&] { return box.count("TXDATA") == 2; }));
    uhr.clock.advanceMs(3000);
    pass();
    EXPECT_TRUE(d.Stumm());
    uhr.clock.advanceMs(20000);
    box.clearReceived();
    ASSERT_TRUE(antwortAbwarten());
    const auto g = pinnixGetunnelt(box);
    ASSERT_EQ(g.size(), 1);
    EXPECT_EQ(g[0].antwortLaenge, 15);
    EXPECT_EQ(uint8_t(g[0].rahmen[5]), 0x04);
}

TEST_F(PinnixNetTest, SilentModuleIsAskedOnceThenLeftAloneForTwentySeconds)
{
    adc[0] = 0x0100;
    box.setSilent(true);
    d.RequestDelay = 200;
    starte();
    pass();
    const uint64_t t0 = d.RequestTime;
    ASSERT_TRUE(serialkit::waitUntil([&] { return box.count("TXDATA") == 1; }));
    for (int t = 100; t <= 3000; t += 100) {
        uhr.clock.advanceMs(100);
        pass();
    }
    EXPECT_TRUE(d.Stumm());
    EXPECT_FALSE(d.Requested);
    d.getResources();
    ASSERT_EQ(d.Resources.size(), 1);
    EXPECT_TRUE(d.Resources[0].contains(QStringLiteral("no answer"))) << d.Resources[0].toStdString();
    EXPECT_TRUE(d.Resources[0].contains(box.address() + QLatin1Char(':') + QString::number(box.port())));

    // It answers again, but is asked only once the back-off and the delay are over.
    box.setSilent(false);
    for (int t = 3100; t < 20200; t += 100) {
        uhr.clock.advanceMs(100);
        pass();
        ASSERT_FALSE(d.Requested) << t;
    }
    uhr.clock.advanceMs(100);
    pass();
    EXPECT_TRUE(d.Requested);
    EXPECT_EQ(d.RequestTime, t0 + 20200);
    ASSERT_TRUE(serialkit::waitUntil([&] {
        pass();
        return !d.Requested;
    }));
    EXPECT_FALSE(d.Stumm());
    EXPECT_GT(d.Ports.AIN->PinListe[0]->GetStatus(), 0.0L);
    EXPECT_EQ(box.count("TXDATA"), 2);
}

TEST_F(PinnixNetTest, NoModuleChosenSendsNothingAndSaysSo)
{
    for (const char* host : {"0.0.0.0", ""}) {
        d.DeviceHost = QString::fromLatin1(host);
        starte();
        for (int i = 0; i < 50; ++i) {
            pass();
            uhr.clock.advanceMs(500);
        }
        EXPECT_FALSE(d.Requested) << host;
        d.getResources();
        EXPECT_TRUE(d.Resources.value(0).contains(QStringLiteral("no module chosen"))) << host;
        d.SimStop();
    }
    EXPECT_TRUE(box.received().isEmpty());
}

// ---- serial

class PinnixSeriellTest : public ::testing::Test {
protected:
    static constexpr int Com = 5;
    void SetUp() override
    {
        dev = std::make_unique<FakeDevice>(box.attach(Com));
        d.setComIndex(Com);
        d.OnSleeping = [this] { uhr.clock.advanceMs(1); };
        pinnixVerdrahten(d.Ports);
    }
    void TearDown() override
    {
        if (d.SimGestartet)
            d.SimStop();
    }
    void pass()
    {
        QCoreApplication::processEvents();
        platform::PassTime p;
        d.MachEsJetzt();
    }
    bool bisBeantwortet()
    {
        return serialkit::waitUntil([&] {
            pass();
            return !d.Requested();
        }, 3000);
    }
    serialkit::ComPortSandbox box;
    platform::ScopedFakeClock uhr;
    std::unique_ptr<FakeDevice> dev;
    TQUIRBA_Multi d;
};

TEST_F(PinnixSeriellTest, ReplyInPiecesIsCollectedAndALostByteCostsOneRequest)
{
    const QByteArray gut = pinnixAntwort({0x01, 0x02, 0x08}, {0x03FF, 0, 0, 0, 0, 0});
    const QByteArray anders = pinnixAntwort({0x00, 0x00, 0xFC}, {0x0200, 0, 0, 0, 0, 0});
    std::atomic<int> art{0}; // 0 in pieces, 1 one byte short, 2 whole
    dev->onParse([&](const QByteArray& offen, FakeDevice::Reply& r) {
        if (offen.size() < 7)
            return 0;
        r = art == 0 ? FakeDevice::Reply::split(gut, {4, 6, 5})
            : art == 1 ? FakeDevice::Reply::partial(anders, 14) : FakeDevice::Reply::whole(anders);
        return 7;
    });
    pinnixPin(d.Ports.Out[2], 0, true);
    d.SimStart();
    pass();
    ASSERT_TRUE(dev->waitReceived(7));
    EXPECT_EQ(dev->received().toHex(), QByteArray("03ffffff000004"));
    ASSERT_TRUE(bisBeantwortet());
    EXPECT_EQ(d.Ports.In[1]->getPortWord(), 0x02);
    EXPECT_EQ(d.Ports.In[2]->getPortWord(), 0x02);
    EXPECT_NEAR(double(d.Ports.AIN->PinListe[0]->GetStatus()), 1.1, 1e-9);

    // A reply one byte short: given up after the wait, the next request's reply is taken whole.
    art = 1;
    uhr.clock.advanceMs(1);
    pass();
    ASSERT_TRUE(dev->waitReceived(14));
    ASSERT_TRUE(serialkit::waitUntil([&] { return dev->answered() >= 2; }));
    // The bytes written are not yet bytes the driver has: it must hold them before its time runs
    // out, or the reply counts as lost instead of cut short.
    ASSERT_TRUE(serialkit::waitUntil([&] {
        pass();
        return d.Gesammelt() == 14;
    }));
    for (int i = 0; i < 20; ++i)
        pass();
    EXPECT_TRUE(d.Requested());
    EXPECT_EQ(d.Ports.In[2]->getPortWord(), 0x02); // nothing taken from the broken reply
    art = 2;
    uhr.clock.advanceMs(TQUIRBA_Multi::AntwortFristMs);
    pass(); // gives up
    EXPECT_FALSE(d.Requested());
    pass(); // the line must be quiet for the stale time first: a late rest of the reply is dropped
    EXPECT_EQ(dev->received().size(), 14);
    uhr.clock.advanceMs(TQUIRBA_Multi::AntwortFristMs);
    pass(); // then it asks again
    ASSERT_TRUE(bisBeantwortet());
    EXPECT_EQ(d.Ports.In[2]->getPortWord(), 0x3F);
    EXPECT_NEAR(double(d.Ports.AIN->PinListe[0]->GetStatus()), 0.55, 0.001);
    EXPECT_GE(d.VerworfeneAntworten, 1);
}

} // namespace
