/*
 * Tests the printer port driver against simulated registers at 0x378 to 0x37A. A pass of
 * MachEsJetzt turns the output voltages into a data and a control byte and the status byte into
 * input voltages, so a test sets pins or pokes a register, runs one pass and compares. The other
 * tests work without a started run and cover the address text, the resource line and the loading
 * of a record with an additional pin.
 */
#include "drivers/serial/ports/lptinterface.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/drivers/serial/ports/ports_testhelper.h"

namespace {

class LPTTest : public PortTreiberTest {
protected:
    void SetUp() override
    {
        PortTreiberTest::SetUp();
        lpt.BasisStr = QStringLiteral("378");
        lpt.setKonfigData();
        lpt.SimStart();
        ASSERT_FALSE(lpt.PortIOGestoert);
    }
    void TearDown() override
    {
        lpt.SimStop();
        PortTreiberTest::TearDown();
    }
    TLPTInterface lpt;
};

TEST_F(LPTTest, OutputsWriteDataAndControl)
{
    // Control bits 1 and 3 are inverted, bit 2 is not, the upper half is kept and bit 0 is
    // cleared. With all pins low an old 0xF5 becomes 0xFA: the F stays, AUTOFEED and SELECT IN
    // give 1, INIT gives 0.
    const struct {
        uint16_t pinsHoch; // bits 0..7 data, 8 AUTOFEED, 9 INIT, 10 SELECT IN
        uint8_t steuerAlt;
        uint8_t daten, steuer;
    } faelle[] = {
        {0x000, 0xF5, 0x00, 0xFA},
        {0x000, 0x00, 0x00, 0x0A},
        {0x0A5, 0x30, 0xA5, 0x3A},
        {0x700, 0x20, 0x00, 0x24},
        {0x100, 0x00, 0x00, 0x08},
    };
    for (const auto& f : faelle) {
        sim.ports.poke(0x37A, f.steuerAlt);
        for (int i = 0; i < 11; ++i)
            lpt.setOutput(i, (f.pinsHoch >> i) & 1 ? 5.0L : 0.0L);
        lpt.MachEsJetzt();
        EXPECT_EQ(sim.ports.peek(0x378), f.daten) << std::hex << f.pinsHoch;
        EXPECT_EQ(sim.ports.peek(0x37A), f.steuer) << std::hex << f.pinsHoch;
    }
}

TEST_F(LPTTest, StatusLinesAndInvertedBusy)
{
    // Bits 3 to 6 pass straight through, bit 7 arrives inverted: 0x28 raises err and pe, and bsy
    // reads 5 V because bit 7 is clear.
    const struct {
        uint8_t status;
        long double err, slt, pe, ack, bsy;
    } faelle[] = {
        {0x80, 0, 0, 0, 0, 0.0L},
        {0x00, 0, 0, 0, 0, 5.0L},
        {0x78, 5, 5, 5, 5, 5.0L},
        {0x28, 5, 0, 5, 0, 5.0L},
    };
    for (const auto& f : faelle) {
        sim.ports.poke(0x379, f.status);
        lpt.MachEsJetzt();
        const long double erwartet[] = {f.err, f.slt, f.pe, f.ack, f.bsy};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(lpt.getInput(i), erwartet[i]) << std::hex << int(f.status) << " pin " << i;
    }
}

TEST_F(PortTreiberTest, LPTAddressAndResources)
{
    // The text is read as hexadecimal, so 378 gives 888, and text that is no number gives 0.
    const struct {
        const char* text;
        int32_t basis;
        QStringList resources;
    } faelle[] = {
        {"378", 888, {QStringLiteral("LPT-Port: LPT 1")}},
        {"278", 632, {QStringLiteral("LPT-Port: LPT 2")}},
        {"3BC", 956, {}},
        {"FE", 254, {QStringLiteral("LPT-Port: keine")}},
        {"xyz", 0, {QStringLiteral("LPT-Port: keine")}},
    };
    for (const auto& f : faelle) {
        TLPTInterface lpt;
        lpt.BasisStr = QString::fromLatin1(f.text);
        lpt.setKonfigData();
        EXPECT_EQ(lpt.BasisAdresse, f.basis) << f.text;
        EXPECT_EQ(lpt.PortListe[1]->BasisAdresse, f.basis) << f.text;
        lpt.getResources();
        EXPECT_EQ(lpt.Resources, f.resources) << f.text;
    }
}

TEST_F(PortTreiberTest, LPTOldRecordDropsStrobePin)
{
    TLPTInterface alt;
    alt.PortListe[0]->neuerPin(QStringLiteral("Pin 1  - STROBE"), QStringLiteral("STR"), 0, 5.0L, false);
    const QByteArray record = ComRecordBytes(alt);

    TLPTInterface lpt;
    ComRecordLesen(lpt, record);
    ASSERT_EQ(lpt.PortListe[0]->PinListe.size(), 11u);
    for (const auto& pin : lpt.PortListe[0]->PinListe)
        EXPECT_NE(pin->KurzName, QStringLiteral("STR"));
    EXPECT_EQ(lpt.PortListe[0]->PinListe[10]->KurzName, QStringLiteral("SLI"));
}

} // namespace
