/*
 * Checks the ELV serial driver at three levels: the frames ELVRahmen builds, the answers
 * ELVEingaenge decodes, and a running TELVInterface. For the last, ELVBoard plays the device: its
 * parse takes the driver's bytes, records the output word and replies with the input word. ELVTest
 * joins both, and its board() has to come before start(). Tests then change the fake's fields or
 * move the clock, step the driver and compare bytes sent with inputs read.
 */
#include "drivers/serialdev/elvinterface.h"

#include "base/typedstream.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/drivers/serialdev/rahmenvektoren_testhelper.h"
#include "tests/support/sprachwahl.h"

#include <atomic>

using serialkit::FakeDevice;

namespace {

// ELVArt returns a pointer, so the name has to be one it knows.
const TELVArt& pcio() { return *ELVArt(QStringLiteral("TELVInterface")); }
const TELVArt& csi() { return *ELVArt(QStringLiteral("TCSI7002")); }

// Copies only the Anzahl bytes in use, so the rest of the buffer never enters a comparison.
QByteArray bytes(const TELVRahmen& r) { return QByteArray(reinterpret_cast<const char*>(r.Bytes.data()), r.Anzahl); }

QByteArray setzen(const TELVArt& art, uint16_t wort)
{
    // Low byte first: 0x8001 becomes 01 80. An 8-bit interface sends the first byte only.
    const uint8_t d[2] = {uint8_t(wort), uint8_t(wort >> 8)};
    return bytes(ELVRahmen(art, art.Setzen, std::span(d, size_t(art.Bits / 8))));
}

// The check is the XOR of SOH, letter and unescaped data, and is escaped itself where needed.
// PC-IO word 0x0410: 01 ^ 43 ^ 10 ^ 04 = 56. CSI word 0x41: 01 ^ 41 ^ 41 = 01, sent as 10 11.
TEST(ELVFrame, BytesOnTheWire)
{
    const struct {
        const TELVArt& art;
        QByteArray frame;
        const char* hex;
    } faelle[] = {
        {pcio(), setzen(pcio(), 0x0001), "01431081004304"},
        {pcio(), setzen(pcio(), 0x0000), "014300004204"},
        {pcio(), setzen(pcio(), 0x0410), "0143109010845604"},
        {pcio(), bytes(ELVRahmen(pcio(), 'F')), "01464704"},
        {pcio(), bytes(ELVRahmen(pcio(), 'S')), "01535204"},
        {csi(), setzen(csi(), 0x10), "01411020" "5004"},
        {csi(), setzen(csi(), 0x44), "0141441014" "04"},
        {csi(), setzen(csi(), 0x41), "0141411011" "04"},
        {csi(), bytes(ELVRahmen(csi(), 'D')), "01444504"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(f.frame.toHex(), QByteArray(f.hex)) << f.art.Klasse;
    // The PC-IO word 0x0001: low byte escaped, check 0x42 ^ 0x01.
    EXPECT_EQ(setzen(pcio(), 0x0001), hex("01 43 10 81 00 43 04"));
}

TEST(ELVFrame, AnswersDecodeAsTheVectorsSay)
{
    const auto vektoren = RahmenVektoren(QStringLiteral("elv_frames.txt"));
    // Without this a nearly empty vector file would pass, as the loop would have little to check.
    ASSERT_GT(vektoren.size(), 10u);
    for (const RahmenVektor& v : vektoren) {
        SCOPED_TRACE("elv_frames.txt line " + std::to_string(v.zeile));
        const TELVArt* art = ELVArt(v.art);
        ASSERT_NE(art, nullptr);
        const auto wort = ELVEingaenge(*art, reinterpret_cast<const uint8_t*>(v.bytes.constData()),
                                       int(std::min<qsizetype>(v.bytes.size(), TELVInterface::MaxAntwort)));
        // Both must agree on whether there is a value at all; being fatal, this also guards the
        // dereference of v.wert below.
        ASSERT_EQ(wort.has_value(), v.wert.has_value());
        if (wort) {
            EXPECT_EQ(double(*wort), *v.wert);
        }
    }
}

// The interfaces as they answer: a set frame (and the PC-IO's initialisation) with EOT, a read
// frame with SOH, the inputs and a check, escaped, and EOT. `stumm` makes them deaf; `lang`
// pads the next answer before its EOT.
struct ELVBoard {
    // Set before the first parse, which dereferences it.
    const TELVArt* art = nullptr;
    std::atomic<uint16_t> eingaenge{0};
    std::atomic<bool> stumm{false};
    std::atomic<int> lang{0};
    // -1 until a set frame came; no 16-bit word can equal it.
    std::atomic<int> gesetzt{-1}; // the word of the last set frame
    std::atomic<int> gelesen{0};  // read frames answered

    // Returns the bytes consumed: -1 if the data does not begin with SOH, 0 while the EOT is still
    // to come, else the whole frame. Needs at least one byte in p.
    int parse(const QByteArray& p, FakeDevice::Reply& r)
    {
        if (p[0] != char(ELV_SOH))
            return -1;
        // A 0x04 within the data travels escaped, so the first raw one ends the frame.
        const qsizetype ende = p.indexOf(char(ELV_EOT));
        if (ende < 0)
            return 0;
        const uint8_t befehl = uint8_t(p[1]);
        if (befehl == art->Setzen) {
            // The word as the frame carries it, escapes undone.
            QByteArray d;
            // Runs up to the EOT, so the check byte lands in d as well, behind the data. 01 43 10
            // 81 00 43 04 gives d = 01 00 43, of which only the first one or two bytes form the
            // word.
            for (qsizetype i = 2; i < ende; ++i) {
                uint8_t b = uint8_t(p[i]);
                if (b == 0x10 && i + 1 < ende) {
                    const uint8_t z = uint8_t(p[++i]);
                    b = z == art->Zweitbyte[0] ? 0x01 : z == art->Zweitbyte[1] ? 0x04 : 0x10;
                }
                d += char(b);
            }
            gesetzt = uint8_t(d[0]) | (art->Bits == 16 ? uint8_t(d[1]) << 8 : 0);
        }
        // Comes after the word is recorded and before any reply: a deaf interface still takes its
        // outputs, but neither answers nor counts the read.
        if (stumm)
            return int(ende) + 1;
        if (befehl == art->Lesen) {
            const uint16_t w = eingaenge;
            const uint8_t daten[2] = {uint8_t(w), uint8_t(w >> 8)};
            // The answer has no command letter: the frame of a letter 0, less that byte.
            QByteArray a = bytes(ELVRahmen(*art, 0, std::span(daten, size_t(art->Bits / 8))));
            // A letter 0 changes nothing in the XOR, so the check stays right without it: inputs
            // 0xff give 01 ff fe 04.
            a.remove(1, 1);
            // The exchange resets the padding, so one answer only is too long; with 0 nothing is
            // inserted.
            a.insert(a.size() - 1, QByteArray(lang.exchange(0), '\x55'));
            r = FakeDevice::Reply::whole(a);
            ++gelesen;
        } else {
            r = FakeDevice::Reply::whole(QByteArray(1, char(ELV_EOT)));
        }
        return int(ende) + 1;
    }
};

class ELVTest : public BoardTest {
protected:
    ELVTest() { ruheZeitraffer = true; }
    TELVInterface& board(const char* klasse)
    {
        // Must precede the parse callback, which works with this type's letters and escapes.
        fake.art = ELVArt(QLatin1String(klasse));
        dev->onParse([this](const QByteArray& p, FakeDevice::Reply& r) { return fake.parse(p, r); });
        return erzeuge<TELVInterface>(klasse);
    }
    TELVInterface& drv() { return static_cast<TELVInterface&>(*treiber); }
    bool gelesen(int n)
    {
        // The target is relative to the reads so far. The fake counts a read while it is still
        // composing the reply, so the driver's AktPort must also be back at 0.
        const int ziel = fake.gelesen + n;
        return schritteBis([&] { return fake.gelesen >= ziel && drv().AktPort() == 0; });
    }
    ELVBoard fake;
};

TEST_F(ELVTest, NamesPinsAndLine)
{
    TestSprache sprache(1);
    auto& p = erzeuge<TELVInterface>("TELVInterface");
    EXPECT_EQ(p.Name, QStringLiteral("ELV PC-IO Interface"));
    EXPECT_EQ(p.Praefix(), QStringLiteral("PC-IO-"));
    EXPECT_EQ(p.BiboName(), QStringLiteral("ELV PC-IO 16"));
    EXPECT_TRUE(p.Veraltet);
    EXPECT_EQ(p.OutputAnz, 16);
    EXPECT_EQ(p.InputAnz(), 16);
    EXPECT_EQ(p.OutPinName(0), QStringLiteral("Output A0 - Pin 2"));
    EXPECT_EQ(p.OutKurzName(15), QStringLiteral("OB7"));
    EXPECT_EQ(p.InPinName(8), QStringLiteral("Input B0 - Pin 15"));
    EXPECT_EQ(p.InKurzName(7), QStringLiteral("IA7"));
    EXPECT_EQ(p.PortListe[1]->Name, QStringLiteral("Digital inputs"));

    sprache.Setze(0);
    auto& c = erzeuge<TELVInterface>("TCSI7002");
    EXPECT_EQ(c.Name, QStringLiteral("ELV-CSI 7002"));
    EXPECT_EQ(c.Praefix(), QStringLiteral("CSI"));
    EXPECT_EQ(c.Beschriftung(), QStringLiteral("ELV-CSI-7002"));
    EXPECT_EQ(c.OutputAnz, 8);
    EXPECT_EQ(c.InputAnz(), 8);
    EXPECT_EQ(c.OutPinName(4), QStringLiteral("Relais 5"));
    EXPECT_EQ(c.OutKurzName(4), QStringLiteral("R5"));
    EXPECT_EQ(c.InPinName(0), QStringLiteral("Eingang 1"));
    EXPECT_EQ(c.InKurzName(7), QStringLiteral("IN8"));
    EXPECT_EQ(c.PortListe[0]->Name, QStringLiteral("Relais 1-8"));
    sprache.Setze(2);
    // French and German share "Relais 1", so it is the input name that shows the switch.
    TELVInterface fr(csi());
    EXPECT_EQ(fr.OutPinName(0), QStringLiteral("Relais 1"));
    EXPECT_EQ(fr.InPinName(0), QStringLiteral("Entrée 1"));
}

// 38400 baud, 8 data bits, odd parity, 2 stop bits: a pty keeps none of it, termios must.
TEST_F(ELVTest, EightOddTwoAtTheTermiosLayer)
{
    // Has to exist before start() opens the port, or the settings would not be recorded.
    serialkit::SimulatedLines lines;
    board("TCSI7002");
    start();
    ASSERT_TRUE(treiber->getCate()->isOpen());
    EXPECT_EQ(lines.settings().back().baud, 38400u);
    EXPECT_EQ(zuletztGesetzt(lines), tcflag_t(CS8 | PARENB | PARODD | CSTOPB));
    treiber->SimStop(); // before the simulated lines go
}

TEST_F(ELVTest, PcioInitialisesFirstThenSendsOutputsAndReadsInputs)
{
    board("TELVInterface");
    fake.stumm = true; // the initialisation stays unacknowledged for now
    // Bits 0 and 15, one in each byte, so swapped or lost bytes would show.
    fake.eingaenge = 0x8001;
    start();
    ausgaenge(16, {0});
    EXPECT_EQ(gesendetNach(4), hex("01535204"));
    schritte(5);
    EXPECT_EQ(dev->received(), hex("01535204")) << "nothing before the acknowledgement";
    // The acknowledgement: the input port's turn, then the outputs'.
    fake.stumm = false;
    // Sent by hand, because the fake swallowed the initialisation while deaf and will not answer
    // it later.
    dev->send(QByteArray(1, char(ELV_EOT)));
    ASSERT_TRUE(gelesen(1));
    EXPECT_EQ(eingang(0), 5.0);
    EXPECT_EQ(eingang(1), 0.0);
    EXPECT_EQ(eingang(15), 5.0);
    ASSERT_TRUE(schritteBis([&] { return fake.gesetzt == 0x0001; }));
    ASSERT_TRUE(gelesen(1));
    EXPECT_TRUE(dev->received().startsWith(hex("01535204" "01464704" "01431081004304" "01464704")));

    // Unchanged outputs: only reads.
    const qsizetype n = dev->received().size();
    ASSERT_TRUE(gelesen(2));
    QByteArray danach = dev->received().mid(n);
    EXPECT_GE(danach.count(hex("01464704")), 2);
    // With the read frames cut out nothing may remain, so no set frame was repeated.
    EXPECT_TRUE(danach.replace(hex("01464704"), QByteArray()).isEmpty());
    ausgaenge(16, {15});
    ASSERT_TRUE(schritteBis([&] { return fake.gesetzt == 0x8000; }));
}

TEST_F(ELVTest, CsiSendsItsRelaysAtStartAndOnChange)
{
    board("TCSI7002");
    // 0x04 is also the EOT, so the answer carries it escaped and input 2 proves the driver undoes
    // that.
    fake.eingaenge = 0x04;
    start();
    ausgaenge(8, {4});
    ASSERT_TRUE(gelesen(1));
    // Output 4 is the word 0x10, itself the escape byte. The set frame goes first, with no
    // initialisation before it, then the read.
    EXPECT_EQ(dev->received(), hex("0141102050" "04" "01444504"));
    EXPECT_EQ(eingang(2), 5.0);
    ausgaenge(8, {2, 6});
    ASSERT_TRUE(schritteBis([&] { return fake.gesetzt == 0x44; }));
    EXPECT_TRUE(dev->received().contains(hex("0141441014" "04")));
}

// Bytes between the check byte and the EOT make the answer longer than its frame: refused and
// counted, and the rest of it never passes for the next answer.
TEST_F(ELVTest, LongAnswerIsRefused)
{
    board("TCSI7002");
    // Inputs 0 and 7 would go high if the driver decoded the front of the long answer.
    fake.eingaenge = 0x81;
    fake.lang = 12;
    start();
    ASSERT_TRUE(gelesen(1));
    ASSERT_TRUE(schritteBis([&] { return treiber->VerworfeneAntworten >= 1; }));
    EXPECT_EQ(eingang(0), 0.0);
    EXPECT_EQ(eingang(7), 0.0);
    // Only input 1 now, so inputs 0 and 7 still expose any leftover of the refused answer.
    fake.eingaenge = 0x02;
    ASSERT_TRUE(schritteBis([&] { return eingang(1) == 5.0; }));
    EXPECT_EQ(eingang(0), 0.0);
    EXPECT_EQ(eingang(7), 0.0);
}

// A deaf interface: every wait ends after 2000 ms, the state says "no answer", outputs go out
// without waiting for their acknowledgement, and inputs keep their values.
TEST_F(ELVTest, SilentInterfaceIsAskedAgainAndGetsItsOutputs)
{
    board("TCSI7002");
    fake.eingaenge = 0x01;
    start();
    ASSERT_TRUE(gelesen(1));
    fake.stumm = true;
    ausgaenge(8, {1});
    ASSERT_TRUE(schritteBis([&] { return fake.gesetzt == 0x02; }));
    // Lets everything already due go out first, so that the size taken next is stable.
    schritte(3);
    const qsizetype vorher = dev->received().size();
    schritte(3);
    EXPECT_EQ(dev->received().size(), vorher) << "waiting for the acknowledgement";
    clock.clock.advanceMs(TELVInterface::AntwortFristMs);
    // Four bytes are one complete read frame, 01 44 45 04.
    ASSERT_TRUE(schritteBis([&] { return dev->received().size() >= vorher + 4; }));
    EXPECT_TRUE(drv().KeineAntwort());
    EXPECT_EQ(dev->received().mid(vorher), hex("01444504")) << "the read goes out";
    // While the read is out, outputs go at once and wait for nothing.
    ausgaenge(8, {3});
    ASSERT_TRUE(schritteBis([&] { return fake.gesetzt == 0x08; }));
    ausgaenge(8, {4});
    ASSERT_TRUE(schritteBis([&] { return fake.gesetzt == 0x10; }));
    EXPECT_EQ(eingang(0), 5.0);
    treiber->getResources();
    EXPECT_EQ(treiber->Resources.value(0), QStringLiteral("ELV-CSI 7002: Com 3 (keine Antwort)"));

    clock.clock.advanceMs(TELVInterface::AntwortFristMs);
    // Taken before the next step, so the repeated read is certain to lie behind it.
    const qsizetype zweite = dev->received().size();
    ASSERT_TRUE(schritteBis([&] { return dev->received().mid(zweite).contains(hex("01444504")); }))
        << "asked again";
    fake.stumm = false;
    fake.eingaenge = 0x80;
    // The last read was swallowed while deaf; only after its wait has run out does a new one go
    // out and get an answer.
    clock.clock.advanceMs(TELVInterface::AntwortFristMs);
    ASSERT_TRUE(schritteBis([&] { return eingang(7) == 5.0; }));
    EXPECT_FALSE(drv().KeineAntwort());
}

TEST_F(ELVTest, StrayBytesBeforeARequestAreFlushed)
{
    board("TCSI7002");
    fake.eingaenge = 0x01;
    start();
    ASSERT_TRUE(gelesen(1));
    // A whole answer nobody asked for, waiting before the next read.
    dev->send(hex("01ff" "fe04"));
    // The bytes must already be queued when the driver steps, or they could arrive after the
    // flush.
    ASSERT_TRUE(serialkit::waitUntil([&] { return wartend() >= 4; }));
    ASSERT_TRUE(gelesen(1));
    EXPECT_EQ(eingang(7), 0.0);
    EXPECT_EQ(eingang(0), 5.0);
}

TEST_F(ELVTest, RecordIsTheFramesOwn)
{
    auto& t = erzeuge<TELVInterface>("TELVInterface");
    t.setComIndex(9);
    const QByteArray data = StreamBytes([&](TWriter& w) { t.writeToStream(w); });
    // The qualified call writes the base part alone; the derived record adds one byte, the Com
    // index 9.
    EXPECT_EQ(data, StreamBytes([&](TWriter& w) { t.TIOInterface::writeToStream(w); }) + QByteArray(1, '\x09'));
    TELVInterface gelesen(pcio());
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    EXPECT_EQ(gelesen.ComIndex(), 9);
}

} // namespace
