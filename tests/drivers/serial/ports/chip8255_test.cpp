/*
 * Tests the driver of an 8255 chip at base 0x300 by comparing its port writes with the chip's
 * control words. The four directions chosen in the dialog become one control byte, which goes to
 * base+3 at SimStart; steps then read base+0 to base+2 or set single bits of port C. The record
 * test takes the same settings through a save and a load.
 */
#include "base/propdialog.h"
#include "drivers/serial/ports/chip8255.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/drivers/serial/ports/ports_testhelper.h"

namespace {

using W = platform::SimulatedPortSpace::PortWrite;

// The dialog's values as OK hands them over: base 0x300 and the four directions (0 input).
void konfigurieren(T8255Interface& chip, int32_t a, int32_t b, int32_t cl, int32_t ch)
{
    chip.BasisStr = QStringLiteral("300");
    chip.DirAInt = a;
    chip.DirBInt = b;
    chip.DirCLInt = cl;
    chip.DirCHInt = ch;
    chip.setKonfigData();
}

class KonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    // Routes the dialog call to the scripted base, so the test runs without a user.
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

TEST_F(PortTreiberTest, ControlWordGoesOutAtStart)
{
    T8255Interface chip;
    chip.BasisStr = QStringLiteral("300");
    chip.setKonfigData();
    chip.SimStart();
    ASSERT_FALSE(chip.PortIOGestoert);
    // 0x8A is the mode flag 0x80 with B (0x02) and upper C (0x08) as inputs; A and lower C are
    // outputs.
    EXPECT_EQ(sim.ports.writeLog(), (std::vector<W>{{0x303, 0x8A}}));
    chip.SimStop();
}

TEST_F(PortTreiberTest, PortCHalfWritesBitCommands)
{
    T8255Interface chip;
    konfigurieren(chip, 0, 0, 0, 1);
    EXPECT_EQ(chip.SteuerReg, 0x80 | 0x10 | 0x02 | 0x01);
    chip.SimStart();
    sim.ports.clearWriteLog();
    chip.setOutput(0, 5.0L); // C4, the only output pins
    chip.MachEsJetzt();
    // With bit 7 clear the control register takes a command for one bit of C: the bit number times
    // two, plus the level. C4 high is 4 * 2 + 1 = 9; C5 to C7 low are 0x0A, 0x0C and 0x0E.
    EXPECT_EQ(sim.ports.writeLog(), (std::vector<W>{{0x303, 0x09}, {0x303, 0x0A}, {0x303, 0x0C}, {0x303, 0x0E}}));
    chip.SimStop();
}

TEST_F(PortTreiberTest, InputsReadTheirPorts)
{
    T8255Interface chip;
    konfigurieren(chip, 0, 0, 0, 0);
    EXPECT_EQ(chip.SteuerReg, 0x9B);
    chip.SimStart();
    sim.ports.poke(0x300, 0x81);
    sim.ports.poke(0x301, 0x02);
    sim.ports.poke(0x302, 0x5A);
    chip.MachEsJetzt();
    const uint8_t erwartet[] = {0x81, 0x02, 0x5A};
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(chip.getInput(i), (erwartet[i / 8] >> (i % 8)) & 1 ? 5.0L : 0.0L) << i;
    chip.SimStop();
}

TEST_F(PortTreiberTest, DirectionRowsOnlyWhileStopped)
{
    for (bool laeuft : {false, true}) {
        T8255Interface chip;
        chip.Simulieren = laeuft;
        auto dlg = std::make_unique<KonfigSkript>();
        // The chip takes over the dialog below; this plain pointer is good only as long as the
        // chip keeps it.
        KonfigSkript* d = dlg.get();
        chip.KonfigDlg = std::move(dlg);
        chip.getKonfigData();
        EXPECT_EQ(d->PropScrollBox().PropList.size(), laeuft ? 1u : 6u);
        if (laeuft)
            continue;
        // Port A made an input in the dialog: its pins follow at once.
        chip.PortACombo->SetItemIndex(0);
        chip.PortACombo->OnChange(*chip.PortACombo);
        EXPECT_TRUE(chip.PortListe[0]->istEingang());
        EXPECT_EQ(chip.PortListe[0]->Name, QStringLiteral("8255 Port A als Eingang"));
        EXPECT_EQ(chip.PortListe[0]->PinListe[7]->KurzName, QStringLiteral("A7"));
    }
}

TEST_F(PortTreiberTest, RecordKeepsControlWordAndDirections)
{
    T8255Interface gespeichert;
    konfigurieren(gespeichert, 0, 1, 0, 1);
    const QByteArray record = ComRecordBytes(gespeichert);

    T8255Interface chip;
    ComRecordLesen(chip, record);
    EXPECT_EQ(chip.SteuerReg, gespeichert.SteuerReg);
    EXPECT_EQ(chip.SteuerReg, 0x91);
    const bool eingang[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(chip.PortListe[size_t(i)]->istEingang(), eingang[i]) << i;
    EXPECT_EQ(chip.PortListe[1]->BasisAdresse, 0x301);
    // Entry 3, upper C, counts on to 0x303, though InputsReadTheirPorts finds its pins at 0x302.
    EXPECT_EQ(chip.PortListe[3]->BasisAdresse, 0x303);
}

} // namespace
