/*
 * Tests TMetexHID at three depths: frames placed straight into its buffer and decoded, the static
 * bit and unit lookups, and whole polls against a fake HID device. In the polls Starten sends the
 * first request and each OnReceiveTimer call collects the queued reports, so the tests decide when
 * a poll happens and no timer has to run.
 */
#include "drivers/dmm/metexhid.h"

#include "tests/drivers/dmm/hid_testhelper.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "tests/support/hidstandin.h"

#include <gtest/gtest.h>

using hidkit::FakeHid;
using hidkit::HidStandIn;

namespace {

TEST(MetexHIDVektoren, EveryFrameDecodes)
{
    const auto zeilen = hidVektorZeilen("m3890d_frames.txt");
    ASSERT_GE(zeilen.size(), 10u);
    // Each line has four fields: the frame in hex, four values separated by spaces, the display
    // text, and 5 or 0 for the error state.
    for (const QList<QByteArray>& z : zeilen) {
        ASSERT_EQ(z.size(), 4);
        const QByteArray frame = QByteArray::fromHex(QByteArray(z[0]).replace(' ', ""));
        ASSERT_EQ(frame.size(), MetexHIDFrame);
        FuzzKorpusAblegen("hidmeter", QByteArray(1, '\2') + frame);
        // A new object for each frame, so no value or text can carry over from the line before.
        TMetexHID m(hidmulti::M3890D);
        vonHand(m);
        m.DatenPuffer = frame;
        ASSERT_TRUE(m.CreateMesswert());
        const QList<QByteArray> werte = z[1].split(' ');
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(double(m.GetMesswert(k + 1)), werte[k].toDouble(), 1e-9 * (1 + std::abs(werte[k].toDouble())))
                << z[0].constData() << " channel " << k + 1;
        EXPECT_EQ(m.MesswertString(), hidText(z[2])) << z[0].constData();
        // The file does not tell overload from a display error: either one is written as 5.
        const bool fehler = m.Ueberlauf() || m.Anzeigefehler();
        EXPECT_EQ(fehler ? 5 : 0, z[3].toInt()) << z[0].constData();
        EXPECT_TRUE(m.Ready.load());
    }
}

TEST(MetexHID, BitsAndUnits)
{
    // Bits count from 1, highest bit of the first byte first. 0x80 sets bit 1; 0x05 is 00000101
    // and covers bits 9 to 16, so 14 and 16 are set and 15 is not.
    const uint8_t f[2] = {0x80, 0x05};
    EXPECT_TRUE(TMetexHID::GetBit(f, 1));
    EXPECT_FALSE(TMetexHID::GetBit(f, 2));
    EXPECT_TRUE(TMetexHID::GetBit(f, 14));
    EXPECT_FALSE(TMetexHID::GetBit(f, 15));
    EXPECT_TRUE(TMetexHID::GetBit(f, 16));
    EXPECT_STREQ(TMetexHID::Einheit(1, 246), "V");
    EXPECT_STREQ(TMetexHID::Einheit(2, 246), "db");
    EXPECT_STREQ(TMetexHID::Einheit(3, 246), "kHz");
    EXPECT_STREQ(TMetexHID::Einheit(1, 2), "");
    // The literal is split because F is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_STREQ(TMetexHID::Einheit(3, 227), "\xB0" "F");
    TMetexHID m(hidmulti::M3890D);
    vonHand(m);
    EXPECT_EQ(m.KanalAnz(), 4);
    EXPECT_EQ(m.KanalNamen.last(), QStringLiteral("Overrange"));
}

// The member order matters: meter is a reference obtained from hid, so hid must be declared before
// it. Starten gets only a raw pointer, and the fixture keeps ownership of the device.
class MetexHIDTest : public ::testing::Test {
protected:
    MetexHIDTest() : meter(hid.add("/dev/hidraw1", 0x0925, 0x1234, "M-3890D"))
    {
        vonHand(m);
        QString fehler;
        geraet = std::make_unique<THIDGeraet>("/dev/hidraw1", hid.open("/dev/hidraw1", fehler));
    }
    // The body runs before any member is destroyed, so the meter stops while geraet still exists.
    ~MetexHIDTest() override { m.Anhalten(); }

    HidStandIn hid;
    FakeHid& meter;
    std::unique_ptr<THIDGeraet> geraet;
    TMetexHID m{hidmulti::M3890D};
};

TEST_F(MetexHIDTest, RequestAndTwoReports)
{
    meter.on(hex("004141"), {metexBericht1, metexBericht2});
    m.Starten(geraet.get());
    ASSERT_EQ(meter.written().size(), 1);
    EXPECT_EQ(meter.written()[0], hex("004141"));
    EXPECT_TRUE(meter.features().isEmpty()) << "the meter itself needs no set-up";
    m.OnReceiveTimer(); // drops the answer to the run's first request, asks again, takes the answer
    EXPECT_EQ(m.GetMesswert(1), 123400.0L);
    EXPECT_EQ(m.MesswertString(), QByteArray("123.4 kOhm"));
    EXPECT_TRUE(m.Ready.load());
    // The poll takes what has already arrived and does not block waiting for a report.
    EXPECT_EQ(meter.longestWaitMs(), 0);
}

TEST_F(MetexHIDTest, FramesEndingEarlyOrTooLongAreDropped)
{
    m.Starten(geraet.get());
    // Uses up the first poll after the start, which discards the answer to the first request. The
    // reports queued from here on are judged as frames.
    m.OnReceiveTimer();
    meter.reports({metexBericht2}); // an end report alone: 9 bytes
    m.OnReceiveTimer();
    EXPECT_EQ(m.Verworfen(), 1);
    EXPECT_FALSE(m.Ready.load());
    // Both faults raise the count by exactly one, however many reports were involved, and leave
    // nothing behind that would spoil the good frame that follows.
    meter.reports({metexBericht1, metexBericht1, metexBericht1}); // 27 bytes without an end
    m.OnReceiveTimer();
    EXPECT_EQ(m.Verworfen(), 2);
    meter.reports({metexBericht1, metexBericht2});
    m.OnReceiveTimer();
    EXPECT_EQ(m.GetMesswert(1), 123400.0L) << "the next whole frame decodes";
}

TEST_F(MetexHIDTest, AFailedRequestClearsEverything)
{
    meter.on(hex("004141"), {metexBericht1, metexBericht2});
    m.Starten(geraet.get());
    m.OnReceiveTimer();
    // Ready must be true first, or the false after unplugging would prove nothing.
    ASSERT_TRUE(m.Ready.load());
    meter.unplug();
    m.OnReceiveTimer();
    EXPECT_FALSE(m.Ready.load());
    EXPECT_EQ(m.GetMesswert(1), 0.0L);
    EXPECT_TRUE(geraet->Getrennt());
}

} // namespace
