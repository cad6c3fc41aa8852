// The display-image meters (DT 4000 ZC, VA18B, VC 608, MS-1280) and the polled digit-frame meters
// (DPM, Benning MM10, PeakTech 3430 and 2025A): the frame vectors of tests/data/anzeige_frames.txt
// through the pure decoders, then each class on a pty with its handlers called by the test.

#include "drivers/dmm/dmminterface.h"
#include "drivers/dmm/lcdmeter.h"
#include "drivers/dmm/modelle.h"
#include "drivers/dmm/pollmeter.h"
#include "drivers/serial/cate.h"
#include "hardware/treiberklassen.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/dmm/meter_testhelper.h"
#include "tests/drivers/dmm/metexvektoren_testhelper.h"
#include "tests/support/serialkit.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// One usable line of the vector file, split at "|" into protocol name, frame bytes, one expected
// value per channel, and expected text. A text of "-" marks a frame the decoder must refuse; zeile
// is the 1-based line number that failure traces print.
struct AnzeigeVektor {
    QByteArray art;
    QByteArray frame;
    std::vector<double> werte;
    bool verworfen = false;
    QByteArray text;
    int zeile = 0;
};

// Returns an empty list when the data file can't be opened, and skips a line that doesn't have
// exactly four fields without a message. The calling test's minimum count is what turns a missing
// or badly broken file into a failure.
std::vector<AnzeigeVektor> anzeigeVektoren()
{
    std::vector<AnzeigeVektor> v;
    QFile f(QStringLiteral(TESSEL_TEST_DATA "/anzeige_frames.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return v;
    int nr = 0;
    while (!f.atEnd()) {
        QByteArray zeile = f.readLine();
        // Counted before comments and blank lines are skipped, so the number matches the line an
        // editor shows.
        ++nr;
        // Takes off just the newline that readLine keeps. Trimming the whole line would also
        // remove blanks at the end of the expected text, and these are compared.
        zeile.chop(zeile.endsWith('\n') ? 1 : 0);
        if (zeile.startsWith('#') || zeile.trimmed().isEmpty())
            continue;
        const QList<QByteArray> teile = zeile.split('|');
        if (teile.size() != 4)
            continue;
        AnzeigeVektor a;
        a.zeile = nr;
        a.art = teile[0].trimmed();
        a.frame = QByteArray::fromHex(teile[1].trimmed());
        // simplified() reduces runs of blanks to one, so split gives one entry per number. An
        // empty field still gives one entry, read as 0.0, so a vector has at least one channel.
        for (const QByteArray& w : teile[2].simplified().split(' '))
            a.werte.push_back(w.toDouble());
        const QByteArray text = teile[3].mid(1); // the one blank after "|"; the text's own stay
        // Compared before the text is decoded, so the mark is the raw field and not something an
        // escape produced.
        a.verworfen = text == "-";
        a.text = metexEntschluesseln(text);
        v.push_back(std::move(a));
    }
    return v;
}

// Picks the decoder by the vector's protocol name. zustand carries what some decoders remember
// from one frame to the next, so the caller must pass the same variable for consecutive frames of
// one meter; the other decoders leave it unused. An unknown name fails the test itself, because
// the returned Verworfen alone would satisfy a vector that expects refusal.
TFrameErgebnis dekodieren(const QByteArray& art, const QByteArray& f, int32_t& zustand, TMultimeter& m)
{
    if (art == "DT4000ZC")
        return SegmentDekodieren(TSegmentArt::DT4000ZC, f, m);
    if (art == "VA18B1")
        return SegmentDekodieren(TSegmentArt::VA18B1, f, m);
    if (art == "VA18B2")
        return SegmentDekodieren(TSegmentArt::VA18B2, f, m);
    if (art == "HC608")
        return HC608Dekodieren(HC608Bytes(f), zustand, m);
    if (art == "MS1280")
        return MS1280Dekodieren(f, m);
    if (art == "DPM")
        return DPMDekodieren(f, m);
    if (art == "BENNING")
        return BenningDekodieren(f, m);
    if (art == "PT3430")
        return PeakTech3430Dekodieren(f, zustand, m);
    if (art == "PT2025A")
        return PeakTech2025ADekodieren(f, zustand, m);
    ADD_FAILURE() << "unknown protocol " << art.constData();
    return TFrameErgebnis::Verworfen;
}

// Relative tolerance with a floor, b being the expected value: for 123400000 the limit is 0.1234,
// while for 0.00123 it stays at 1e-9 instead of shrinking with the value.
bool nahe(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

TEST(AnzeigeFrames, VectorsDecodeOrAreRefusedWithoutChange)
{
    const std::vector<AnzeigeVektor> vektoren = anzeigeVektoren();
    // Guards against passing with nothing tested: without the data file the loop below would run
    // zero times.
    ASSERT_GE(vektoren.size(), 40u);
    for (const AnzeigeVektor& v : vektoren) {
        SCOPED_TRACE(testing::Message() << "anzeige_frames.txt line " << v.zeile);
        TMultimeter m;
        m.SetKanalAnz(int(v.werte.size()));
        // A marker text: if it is still there after a refused frame, the decoder did not touch the
        // display.
        m.SetMesswertString("vorher");
        int32_t zustand = 0;
        const TFrameErgebnis erstes = dekodieren(v.art, v.frame, zustand, m);
        // The same frame goes in twice with the same state, because a decoder that holds back the
        // first frame of a new point position or range shows it only on the second. For good
        // vectors just this second result is checked; refused ones must fail both times.
        const TFrameErgebnis zweites = dekodieren(v.art, v.frame, zustand, m);
        if (v.verworfen) {
            EXPECT_EQ(int(erstes), int(TFrameErgebnis::Verworfen));
            EXPECT_EQ(int(zweites), int(TFrameErgebnis::Verworfen));
            EXPECT_EQ(m.MesswertString(), QByteArray("vorher"));
            for (int k = 1; k <= m.KanalAnz(); ++k)
                EXPECT_EQ(double(m.GetMesswert(k)), 0.0);
            continue;
        }
        EXPECT_EQ(int(zweites), int(TFrameErgebnis::Gezeigt));
        EXPECT_EQ(m.MesswertString(), v.text);
        // Channels count from 1 but werte from 0, hence the k - 1.
        for (int k = 1; k <= m.KanalAnz(); ++k)
            EXPECT_TRUE(nahe(double(m.GetMesswert(k)), v.werte[size_t(k - 1)]))
                << "channel " << k << ": " << double(m.GetMesswert(k)) << " expected " << v.werte[size_t(k - 1)];
    }
}

TEST(AnzeigeFrames, SegmentTablesReadEveryDigitAndRefuseTheRest)
{
    // Every byte pair: exactly the ten digit patterns and blank read as digits.
    for (TSegmentArt art : {TSegmentArt::DT4000ZC, TSegmentArt::VA18B2}) {
        // Counts the accepted pairs among all 256 combinations of two low nibbles; a negative
        // result means the pattern is no digit.
        int ziffern = 0;
        for (int b1 = 0; b1 < 16; ++b1)
            for (int b2 = 0; b2 < 16; ++b2)
                ziffern += SegmentZiffer(art, uint8_t(b1), uint8_t(b2)) >= 0;
        // Variant 2 ignores bit 0 of byte 1 (the point): each pattern appears twice.
        EXPECT_EQ(ziffern, art == TSegmentArt::VA18B2 ? 22 : 11 * 2) << int(art);
    }
    // All 128 seven-bit segment patterns are tried; 255 is the decoder's answer for an unreadable
    // one, so 11 must remain.
    int hc = 0;
    for (int s = 0; s < 128; ++s)
        hc += HC608Segment(uint8_t(s)) != 255;
    EXPECT_EQ(hc, 11);
}

// ---------------------------------------------------------------------------------------------
// The classes on a pty.

class AnzeigeMeterTest : public ::testing::Test {
protected:
    // A polling meter whose poll the test runs itself.
    void pollVonHand(TSerialMultimeter& m)
    {
        // With the meter's own timer off, the test's calls are the only polls. The tests count
        // ticks exactly, and a real tick in between would shift those counts.
        meterVonHand(m, pty, 3);
        m.MyTimer.SetEnabled(false);
    }
    // A failed ASSERT leaves just this helper, not the test that called it, so the test's later
    // checks still run and may fail too.
    void senden(TSerialMultimeter& m, const QByteArray& b) { ASSERT_TRUE(meterSendet(m, pty, b)); }

    // Must stay declared before pty: members are initialised in order, and pty is attached through
    // the sandbox.
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(3);
};

// Fourteen bytes whose high nibbles count from 1 to E, giving each byte its place in the frame.
const QByteArray dtVolt = hex("1020354d5b617f8297a0b0c0d4e0"); // 1.234 V

TEST_F(AnzeigeMeterTest, DT4000ZCDropsLeadingBytesAndDecodesAtFourteen)
{
    std::unique_ptr<TSerialMultimeter> m(NeuesMultimeter(DT4000ZC));
    EXPECT_EQ(m->ReceiveTimer->interval(), 3000);
    EXPECT_EQ(m->Comm->BaudRate(), TBaudRate::br2400);
    meterVonHand(*m, pty, 3);
    // Two stray bytes, then 13 of the 14 frame bytes: the stray ones must go while the incomplete
    // frame waits in Empfang.
    senden(*m, hex("f3a0") + dtVolt.left(13));
    m->CommRXChar(0);
    EXPECT_EQ(m->Empfang, dtVolt.left(13)) << "bytes before the frame start are dropped; 13 wait";
    // Both stray bytes together count as one drop.
    EXPECT_EQ(m->Verworfen(), 1);
    EXPECT_FALSE(m->Ready.load());
    senden(*m, dtVolt.right(1));
    m->CommRXChar(0);
    EXPECT_TRUE(m->Ready.load());
    EXPECT_DOUBLE_EQ(double(m->GetMesswert(1)), 1.234);
    EXPECT_TRUE(m->Empfang.isEmpty());

    // A frame with an undecodable digit is dropped and counted: the value stays.
    senden(*m, hex("102030475d66788090a0b0c4d0e0"));
    // The high nibbles of this frame still run from 1 to E, so it is refused for its digits and
    // not for its order.
    m->CommRXChar(0);
    EXPECT_DOUBLE_EQ(double(m->GetMesswert(1)), 1.234);
    EXPECT_EQ(m->Verworfen(), 2);
    // Silent for two receive periods: cleared and not ready.
    m->OnReceiveTimer();
    m->OnReceiveTimer();
    m->OnReceiveTimer();
    EXPECT_FALSE(m->Ready.load());
    EXPECT_EQ(double(m->GetMesswert(1)), 0.0);
}

TEST_F(AnzeigeMeterTest, VA18BLearnsTheFrameLengthAtTheFirstWrap)
{
    std::unique_ptr<TSerialMultimeter> m(NeuesMultimeter(VA18B));
    auto& va = static_cast<TVA18B&>(*m);
    EXPECT_EQ(m->MyTimer.Interval(), 300u);
    EXPECT_FALSE(bool(m->Comm->OnRxChar)) << "polled: the character event is unbound";
    EXPECT_FALSE(m->ReceiveTimer->isActive());
    pollVonHand(*m);
    // Fifteen bytes, high nibbles 1 to F: one more than the fourteen of the DT 4000 ZC frame
    // above.
    const QByteArray f = hex("10283f495f6e7b8e9ba0b0c0d2e0f0"); // 3.300 V, variant 2
    senden(*m, f);
    m->OnReceiveTimer();
    EXPECT_FALSE(m->Ready.load()) << "the first frame waits for the next one to begin";
    EXPECT_EQ(va.Variante, 1);
    // The first byte of the next frame (high nibble 1 after F) is the wrap: it shows that the
    // frame had 15 bytes, which selects variant 2 and the shorter poll interval.
    senden(*m, f.left(1));
    m->OnReceiveTimer();
    EXPECT_TRUE(m->Ready.load());
    EXPECT_EQ(va.Variante, 2);
    EXPECT_EQ(va.numTXbytes, 15);
    EXPECT_EQ(m->MyTimer.Interval(), 100u);
    EXPECT_DOUBLE_EQ(double(m->GetMesswert(1)), 3.3);
    EXPECT_EQ(m->MesswertString(), QByteArray("3.300 V"));
    // Ten ticks without a frame clear it.
    for (int i = 0; i < 9; ++i)
        m->OnReceiveTimer();
    // Nine silent ticks leave the reading in place; the tenth, below, clears it.
    EXPECT_TRUE(m->Ready.load());
    m->OnReceiveTimer();
    EXPECT_FALSE(m->Ready.load());
    EXPECT_EQ(double(m->GetMesswert(1)), 0.0);
}

QByteArray hc608(const char* hexText) { return hex(hexText); }

TEST_F(AnzeigeMeterTest, VC608SkipsOneFrameAtAPointChangeAndClearsWhenSilent)
{
    std::unique_ptr<TSerialMultimeter> m(NeuesMultimeter(HC608));
    EXPECT_EQ(m->Comm->Databits(), TDataBits::db7);
    EXPECT_EQ(m->Comm->BaudRate(), TBaudRate::br9600);
    meterVonHand(*m, pty, 3);
    // 01.234 V (point 2), then 0023.5 degrees (point 4), each sent twice, the first split.
    const QByteArray volt = hc608("5b303d303d303d303d303d303c353d3d3a333d303d303d39343234303d323d5d");
    const QByteArray grad = hc608("5b303d303d303d303d303d303c353c353a333d303d303d393c3b33303d383d5d");
    senden(*m, volt.left(10));
    m->CommRXChar(0);
    EXPECT_FALSE(m->Ready.load());
    // Completes the split first frame, which only teaches point 2, and adds a whole second one,
    // which shows 1.234.
    senden(*m, volt.mid(10) + volt);
    m->CommRXChar(0);
    EXPECT_DOUBLE_EQ(double(m->GetMesswert(1)), 1.234) << "the first frame only learned the point";
    // The point moves from 2 to 4, so this frame is held back and the voltage stays; the repeat
    // further down shows 23.5.
    senden(*m, grad);
    m->CommRXChar(0);
    EXPECT_DOUBLE_EQ(double(m->GetMesswert(1)), 1.234) << "exactly one frame skipped";
    senden(*m, grad);
    m->CommRXChar(0);
    EXPECT_DOUBLE_EQ(double(m->GetMesswert(1)), 23.5);
    // The literal is split because a hex escape takes every hex digit after it: "\xB0C" would be
    // read as one escape.
    EXPECT_EQ(m->MesswertString(), QByteArray("0023.5 \xB0" "C"));
    EXPECT_EQ(m->Verworfen(), 0);
    // Noise before a frame's start and a text without "]" that grows too long are dropped.
    senden(*m, QByteArray("xy]") + QByteArray(600, '0'));
    m->CommRXChar(0);
    // One drop for "xy]", which has no start, and one for the 600 zeros that never reach a "]".
    EXPECT_EQ(m->Verworfen(), 2);
    EXPECT_TRUE(static_cast<THC608&>(*m).StreamedData.isEmpty());
    // Silent: the receive timer clears it like any other meter.
    m->OnReceiveTimer();
    m->OnReceiveTimer();
    m->OnReceiveTimer();
    EXPECT_FALSE(m->Ready.load());
    EXPECT_EQ(double(m->GetMesswert(1)), 0.0);
}

TEST_F(AnzeigeMeterTest, MS1280BurstFlushesAndShowsDashes)
{
    std::unique_ptr<TSerialMultimeter> m(NeuesMultimeter(MetexMS1280));
    EXPECT_EQ(m->KanalAnz(), 3);
    EXPECT_EQ(m->KanalKurzNamen.last(), QStringLiteral("OL"));
    meterVonHand(*m, pty, 3);
    // The last argument is how many bytes the character event reads: here 1 of 9, leaving the rest
    // to the frame tick. The later call with 9 delivers the whole frame at once.
    meterFrame(*m, pty, hex("000108123404050000"), 1);
    EXPECT_TRUE(m->Ready.load());
    EXPECT_DOUBLE_EQ(double(m->GetMesswert(2)), 5.0);
    EXPECT_EQ(pty.read(1, 2000), QByteArray("D")) << "the framework's request follows the frame";
    // A burst: a tick takes 99 bytes, more wait behind them.
    senden(*m, QByteArray(120, '\x11'));
    // 120 bytes are waiting and the tick takes 99; the 21 behind them must be flushed, or the next
    // frame would start in the middle of old data.
    m->OnFrameTimer();
    EXPECT_EQ(m->MesswertString(), QByteArray("----"));
    EXPECT_FALSE(m->Ready.load());
    EXPECT_EQ(m->Comm->InQueLen(), 0) << "flushed";
    meterFrame(*m, pty, hex("00b100ff9900000000"), 9);
    EXPECT_TRUE(m->Ready.load());
    EXPECT_EQ(m->MesswertString(), QByteArray("1000 "));
}

const QByteArray dpmA = "61234?0xx\r\n";  // 123400000 A
const QByteArray dpmV = "20500;4xx\r\n";  // -5 V

TEST_F(AnzeigeMeterTest, DPMDecodesEveryFrameOfATickAndFlushesOutOfStep)
{
    std::unique_ptr<TSerialMultimeter> m(NeuesMultimeter(DPM8xx));
    EXPECT_EQ(m->Comm->Parity(), TParity::Odd);
    EXPECT_EQ(m->Comm->Databits(), TDataBits::db7);
    EXPECT_EQ(m->MyTimer.Interval(), 300u);
    pollVonHand(*m);
    // Two 11-byte frames in one tick. The order matters: -5 can only remain if the second was
    // decoded after the first.
    senden(*m, dpmA + dpmV);
    m->OnReceiveTimer();
    EXPECT_DOUBLE_EQ(double(m->GetMesswert(1)), -5.0) << "both decoded, the later last";
    EXPECT_EQ(m->MesswertString(), QByteArray("-0500 V"));
    EXPECT_EQ(m->Verworfen(), 0);
    EXPECT_TRUE(m->Empfang.isEmpty());

    // A frame whose CR LF is out of place is dropped and counted; the whole one after it reads.
    senden(*m, "61234?0xx\r\r" + dpmA);
    // The broken frame has the right length, 11 bytes, but a second CR where the LF belongs.
    m->OnReceiveTimer();
    EXPECT_EQ(m->Verworfen(), 1);
    EXPECT_DOUBLE_EQ(double(m->GetMesswert(1)), 123400000.0);
    EXPECT_TRUE(m->Empfang.isEmpty());
    senden(*m, "61234?0xx\r\r");
    m->OnReceiveTimer();
    EXPECT_EQ(m->Verworfen(), 2);
    EXPECT_DOUBLE_EQ(double(m->GetMesswert(1)), 123400000.0);

    // 15 ticks without a frame: cleared, error.
    for (int i = 0; i < 13; ++i) // the tick of the dropped frame was the first
        m->OnReceiveTimer();
    // The dropped frame's tick and the 13 above make 14 without a good frame; the next is the
    // fifteenth and clears the meter.
    EXPECT_TRUE(m->Ready.load());
    m->OnReceiveTimer();
    EXPECT_FALSE(m->Ready.load());
    EXPECT_EQ(double(m->GetMesswert(1)), 0.0);
}

TEST_F(AnzeigeMeterTest, BenningClearsBitSevenDropsNoNumberAndSurvivesAPortFailure)
{
    std::unique_ptr<TSerialMultimeter> m(NeuesMultimeter(Benning_MM10));
    pollVonHand(*m);
    QByteArray f = "2123430abcd";
    // Sets bit 7 on each character, so '2' (0x32) arrives as 0xB2; the decoder has to remove it to
    // find the digits.
    for (char& c : f)
        c = char(uint8_t(c) | 0x80);
    // Two 11-byte frames with no line end between them, the first with bit 7 set and the second
    // without.
    senden(*m, f + "2 OL 30abcd");
    m->OnReceiveTimer();
    EXPECT_DOUBLE_EQ(double(m->GetMesswert(1)), 12340.0);
    EXPECT_EQ(m->MesswertString(), QByteArray("12.340 KOhm"));
    EXPECT_EQ(m->Verworfen(), 1) << "the overload display is no reading";

    // The adapter goes: the tick ends, the driver is told, the next tick polls again.
    pty.unplug();
    m->OnReceiveTimer();
    // The failure may not surface on the first tick after the unplugging, so ticks repeat until
    // the meter reports it or has closed the port.
    EXPECT_TRUE(serialkit::waitUntil([&] {
        m->OnReceiveTimer();
        return m->PortFehler.load() || !m->Comm->isOpen();
    }));
    EXPECT_DOUBLE_EQ(double(m->GetMesswert(1)), 12340.0);
}

TEST_F(AnzeigeMeterTest, PeakTech3430SkipsTheFirstFrameOfANewRange)
{
    std::unique_ptr<TSerialMultimeter> m(NeuesMultimeter(PeakTech3430));
    auto& pt = static_cast<TPeakTech3430&>(*m);
    pollVonHand(*m);
    const QByteArray ampere = QByteArray("3001500400") + "00\r\n"; // range 3
    // The leading 3 is the range. It is new to the meter, so this frame is held; sent again below
    // in the same range, it is decoded.
    senden(*m, ampere);
    m->OnReceiveTimer();
    EXPECT_EQ(pt.RangeAlt, 3);
    EXPECT_EQ(double(m->GetMesswert(1)), 0.0) << "the first frame of the range only sets RangeAlt";
    EXPECT_FALSE(m->Ready.load()) << "no reading before the first frame shown";
    EXPECT_EQ(m->Verworfen(), 0) << "a held frame is no drop";
    senden(*m, ampere + QByteArray("3001510400") + "00\r\n");
    m->OnReceiveTimer();
    EXPECT_DOUBLE_EQ(double(m->GetMesswert(1)), -151.0) << "two frames in a row, both decoded";
    EXPECT_EQ(m->Verworfen(), 0);
    // Properly ended by CR LF but too short, so it counts as a drop, unlike the held frame
    // earlier.
    senden(*m, "short\r\n");
    m->OnReceiveTimer();
    EXPECT_EQ(m->Verworfen(), 1);
}

TEST_F(AnzeigeMeterTest, PeakTech2025ARealignsAndEmptiesTheTextWhenSilent)
{
    std::unique_ptr<TSerialMultimeter> m(NeuesMultimeter(PeakTech2040));
    EXPECT_EQ(m->MyTimer.Interval(), 200u);
    pollVonHand(*m);
    // The length 3 is needed: without it the constructor would stop at the first zero byte and
    // lose all three.
    const QByteArray f = QByteArray("+0123000") + QByteArray("\x00\x00\x80", 3) + "0\r\n"; // 123 V, code 0
    // A line end in the wrong order and the first 5 of 14 frame bytes; the meter must find the
    // frame start behind the two stray bytes once the rest arrives.
    senden(*m, "\n\r" + f.left(5));
    m->OnReceiveTimer();
    senden(*m, f.mid(5) + f);
    m->OnReceiveTimer();
    EXPECT_DOUBLE_EQ(double(m->GetMesswert(1)), 123.0);
    EXPECT_EQ(m->MesswertString(), QByteArray("123.0000 V"));
    EXPECT_EQ(m->Verworfen(), 1) << "the bytes before the first whole frame";
    // 49 silent ticks keep the text and the fiftieth empties it: 50 times 200 ms is 10 s.
    for (int i = 0; i < 49; ++i)
        m->OnReceiveTimer();
    EXPECT_EQ(m->MesswertString(), QByteArray("123.0000 V"));
    m->OnReceiveTimer();
    EXPECT_TRUE(m->MesswertString().isEmpty());
    EXPECT_FALSE(m->Ready.load());
}

// ---------------------------------------------------------------------------------------------

TEST(Trumeter, FixedToTheDPMProtocolWhateverNameIsStored)
{
    serialkit::ComPortSandbox box;
    // The trailing underscore is needed because "register" is a reserved word in C++.
    TKlassenRegister<TIOInterface> register_;
    RegisterDMMTreiber(register_);
    // Created by its class name through the register, so this also checks that the name is
    // registered.
    std::unique_ptr<TIOInterface> d(register_.Create(QStringLiteral("TTrumeter")));
    auto* t = dynamic_cast<TTrumeter*>(d.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Name, QStringLiteral("DPM822"));
    EXPECT_EQ(t->Praefix(), QStringLiteral("DPM"));
    EXPECT_EQ(t->BiboName(), QStringLiteral("Trumeter\rpanel meter"));
    EXPECT_EQ(t->DMMPort->Name, QStringLiteral("Trumeter"));
    EXPECT_EQ(t->DMMListe, (QStringList{QStringLiteral("DPM812"), QStringLiteral("DPM822")}));
    EXPECT_NE(dynamic_cast<TDPM8xx*>(t->Multimeter()), nullptr);
    EXPECT_EQ(t->OutputAnz, 0);
    // Names of the own list, a foreign one and an empty one all lead to the same protocol.
    for (const char* name : {"DPM812", "DPM822", "M 3610 D", ""})
        EXPECT_EQ(t->FindeModell(QString::fromLatin1(name)), DPM8xx) << name;

    // A stored Trumeter under another model name reads back as the DPM protocol.
    t->Name = QStringLiteral("M 3610 D");
    const QByteArray daten = StreamBytes([&](TWriter& w) { t->writeToStream(w); });
    TTrumeter zweiter;
    EXPECT_EQ(ReadBytes(daten, [&](TReader& r) { zweiter.readFromStream(r); }), 0);
    // The stored name comes back unchanged, yet the protocol and the meter object do not follow
    // it.
    EXPECT_EQ(zweiter.Name, QStringLiteral("M 3610 D"));
    EXPECT_EQ(zweiter.Modell(), DPM8xx);
    EXPECT_NE(dynamic_cast<TDPM8xx*>(zweiter.Multimeter()), nullptr);
}

TEST(Trumeter, APollingMetersPortFailureGoesToTheFramesRecovery)
{
    TDMMInPort port;
    port.Multimeter.reset(new TDPM8xx(DPM8xx));
    port.MachEsJetzt(); // nothing to report
    // Sets the flag by hand, in place of the failed port access that raises it in a running meter.
    port.Multimeter->PortFehler.store(true);
    EXPECT_THROW(port.MachEsJetzt(), ECommError);
    // The first throw uses up the flag, so one failure is not reported again on the next pass.
    EXPECT_NO_THROW(port.MachEsJetzt()) << "reported once";
}

} // namespace
