/*
 * Drives serial meters over a simulated port and checks how bytes become frames, how silence and
 * failures clear a reading, and when requests go out. In the hand-driven tests a character event
 * takes the first portion into DatenPuffer and starts MyTimer; the timer's tick appends what came
 * since and has the frame decoded. OnReceiveTimer counts periods without a good frame in TCounter.
 * Because the tests call these handlers themselves, the order of sending, event and tick decides
 * each result.
 */
#include "drivers/dmm/serialmultimeter.h"

#include "drivers/dmm/metex.h"
#include "drivers/dmm/modelle.h"
#include "drivers/serial/cate.h"
#include "tests/drivers/dmm/meter_testhelper.h"
#include "tests/support/serialkit.h"

#include <QTimer>
#include <gtest/gtest.h>

using serialkit::waitUntil;

namespace {


// The member order matters: box must exist before pty, whose initializer attaches port 3 to it,
// the port number the tests open.
class SerialMultimeterTest : public ::testing::Test {
protected:
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(3);
};

TEST_F(SerialMultimeterTest, PlainObjectIsOneChannelThatNeverBecomesReady)
{
    TSerialMultimeter m;
    EXPECT_EQ(m.KanalAnz(), 1);
    EXPECT_EQ(m.Comm->ReadBufferSize(), 256);
    EXPECT_EQ(m.Comm->WriteBufferSize(), 256);
    EXPECT_TRUE(m.Comm->Multimeter);
    EXPECT_EQ(m.Comm->Port(), NoPort);
    EXPECT_TRUE(m.ReceiveTimer->isActive()) << "runs from creation";
    EXPECT_EQ(m.ReceiveTimer->interval(), 2000);
    EXPECT_EQ(m.MyTimer.Interval(), 200u);
    EXPECT_FALSE(m.MyTimer.Enabled());
    // Without the character handler nothing takes bytes in on opening, so only the request written
    // to the line is looked at.
    m.Comm->OnRxChar = nullptr;
    m.setAnschluss(3);
    EXPECT_EQ(m.Anschluss(), 3);
    EXPECT_EQ(pty.read(1, 2000), QByteArray("D")) << "the first request";
    m.setAnschluss(0);
    EXPECT_FALSE(m.Comm->isOpen());
}

TEST_F(SerialMultimeterTest, ZeroBytesAreFrameBytesInEveryPortion)
{
    TSerialMultimeter m;
    meterVonHand(m, pty, 3);
    // The explicit length keeps the bytes behind the zero; built from the bare literal, the array
    // would end after AB.
    ASSERT_TRUE(meterSendet(m, pty, QByteArray("AB\0CD", 5)));
    m.CommRXChar(5);
    EXPECT_EQ(m.DatenPuffer, QByteArray("AB\0CD", 5));
    EXPECT_TRUE(m.MyTimer.Enabled());
    m.CommRXChar(0); // while the frame timer runs the bytes stay queued
    EXPECT_EQ(m.DatenPuffer, QByteArray("AB\0CD", 5));
    ASSERT_TRUE(meterSendet(m, pty, QByteArray("E\0F", 3)));
    // The tick appends to the buffer instead of replacing it: 5 bytes from the event and 3 queued
    // since give 8.
    m.OnFrameTimer();
    EXPECT_EQ(m.DatenPuffer, QByteArray("AB\0CDE\0F", 8));
    EXPECT_FALSE(m.MyTimer.Enabled());
    EXPECT_FALSE(m.Ready.load()) << "bytes that decode to nothing are no data";
    EXPECT_EQ(m.Verworfen(), 1);
    EXPECT_EQ(pty.read(1, 2000), QByteArray("D")) << "the handled frame asks for the next";
}

// One handler call takes at most 99 bytes: of 250, the event takes 99, the tick another 99, which
// makes 198 and leaves 52 in the queue.
TEST_F(SerialMultimeterTest, LongFrameIsTakenIn99BytePortions)
{
    TSerialMultimeter m;
    meterVonHand(m, pty, 3);
    const QByteArray lang(250, 'x');
    ASSERT_TRUE(meterSendet(m, pty, lang));
    m.CommRXChar(250);
    EXPECT_EQ(m.DatenPuffer.size(), 99);
    m.OnFrameTimer();
    EXPECT_EQ(m.DatenPuffer.size(), 198);
    EXPECT_EQ(m.Comm->InQueLen(), 52) << "the rest waits for the next cycle";
}

TEST_F(SerialMultimeterTest, FrameSplitOverCharacterEventAndTickJoins)
{
    TMetex m(Metex4Kanal);
    meterVonHand(m, pty, 3);
    for (int erste : {1, 20, 55, 56}) {
        // Values of the previous split are cleared first, so each split has to deliver its own
        // reading.
        m.AlleMesswerteInvalidieren();
        meterFrame(m, pty, vierKanal, erste);
        EXPECT_TRUE(m.Ready.load()) << erste;
        EXPECT_DOUBLE_EQ(double(m.GetMesswert(1)), -1.234) << erste;
        EXPECT_DOUBLE_EQ(double(m.GetMesswert(4)), 1000) << erste;
        EXPECT_EQ(m.MesswertString(), QByteArray("DC -1.234   V\r"));
    }
}

// Two silent periods in a row clear the reading, one does not. The count runs 0 after the first
// frame, 1 after a silent period, 0 again after the second frame, then 1 and 2; at 2 Ready drops
// and the channels read zero.
TEST_F(SerialMultimeterTest, SilentPeriodsClearValuesAFrameResetsTheCount)
{
    TMetex m(Metex4Kanal);
    meterVonHand(m, pty, 3);
    meterFrame(m, pty, vierKanal, 14);
    ASSERT_TRUE(m.Ready.load());
    m.OnReceiveTimer(); // the frame of this period
    EXPECT_EQ(m.TCounter, 0);
    m.OnReceiveTimer(); // one silent period: request again, values stay
    EXPECT_EQ(m.TCounter, 1);
    EXPECT_TRUE(m.Ready.load());
    EXPECT_DOUBLE_EQ(double(m.GetMesswert(1)), -1.234);
    EXPECT_EQ(pty.read(1, 2000), QByteArray("D"));

    meterFrame(m, pty, vierKanal, 14);
    m.OnReceiveTimer(); // a frame in between resets the count
    EXPECT_EQ(m.TCounter, 0);
    m.OnReceiveTimer();
    EXPECT_TRUE(m.Ready.load());
    EXPECT_DOUBLE_EQ(double(m.GetMesswert(3)), 12340);
    m.OnReceiveTimer(); // second silent period in a row
    EXPECT_EQ(m.TCounter, 2);
    EXPECT_FALSE(m.Ready.load());
    for (int k = 1; k <= m.KanalAnz(); ++k)
        EXPECT_EQ(m.GetMesswert(k), 0.0L) << k;
    m.OnReceiveTimer();
    EXPECT_EQ(m.TCounter, 2) << "counted up to 2";
}

TEST_F(SerialMultimeterTest, BrokenFramesNeverMakeTheMeterReady)
{
    TMetex m(Metex4Kanal);
    meterVonHand(m, pty, 3);
    // The answer to a request is whole frames or none: a cut answer, one with a cut frame before
    // it and one whose value is no number are each dropped and counted.
    for (const QByteArray& kaputt : {vierKanal.left(40), vierKanal.left(14) + vierKanal, QByteArray(vierKanal).replace(3, 1, "?")}) {
        // Each broken answer is followed by one period. Bytes that gave no reading do not reset
        // the count, so three such periods end at the cap of 2, just as silence would.
        meterFrame(m, pty, kaputt, 10);
        m.OnReceiveTimer();
    }
    EXPECT_FALSE(m.Ready.load());
    EXPECT_EQ(m.Verworfen(), 3);
    EXPECT_EQ(m.GetMesswert(1), 0.0L);
    EXPECT_EQ(m.TCounter, 2);
}

TEST_F(SerialMultimeterTest, PortFailureStillStopsTheFrameTimer)
{
    serialkit::SimulatedLines lines;
    TMetex m(Metex4Kanal);
    meterVonHand(m, pty, 3);
    ASSERT_TRUE(meterSendet(m, pty, vierKanal.left(14)));
    m.CommRXChar(14);
    ASSERT_TRUE(m.MyTimer.Enabled());
    // The first 14 bytes are already buffered when the read in the tick fails. If MyTimer kept
    // running, the next character event would leave its bytes queued and the old start would be
    // joined to a new frame.
    lines.failNext(serialkit::SimulatedLines::Op::Read, EINVAL);
    ASSERT_TRUE(meterSendet(m, pty, vierKanal.mid(14)));
    m.OnFrameTimer();
    EXPECT_FALSE(m.MyTimer.Enabled()) << "stale bytes never mix with the next frame";
    EXPECT_FALSE(m.Ready.load());
    // The next frame starts afresh at the character event.
    m.Comm->FlushInQue();
    meterFrame(m, pty, vierKanal, 30);
    EXPECT_TRUE(m.Ready.load());
}

TEST_F(SerialMultimeterTest, ClosedPortYieldsNoFramesAndNoRequests)
{
    TME32 m(ME32);
    meterVonHand(m, pty, 3);
    // Opening may have started a request delay, so the timers are stopped first; a KTimer running
    // after the close could then only come from closing.
    m.TimerStoppen();
    m.setAnschluss(0);
    EXPECT_FALSE(m.Comm->isOpen());
    EXPECT_FALSE(m.KTimer.Enabled()) << "closing asks for nothing";
    // Two periods, because that is the number after which a silent meter loses its reading.
    m.OnReceiveTimer();
    m.OnReceiveTimer();
    EXPECT_FALSE(m.Ready.load());
}

// The line, channels and timers of each protocol row built here.
TEST(MeterZeilen, LineChannelsAndTimersOfEachRow)
{
    serialkit::ComPortSandbox box;
    // The channel count includes the Overrange channel where there is one: Metex4Kanal has four
    // measured channels plus that one, which makes 5, while VC6xxStandard has a single channel and
    // no overrange.
    const struct {
        TModell modell;
        TBaudRate baud;
        int kanaele;
        bool overrange;
        uint32_t frameMs;
        uint32_t anfrageMs; // 0: no request delay
    } faelle[] = {
        {MetexStandard, TBaudRate::br1200, 2, true, 200, 0}, {Metex4Kanal, TBaudRate::br9600, 5, true, 200, 0},
        {ME22, TBaudRate::br2400, 2, true, 200, 400},        {ME32, TBaudRate::br600, 2, true, 400, 400},
        {ME42, TBaudRate::br600, 2, true, 400, 400},         {VC6xxStandard, TBaudRate::br4800, 1, false, 200, 0},
    };
    for (const auto& f : faelle) {
        std::unique_ptr<TSerialMultimeter> m(NeuesMultimeter(f.modell));
        SCOPED_TRACE(ProtokollZeile(f.modell).Klasse);
        EXPECT_EQ(m->Comm->BaudRate(), f.baud);
        EXPECT_EQ(m->Comm->Databits(), TDataBits::db7);
        EXPECT_EQ(m->Comm->Stopbits(), TStopBits::sb2);
        EXPECT_EQ(m->Comm->Parity(), TParity::None);
        EXPECT_EQ(m->Comm->Port(), NoPort);
        EXPECT_EQ(m->KanalAnz(), f.kanaele);
        EXPECT_EQ(m->KanalNamen.last() == QLatin1String("Overrange"), f.overrange);
        EXPECT_EQ(m->KanalKurzNamen.last() == QLatin1String("OL"), f.overrange);
        EXPECT_EQ(m->MyTimer.Interval(), f.frameMs);
        auto* me = dynamic_cast<TME32*>(m.get());
        // The zero delay also marks the class: rows with a delay must be built as TME32, the
        // others must not.
        EXPECT_EQ(me != nullptr, f.anfrageMs != 0);
        if (me) {
            EXPECT_EQ(me->KTimer.Interval(), f.anfrageMs);
            EXPECT_FALSE(me->KTimer.Enabled());
        }
    }
}

TEST(MeterZeilen, UnbuiltAndUnknownNumbersGiveAPlainObject)
{
    serialkit::ComPortSandbox box;
    for (int n : {40, 255}) {
        std::unique_ptr<TSerialMultimeter> m(NeuesMultimeter(n));
        // typeid compares the exact class; a dynamic_cast would also accept a derived meter.
        EXPECT_EQ(typeid(*m), typeid(TSerialMultimeter)) << n;
        EXPECT_EQ(m->KanalAnz(), 1) << n;
        // The buffer holds a well-formed reading, so the refusal comes from the plain object
        // having no decoding, not from bad input.
        m->DatenPuffer = "DC  1.000   V\r";
        EXPECT_FALSE(m->CreateMesswert()) << n;
        EXPECT_EQ(m->GetMesswert(1), 0.0L) << n;
    }
}

TEST_F(SerialMultimeterTest, ME32SendsOnlyOnItsDelayTimer)
{
    TME32 m(ME32);
    meterVonHand(m, pty, 3);
    // A request left over from opening is stopped and its bytes are drained, otherwise a stray D
    // could pass for the one asked for below.
    m.KTimer.SetEnabled(false);
    pty.readAvailable();
    m.Request_DMM_Data();
    EXPECT_TRUE(m.KTimer.Enabled());
    EXPECT_TRUE(pty.readAvailable().isEmpty()) << "nothing goes out at the call";
    EXPECT_EQ(pty.read(1, 3000), QByteArray("D"));
    // The delay timer fires once per request: it must switch itself off after sending, or the
    // meter would be asked again and again.
    EXPECT_TRUE(waitUntil([&] { return !m.KTimer.Enabled(); }));
}

TEST_F(SerialMultimeterTest, MetexAsksTwiceWhenThePortOpens)
{
    TMetex m(MetexStandard);
    m.Comm->OnRxChar = nullptr;
    // With the periodic timer stopped, both requests must come from opening the port and not from
    // a silent period.
    m.ReceiveTimer->stop();
    m.setAnschluss(3);
    EXPECT_EQ(pty.read(2, 2000), QByteArray("DD"));
    m.setAnschluss(0);
}

} // namespace
