#include "gaugette/messgeraet.h"

#include "drivers/dmm/dmminterface.h"
#include "drivers/dmm/hiddmm.h"
#include "drivers/dmm/serialmultimeter.h"
#include "gaugette/ytgraf.h"
#include "platform/clock.h"
#include "tests/drivers/dmm/hid_testhelper.h"
#include "tests/drivers/dmm/meter_testhelper.h"
#include "tests/support/serialkit.h"

#include <QApplication>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace logger;

namespace {

// A COM meter of the model `name` that has just decoded `frame`, without a port.
std::unique_ptr<TDMMInterface> meterMitFrame(const char* name, const QByteArray& frame)
{
    auto d = std::make_unique<TDMMInterface>();
    d->Name = QString::fromLatin1(name);
    d->SetModell(d->FindeModell(d->Name));
    TSerialMultimeter* m = d->Multimeter();
    m->DatenPuffer = frame;
    EXPECT_TRUE(m->CreateMesswert()) << frame.constData();
    m->Ready = true;
    return d;
}

// The logged channel's own line decides: an overload on another line of a four-line meter
// raises the meter-wide flag (and its Overrange pin) but leaves channel 1 logged.
TEST(LoggerMeter, OnlyTheLoggedLineStopsTheSamples)
{
    const struct {
        const char* name;
        const char* modell;
        QByteArray frame;
        bool misst;
    } faelle[] = {
        {"O.L on line 3", "M 4660", "DC -1.234   V\rAC  0.567  mV\rOH   O.L MOhm\rFR  1.000 kHz\r", true},
        {"OL on line 3", "M 4660", "DC  3.000   V\rAC  0.300  mV\rOH   OL  MOhm\rFR  60.00  Hz\r", true},
        {"O.L on line 1", "M 4660", "DC  O.L     V\rAC  0.111  mV\rOH  22.22kOhm\rFR  2.000 kHz\r", false},
        {"all lines valid", "M 4660", "DC -1.234   V\rAC  0.567  mV\rOH  12.34kOhm\rFR  1.000 kHz\r", true},
        {"a one-line meter in overload", "M 3610 D", "OH   O.L MOhm\r", false},
    };
    for (const auto& f : faelle) {
        auto d = meterMitFrame(f.modell, f.frame);
        EXPECT_EQ(MeterMisst(*d), f.misst) << f.name;
        if (f.misst && QByteArray(f.name).contains("line 3"))
            EXPECT_TRUE(d->Multimeter()->Ueberlauf()) << f.name << ": the meter-wide flag is up all the same";
    }
}

// The same through the recording: samples of channel 1 are written while line 3 is in overload.
TEST(LoggerMeter, FourLineMeterWithLine3InOverloadIsRecorded)
{
    platform::ScopedFakeClock uhr;
    TYTGraf g;
    g.Hardware = meterMitFrame("M 4660", "DC -1.234   V\rAC  0.567  mV\rOH   O.L MOhm\rFR  1.000 kHz\r");
    g.SetTimeBase(1);
    g.Start();
    for (int k = 0; k < 5; ++k) {
        uhr.clock.advanceMs(1000);
        g.TimerTick();
    }
    g.Stop();
    const auto& L = g.KurvenListe[0];
    ASSERT_EQ(L.size(), 5u);
    EXPECT_NEAR(L.back().y, -1.234, 1e-9);
}

// A display that shows no number: nothing is logged from its first frame on, though the meter's
// values hold until their stale time; the next reading is logged again.
TEST(LoggerMeter, ADisplayThatIsNoNumberLogsNothingFromItsFirstFrame)
{
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    auto d = std::make_unique<TDMMInterface>();
    d->SetModell(d->FindeModell(QStringLiteral("Protek 506")));
    TSerialMultimeter& m = *d->Multimeter();
    meterVonHand(m, pty, 4);
    stillNachOeffnen(Protek506);
    const auto liest = [&](const QByteArray& b) {
        ASSERT_TRUE(meterSendet(m, pty, b));
        m.CommRXChar(m.Comm->InQueLen());
        m.OnFrameTimer();
    };
    liest("DC 1.234 V\r");
    EXPECT_TRUE(MeterMisst(*d));
    for (const char* keineZahl : {"DC ---- V\r", "DC  V\r"}) {
        liest(keineZahl);
        EXPECT_TRUE(m.Ready.load()) << keineZahl;
        EXPECT_FALSE(MeterMisst(*d)) << keineZahl;
    }
    liest("DC 2.5 V\r");
    EXPECT_TRUE(MeterMisst(*d));
    m.TimerStoppen();
    m.setAnschluss(0);
}

// No sample before a meter's first whole frame: a VC 608 whose first frame only settles its
// point shows nothing yet (not ready), and a COM meter that is ready with an empty display has
// no reading either. The first shown frame is logged.
TEST(LoggerMeter, NothingIsLoggedBeforeAMetersFirstShownFrame)
{
    platform::ScopedFakeClock uhr;
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    TYTGraf g;
    g.Hardware = std::make_unique<TDMMInterface>();
    auto& d = static_cast<TDMMInterface&>(*g.Hardware);
    d.SetModell(d.FindeModell(QStringLiteral("VC 608")));
    TSerialMultimeter& m = *d.Multimeter();
    meterVonHand(m, pty, 4);
    const QByteArray frame = QByteArray::fromHex("5B010000000800000000000200050D0B0907020000000002070B06000002005D");
    const auto liest = [&](const QByteArray& b) {
        ASSERT_TRUE(meterSendet(m, pty, b));
        m.CommRXChar(m.Comm->InQueLen());
    };
    const auto tick = [&] {
        uhr.clock.advanceMs(1000);
        g.TimerTick();
    };
    g.SetTimeBase(1);
    g.Start();
    liest(frame);
    EXPECT_FALSE(m.Ready.load()) << "the first frame only settles the point";
    EXPECT_EQ(MeterLesen(d).Zustand, TMeterZustand::KeineDaten);
    tick();
    EXPECT_TRUE(g.KurvenListe[0].empty());
    EXPECT_EQ(m.Verworfen(), 0) << "a frame held back is no drop";

    // Ready by hand with nothing on the display: still no reading.
    m.Ready = true;
    m.SetMesswertString({});
    EXPECT_EQ(MeterLesen(d).Zustand, TMeterZustand::KeineDaten);
    tick();
    EXPECT_TRUE(g.KurvenListe[0].empty());

    liest(frame);
    EXPECT_EQ(MeterLesen(d).Zustand, TMeterZustand::Messwert);
    tick();
    g.Stop();
    ASSERT_EQ(g.KurvenListe[0].size(), 1u);
    EXPECT_NEAR(g.KurvenListe[0].back().y, 12.345, 1e-9);
    m.TimerStoppen();
    m.setAnschluss(0);
}

// A VC 940 that streams its 13-byte frames (11 bytes and CR LF) faster than the frame timer's
// bursts: each burst holds the rest of a frame cut by the last one, whole frames and the start of
// the next. Every sample is the newest whole frame's reading (one that began in a burst and
// ended in it): never one the bytes of two frames make, and no gap for the frame cut at the
// burst's end, nor for the rest of it in the next burst.
TEST(LoggerMeter, AStreamingVc940LogsEachBurstsNewestWholeFrame)
{
    platform::ScopedFakeClock uhr;
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    const struct {
        QByteArray bytes;
        double wert;
    } frames[] = {
        {QByteArray::fromHex("0102030405010300003030 0D0A"), 1.2345},
        {QByteArray::fromHex("3536373839323430300D30 0D0A"), 5678},
        {QByteArray::fromHex("0908070605000802040000 0D0A"), -0.098765},
        {QByteArray::fromHex("F4F3F2F1F9B38CFFFBFFFF 0D0A"), 43219},
    };
    constexpr qsizetype L = 13;
    for (qsizetype w : {17, 20, 23, 30}) {
        SCOPED_TRACE("bursts of " + std::to_string(w) + " bytes");
        TYTGraf g;
        g.Hardware = std::make_unique<TDMMInterface>();
        auto& d = static_cast<TDMMInterface&>(*g.Hardware);
        d.SetModell(d.FindeModell(QStringLiteral("VC 940")));
        TSerialMultimeter& m = *d.Multimeter();
        meterVonHand(m, pty, 4);
        g.SetTimeBase(1);
        g.Start();
        QByteArray strom;
        for (int i = 0; i < 40; ++i)
            strom += frames[i % 4].bytes;
        std::vector<double> soll;
        double neuester = 0;
        int ganze = 0; // frames that came whole: the first waits for the second to show the length
        for (qsizetype a = 0, n = 0; a + w <= strom.size(); a += w, ++n) {
            // The bursts follow each other within a frame time; ten make a logger tick.
            uhr.clock.advanceMs(100);
            ASSERT_TRUE(meterSendet(m, pty, strom.mid(a, w)));
            m.CommRXChar(m.Comm->InQueLen());
            m.OnFrameTimer();
            for (qsizetype s = ((a + L - 1) / L) * L; s + L - 1 <= a + w; s += L)
                if ((s + L <= a + w ? ++ganze : ganze) >= 2)
                    neuester = frames[(s / L) % 4].wert;
            if (n % 10 == 9) {
                g.TimerTick();
                soll.push_back(neuester);
            }
        }
        g.Stop();
        const auto& L0 = g.KurvenListe[0];
        ASSERT_EQ(L0.size(), soll.size());
        for (size_t k = 0; k < soll.size(); ++k)
            EXPECT_NEAR(L0[k].y, soll[k], 1e-9 * std::max(1.0, std::abs(soll[k]))) << "sample " << k;
        m.TimerStoppen();
        m.setAnschluss(0);
    }
}

// A VC 850 that sends a line every second and, between the lines, pieces of another line in
// reads of their own: each piece is dropped and counted, and every slot of a recording at 1 s a
// sample logs the line before it. Only a refused frame leaves a slot empty. On the COM port,
// pieces a quarter, a half and three quarters of a second after the line, the frame timer taking
// each read 200 ms after its first bytes (so the next line comes 50 ms after the last piece's
// tick, but 250 ms after its bytes: a new line); on the cable, whose ticks come every 200 ms, a
// piece half a second after the line.
TEST(LoggerMeter, APieceBetweenLinesLeavesEverySlotItsLine)
{
    const QByteArray zeilen[] = {QByteArray::fromHex("2B3037383920320100400 0") + "\r\n", // 07.89 mV
                                 QByteArray::fromHex("2B3132333420320100400 0") + "\r\n"}; // 12.34 mV
    const double werte[] = {0.00789, 0.01234};
    const QByteArray stueck = QByteArray::fromHex("2B3939393220"); // the head of another line
    for (const bool kabel : {false, true}) {
        SCOPED_TRACE(kabel ? "cable" : "COM port");
        platform::ScopedFakeClock uhr;
        serialkit::ComPortSandbox box;
        serialkit::PtyDevice& pty = box.attach(4);
        hidkit::HidStandIn hid;
        hidkit::FakeHid& kabelGeraet = hid.add("/dev/hidraw1", 0x1A86, 0xE008, QStringLiteral("USB-Serial Cable"));
        TYTGraf g;
        // One read of the meter, 200 ms long: its bytes come, the frame timer (or the cable's
        // tick) takes them.
        std::function<void(const QByteArray&)> liest;
        if (kabel) {
            auto d = std::make_unique<THID_DMM>();
            d->SetModell(d->FindeModell(QStringLiteral("VC850 (@USB via Voltcraft 120317)")));
            d->WantedDevice.VendorID = 0x1A86;
            d->WantedDevice.ProductID = 0xE008;
            d->WantedDevice.DeviceIndex = 1;
            d->SimPrepare();
            d->SimStart();
            vonHand(*d->Multimeter());
            THID_DMM& dd = *d;
            g.Hardware = std::move(d);
            liest = [&](const QByteArray& b) {
                uhr.clock.advanceMs(200);
                kabelGeraet.reports(countBerichte(b));
                kabelGeraet.report(hex("00F000000000000000"));
                dd.MachEsJetzt();
                dd.Multimeter()->OnReceiveTimer();
            };
            liest({}); // the run's first tick drops what came before
        } else {
            auto d = std::make_unique<TDMMInterface>();
            d->SetModell(d->FindeModell(QStringLiteral("VC 850")));
            TSerialMultimeter& m = *d->Multimeter();
            meterVonHand(m, pty, 4);
            g.Hardware = std::move(d);
            liest = [&](const QByteArray& b) {
                ASSERT_TRUE(meterSendet(m, pty, b));
                m.CommRXChar(m.Comm->InQueLen());
                uhr.clock.advanceMs(200);
                m.OnFrameTimer();
                pty.readAvailable();
            };
        }
        const auto sekunde = [&](const QByteArray& zeile) {
            if (kabel) {
                for (const QByteArray& tick : {zeile, QByteArray(), stueck, QByteArray(), QByteArray()})
                    liest(tick);
                return;
            }
            uhr.clock.advanceMs(20);
            liest(zeile);
            for (int k = 0; k < 3; ++k) {
                uhr.clock.advanceMs(50);
                liest(stueck);
            }
            uhr.clock.advanceMs(30);
        };
        // From the meter's first line on: the first lines wait for a third to show its length (the
        // first after the port opened has no known start).
        for (int i = 0; i < 4; ++i)
            sekunde(zeilen[0]);
        g.SetTimeBase(1);
        g.Start();
        constexpr int kSlots = 20;
        for (int i = 0; i < kSlots; ++i) {
            sekunde(zeilen[i % 2]);
            g.TimerTick(); // slot i is due, 50 ms after the last piece's read
        }
        g.Stop();
        const auto& L = g.KurvenListe[0];
        ASSERT_EQ(L.size(), size_t(kSlots)) << "slots logged";
        for (int i = 0; i < kSlots; ++i)
            EXPECT_NEAR(L[size_t(i)].y, werte[i % 2], 1e-12) << "slot " << i;
        if (kabel)
            g.Hardware->SimStop();
        else
            static_cast<TDMMInterface&>(*g.Hardware).Multimeter()->TimerStoppen();
    }
}

} // namespace
