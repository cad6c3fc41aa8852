/*
 * Checks the USP3 frame builder on its own and then the TChromoFlex driver that sends such frames
 * over a simulated serial line. The first tests compare frames byte for byte and show how pin
 * values become address and command. The driver tests set the four output pins, step the driver
 * and compare its counters with what the fake device received. Pins keep their values between
 * steps, so a clock pulse takes one pass high and one low.
 */
#include "drivers/serialdev/chromoflex.h"

#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/serialdev/board_testhelper.h"

#include <array>
#include <cmath>

namespace {

QByteArray usp3Rahmen(uint32_t adresse, uint8_t befehl, const QString& daten = QString())
{
    // ChromoFlexRahmen is given no buffer size, so this array must hold the longest frame it can
    // write, escapes included.
    std::array<uint8_t, ChromoFlexMaxLeitung> l{};
    const int n = ChromoFlexRahmen(adresse, befehl, reinterpret_cast<const uint16_t*>(daten.utf16()), int(daten.size()),
                                   l.data());
    // A negative length means no frame was built; the marker text can't pass for a frame, which
    // starts with CA.
    return n < 0 ? QByteArray("refused") : QByteArray(reinterpret_cast<const char*>(l.data()), n);
}

TEST(USP3Frame, FramesAsTheyGoOnTheLine)
{
    // Layout: CA, address (3 bytes), data length (2), command, data, CRC (2), high byte first in
    // address and length. Within it CA becomes CB 00 and CB becomes CB 01.
    const struct {
        uint32_t adresse;
        uint8_t befehl;
        QString daten;
        const char* hex;
    } faelle[] = {
        {1, 2, QString(), "ca00000100000231f1"},
        {1, 2, QStringLiteral("AB"), "ca0000010002024142" "9d35"},
        // The address's first byte is CA: escaped; the CRC is over the unescaped bytes.
        {0xCA0000, 5, QString(), "cacb0000000000" "05a5a0"},
        {0xFFFFFF, 0xFF, QString(), "caffffff0000ff4301"},
        // A character whose low byte is CB: escaped as data.
        {0, 0, QString(QChar(0x1CB)), "ca000000000100cb0173dc"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.hex);
        EXPECT_EQ(usp3Rahmen(f.adresse, f.befehl, f.daten).toHex(), QByteArray(f.hex));
    }
    // An x needs no escape, so 992 characters give 1 + 6 + 992 + 2 = 1001 bytes; one more
    // character is refused.
    EXPECT_EQ(usp3Rahmen(0, 0, QString(ChromoFlexMaxDaten, u'x')).size(), 1 + 6 + ChromoFlexMaxDaten + 2);
    EXPECT_EQ(usp3Rahmen(0, 0, QString(ChromoFlexMaxDaten + 1, u'x')), QByteArray("refused"));
}

TEST(USP3Frame, AddressAndCommandFromPinValues)
{
    // Halves round to even (2.5 to 2, 3.5 to 4), values clamp to 24 bits for the address and 8 for
    // the command, and NaN gives 0.
    const struct {
        long double wert;
        uint32_t adresse;
        uint8_t befehl;
    } faelle[] = {
        {-3, 0, 0},           {0, 0, 0},           {2.5L, 2, 2},       {3.5L, 4, 4},       {254.6L, 255, 255},
        {300, 300, 255},      {16777216, 16777215, 255}, {NAN, 0, 0}, {INFINITY, 16777215, 255},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(ChromoFlexAdresse(f.wert), f.adresse) << double(f.wert);
        EXPECT_EQ(ChromoFlexBefehl(f.wert), f.befehl) << double(f.wert);
    }
}

class ChromoFlexTest : public BoardTest {
protected:
    TChromoFlex& cf()
    {
        auto& t = erzeuge<TChromoFlex>("TChromoFlex");
        return t;
    }
    // One pass as the circuit runs it: address, command, data text, clock; then the step.
    void pass(long double adresse, long double befehl, const QString& text, bool takt)
    {
        treiber->setOutput(0, adresse);
        treiber->setOutput(1, befehl);
        treiber->setStringOutput(2, text);
        treiber->setOutput(3, takt ? 5.0L : 0.0L);
        treiber->MachEsJetzt();
    }
};

TEST_F(ChromoFlexTest, NamesPinsAndRecord)
{
    auto& t = cf();
    EXPECT_TRUE(t.Veraltet);
    EXPECT_EQ(t.Praefix(), QStringLiteral("USP3-"));
    EXPECT_EQ(t.OutputAnz, 4);
    EXPECT_EQ(t.OutKurzName(2), QStringLiteral("$DTA"));
    EXPECT_EQ(t.OutPinName(3), QStringLiteral("Clock"));
    EXPECT_EQ(t.GetHelpContext(), 221);
    // Differs from the port 3 that erzeuge set, so the value read back must come from the record.
    t.setComIndex(9);
    const QByteArray data = StreamBytes([&](TWriter& w) { t.writeToStream(w); });
    TChromoFlex gelesen;
    EXPECT_EQ(ReadBytes(data, [&](TReader& r) { gelesen.readFromStream(r); }), 0);
    EXPECT_EQ(gelesen.ComIndex(), 9);
}

// One frame per falling clock; a clock held high or low sends nothing.
TEST_F(ChromoFlexTest, FrameOnFallingClockOnly)
{
    auto& t = cf();
    start();
    for (int i = 0; i < 3; ++i)
        pass(1, 2, QString(), false);
    for (int i = 0; i < 3; ++i)
        pass(1, 2, QString(), true);
    EXPECT_EQ(t.Gesendet(), 0);
    pass(1, 2, QString(), false);
    // Address and text change while the clock stays low: no new frame may result.
    for (int i = 0; i < 3; ++i)
        pass(-5, 2, QStringLiteral("AB"), false);
    EXPECT_EQ(t.Gesendet(), 1);
    pass(-5, 2, QStringLiteral("AB"), true);
    pass(-5, 2, QStringLiteral("AB"), false);
    // 9 bytes for the empty frame, 11 with two characters; address -5 goes out as 0.
    EXPECT_EQ(gesendetNach(9 + 11), hex("ca00000100000231f1" "ca0000000002024142") + usp3Rahmen(0, 2, "AB").right(2));
}

// A data text too long for a frame sends nothing and is reported once; a text that fits goes
// out again.
TEST_F(ChromoFlexTest, TooLongTextSendsNothingAndSaysSoOnce)
{
    serialkit::SimulatedLines lines;
    Schluss schluss{treiber};
    auto& t = cf();
    zaehleMit(lines);
    start();
    const QString lang(ChromoFlexMaxDaten + 1, u'x');
    for (int i = 0; i < 3; ++i) {
        // Each round makes a full falling edge, so only the length of the text holds the frame
        // back.
        pass(1, 1, lang, true);
        pass(1, 1, lang, false);
    }
    EXPECT_EQ(t.Gesendet(), 0);
    EXPECT_EQ(t.ZuLang(), ChromoFlexMaxDaten + 1);
    t.getResources();
    EXPECT_TRUE(t.Resources.value(0).contains(QStringLiteral("data text too long: 993 > 992")))
        << t.Resources.value(0).toStdString();
    pass(1, 1, QString(ChromoFlexMaxDaten, u'x'), true);
    pass(1, 1, QString(ChromoFlexMaxDaten, u'x'), false);
    EXPECT_EQ(t.Gesendet(), 1);
    EXPECT_EQ(t.ZuLang(), 0);
    ASSERT_TRUE(leitungDurch());
    // The exact size shows that the refused texts put nothing on the line.
    EXPECT_EQ(dev->received().size(), 9 + ChromoFlexMaxDaten);
    // The length field 03e0 is 992, followed by command 01.
    EXPECT_TRUE(dev->received().startsWith(hex("ca00000103e001")));
}

} // namespace
