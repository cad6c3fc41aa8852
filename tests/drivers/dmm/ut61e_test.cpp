#include "drivers/dmm/ut61e.h"

#include "drivers/dmm/dmminterface.h"
#include "platform/clock.h"
#include "tests/drivers/dmm/hid_testhelper.h"
#include "tests/drivers/dmm/meter_testhelper.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using serialkit::FakeDevice;
using serialkit::waitUntil;

namespace {

// Ohm, range 4: 0.1234 MOhm; volts, range 0: 1.2345 V; volts, range 0: 6.7891 V (with CR LF).
const QByteArray ut61eOhm = hex("343031323334333030303030") + "\r\n";
const QByteArray ut61eVolt = hex("303132333435313030303030") + "\r\n";
const QByteArray ut61eVolt2 = hex("303637383931313030303030") + "\r\n";

// Each reception is a burst the frame timer took whole (the meter pauses between frames). Each
// case: receptions in order, the value after the last one (0: nothing decoded yet) and the
// pieces counted as dropped: every piece that is no frame of 14 characters, every run of noise.
TEST(TUT61E, DecodesTheLastFrameOfWhatArrived)
{
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    const struct {
        const char* was;
        QList<QByteArray> empfang;
        double wert;
        int verworfen;
    } faelle[] = {
        {"28 characters: the second block", {ut61eOhm + ut61eVolt}, 1.2345, 0},
        {"30 characters: when the burst is over the two are a frame cut short, and so is the rest",
         {ut61eOhm + ut61eVolt + ut61eVolt2.left(2), ut61eVolt2.mid(2)}, 1.2345, 2},
        {"13 characters", {ut61eVolt.left(13)}, 0, 1},
        {"thirty frames at full line rate: one cycle takes all that waits, the newest shows",
         {ut61eOhm.repeated(29) + ut61eVolt}, 1.2345, 0},
        {"opened inside a frame: its tail is no frame, the next one is", {ut61eOhm.mid(5) + ut61eVolt}, 1.2345, 1},
        {"the ends of two frames, 14 bytes", {ut61eOhm.right(5) + ut61eVolt.right(9)}, 0, 1},
        {"noise without a line end is dropped, the buffer bounded", {QByteArray(40, 'x'), ut61eVolt}, 1.2345, 1},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        TUT61E m(UT61E);
        meterVonHand(m, pty, 4);
        for (const QByteArray& e : f.empfang) {
            ASSERT_TRUE(meterSendet(m, pty, e));
            m.CommRXChar(m.Comm->InQueLen());
            m.OnFrameTimer();
        }
        m.setAnschluss(0);
        EXPECT_NEAR(double(m.GetMesswert(1)), f.wert, 1e-9);
        EXPECT_EQ(m.Verworfen(), f.verworfen);
    }
}

// As a user runs it: the meter driver on COM 3, the line the meter's cable needs, readings, an
// overload, then silence.
TEST(TUT61E, ReadsThroughTheDriverOnItsLine)
{
    serialkit::ComPortSandbox box;
    serialkit::SimulatedLines lines;
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    TDMMInterface d;
    d.SetModell(d.FindeModell(QStringLiteral("UT61E")));
    ASSERT_EQ(d.Modell(), UT61E);
    d.setComIndex(3);
    d.SimStart();
    d.Multimeter()->ReceiveTimer->setInterval(100);
    const int err = d.ErrorPinIndex();
    ASSERT_EQ(err, 2);
    ASSERT_EQ(d.OLPinIndex(), 1);

    dev.send(ut61eOhm + ut61eOhm);
    ASSERT_TRUE(waitUntil([&] { return d.getInput(err) == 0.0L && std::abs(double(d.getInput(0)) - 123400) < 1e-6; }, 10000));
    EXPECT_EQ(d.Multimeter()->MesswertString(), QByteArray(" 0.1234 MOhm"));
    dev.send(hex("303030303030313130303030") + "\r\n"); // overload bit
    ASSERT_TRUE(waitUntil([&] { return d.getInput(1) == 5.0L; }, 10000));
    EXPECT_EQ(d.getInput(0), 0.0L);
    EXPECT_EQ(d.getInput(err), 5.0L);
    EXPECT_EQ(d.Multimeter()->MesswertString(), QByteArray(" O.L V"));
    dev.send(hex("30313A333435313030303030") + "\r\n"); // a digit code that is no number
    dev.send(ut61eVolt);
    ASSERT_TRUE(waitUntil([&] { return d.getInput(err) == 0.0L; }, 10000));
    EXPECT_NEAR(double(d.getInput(0)), 1.2345, 1e-12);

    erwarteMeterLeitung(lines, 19200, CS7, true, true);

    // Silent: the error pin reads 5.0 and the values 0, never the last reading.
    ASSERT_TRUE(waitUntil([&] { return d.getInput(err) == 5.0L; }, 10000));
    EXPECT_EQ(d.getInput(0), 0.0L);
    EXPECT_EQ(d.getInput(1), 0.0L);
    d.SimStop();
    pty.readAvailable();
}

// The UT70D answers its request byte. A request that cannot be written leaves the port to the
// driver's recovery, which opens it again, and readings flow on.
TEST(TUT70D, AsksWith0x89AndRecoversFromAFailedWrite)
{
    serialkit::ComPortSandbox box;
    serialkit::SimulatedLines lines;
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    // 12.34 V, after the failure 56.78 V
    std::atomic<bool> danach{false};
    dev.onParse([&](const QByteArray& p, FakeDevice::Reply& r) {
        if (uint8_t(p[0]) != 0x89)
            return -1;
        r = FakeDevice::Reply::whole(hex(danach ? "80F08A808030353637388080" : "80F08A808030313233348080"));
        return 1;
    });
    TDMMInterface d;
    d.SetModell(d.FindeModell(QStringLiteral("UT70D")));
    ASSERT_EQ(d.Modell(), UT70D);
    d.setComIndex(3);
    d.SimStart();
    const int err = d.ErrorPinIndex();
    ASSERT_TRUE(waitUntil([&] { return d.getInput(err) == 0.0L && std::abs(double(d.getInput(0)) - 12.34) < 1e-9; }, 10000));
    EXPECT_EQ(lines.settings().back().baud, 9600u);

    lines.failNext(serialkit::SimulatedLines::Op::Write, EIO);
    ASSERT_TRUE(waitUntil([&] { return d.Multimeter()->PortFehler.load() || !d.Multimeter()->Comm->isOpen(); }, 10000));
    danach = true;
    ASSERT_TRUE(waitUntil(
        [&] {
            try {
                d.MachEsJetzt();
            } catch (...) {
                ADD_FAILURE() << "the step let a port error through";
            }
            return std::abs(double(d.getInput(0)) - 56.78) < 1e-9;
        },
        20000));
    EXPECT_TRUE(d.Multimeter()->Comm->isOpen());
    d.SimStop();
}

// Over the cable a line of exactly 14 characters with CR LF is a frame, whatever bits 6 and 7
// of its bytes carry; other lengths are dropped and the count-down runs on.
TEST(TUT61EUSB, OnlyFourteenCharacterLinesAreFrames)
{
    KabelMeter k(hidmulti::UT61E);
    EXPECT_NE(dynamic_cast<TUT61EUSB*>(&k.m), nullptr);
    k.tick(countBerichte(ut61eVolt.left(11) + "\r\n"));
    k.tick(countBerichte(ut61eVolt.left(12) + "0\r\n"));
    EXPECT_EQ(k.m.Verworfen(), 2) << "13 and 15 characters";
    EXPECT_FALSE(k.m.Ready.load());
    k.tick(countBerichte(ut61eVolt, 0xC0));
    k.tick();
    EXPECT_TRUE(k.m.Ready.load());
    EXPECT_NEAR(double(k.m.GetMesswert(1)), 1.2345, 1e-12);
    EXPECT_EQ(k.m.TimeOut, 29);
    k.tick(countBerichte(ut61eVolt.left(12) + "0\r\n"));
    EXPECT_EQ(k.m.TimeOut, 28) << "a dropped line does not reload";
}

// A UT70D whose frames come without the 0xE2 lead-in, then one with it: read as if the byte
// were absent, neither refused nor a frame of another length.
TEST(TUT70D, AFrameWithTheLeadInAmongFramesWithoutItIsRead)
{
    const QByteArray ohne = QByteArray::fromHex("00d8c0000000040302010000"); // 4.321 V
    QByteArray anders = ohne;
    anders[6] = char(0x01); // another reading
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    platform::ScopedFakeClock uhr;
    PtyMeter zm(UT70D, pty);
    for (int i = 0; i < 4; ++i) {
        uhr.clock.advanceMs(500); // a burst after a pause
        zm.liest(ohne);
    }
    const double vorher = double(zm.m->GetMesswert(1));
    ASSERT_NEAR(vorher, 4.321, 1e-9);
    const int32_t verworfen = zm.m->Verworfen();
    uhr.clock.advanceMs(500);
    zm.liest("\xE2" + anders);
    EXPECT_EQ(zm.m->Verworfen(), verworfen);
    EXPECT_FALSE(zm.m->NeuesterVerworfen());
    EXPECT_NE(double(zm.m->GetMesswert(1)), vorher);
    uhr.clock.advanceMs(500);
    zm.liest(ohne);
    EXPECT_NEAR(double(zm.m->GetMesswert(1)), 4.321, 1e-9);
}

} // namespace
