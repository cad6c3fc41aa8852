/*
 * Tests the IO88 driver at two levels: the frame functions alone, against fixed bytes and a vector
 * file, and the whole driver against a scripted module behind a fake serial device. Driver tests
 * call board() to hook in the module, then start(), and then step the driver by hand with
 * MachEsJetzt. Frames are spaced by the fake clock, so a test decides when the next one is due by
 * moving that clock or leaving it still. The module's state is shared between the test body and
 * the device's parse callback.
 */
#include "drivers/serialdev/io88.h"

#include "base/typedstream.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/drivers/serialdev/rahmenvektoren_testhelper.h"
#include "tests/support/sprachwahl.h"

#include <atomic>

using serialkit::FakeDevice;

namespace {

QByteArray ausgabe(uint8_t b)
{
    // The frame's buffer has a fixed place for the longest frame, so Anzahl decides how much of it
    // counts: four bytes normally, five when the value is escaped.
    const TIO88Rahmen r = IO88Ausgaberahmen(b);
    return QByteArray(reinterpret_cast<const char*>(r.Bytes.data()), r.Anzahl);
}

TEST(IO88Frame, OutputFramesEscapeTheirControlBytes)
{
    // 0x02, 0x03 and 0x05 have a meaning in the framing, so as data they travel as 0x05 followed
    // by the value plus 0x10: 0x03 becomes 05 13. Other values go out unchanged.
    const struct {
        uint8_t b;
        const char* hex;
    } faelle[] = {{0x00, "026f0003"}, {0x41, "026f4103"}, {0x02, "026f051203"},
                  {0x03, "026f051303"}, {0x05, "026f051503"}, {0xff, "026fff03"}};
    for (const auto& f : faelle)
        EXPECT_EQ(ausgabe(f.b).toHex(), QByteArray(f.hex)) << int(f.b);
}

TEST(IO88Frame, RepliesDecodeAsTheVectorsSay)
{
    const auto vektoren = RahmenVektoren(QStringLiteral("io88_frames.txt"));
    // Without this an empty vector list would pass, as the loop would check nothing.
    ASSERT_GT(vektoren.size(), 10u);
    for (const RahmenVektor& v : vektoren) {
        SCOPED_TRACE("io88_frames.txt line " + std::to_string(v.zeile));
        const auto b = IO88Antwort(reinterpret_cast<const uint8_t*>(v.bytes.constData()), int(v.bytes.size()));
        // A vector without a value is a reply that must be refused. The assertion also guards the
        // dereference of v.wert below.
        ASSERT_EQ(b.has_value(), v.wert.has_value());
        if (b) {
            EXPECT_EQ(double(*b), *v.wert);
        }
    }
}

// The module as it answers: output frames taken silently, the request answered with the inputs
// (escaped), not at all while `stumm`.
struct IO88Board {
    std::atomic<uint8_t> eingaenge{0};
    // -1 stands for no output frame yet; a frame with all outputs low gives 0.
    std::atomic<int> ausgaenge{-1};
    std::atomic<bool> stumm{false};
    std::atomic<int> beantwortet{0};

    // Returns the length of the frame it took, 0 while the end byte is still missing, and -1 if
    // the data does not begin with a start byte. A request is consumed even while `stumm`, so it
    // is not answered later.
    int parse(const QByteArray& p, FakeDevice::Reply& r)
    {
        if (p[0] != char(IO88_STX))
            return -1;
        // The first raw ETX is the end of the frame, because a data byte 0x03 arrives as 05 13.
        const qsizetype ende = p.indexOf(char(IO88_ETX));
        if (ende < 0)
            return 0;
        if (p[1] == 'o') {
            // An ETX at index 4 means one extra byte, the escape at p[2]. For 02 6f 05 13 03 the
            // value is 0x13 - 0x10 = 3.
            ausgaenge = ende == 4 ? uint8_t(p[3]) - 0x10 : uint8_t(p[2]);
        } else if (p[1] == 'I' && !stumm) {
            // Read once: the test may change the inputs meanwhile, and the escape must match the
            // byte that follows it.
            const uint8_t e = eingaenge;
            QByteArray a = hex("0249");
            if (e == 2 || e == 3 || e == 5)
                a += char(IO88_ESC);
            a += char(e == 2 || e == 3 || e == 5 ? e + 0x10 : e);
            a += char(IO88_ETX);
            r = FakeDevice::Reply::whole(a);
            ++beantwortet;
        }
        return int(ende) + 1;
    }
};

class IO88Test : public BoardTest {
protected:
    TIO88& board()
    {
        dev->onParse([this](const QByteArray& p, FakeDevice::Reply& r) { return fake.parse(p, r); });
        return erzeuge<TIO88>("TIO88");
    }
    // Steps 10 ms apart (the time between two frames) until `fertig` holds.
    bool bis(const std::function<bool()>& fertig)
    {
        return serialkit::waitUntil(
            [&] {
                treiber->MachEsJetzt();
                clock.clock.advanceMs(TIO88::RahmenAbstandMs);
                return fertig();
            },
            10000);
    }
    // Steps, 10 ms apart, until a request is out; the clock then stands still, so no further
    // frame is due until it moves.
    bool anfrageRaus()
    {
        // The cast needs a TIO88 in the fixture, so board() must have run before.
        auto& t = static_cast<TIO88&>(*treiber);
        return serialkit::waitUntil(
            [&] {
                treiber->MachEsJetzt();
                if (t.ErwartetWerte())
                    return true;
                clock.clock.advanceMs(TIO88::RahmenAbstandMs);
                return false;
            },
            10000);
    }
    IO88Board fake;
};

TEST_F(IO88Test, NamesAndPins)
{
    TestSprache sprache(1);
    auto& t = board();
    EXPECT_EQ(t.Name, QStringLiteral("ELV-IO88"));
    EXPECT_EQ(t.Praefix(), QStringLiteral("IO88-"));
    EXPECT_EQ(t.BiboName(), QStringLiteral("ELV - IO88"));
    EXPECT_TRUE(t.Veraltet);
    EXPECT_EQ(t.OutputAnz, 8);
    EXPECT_EQ(t.InputAnz(), 8);
    EXPECT_EQ(t.OutPinName(3), QStringLiteral("Output 3"));
    EXPECT_EQ(t.OutKurzName(3), QStringLiteral("DO3"));
    EXPECT_EQ(t.InPinName(7), QStringLiteral("Input 7"));
    EXPECT_EQ(t.InKurzName(7), QStringLiteral("DI7"));
    EXPECT_EQ(t.PortListe[1]->Name, QStringLiteral("Digital inputs"));
    TestSprache deutsch(0);
    // A new driver is built after the switch of language, and the German names are read from that
    // one.
    TIO88 de;
    EXPECT_EQ(de.OutPinName(0), QStringLiteral("Ausgang 0"));
    EXPECT_EQ(de.PortListe[0]->Name, QStringLiteral("Digitalausgänge"));
}

// 9600 baud 8E1, and DTR on with every line setting: the module draws its power from it.
TEST_F(IO88Test, EightEvenOneWithDtrOnEverySetting)
{
    serialkit::SimulatedLines lines;
    board();
    start();
    ASSERT_TRUE(treiber->getCate()->isOpen());
    EXPECT_EQ(lines.settings().back().baud, 9600u);
    // PARENB without PARODD is even parity, and the missing CSTOPB means one stop bit.
    EXPECT_EQ(zuletztGesetzt(lines), tcflag_t(CS8 | PARENB));
    EXPECT_TRUE(lines.dtr());
    EXPECT_GE(lines.settings().size(), 2u) << "set again on the open port";
    // Someone switched DTR off: the next line setting switches it on again.
    treiber->getCate()->SetDTRState(false);
    EXPECT_FALSE(lines.dtr());
    treiber->getCate()->SetParity(TParity::Even);
    EXPECT_TRUE(lines.dtr());
    treiber->SimStop(); // before the simulated lines go
}

TEST_F(IO88Test, OutputsAtStartThenRequestsInTurn)
{
    board();
    fake.eingaenge = 0x41;
    start();
    ausgaenge(8, {});
    ASSERT_TRUE(bis([&] { return fake.beantwortet >= 1; }));
    // The module counts its answer when it hands it over; the driver still has to read it, hence a
    // second wait. 0x41 is bits 0 and 6, so those two pins go high.
    ASSERT_TRUE(bis([&] { return eingang(0) == 5.0; }));
    EXPECT_EQ(eingang(6), 5.0);
    EXPECT_EQ(eingang(1), 0.0);
    EXPECT_TRUE(dev->received().startsWith(hex("026f0003" "024903"))) << "low outputs go out after a start";

    // Pins 0 and 1 give 0x03, a control byte, so this change also takes the escape through the
    // whole driver.
    ausgaenge(8, {0, 1});
    ASSERT_TRUE(bis([&] { return fake.ausgaenge == 0x03; }));
    EXPECT_TRUE(dev->received().contains(hex("026f051303")));
}

TEST_F(IO88Test, FramesGoOutTenMillisecondsApart)
{
    serialkit::SimulatedLines lines;
    // Declared after `lines`, so it is destroyed before them.
    Schluss schluss{treiber};
    board();
    zaehleMit(lines);
    start();
    // The clock stands still for these six steps, so just the four bytes of the output frame may
    // leave. The three bytes of the request make seven once the clock has moved.
    treiber->MachEsJetzt(); // outputs
    for (int i = 0; i < 5; ++i)
        treiber->MachEsJetzt();
    EXPECT_EQ(gesendetNach(4), hex("026f0003"));
    EXPECT_EQ(durch(), hex("026f0003")) << "the request waits for its 10 ms";
    clock.clock.advanceMs(TIO88::RahmenAbstandMs);
    EXPECT_EQ(gesendetNach(7), hex("026f0003" "024903"));
}

TEST_F(IO88Test, ReplySplitOverStepsCompletes)
{
    serialkit::SimulatedLines lines;
    board();
    fake.stumm = true; // the test answers by hand
    start();
    ASSERT_TRUE(anfrageRaus());
    // Taken before the send: read afterwards, it might already include the arrival, and the wait
    // below would not see it change.
    const uint32_t gesehen = treiber->getCate()->Ankuenfte();
    dev->send(hex("0249"));
    // Queued, and its arrival counted by the port's event thread: the next step looks then.
    ASSERT_TRUE(serialkit::waitUntil([&] { return wartend() >= 2 && treiber->getCate()->Ankuenfte() != gesehen; }));
    schritte(3);
    EXPECT_EQ(wartend(), 0) << "the first piece is taken";
    EXPECT_EQ(eingang(0), 0.0) << "half a reply sets nothing";
    // Completes 02 49 05 13 03. The cut lies just before the escape, and 05 13 decodes to 0x03:
    // pins 0 and 1 high, pin 2 low.
    dev->send(hex("051303"));
    ASSERT_TRUE(schritteBis([&] { return eingang(0) == 5.0; }));
    EXPECT_EQ(eingang(1), 5.0);
    EXPECT_EQ(eingang(2), 0.0);
    EXPECT_EQ(treiber->VerworfeneAntworten, 0);
    // Nobody waited for the device to get the request: it has it once it has all that went out.
    ASSERT_TRUE(dev->waitReceived(int(lines.written())));
    EXPECT_EQ(dev->received().count(hex("024903")), 1) << "no new request while the reply comes";
    treiber->SimStop(); // before the simulated lines go
}

TEST_F(IO88Test, StrayBytesAndBrokenRepliesNeverBecomeInputs)
{
    auto& t = board();
    fake.eingaenge = 0x01;
    start();
    ASSERT_TRUE(anfrageRaus());
    ASSERT_TRUE(schritteBis([&] { return !t.ErwartetWerte(); }));
    EXPECT_EQ(eingang(0), 5.0);
    // A reply nobody asked for, waiting before the next request.
    fake.eingaenge = 0x02;
    dev->send(hex("0249ff03"));
    ASSERT_TRUE(serialkit::waitUntil([&] { return wartend() >= 4; }));
    ASSERT_TRUE(anfrageRaus());
    ASSERT_TRUE(schritteBis([&] { return !t.ErwartetWerte(); }));
    EXPECT_EQ(eingang(1), 5.0);
    EXPECT_EQ(eingang(7), 0.0);
    EXPECT_EQ(t.VerworfeneAntworten, 1) << "the reply nobody asked for is counted";
    // An escape that stands for nothing: dropped and counted, the inputs stay.
    fake.stumm = true;
    ASSERT_TRUE(anfrageRaus());
    // 0x20 - 0x10 is 0x10, which is no control byte, so the escape is invalid. The inputs stay at
    // 0x02 from the reply before.
    dev->send(hex("0249052003"));
    ASSERT_TRUE(schritteBis([&] { return t.VerworfeneAntworten == 2; }));
    EXPECT_EQ(eingang(1), 5.0);
    EXPECT_EQ(eingang(0), 0.0);
}

TEST_F(IO88Test, SilentModuleIsAskedAgainAndGetsItsOutputs)
{
    auto& t = board();
    fake.stumm = true;
    start();
    ASSERT_TRUE(bis([&] { return dev->received().count(hex("024903")) == 1; }));
    // Pin 7 alone is bit 7, hence 0x80.
    ausgaenge(8, {7});
    ASSERT_TRUE(bis([&] { return fake.ausgaenge == 0x80; })) << "the output does not wait for the reply";
    clock.clock.advanceMs(TIO88::AntwortFristMs);
    ASSERT_TRUE(bis([&] { return dev->received().count(hex("024903")) == 2; }));
    EXPECT_TRUE(t.KeineAntwort());
    fake.stumm = false;
    fake.eingaenge = 0x10;
    // The second request was swallowed while the module was silent. Its time has to run out too
    // before a new one goes out that can be answered with 0x10, which is pin 4.
    clock.clock.advanceMs(TIO88::AntwortFristMs);
    ASSERT_TRUE(bis([&] { return eingang(4) == 5.0; }));
    EXPECT_FALSE(t.KeineAntwort());
}

TEST_F(IO88Test, RecordIsTheFramesOwn)
{
    auto& t = board();
    t.setComIndex(11);
    const QByteArray data = StreamBytes([&](TWriter& w) { t.writeToStream(w); });
    // The qualified call bypasses the override and gives the base part alone; the driver adds its
    // COM index as one plain byte, 11 = 0x0b.
    EXPECT_EQ(data, StreamBytes([&](TWriter& w) { t.TIOInterface::writeToStream(w); }) + QByteArray(1, '\x0b'));
    TIO88 gelesen;
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    EXPECT_EQ(gelesen.ComIndex(), 11);
}

} // namespace
