/*
 * Tests the ELV SLA1 receiver driver at two levels. The first test feeds bytes straight into the
 * frame collector and decodes what comes out, with no port involved. The fixture tests send the
 * same kind of frames through a simulated COM port and step the driver until the values show on
 * its pins. They also cover refused frames, a receiver that is missing at the start, and silence
 * after a good frame.
 */
#include "drivers/serialdev/sla1.h"

#include "tests/drivers/serialdev/board_testhelper.h"
#include "tests/support/sprachwahl.h"

namespace {

// Every frame the bytes make, as the driver takes it: input and value, or "-" when refused.
std::vector<std::string> werte(const QByteArray& bytes)
{
    // One collector takes the whole string, so what a refused or ended frame leaves behind acts on
    // the next one.
    TRahmenSammler s(SLA1Form());
    std::vector<std::string> r;
    for (char c : bytes) {
        const TSammelStand st = s.Byte(uint8_t(c));
        // An unfinished frame adds no entry.
        if (st == TSammelStand::Weiter)
            continue;
        // Two refusals end in the same "-": the collector ends without Fertig, or the frame is
        // complete but SLA1Wert finds no value in it.
        const auto w = st == TSammelStand::Fertig ? SLA1Wert(s.Daten(), s.Anzahl()) : std::nullopt;
        r.push_back(w ? std::to_string(w->Eingang) + ":" + QString::number(double(w->Wert)).toStdString() : "-");
    }
    return r;
}

TEST(SLA1Frame, ValuesEscapesAndRefusals)
{
    using V = std::vector<std::string>;
    const struct {
        const char* fall;
        // The value is four bytes, low byte first, in hundredths: 39300000 is 0x3039 = 12345, so
        // 123.45; 18FCFFFF is -1000, so -10.
        const char* bytes;
        V erwartet;
    } faelle[] = {
        {"input 2", "02 01 00 00 39300000 03", V{"1:123.45"}},
        {"negative", "02 00 00 00 18FCFFFF 03", V{"0:-10"}},
        {"escaped ETX is data", "02 03 00 00 1003 000000 03", V{"-", "-"}}, // 03 unescaped ends
        {"escaped ETX in the value", "02 02 00 00 1003 000000 03", V{"2:0.03"}},
        {"escaped DLE, then ETX ends; the next frame is its own", "02 00 00 00 1010 000000 03 02 01 00 00 01000000 03",
         V{"0:0.16", "1:0.01"}},
        {"bytes before STX make the frame invalid", "FF 02 00 00 00 01000000 03", V{"-"}},
        {"input 4 is none", "02 04 00 00 01000000 03", V{"-"}},
        {"too short", "02 01 00 03", V{"-"}},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(werte(hex(f.bytes)), f.erwartet) << f.fall;
}

class SLA1Test : public BoardTest {};

TEST_F(SLA1Test, FramesReachTheirPinsAndBrokenOnesAreCounted)
{
    serialkit::SimulatedLines lines;
    TestSprache deutsch(0);
    auto& t = erzeuge<TELV_SLA1>("TELV_SLA1");
    EXPECT_EQ(t.InPinName(1), QStringLiteral("Eingang 2"));
    EXPECT_EQ(t.InKurzName(3), QStringLiteral("SL4"));
    start();
    EXPECT_EQ(lines.settings().back().baud, 9600u);
    EXPECT_TRUE(lines.dtr()) << "the receiver is powered by DTR";
    // The frame breaks off inside its value, so the collector must keep the first part over the
    // steps until the rest arrives.
    dev->send(hex("02010000 39"));
    schritte(2);
    dev->send(hex("300000 03 02 05 00 00 01000000 03 0200 0000 18FCFFFF 03"));
    // Input 0 belongs to the last of the three frames; once it changes, the two before it have
    // been handled too.
    ASSERT_TRUE(schritteBis([&] { return eingang(0) != 0.0; }));
    EXPECT_NEAR(eingang(1), 123.45, 1e-9);
    EXPECT_NEAR(eingang(0), -10.0, 1e-9);
    EXPECT_EQ(t.VerworfeneAntworten, 1) << "input 6 names none";
    treiber->SimStop();
}

// An absent receiver: the frame's resource line and its reconnect; once there, frames come in.
TEST_F(SLA1Test, UnpluggedReceiverIsOpenedAgain)
{
    auto& t = erzeuge<TELV_SLA1>("TELV_SLA1");
    box.pty(Com).unplug();
    start();
    treiber->getResources();
    EXPECT_TRUE(treiber->Resources.value(0).startsWith(QStringLiteral("ELV SLA1: Com 3 (nicht geöffnet: ")))
        << treiber->Resources.value(0).toStdString();
    box.pty(Com).plug();
    clock.clock.advanceMs(2000);
    treiber->MachEsJetzt(); // the reconnect
    dev->send(hex("02020000 39300000 03"));
    ASSERT_TRUE(schritteBis([&] { return eingang(2) != 0.0; }));
    treiber->getResources();
    EXPECT_EQ(treiber->Resources.value(0), QStringLiteral("ELV SLA1: Com 3"));
    // Silence for StilleMs raises the no-answer flag, but the last reading stays on its pin.
    clock.clock.advanceMs(TELV_SLA1::StilleMs);
    treiber->MachEsJetzt();
    EXPECT_TRUE(t.KeineAntwort());
    EXPECT_NEAR(eingang(2), 123.45, 1e-9);
}

} // namespace
