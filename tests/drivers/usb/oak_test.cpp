#include "drivers/usb/oak.h"

#include "hardware/iopin.h"
#include "hardware/passrahmen.h"
#include "platform/clock.h"
#include "tests/drivers/usb/usb_testhelper.h"
#include "tests/support/hidstandin.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using hidkit::FakeHid;
using hidkit::HidStandIn;

namespace {

QByteArray oakBericht(const char* hex)
{
    QByteArray r = QByteArray::fromHex(hex);
    r.resize(33, 0);
    return r;
}

class OakTest : public ::testing::Test {
protected:
    void starten(THID_OAK& t, uint16_t index = 1)
    {
        t.WantedDevice.DeviceIndex = index;
        t.SimPrepare();
        t.SimStart();
    }
    platform::ScopedFakeClock uhr;
    HidStandIn hid;
};

TEST_F(OakTest, EveryRowBuildsItsPinsAndLooksForItsDevices)
{
    struct Fall {
        std::unique_ptr<THID_OAK> t;
        const char* name;
        uint16_t pid;
        int eingaenge, ausgaenge;
    };
    Fall faelle[] = {
        {std::make_unique<TOak_Feuchte>(), "Oak\rHumidity", 1, 2, 0},
        {std::make_unique<TOak_Pressure>(), "Oak\rPressure", 2, 2, 0},
        {std::make_unique<TOak_Tilt>(), "Oak\rInclination", 10, 3, 0},
        {std::make_unique<TOak_Acc>(), "Oak\rAcceleration", 10, 3, 0},
        {std::make_unique<TOak_MagR>(), "Oak\rRotation Enc", 11, 3, 0},
        {std::make_unique<TOak_Relais>(), "Oak\r4 Rel", 13, 0, 4},
        {std::make_unique<TOak_10V>(), "Oak\r+/-10V ADC", 14, 8, 0},
        {std::make_unique<TOak_OptoIn>(), "Oak\r8 Opto In", 15, 8, 0},
        {std::make_unique<TOak_DIO>(), "Oak\rDigital IO", 16, 12, 12},
        {std::make_unique<THID_OAK>(), "Toradex Oak", 0, 0, 0},
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(f.t->Name, QString::fromLatin1(f.name));
        EXPECT_EQ(f.t->ThePID, f.pid) << f.name;
        EXPECT_EQ(f.t->InputAnz(), f.eingaenge) << f.name;
        EXPECT_EQ(f.t->OutputAnz, f.ausgaenge) << f.name;
        EXPECT_TRUE(f.t->Veraltet);
    }
}

TEST_F(OakTest, SensorReportsDecodeAndArePacedByTheInterval)
{
    struct Fall {
        std::unique_ptr<THID_OAK> t;
        uint16_t pid;
        const char* bericht;
        std::vector<long double> werte;
    };
    Fall faelle[] = {
        {std::make_unique<TOak_Feuchte>(), 1, "000000" "1027" "D007", {1.0L, 20.0L}},
        {std::make_unique<TOak_Acc>(), 10, "000000" "18FC" "E803" "0000", {-1.0L, 1.0L, 0.0L}},
        {std::make_unique<TOak_Pressure>(), 2, "000000" "1027" "D007", {100000.0L, 200.0L}},
        {std::make_unique<TOak_10V>(), 14, "000000" "18FC" "E803" "0000" "0000" "0000" "0000" "0000" "FF7F",
         {-1.0L, 1.0L, 0, 0, 0, 0, 0, 32.767L}},
        {std::make_unique<TOak_OptoIn>(), 15, "00000081", {5, 0, 0, 0, 0, 0, 0, 5}},
    };
    for (Fall& f : faelle) {
        FakeHid& d = hid.add("/dev/hidraw" + QByteArray::number(f.pid), THID_OAK::VID, f.pid, QStringLiteral("Oak"));
        starten(*f.t);
        ASSERT_NE(f.t->HUSB(), nullptr);
        d.report(oakBericht(f.bericht));
        f.t->MachEsJetzt();
        for (size_t i = 0; i < f.werte.size(); ++i)
            EXPECT_NEAR(double(f.t->getInput(int(i))), double(f.werte[i]), 1e-9) << f.pid << " pin " << i;
        f.t->SimStop();
    }

    // Humidity reads once a second; a report arriving meanwhile waits for the next read.
    TOak_Feuchte t;
    FakeHid& d = hid.add("/dev/hidraw30", THID_OAK::VID, 1, QStringLiteral("Oak"));
    t.WantedDevice.DeviceIndex = 2;
    t.SimPrepare();
    t.SimStart();
    ASSERT_EQ(t.HUSB()->Pfad(), QByteArray("/dev/hidraw30"));
    uhr.clock.advanceMs(1000);
    d.report(oakBericht("000000" "1027" "D007"));
    t.MachEsJetzt();
    EXPECT_EQ(t.getInput(0), 1.0L);
    d.report(oakBericht("000000" "8813" "D007"));
    uhr.clock.advanceMs(500);
    t.MachEsJetzt();
    EXPECT_EQ(t.getInput(0), 1.0L);
    uhr.clock.advanceMs(500);
    t.MachEsJetzt();
    EXPECT_EQ(t.getInput(0), 0.5L);
    t.SimStop();
}

// No read waits: a silent module keeps its values and says so; a short report is dropped.
TEST_F(OakTest, SilentOrShortReportsKeepTheValues)
{
    FakeHid& d = hid.add("/dev/hidraw1", THID_OAK::VID, 14, QStringLiteral("Oak"));
    TOak_10V t;
    starten(t);
    d.report(oakBericht("000000" "E803"));
    t.MachEsJetzt();
    d.report(QByteArray::fromHex("000000E803")); // 5 bytes: too short for eight channels
    for (int i = 0; i < 50; ++i) {
        uhr.clock.advanceMs(100);
        t.MachEsJetzt();
    }
    EXPECT_EQ(t.getInput(0), 1.0L);
    EXPECT_EQ(d.longestWaitMs(), 0);
    t.getResources();
    const QString r = t.Resources.join(QLatin1Char('\n'));
    EXPECT_TRUE(r.contains(QStringLiteral("keine neuen Messwerte"))) << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("1 Berichte verworfen"))) << r.toStdString();
    t.SimStop();
}

TEST_F(OakTest, FeatureReportsAreZeroFilled)
{
    FakeHid& d = hid.add("/dev/hidraw1", THID_OAK::VID, 16, QStringLiteral("Oak"));
    TOak_DIO t;
    starten(t);
    t.SimStop();
    const QList<QByteArray> f = d.features();
    // Directions and output modes of A, B, C, and the LED on and off.
    QList<QByteArray> erwartet;
    for (const auto& [nummer, wert] : std::vector<std::pair<int, int>>{{2, 0xF0}, {5, 0}, {3, 0}, {6, 0}, {4, 0xFF}, {7, 0}, {1, 1}, {1, 0}}) {
        QByteArray r(33, 0);
        r[3] = 1;
        r[4] = char(nummer);
        r[6] = char(wert);
        erwartet << r;
    }
    EXPECT_EQ(f, erwartet);
}

TEST_F(OakTest, OutputsChangedInOnePassGoOutInOneReport)
{
    FakeHid& d = hid.add("/dev/hidraw1", THID_OAK::VID, 16, QStringLiteral("Oak"));
    TOak_DIO t;
    for (int i = 0; i < t.OutputAnz; ++i)
        t.setOutputAngeschlossen(i, true);
    starten(t);
    d.report(oakBericht("000000" "05" "80" "00"));
    t.MachEsJetzt();
    // The first step sends every output, whatever the module kept from before.
    EXPECT_EQ(d.written(), QList<QByteArray>{QByteArray::fromHex("00000000000000")});
    d.clearRecords();
    EXPECT_EQ(t.getInput(0), 5.0L);   // A0
    EXPECT_EQ(t.getInput(2), 5.0L);   // A2
    EXPECT_EQ(t.getInput(11), 5.0L);  // B7
    // Outputs: A4..A7 (0..3), C0..C7 (4..11).
    t.setOutput(0, 5);
    t.setOutput(5, 5);
    t.MachEsJetzt();
    EXPECT_TRUE(d.written().isEmpty()) << "sent with the next report from the module";
    d.report(oakBericht("000000" "00" "00" "00"));
    t.MachEsJetzt();
    EXPECT_EQ(d.written(), QList<QByteArray>{QByteArray::fromHex("00100000000200")});
    d.report(oakBericht("000000" "00" "00" "00"));
    t.MachEsJetzt();
    EXPECT_EQ(d.written().size(), 1);
    t.SimStop();

    FakeHid& rel = hid.add("/dev/hidraw2", THID_OAK::VID, 13, QStringLiteral("Oak"));
    TOak_Relais r;
    starten(r);
    r.setOutput(1, 5);
    r.setOutput(3, 5);
    r.MachEsJetzt();
    r.MachEsJetzt();
    EXPECT_EQ(rel.written(), QList<QByteArray>{QByteArray::fromHex("0000010001")});
    r.SimStop();
    // A new run sends the relays' levels again, though none changed.
    rel.clearRecords();
    starten(r);
    r.MachEsJetzt();
    EXPECT_EQ(rel.written(), QList<QByteArray>{QByteArray::fromHex("0000010001")});
    r.SimStop();
}

// A project saved with every output low whose circuit sets them all high before the module's
// first step: that step sends them, in the first run as in every other.
TEST_F(OakTest, AFirstStepSendsEveryOutputTheCircuitSetBeforeIt)
{
    struct Fall {
        std::unique_ptr<THID_OAK> t;
        uint16_t pid;
        const char* eingang; // the module's report the step reads first (the DIO sends with it)
        const char* gesendet;
    };
    Fall faelle[] = {
        {std::make_unique<TOak_Relais>(), 13, nullptr, "0001010101"},
        {std::make_unique<TOak_DIO>(), 16, "000000" "00" "00" "00", "00F0000000FF00"},
    };
    for (Fall& f : faelle) {
        FakeHid& d = hid.add("/dev/hidraw" + QByteArray::number(f.pid), THID_OAK::VID, f.pid, QStringLiteral("Oak"));
        for (int i = 0; i < f.t->OutputAnz; ++i)
            f.t->setOutputAngeschlossen(i, true);
        for (int lauf = 0; lauf < 2; ++lauf) {
            for (int i = 0; i < f.t->OutputAnz; ++i)
                f.t->setOutput(i, 0);
            starten(*f.t);
            d.clearRecords();
            for (int i = 0; i < f.t->OutputAnz; ++i)
                f.t->setOutput(i, 5);
            if (f.eingang)
                d.report(oakBericht(f.eingang));
            f.t->MachEsJetzt();
            EXPECT_EQ(d.written(), QList<QByteArray>{QByteArray::fromHex(f.gesendet)}) << f.pid << ", run " << lauf + 1;
            f.t->SimStop();
        }
    }
}

// A module plugged in again during a run may have been powered anew: it gets what a run's start
// gives it (directions, output modes, the LED) and every output's level at its next step, though
// no level changed meanwhile.
TEST_F(OakTest, AModulePluggedInAgainGetsItsWholeStateAgain)
{
    struct Fall {
        std::unique_ptr<THID_OAK> t;
        uint16_t pid;
        const char* eingang; // the module's report a step reads (the DIO sends with it)
    };
    Fall faelle[] = {
        {std::make_unique<TOak_Relais>(), 13, nullptr},
        {std::make_unique<TOak_DIO>(), 16, "000000" "00" "00" "00"},
    };
    for (Fall& f : faelle) {
        SCOPED_TRACE(f.pid);
        const QByteArray pfad = "/dev/hidraw" + QByteArray::number(f.pid);
        FakeHid& d = hid.add(pfad, THID_OAK::VID, f.pid, QStringLiteral("Oak"));
        for (int i = 0; i < f.t->OutputAnz; ++i) {
            f.t->setOutputAngeschlossen(i, true);
            f.t->setOutput(i, i % 2 ? 5 : 0);
        }
        const auto schritt = [&] {
            if (f.eingang && d.plugged())
                d.report(oakBericht(f.eingang));
            f.t->MachEsJetzt();
        };
        starten(*f.t);
        schritt();
        const QList<QByteArray> merkmale = d.features();
        const QList<QByteArray> ausgaenge = d.written();
        ASSERT_EQ(ausgaenge.size(), 1);
        d.clearRecords();
        schritt();
        ASSERT_TRUE(d.written().isEmpty()) << "no level changed";
        d.unplug();
        uint8_t puffer[65];
        EXPECT_EQ(f.t->HUSB()->Lesen(puffer, 65), -1); // as the next read or write finds it
        schritt();
        ASSERT_EQ(f.t->HUSB(), nullptr);
        d.plug(pfad);
        uhr.clock.advanceMs(TGeraeteSuche::SuchMs);
        schritt(); // opened again
        schritt();
        ASSERT_NE(f.t->HUSB(), nullptr);
        EXPECT_EQ(d.features(), merkmale);
        EXPECT_EQ(d.written(), ausgaenge);
        f.t->SimStop();
    }
}

TEST_F(OakTest, SecondOfTwoPressureSensorsIsDeviceIndexTwo)
{
    hid.add("/dev/hidraw1", THID_OAK::VID, 2, QStringLiteral("Oak P"));
    hid.add("/dev/hidraw2", THID_OAK::VID, 1, QStringLiteral("Oak H"));
    FakeHid& zweiter = hid.add("/dev/hidraw3", THID_OAK::VID, 2, QStringLiteral("Oak P"));
    TOak_Pressure t;
    usbtest::Dialog dlg(t);
    auto* geraet = dlg.zeile<TComboProp>(QStringLiteral("Gerät"));
    ASSERT_NE(geraet, nullptr);
    ASSERT_EQ(t.TreiberStrings.size(), 3);
    geraet->SetItemIndex(2);
    dlg.schliessen(true);
    EXPECT_EQ(t.WantedDevice.DeviceIndex, 2);
    t.SimPrepare();
    t.SimStart();
    ASSERT_NE(t.HUSB(), nullptr);
    EXPECT_EQ(t.HUSB()->Pfad(), zweiter.path());
    t.SimStop();
    zweiter.unplug(); // only one left: nothing is opened
    t.SimPrepare();
    t.SimStart();
    EXPECT_EQ(t.HUSB(), nullptr);
    t.SimStop();
}

} // namespace

// The input flush at a run's start, and at a replug during a run, reads up to a thousand waiting
// reports, each read a call that may take its time: a stop (in a start), or input waiting for
// the step's end (in a run), ends it after the read in progress.
TEST_F(OakTest, AStopEndsTheInputFlushAfterTheReadInProgress)
{
    constexpr int kStopBei = 20;
    for (const bool imLauf : {false, true}) {
        SCOPED_TRACE(imLauf ? "a replug in a run" : "a run start");
        const QByteArray pfad = imLauf ? "/dev/hidraw21" : "/dev/hidraw20";
        FakeHid& d = hid.add(pfad, THID_OAK::VID, 1, QStringLiteral("Oak"));
        TOak_Feuchte t;
        const auto fuellen = [&] {
            for (int i = 0; i < 1000; ++i)
                d.report(oakBericht("000000" "1027" "D007"));
        };
        int gestopptBei = 0;
        const auto langsam = [&](std::function<void()> Stopp) {
            const int ab = d.reads();
            d.slowReads(2, [&, ab, Stopp](int nr) {
                if (nr - ab == kStopBei) {
                    gestopptBei = nr;
                    Stopp();
                }
            });
        };
        if (!imLauf) {
            fuellen();
            langsam([] { TPassRahmen::StartAbbrechen(); });
            const TPassRahmen::TStart start;
            t.WantedDevice.DeviceIndex = 1;
            t.SimPrepare();
            const TPassRahmen::TTreiberDienst dienst;
            t.SimStart();
        } else {
            starten(t);
            d.unplug();
            uint8_t puffer[65];
            EXPECT_EQ(t.HUSB()->Lesen(puffer, 65), -1);
            t.MachEsJetzt();
            ASSERT_EQ(t.HUSB(), nullptr);
            d.plug(pfad);
            fuellen();
            uhr.clock.advanceMs(TGeraeteSuche::SuchMs);
            // A request (the operator's stop) held for the end of the step.
            langsam([] { TPassRahmen::NachDemPass([] {}); });
            const TPassRahmen rahmen;
            t.MachEsJetzt();
            ASSERT_NE(t.HUSB(), nullptr);
        }
        ASSERT_GT(gestopptBei, 0);
        // In a run the step itself then reads what its pass takes (a bounded few).
        EXPECT_LE(d.reads(), gestopptBei + (imLauf ? 16 : 0)) << "no flush after the stop";
        EXPECT_GT(d.pendingReports(), 900);
        d.slowReads(0);
        t.SimStop();
        d.unplug(); // the next case's module is the only one
        QCoreApplication::processEvents();
    }
}
