/*
 * Tests the TELV_BAT driver on a fake HID device that records the reports written to it and
 * delivers the ones a test queues. The driver's reader thread fetches input reports and hands them
 * over; MachEsJetzt, called by the test, turns them into pin values and writes reports for changed
 * outputs. Checks on pins therefore need both, the reader's handover and then a pass. The tests
 * cover this path, the end of the reader on stop and unplug, the return of the device, and the
 * stored settings.
 */
#include "drivers/usb/elvbat.h"

#include "base/typedstream.h"
#include "hardware/iopin.h"
#include "platform/clock.h"
#include "tests/drivers/usb/usb_testhelper.h"
#include "tests/support/hidstandin.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <chrono>
#include <functional>
#include <thread>

using hidkit::FakeHid;
using hidkit::HidStandIn;

namespace {

// Driver outputs: BP, BPD, BL, Line 1..4, wheel reset; inputs: A, B, OK, CNT, UP, DN.
enum { oBP, oBPD, oBL, oL1, oL2, oL3, oL4, oRC };
enum { iA, iB, iOK, iCNT, iUP, iDN };

// Real time: the reader is a real thread; the deadline fits a loaded machine that stops the test
// now and then.
bool batWarteBis(const std::function<bool()>& f)
{
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < frist) {
        if (f())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look: the thread may have been stopped past the deadline during its sleep, with the
    // condition met meanwhile.
    return f();
}

QByteArray batBericht(std::initializer_list<int> bytes)
{
    // Written reports are compared whole, so the expected one is filled with zeros to the full 64
    // bytes.
    QByteArray b(64, 0);
    int i = 0;
    for (int v : bytes)
        b[i++] = char(v);
    return b;
}

class ElvBatTest : public ::testing::Test {
protected:
    ElvBatTest() : bat(hid.add("/dev/hidraw3", TELV_BAT::VID, TELV_BAT::PID, QStringLiteral("USB-BAT"))) {}
    void starten()
    {
        // Counts from 1: this is the first matching unit.
        t.WantedDevice.DeviceIndex = 1;
        t.SimPrepare();
        t.SimStart();
        ASSERT_NE(t.HUSB(), nullptr);
        ASSERT_TRUE(t.LeserLaeuft());
    }
    // The reader has handed the report over, or counted it refused (one more than before: the
    // count of an earlier refusal says nothing of this report); then one pass takes it.
    void empfangen(const QByteArray& r)
    {
        // Read before the report is queued; read afterwards, it could already include this
        // refusal, and the wait would run to its deadline.
        const int vorher = t.Verworfen();
        bat.report(r);
        // An empty queue alone is not enough: the reader may have taken the report and not yet
        // handed it over.
        ASSERT_TRUE(batWarteBis([&] { return bat.pendingReports() == 0 && (t.BerichtWartet() || t.Verworfen() > vorher); }));
        t.MachEsJetzt();
    }
    // What the driver wrote, without the keep-alive reports that depend on the clock.
    QList<QByteArray> geschrieben() const
    {
        QList<QByteArray> l;
        for (const QByteArray& w : bat.written())
            if (uint8_t(w[2]) != 0xF5)
                l << w;
        return l;
    }

    // The order of these members matters: bat refers to a device inside hid, and the driver,
    // declared last, is destroyed while both still exist.
    HidStandIn hid;
    FakeHid& bat;
    TELV_BAT t;
};

TEST_F(ElvBatTest, InputReportsSetButtonsAndWheel)
{
    starten();
    // Byte 1 is the report number 05 and byte 4 the wheel count, here 07. The next report repeats
    // the count with byte 5 at 00, and no new pulse follows.
    empfangen(QByteArray::fromHex("0005000207010000"));
    EXPECT_EQ(t.getInput(iA), 5.0L);
    EXPECT_EQ(t.getInput(iCNT), 7.0L);
    // The wheel movement is a pulse of 10 passes.
    for (int pass = 1; pass <= 10; ++pass) {
        // Read before each step: the pass inside empfangen began the pulse, so ten readings find
        // it high and the tenth further step ends it.
        EXPECT_EQ(t.getInput(iUP), 5.0L) << "pass " << pass;
        t.MachEsJetzt();
    }
    EXPECT_EQ(t.getInput(iUP), 0.0L);
    EXPECT_EQ(t.getInput(iDN), 0.0L);

    empfangen(QByteArray::fromHex("0005000007000600"));
    EXPECT_EQ(t.getInput(iA), 0.0L);
    EXPECT_EQ(t.getInput(iB), 0.0L);
    EXPECT_EQ(t.getInput(iOK), 5.0L);

    // Wrong report number and too short: dropped and counted, the pins stay.
    empfangen(QByteArray::fromHex("0004000207090100"));
    // Both refused reports carry the count 09, so CNT would leave 7 if either were taken.
    empfangen(QByteArray::fromHex("000500020709"));
    EXPECT_EQ(t.Verworfen(), 2);
    EXPECT_EQ(t.getInput(iA), 0.0L);
    EXPECT_EQ(t.getInput(iCNT), 7.0L);
    EXPECT_EQ(t.getInput(iUP), 0.0L);
    t.getResources();
    EXPECT_TRUE(t.Resources.join(QLatin1Char('\n')).contains(QStringLiteral("2 Berichte verworfen")));
    t.SimStop();
}

TEST_F(ElvBatTest, OutputReports)
{
    starten();
    t.MachEsJetzt(); // the start's pass sends backlight and all four lines
    QList<QByteArray> w = geschrieben();
    // One report 0xDC, one 0xF2 and two for each line make ten.
    ASSERT_EQ(w.size(), 1 + 1 + 4 * 2);
    EXPECT_EQ(w[0], batBericht({1, 1, 0xDC}));
    EXPECT_EQ(w[1], batBericht({1, 2, 0xF2, 0}));
    bat.clearRecords();

    t.setStringOutput(oL2, QStringLiteral("Hello"));
    t.MachEsJetzt();
    w = geschrieben();
    ASSERT_EQ(w.size(), 2);
    EXPECT_EQ(w[0], batBericht({1, 0, 0xDB, 1}));
    // Byte 1 is the length, 24: it covers bytes 2 to 25, that is 0xD8, 0x10, 0, the 20 characters
    // and a closing 0. The text is filled up with blanks to 20, so a short one overwrites a longer
    // one before it.
    QByteArray zeile = batBericht({1, 24, 0xD8, 0x10, 0});
    zeile.replace(5, 20, QByteArray("Hello               "));
    EXPECT_EQ(w[1], zeile);
    EXPECT_EQ(w[1][25], 0);

    // The duration is one byte: 300 is its longest, not 44.
    struct Fall {
        // The cases build on each other and must keep their order: a duration alone sends nothing
        // and shows up in the next BP report, 300 as 0xFF and -7 as 0. The wheel reset is sent
        // when its pin falls, not when it rises. An empty expectation means no report at all.
        int pin;
        long double wert;
        QByteArray erwartet;
    } faelle[] = {
        {oBPD, 300, {}},
        {oBP, 5, batBericht({1, 2, 0xF3, 0xFF})},
        {oBP, 0, batBericht({1, 1, 0xF4})},
        {oBPD, -7, {}},
        {oBP, 5, batBericht({1, 2, 0xF3, 0})},
        {oBL, 5, batBericht({1, 2, 0xF1, 0})},
        {oRC, 5, {}},
        {oRC, 0, batBericht({1, 1, 0xF6})},
    };
    for (const Fall& f : faelle) {
        bat.clearRecords();
        t.setOutput(f.pin, f.wert);
        t.MachEsJetzt();
        w = geschrieben();
        if (f.erwartet.isEmpty())
            EXPECT_TRUE(w.isEmpty()) << f.pin;
        else
            EXPECT_EQ(w, QList<QByteArray>{f.erwartet}) << f.pin;
    }
    t.SimStop();
}

// The reader takes reports while the pass writes reports and reads pins: every report counts
// once, in order (run under ThreadSanitizer too).
TEST_F(ElvBatTest, ReaderBesideThePass)
{
    starten();
    std::thread sender([this] {
        for (int i = 1; i <= 200; ++i) {
            // The running number sits in the count byte; 200 still fits, so the last report can be
            // told by CNT.
            bat.report(QByteArray::fromHex("00050000") + QByteArray(1, char(i)) + QByteArray::fromHex("000200"));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Ends once the last count is shown and the queue is empty; the limit of 20000 passes keeps a
    // lost report from looping forever.
    for (int pass = 0; pass < 20000 && !(t.getInput(iCNT) == 200.0L && bat.pendingReports() == 0); ++pass) {
        // The backlight changes in each pass, so there is something to write while the reader is
        // at work.
        t.setOutput(oBL, pass & 1 ? 5 : 0);
        t.MachEsJetzt();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    sender.join();
    ASSERT_TRUE(batWarteBis([&] { return bat.pendingReports() == 0; }));
    // The queue may have emptied after the loop's last pass; this one takes what the reader handed
    // over since.
    t.MachEsJetzt();
    EXPECT_EQ(t.getInput(iCNT), 200.0L);
    EXPECT_EQ(t.getInput(iA), 0.0L);
    EXPECT_EQ(t.Verworfen(), 0);
    t.SimStop();
}

TEST_F(ElvBatTest, StopActionAfterTheReaderHasEnded)
{
    starten();
    t.StopAktion() = TELV_BAT::StopLoeschenLichtAus;
    // Gets the start's reports out of the way, so that after clearing only those of the stop
    // remain.
    t.MachEsJetzt();
    bat.clearRecords();
    t.SimStop();
    EXPECT_FALSE(t.LeserLaeuft());
    // Taken after the stop: if the number still holds 30 ms later, no thread is reading any more.
    const int reads = bat.reads();
    EXPECT_EQ(geschrieben(), (QList<QByteArray>{batBericht({1, 1, 0xD9}), batBericht({1, 2, 0xF2, 1})}));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(bat.reads(), reads);
    EXPECT_EQ(bat.openHandles(), 0);
    // The reader's single wait is bounded, and with it the time a stop can spend waiting for the
    // thread.
    EXPECT_LE(bat.longestWaitMs(), TELV_BAT::LeseWarteMs);
}

TEST_F(ElvBatTest, UnplugEndsTheReaderAndReplugResumes)
{
    platform::ScopedFakeClock uhr; // moved only while no reader runs
    // The Qt message handler is a plain function pointer, so its lambda can capture nothing and
    // needs a static counter. It is set to 0 below because it outlives the test body.
    static int meldungen = 0;
    meldungen = 0;
    const QtMessageHandler alt = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (m.endsWith(QStringLiteral(") getrennt")))
            ++meldungen;
    });
    starten();
    empfangen(QByteArray::fromHex("0005000207010000"));
    // Kept for the end of the test, where the same reports must be written again after replugging.
    const QList<QByteArray> amStart = geschrieben();
    ASSERT_FALSE(amStart.isEmpty());
    bat.unplug();
    ASSERT_TRUE(batWarteBis([&] { return t.HUSB() && t.HUSB()->Getrennt(); }));
    // The reader only notices the loss; it is this pass that ends it and lets go of the device.
    t.MachEsJetzt();
    EXPECT_FALSE(t.LeserLaeuft());
    EXPECT_EQ(t.HUSB(), nullptr);
    const int reads = bat.reads();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(bat.reads(), reads) << "no reads without a device";
    for (int i = 0; i < 15; ++i) { // 1.5 s: not looked for yet
        uhr.clock.advanceMs(100);
        t.MachEsJetzt();
    }
    EXPECT_EQ(meldungen, 1);
    EXPECT_EQ(t.getInput(iA), 5.0L) << "the pins keep their values";
    EXPECT_EQ(t.getInput(iCNT), 7.0L);

    bat.clearRecords();
    bat.plug();
    // With the 1.5 s above, the search must succeed by 2.1 s on the fake clock.
    for (int i = 0; i < 6 && !t.HUSB(); ++i) {
        uhr.clock.advanceMs(100);
        t.MachEsJetzt();
    }
    ASSERT_NE(t.HUSB(), nullptr);
    EXPECT_TRUE(t.LeserLaeuft());
    empfangen(QByteArray::fromHex("0005000009000600"));
    EXPECT_EQ(t.getInput(iCNT), 9.0L);
    EXPECT_EQ(meldungen, 1);
    EXPECT_EQ(geschrieben(), amStart) << "plugged in again, it may have been powered anew: what a run's start sends";
    t.SimStop();
    qInstallMessageHandler(alt);
}

TEST_F(ElvBatTest, AbsentDeviceStartsNoReaderAndSendsNothing)
{
    TELV_BAT ohne;
    ohne.WantedDevice.DeviceIndex = 2; // only one is there
    ohne.SimPrepare();
    ohne.SimStart();
    EXPECT_EQ(ohne.HUSB(), nullptr);
    EXPECT_FALSE(ohne.LeserLaeuft());
    ohne.setOutput(oBP, 5);
    ohne.MachEsJetzt();
    ohne.getResources();
    EXPECT_TRUE(ohne.Resources.value(0).contains(QStringLiteral("nicht gefunden"))) << ohne.Resources.value(0).toStdString();
    ohne.SimStop();
    // The unit that is present must not be opened in place of the missing second one.
    EXPECT_EQ(bat.opens(), 0);
    EXPECT_TRUE(bat.written().isEmpty());
}

TEST_F(ElvBatTest, DialogChoosesDeviceAndStopActionAndTheStreamKeepsThem)
{
    hid.add("/dev/hidraw5", TELV_BAT::VID, TELV_BAT::PID, QStringLiteral("USB-BAT"));
    hid.add("/dev/hidraw6", 0x0925, 0x1234, QStringLiteral("Meter"));
    usbtest::Dialog d(t);
    auto* geraet = d.zeile<TComboProp>(QStringLiteral("Gerät"));
    auto* stop = d.zeile<TComboProp>(QStringLiteral("@Stop"));
    ASSERT_TRUE(geraet && stop);
    EXPECT_EQ(t.TreiberStrings.size(), 3) << "Kein and the two units, not the meter";
    // Entry 0 is "Kein", so the list index equals the device index: 2 is the second unit.
    geraet->SetItemIndex(2);
    stop->SetItemIndex(4);
    d.schliessen(true);
    EXPECT_EQ(t.WantedDevice.DeviceIndex, 2);
    EXPECT_EQ(t.StopAktion(), TELV_BAT::StopReset);

    QByteArray daten;
    {
        QBuffer b(&daten);
        b.open(QIODevice::WriteOnly);
        TWriter w(b, 2000);
        t.writeToStream(w);
        // Brings what the writer still buffers into the array before it is read back.
        w.FlushBuffer();
    }
    TELV_BAT zurueck;
    QBuffer b(&daten);
    b.open(QIODevice::ReadOnly);
    TReader r(b, 2000);
    zurueck.readFromStream(r);
    EXPECT_EQ(zurueck.WantedDevice.DeviceIndex, 2);
    // Vendor and product number are stored along with the index.
    EXPECT_EQ(zurueck.WantedDevice.VendorID, TELV_BAT::VID);
    EXPECT_EQ(zurueck.WantedDevice.ProductID, TELV_BAT::PID);
    EXPECT_EQ(zurueck.StopAktion(), TELV_BAT::StopReset);
}

} // namespace
