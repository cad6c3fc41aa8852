#include "drivers/dmm/vc9x0.h"

#include "drivers/dmm/modelle.h"
#include "platform/clock.h"
#include "tests/drivers/dmm/hid_testhelper.h"
#include "tests/drivers/dmm/meter_testhelper.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// ohm, range 2: " 1.234 kOhm"
const QByteArray kVC9x0Frame = hex("313233343532343030");

// A cable frame runs from a bound the meter made (the line feed, 0x8A, that ended the frame
// before, or a pause) to its CR and line feed. Fewer than nine bytes before the CR, or no bound
// before them (the rest of a frame the run's start cut), and the bytes are dropped and counted; a
// CR without the line feed behind it is an open byte. The first whole frame waits for a second
// and a third of its length, which show the meter's length.
TEST(VC9x0Kabel, FramesRunFromABoundTheMeterMadeToTheirCrAndLineFeed)
{
    KabelMeter k(hidmulti::VC9x0USB);
    k.tick(statusBerichte(kVC9x0Frame.mid(3) + "\r\x8A"));
    EXPECT_FALSE(k.m.Ready.load());
    EXPECT_EQ(k.m.Verworfen(), 1);
    // Eight bytes and the CR, then a whole frame, which waits for the meter's length.
    k.tick(statusBerichte(kVC9x0Frame.left(8) + "\r\x8A" + kVC9x0Frame + "\r\x8A"));
    EXPECT_EQ(k.m.Verworfen(), 2);
    EXPECT_FALSE(k.m.Ready.load()) << "the meter's length is not known yet";
    k.tick(statusBerichte(kVC9x0Frame + "\r\x8A"));
    EXPECT_FALSE(k.m.Ready.load()) << "nor after two frames of it";
    // The third frame ends with its line feed: it and the one that waited read.
    k.tick(statusBerichte(kVC9x0Frame + "\r"));
    EXPECT_EQ(k.m.GetMesswert(1), 0.0L);
    k.tick(statusBerichte("\x8A"));
    EXPECT_EQ(k.m.Verworfen(), 2);
    EXPECT_EQ(k.m.GetMesswert(1), 1234.0L);
    EXPECT_EQ(k.m.MesswertString(), QByteArray(" 1.234 kOhm"));
    EXPECT_EQ(k.m.TimeOut, 20);
    k.tick();
    EXPECT_TRUE(k.m.Ready.load());
    // Garbage glued before a frame makes it longer than the meter's: that frame only is dropped.
    k.tick(statusBerichte("xy" + kVC9x0Frame + "\r\x8A"));
    EXPECT_EQ(k.m.Verworfen(), 3);
    // An open byte 7 that is a CR (-9.8765 V).
    k.tick(statusBerichte(hex("39 38 37 36 35 31 31 0D 04") + "\r\x8A"));
    EXPECT_EQ(k.m.Verworfen(), 3);
    EXPECT_NEAR(double(k.m.GetMesswert(1)), -9.8765, 1e-12);
    // A piece that took the line feed, then a pause: the frame after the pause is bounded by it.
    k.tick(statusBerichte(kVC9x0Frame.left(4)));
    k.tick();
    EXPECT_EQ(k.m.Verworfen(), 4);
    EXPECT_FALSE(k.m.NeuesterVerworfen()) << "a piece leaves the newest frame the newest";
    k.tick(statusBerichte(kVC9x0Frame + "\r\x8A"));
    EXPECT_EQ(k.m.GetMesswert(1), 1234.0L);
    EXPECT_EQ(k.m.Verworfen(), 4);
}

// A VC 940 streams its 13-byte frames (11 bytes and CR LF) while the frame timer cuts the line
// into reads at any phase: the rest of a frame cut at one read's end, whole frames and the start
// of the next come in one read. A frame is read where it begins in a read (at its start, or
// behind the end of the frame before) and its end came in the same read (its CR at least, once
// the meter's length is known); the first frame that came whole with its CR LF waits until a
// second shows the meter's length, then both are read. After each
// read the meter shows the newest frame read, or what it showed before; never a reading that the
// bytes of two frames make. Every frame cut short is counted, but a cut one behind the frame that
// shows does not mark what shows as refused (the logger takes it).
TEST(VC9x0Seriell, AStreamCutIntoReadsAtEveryPhaseShowsOnlyWholeFrames)
{
    const struct {
        QByteArray bytes;
        double wert;
    } frames[] = {
        {hex("01 02 03 04 05 01 03 0D 00 30 30 0D 0A"), 1.2345},    // 1234.5 mV, open byte 7 a CR
        {hex("35 36 37 38 39 32 34 0A 30 0D 30 0D 0A"), 5678},      // 5.678 kOhm, open bytes LF and CR
        {hex("09 08 07 06 05 00 08 02 04 00 00 0D 0A"), -0.098765}, // -98.765 mA, zero bytes
        {hex("F4 F3 F2 F1 F9 B3 8C FF FB FF FF 0D 0A"), 43219},     // 43.219 kHz, open bits set
    };
    constexpr qsizetype L = 13;
    QByteArray strom;
    std::vector<double> werte;
    for (int runde = 0; runde < 3; ++runde)
        for (const auto& f : frames) {
            ASSERT_EQ(f.bytes.size(), L);
            strom += f.bytes;
            werte.push_back(f.wert);
        }
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    platform::ScopedFakeClock uhr; // the reads follow each other within a frame time
    for (qsizetype w = 1; w <= 3 * L; ++w) {
        SCOPED_TRACE("reads of " + std::to_string(w) + " bytes");
        PtyMeter zm(VC9x0, pty);
        std::optional<double> soll;
        int ganze = 0, geschnitten = 0;
        for (qsizetype a = 0; a < strom.size(); a += w) {
            const qsizetype b = std::min(strom.size(), a + w);
            zm.liest(strom.mid(a, b - a));
            // The newest frame that begins in this read with its CR in it.
            bool neu = false;
            for (qsizetype s = ((a + L - 1) / L) * L; s + L - 1 <= b; s += L) {
                if ((s + L <= b ? ++ganze : ganze) >= 4) {
                    soll = werte[size_t(s / L)];
                    neu = true;
                }
            }
            // The start of a frame behind it, cut by the read's end, is no refusal of what shows.
            EXPECT_TRUE(!neu || !zm.m->NeuesterVerworfen()) << "after byte " << b;
            if (b < strom.size() && b % L != 0 && b % L < L - 1)
                ++geschnitten;
            if (!soll) {
                EXPECT_FALSE(zm.m->Ready.load()) << "after byte " << b << ": " << double(zm.m->GetMesswert(1));
                continue;
            }
            EXPECT_TRUE(zm.m->Ready.load()) << "after byte " << b;
            EXPECT_NEAR(double(zm.m->GetMesswert(1)), *soll, 1e-9 * std::max(1.0, std::abs(*soll))) << "after byte " << b;
        }
        EXPECT_GE(zm.m->Verworfen(), geschnitten);
    }
}

// A meter that sends 11-byte lines (9 field bytes and CR LF): a piece of one or two bytes, or
// noise, glued before a line makes a longer line, of a length the protocol allows. Once the
// meter's own length is known from its lines, such a line is refused and counted, whatever its
// fields read, when it comes once or twice in a row. A meter of another length, longer or
// shorter, is learnt from three of its lines in a row, pause or not: those three are refused,
// the fourth reads.
TEST(VC9x0Seriell, APieceGluedBeforeALineIsRefusedOnceTheMetersLengthIsKnown)
{
    const QByteArray elf = hex("01 02 03 04 05 01 03 00 00 0D 0A");      // 1234.5 mV
    const QByteArray anders = hex("05 04 03 02 01 01 03 00 00 0D 0A");   // 5432.1 mV
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    platform::ScopedFakeClock uhr;
    PtyMeter zm(VC9x0, pty);
    uhr.clock.advanceMs(300); // the meter pauses after the port opened: a bound
    for (int i = 0; i < 3; ++i)
        zm.liest(elf);
    ASSERT_NEAR(double(zm.m->GetMesswert(1)), 1.2345, 1e-9);
    for (const QByteArray& vorsatz : {anders.left(1), anders.left(2), QByteArray("\x07"), QByteArray("\x07\x07")}) {
        SCOPED_TRACE("before two lines: " + vorsatz.toHex().toStdString());
        const int32_t vorher = zm.m->Verworfen();
        for (int i = 0; i < 2; ++i) {
            zm.liest(vorsatz + elf);
            ASSERT_NEAR(double(zm.m->GetMesswert(1)), 1.2345, 1e-9) << "line " << i;
        }
        EXPECT_EQ(zm.m->Verworfen(), vorher + 2);
        EXPECT_TRUE(zm.m->NeuesterVerworfen());
        zm.liest(anders); // the next whole line reads at once
        EXPECT_NEAR(double(zm.m->GetMesswert(1)), 5.4321, 1e-9);
        zm.liest(elf);
    }
    // Another meter on the line, of 12-byte lines: after three of them, with a pause or not.
    const QByteArray zwoelf = hex("05 04 03 02 01 01 03 00 00 30 0D 0A");
    for (const bool pause : {false, true}) {
        SCOPED_TRACE(pause ? "after a pause" : "without a pause");
        if (pause)
            uhr.clock.advanceMs(2500);
        for (int i = 0; i < 3; ++i) {
            zm.liest(zwoelf);
            ASSERT_NEAR(double(zm.m->GetMesswert(1)), 1.2345, 1e-9) << "line " << i;
        }
        zm.liest(zwoelf);
        EXPECT_NEAR(double(zm.m->GetMesswert(1)), 5.4321, 1e-9);
        EXPECT_TRUE(zm.m->Ready.load());
        // And one of 11-byte lines again: three of its lines in a row, the fourth reads.
        for (int i = 0; i < 3; ++i) {
            zm.liest(elf);
            ASSERT_NEAR(double(zm.m->GetMesswert(1)), 5.4321, 1e-9) << "line " << i;
        }
        zm.liest(elf);
        EXPECT_NEAR(double(zm.m->GetMesswert(1)), 1.2345, 1e-9);
    }
}

// A frame whose line feed comes with the next frame, after a quiet tick of the cable: it waits
// through the pause at its CR and is read when the line feed comes; a byte other than the line
// feed after the pause shows it was cut short (dropped and counted).
TEST(VC9x0Kabel, AFrameWhoseLineFeedComesWithTheNextFrameIsRead)
{
    const QByteArray andere = hex("353433323532343030"); // 5.432 kOhm
    KabelMeter k(hidmulti::VC9x0USB);
    k.tick(); // the meter pauses: a bound
    for (int i = 0; i < 3; ++i)
        k.tick(statusBerichte(kVC9x0Frame + "\r\x8A"));
    ASSERT_EQ(k.m.GetMesswert(1), 1234.0L);
    for (int i = 0; i < 6; ++i) {
        const QByteArray& f = i % 2 ? kVC9x0Frame : andere;
        k.tick(statusBerichte(f + "\r")); // behind the line feed before, to its CR
        k.tick();                         // a quiet tick
        k.tick(statusBerichte("\x8A"));   // its line feed, with the next frame
        EXPECT_EQ(k.m.GetMesswert(1), i % 2 ? 1234.0L : 5432.0L) << "frame " << i;
    }
    const int32_t vorher = k.m.Verworfen();
    k.tick(statusBerichte(andere + "\r"));
    k.tick();
    k.tick(statusBerichte(kVC9x0Frame.left(3))); // no line feed after the pause
    EXPECT_EQ(k.m.GetMesswert(1), 1234.0L);
    EXPECT_GT(k.m.Verworfen(), vorher);
}

} // namespace
