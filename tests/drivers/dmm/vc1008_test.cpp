#include "drivers/dmm/vc1008.h"

#include "tests/drivers/dmm/hid_testhelper.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "tests/support/hidstandin.h"

#include <gtest/gtest.h>
#include <map>

using hidkit::FakeHid;
using hidkit::HidStandIn;

namespace {

const QByteArray kAnfrage = hex("00025A000000000000");

// A frame of the meter: 20 columns of mode text, the reading, the unit, "Z".
QByteArray vcFrame(const char* s6, const char* u3) { return QByteArray("VC1008 DCV AUTO RNG ") + s6 + u3 + "Z"; }

TEST(VC1008Vektoren, DecodeInOrderPerStream)
{
    const auto zeilen = hidVektorZeilen("vc1008_frames.txt");
    ASSERT_GT(zeilen.size(), 30u);
    // Each stream keeps its own decoder state and last display, so rows of different streams may
    // be mixed, but the rows of one stream must stay in order. A stream's first row starts with a
    // reading of 0 and an empty text.
    std::map<QByteArray, std::pair<TVC1008Zustand, std::pair<double, QByteArray>>> stroeme;
    for (const QList<QByteArray>& z : zeilen) {
        ASSERT_EQ(z.size(), 5);
        auto& [zustand, anzeige] = stroeme[z[0]];
        const TVC1008Zustand vorher = zustand;
        const char erwartet = z[2].at(0);
        const TVC1008Ergebnis e = VC1008Dekodieren(z[1], zustand, anzeige.first, anzeige.second);
        FuzzKorpusAblegen("hidmeter", QByteArray(1, '\1') + z[1]);
        // G means shown and H held back; any other letter counts as dropped.
        EXPECT_EQ(e, erwartet == 'G' ? TVC1008Ergebnis::Gezeigt
                     : erwartet == 'H' ? TVC1008Ergebnis::Zurueckgehalten
                                       : TVC1008Ergebnis::Verworfen)
            << z[1].constData();
        // Checked for held-back and dropped rows too, so those rows must repeat the reading that
        // was showing before.
        EXPECT_DOUBLE_EQ(anzeige.first, z[3].toDouble()) << z[1].constData();
        EXPECT_EQ(anzeige.second, hidText(z[4])) << z[1].constData();
        // A dropped frame must leave the hold-back state untouched, or noise would shift when the
        // next good frame shows.
        if (e == TVC1008Ergebnis::Verworfen) {
            EXPECT_EQ(zustand.PunktPosAlt, vorher.PunktPosAlt);
            EXPECT_EQ(zustand.ErrCount, vorher.ErrCount);
            EXPECT_EQ(zustand.OLCount, vorher.OLCount);
        }
    }
}

class VC1008Test : public ::testing::Test {
protected:
    VC1008Test() : kabel(hid.add("/dev/hidraw3", 0x1A86, 0xE008, "USB-Serial Cable"))
    {
        vonHand(m);
        QString fehler;
        geraet = std::make_unique<THIDGeraet>("/dev/hidraw3", hid.open("/dev/hidraw3", fehler));
    }
    ~VC1008Test() override { m.Anhalten(); }

    // The meter sends a frame, packed into status-byte reports.
    void sendet(const QByteArray& frame)
    {
        kabel.reports(statusBerichte(frame));
        FuzzKorpusAblegen("hidmeter", QByteArray(1, '\0') + statusBerichte(frame).join());
    }

    // The order matters: kabel is bound from hid in the constructor, and m comes last so that it
    // is destroyed before the device it was given.
    HidStandIn hid;
    FakeHid& kabel;
    std::unique_ptr<THIDGeraet> geraet;
    TVC1008 m{hidmulti::VC1008};
};

TEST_F(VC1008Test, SetUpRequestHoldBackAndShow)
{
    m.Starten(geraet.get());
    ASSERT_EQ(kabel.features().size(), 1);
    EXPECT_EQ(kabel.features()[0], hex("008025000003000000")) << "9600 baud";
    ASSERT_EQ(kabel.written().size(), 1);
    EXPECT_EQ(kabel.written()[0], kAnfrage);
    kabel.report(hex("00F331323300000000")); // before the run's first tick: dropped there
    for (int i = 1; i <= 7; ++i)
        sendet(vcFrame(" 4.700", "k? "));
    // The low digit of the second byte counts the data bytes: F3 above carries three, F0 none.
    kabel.report(hex("00F000000000000000"));
    m.OnReceiveTimer(); // drops what came before it
    EXPECT_EQ(kabel.pendingReports(), 0);
    for (int i = 1; i <= 7; ++i)
        sendet(vcFrame(" 4.700", "k? "));
    kabel.report(hex("00F000000000000000"));
    m.OnReceiveTimer();
    EXPECT_EQ(m.GetMesswert(1), 4700.0L) << "frames 1-6 held back, 7 shown";
    EXPECT_EQ(m.MesswertString(), QByteArray(" 4.700 kOhm "));
    EXPECT_EQ(m.TimeOut, 20);
    m.OnReceiveTimer();
    EXPECT_TRUE(m.Ready.load());
    // One request from Starten and one from each of the three ticks.
    EXPECT_EQ(kabel.written().size(), 4);
    EXPECT_EQ(kabel.written().last(), kAnfrage);
    EXPECT_EQ(kabel.longestWaitMs(), 0);
}

TEST_F(VC1008Test, OverloadAfterThreeFramesWithL)
{
    m.Starten(geraet.get());
    m.OnReceiveTimer();
    for (int i = 0; i < 7; ++i)
        sendet(vcFrame(" 1.234", "M? "));
    // The L frames must follow a shown reading; otherwise holding them back could not be told from
    // having no reading yet. The fourth one switches the display.
    for (int i = 0; i < 3; ++i)
        sendet(vcFrame("  0.L ", "M? "));
    kabel.report(hex("00F000000000000000"));
    m.OnReceiveTimer();
    EXPECT_EQ(m.GetMesswert(1), 1234000.0L) << "three frames with L held back";
    EXPECT_FALSE(m.Ueberlauf());
    sendet(vcFrame("  0.L ", "M? "));
    kabel.report(hex("00F000000000000000"));
    m.OnReceiveTimer();
    EXPECT_EQ(m.MesswertString(), QByteArray(" O.L MOhm "));
    EXPECT_EQ(m.GetMesswert(1), 0.0L);
    EXPECT_TRUE(m.Ueberlauf()) << "the error pin reads 5.0";
}

// Short frames and garbage are dropped and counted and never keep the meter ready; only a taken
// frame reloads the count-down, after which the values clear.
TEST_F(VC1008Test, OnlyTakenFramesKeepItReady)
{
    m.Starten(geraet.get());
    m.OnReceiveTimer();
    for (int i = 0; i < 7; ++i)
        sendet(vcFrame(" 9.000", "V  "));
    kabel.report(hex("00F000000000000000"));
    m.OnReceiveTimer();
    ASSERT_EQ(m.GetMesswert(1), 9.0L);
    const int verworfen = m.Verworfen();
    int ticks = 0;
    // The limit of 40 ends the loop if the values never clear.
    for (; ticks < 40 && m.GetMesswert(1) != 0; ++ticks) {
        sendet("12345Z");                     // too short for the reading's columns
        sendet(vcFrame(" 9.0x0", "V  "));      // a reading that is no number
        kabel.garbage(3, uint32_t(ticks + 1)); // line noise
        kabel.report(hex("00F000000000000000"));
        m.OnReceiveTimer();
    }
    EXPECT_EQ(ticks, 21) << "20 ticks of the reload, then the values clear";
    EXPECT_FALSE(m.Ready.load());
    // At least two drops a tick, the short frame and the bad number, give 42; the noise may add
    // more.
    EXPECT_GE(m.Verworfen() - verworfen, 2 * 21);
}

// Bytes that never bring a "Z" are cut off: the frame being gathered stays bounded.
TEST_F(VC1008Test, AFrameWithoutEndIsBounded)
{
    m.Starten(geraet.get());
    m.OnReceiveTimer();
    sendet(QByteArray(1000, '1'));
    kabel.report(hex("00F000000000000000"));
    m.OnReceiveTimer(); // a tick takes 900 bytes (100 reports) at most
    // At 7 data bytes a report, 1000 bytes need 143 reports, so 100 cannot empty the queue.
    EXPECT_GT(kabel.pendingReports(), 0);
    m.OnReceiveTimer();
    EXPECT_LE(m.DatenPuffer.size(), 256);
    // Three cuts of 256 bytes take 768 and leave 232, within the bound above.
    EXPECT_GE(m.Verworfen(), 3);
}

// The fixture's cable is open but never handed over, so any traffic on it would be a fault.
TEST_F(VC1008Test, NoDeviceNoRequestNoCountDown)
{
    m.Starten(nullptr);
    m.OnReceiveTimer();
    EXPECT_TRUE(kabel.written().isEmpty());
    EXPECT_TRUE(kabel.features().isEmpty());
    EXPECT_FALSE(m.Ready.load());
}

} // namespace
