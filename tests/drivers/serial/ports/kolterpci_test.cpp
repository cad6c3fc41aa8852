/*
 * Drives the two PCI cards, the counter card and the DAC416 against simulated ports and checks the
 * ports they build, the bytes they exchange and the records they store. Most cases fill the
 * dialog's fields such as BasisStr and ModellInt, let setKonfigData turn them into a port list,
 * and run passes of MachEsJetzt between SimStart and SimStop. The write log of sim.ports then
 * shows what went out, while getInput or the pins show what came in. Records are checked by
 * reading them into a fresh card and comparing it with the one that wrote them.
 */
#include "drivers/serial/ports/kolterpci.h"
#include "tests/drivers/serial/ports/karten_testhelper.h"

namespace {

// Returns the class names in list order, so one comparison covers both which ports a card has and
// their sequence.
QStringList portKlassen(const TIOInterface& d)
{
    QStringList l;
    for (const auto& p : d.PortListe)
        l << p->ClassName();
    return l;
}

TEST_F(PortTreiberTest, PCIAnalogModelChosenInTheOpenDialogAndCancelled)
{
    TPCIAnalogkarte karte;
    auto dlg = std::make_unique<KartenDialog>();
    // The card takes ownership of the dialog in the next step; the plain pointer is kept to set
    // the script afterwards.
    KartenDialog* d = dlg.get();
    karte.KonfigDlg = std::move(dlg);
    karte.getKonfigData();
    ASSERT_TRUE(karte.ModellCombo && karte.VoltCombo);
    EXPECT_EQ(karte.ModellCombo->Items()[2], QStringLiteral("PCI-DA"));
    // The script runs inside DoKonfigDlg, and the 2 it returns comes out as that call's result.
    d->Script = [&](TScriptedPropDialog&) {
        karte.ModellCombo->SetItemIndex(2);
        // The ports follow at once, the range row is of no use without inputs.
        EXPECT_EQ(portKlassen(karte), (QStringList{"TDAOutPort", "TDigitalOutPort", "TDigitalInPort"}));
        EXPECT_FALSE(karte.VoltCombo->Enabled());
        // Four analog outputs and one digital output.
        EXPECT_EQ(karte.OutputAnz, 5);
        return 2;
    };
    EXPECT_EQ(karte.DoKonfigDlg(), 2);
    EXPECT_EQ(karte.Modell, TKolterAnalogModell::PCIADDA);
    // Leaving with 2 undoes the row picked in the script: the inputs, which PCI-DA lacks, are back
    // in the list.
    EXPECT_EQ(portKlassen(karte), (QStringList{"TADInPort", "TDAOutPort", "TDigitalOutPort", "TDigitalInPort"}));
    EXPECT_EQ(karte.ModellCombo, nullptr);
}

TEST_F(PortTreiberTest, PCIAnalogModelsAreRowsOfPorts)
{
    struct Fall {
        TKolterAnalogModell modell;
        QStringList ports;
        int outputAnz;
    };
    // TDAOutPort brings four outputs and TDigitalOutPort one, which gives 1, 4 + 1 = 5, again 5,
    // and 0 for the model that has inputs only.
    const Fall faelle[] = {
        {TKolterAnalogModell::PCIAD, {"TADInPort", "TDigitalOutPort", "TDigitalInPort"}, 1},
        {TKolterAnalogModell::PCIADDA, {"TADInPort", "TDAOutPort", "TDigitalOutPort", "TDigitalInPort"}, 5},
        {TKolterAnalogModell::PCIDA, {"TDAOutPort", "TDigitalOutPort", "TDigitalInPort"}, 5},
        {TKolterAnalogModell::PCIADGVT, {"TADInPort"}, 0},
    };
    for (const Fall& f : faelle) {
        TPCIAnalogkarte karte;
        karte.BasisStr = QStringLiteral("E000");
        // Model and range travel through the dialog's integer fields; setKonfigData turns them
        // into Modell and the ports.
        karte.ModellInt = int32_t(f.modell);
        karte.VoltInt = int32_t(TADSpannung::Volt5);
        karte.setKonfigData();
        EXPECT_EQ(portKlassen(karte), f.ports);
        EXPECT_EQ(karte.OutputAnz, f.outputAnz);
        for (const auto& p : karte.PortListe)
            EXPECT_EQ(p->BasisAdresse, 0xE000);
        // Eingaenge() is null for PCIDA, which has no analog inputs, so the delay can be compared
        // only for the other models.
        if (karte.Eingaenge()) {
            EXPECT_EQ(karte.Eingaenge()->MuxDelay, f.modell == TKolterAnalogModell::PCIADGVT ? 0.3 : 0.05);
        }

        // The record brings model, range and ports back.
        TPCIAnalogkarte gelesen;
        ComRecordLesen(gelesen, ComRecordBytes(karte));
        EXPECT_EQ(gelesen.Modell, f.modell);
        EXPECT_EQ(portKlassen(gelesen), f.ports);
        // Comparing the bytes as well catches a stored field that the two checks above do not look
        // at.
        EXPECT_EQ(ComRecordBytes(gelesen), ComRecordBytes(karte));
    }
}

TEST_F(PortTreiberTest, PCIAnalogInputConvertsInThreeSteps)
{
    // Stands in for the card's registers; the two callbacks below decide what a write does and
    // what a read returns.
    KartenModell modell(sim.ports, 0xE000, 0xE03C);
    uint8_t register0 = 0;
    modell.schreiben = [&](uint16_t p, uint8_t v) {
        if (p == 0xE000)
            register0 = v;
    };
    // The last value written to 0xE000 chooses the half of the result read there: 0x80 after a 1,
    // 0x00 after a 0, together 0x80 * 256 + 0 = 32768. The set bit at 0xE001 reports the
    // conversion as finished.
    modell.lesen = [&](uint16_t p) -> uint8_t {
        if (p == 0xE001)
            return 0x01; // ready
        return p == 0xE000 ? (register0 == 1 ? 0x80 : 0x00) : 0; // word 32768
    };
    TPCIAnalogkarte karte;
    karte.BasisStr = QStringLiteral("E000");
    karte.ModellInt = int32_t(TKolterAnalogModell::PCIAD);
    karte.VoltInt = int32_t(TADSpannung::Strom25mA);
    karte.setKonfigData();
    karte.SimStart();
    TIOPort& ein = *karte.PortListe[0];
    ein.MachEsJetzt(); // select channel 1, settle
    ein.MachEsJetzt(); // start pulse
    // Compared before the third pass, so the log holds just the channel number and the two edges
    // of the start pulse.
    EXPECT_EQ(sim.ports.writeLog(), (std::vector<PortW>{{0xE004, 1}, {0xE000, 1}, {0xE000, 0}}));
    ein.MachEsJetzt(); // read
    // Half of the 25 mA range: 32768 / 65536 * 25 = 12.5. The tolerance also admits a divisor of
    // 65535, which would give about 12.5002.
    EXPECT_NEAR(double(ein.PinListe[1]->GetStatus()), 12.5, 1e-3);
    karte.SimStop();
}

TEST_F(PortTreiberTest, PCIAnalogOutputsAndDigitalLines)
{
    KartenModell modell(sim.ports, 0xE000, 0xE03C);
    // Only bit 1 of the byte at 0xE011 is set, and it has to arrive as 5 V on the digital input
    // checked at the end.
    modell.lesen = [](uint16_t p) -> uint8_t { return p == 0xE011 ? 0x02 : 0; };
    TPCIAnalogkarte karte;
    karte.BasisStr = QStringLiteral("E000");
    karte.ModellInt = int32_t(TKolterAnalogModell::PCIDA);
    karte.setKonfigData();
    karte.SimStart();
    karte.setOutput(1, 10.0L);
    karte.setOutput(4, 5.0L); // "Digital Out"
    karte.MachEsJetzt();
    // Each channel takes two registers, low byte first, and the next channel follows 8 addresses
    // on. Channel 1 at 10.0 gives 4095, sent as 0xFF and 0x0F; the untouched channels send 2048 as
    // 0x00 and 0x08. The digital output comes last.
    EXPECT_EQ(sim.ports.writeLog(), (std::vector<PortW>{{0xE020, 0x00}, {0xE024, 0x08}, // 0.0: 2048
                                                        {0xE028, 0xFF}, {0xE02C, 0x0F},
                                                        {0xE030, 0x00}, {0xE034, 0x08},
                                                        {0xE038, 0x00}, {0xE03C, 0x08},
                                                        {0xE010, 1}}));
    // Without analog inputs the digital input is input 0 of the card.
    EXPECT_EQ(karte.getInput(0), 5.0L);
    karte.SimStop();
}

TEST_F(PortTreiberTest, PCIAnalogRecordOfPCIDAKeepsItsRangeAside)
{
    TPCIAnalogkarte da;
    da.ModellInt = int32_t(TKolterAnalogModell::PCIDA);
    da.setKonfigData();
    // Set after setKonfigData, so that the value goes into the record exactly as it stands here.
    da.ADSpannung = TADSpannung::Strom25mA; // a stored range, as a PCI-DA record may carry
    TPCIAnalogkarte gelesen;
    ComRecordLesen(gelesen, ComRecordBytes(da));
    EXPECT_EQ(gelesen.Modell, TKolterAnalogModell::PCIDA);
    EXPECT_EQ(gelesen.Eingaenge(), nullptr);
    EXPECT_EQ(portKlassen(gelesen).size(), 3);

    // A model outside the table is refused, not read into the wrong ports.
    da.Modell = TKolterAnalogModell(9);
    // The record is built outside EXPECT_THROW, so the expected error can come only from reading
    // it.
    const QByteArray record = ComRecordBytes(da);
    TPCIAnalogkarte falsch;
    EXPECT_THROW(ComRecordLesen(falsch, record), EReadError);
}

TEST_F(PortTreiberTest, PCIDigitalModels)
{
    struct Fall {
        TKolterDigitalModell modell;
        QStringList ports;
        // The bytes placed at base + 4 (pins 0 to 7) and base + 5 (pins 8 to 15) before the pass.
        uint8_t ein4, ein5;
        std::vector<long double> eingaenge; // pins 0, 7, 8, 15
    };
    // 0x7F has bit 0 set and bit 7 clear, 0xFE has bit 0 clear and bit 7 set, so pins 0, 7, 8 and
    // 15 see 1, 0, 0, 1. TTL inputs show that directly as 5, 0, 0, 5; opto inputs invert it to 0,
    // 5, 5, 0. An empty list marks a model without inputs.
    const Fall faelle[] = {
        {TKolterDigitalModell::Rel8, {"TRel8Port"}, 0, 0, {}},
        {TKolterDigitalModell::Rel16, {"TRel16Port"}, 0, 0, {}},
        {TKolterDigitalModell::Rel16Opto16, {"TRel16Port", "TOpto16InPort"}, 0x7F, 0xFE, {0, 5, 5, 0}},
        {TKolterDigitalModell::TTL1616, {"TTTL16InPort", "TTTL16OutPort"}, 0x7F, 0xFE, {5, 0, 0, 5}},
        {TKolterDigitalModell::Opto1616, {"TOpto16InPort", "TOpto16OutPort"}, 0x7F, 0xFE, {0, 5, 5, 0}},
    };
    for (const Fall& f : faelle) {
        // Adds the model's number to a failure message, since all rows share the same checks.
        SCOPED_TRACE(int(f.modell));
        TPCIDigitalkarte karte;
        karte.BasisStr = QStringLiteral("D000");
        karte.ModellInt = int32_t(f.modell);
        karte.setKonfigData();
        EXPECT_EQ(portKlassen(karte), f.ports);
        sim.ports.poke(0xD004, f.ein4);
        sim.ports.poke(0xD005, f.ein5);
        karte.SimStart();
        for (int i = 0; i < karte.OutputAnz; ++i)
            karte.setOutput(i, 5.0L);
        // Drops whatever the start wrote, so exactly one word of one pass remains to be compared.
        sim.ports.clearWriteLog();
        karte.MachEsJetzt();
        // All outputs on: the Rel8 sends only its low byte.
        EXPECT_EQ(WerteAn(sim.ports.writeLog(), 0xD000),
                  std::vector<uint16_t>{uint16_t(f.modell == TKolterDigitalModell::Rel8 ? 0x00FF : 0xFFFF)});
        if (!f.eingaenge.empty()) {
            // The first and last pin of each byte, enough to reveal swapped bytes or a reversed
            // bit order.
            const int pins[4] = {0, 7, 8, 15};
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(karte.getInput(pins[k]), f.eingaenge[size_t(k)]) << pins[k];
        }
        karte.SimStop();

        TPCIDigitalkarte gelesen;
        ComRecordLesen(gelesen, ComRecordBytes(karte));
        EXPECT_EQ(portKlassen(gelesen), f.ports);
        EXPECT_EQ(gelesen.OutputAnz, karte.OutputAnz);
    }
}

TEST_F(PortTreiberTest, PCIDigitalRel8RelayEightIsBitSeven)
{
    TPCIDigitalkarte karte;
    karte.BasisStr = QStringLiteral("D000");
    karte.ModellInt = int32_t(TKolterDigitalModell::Rel8);
    karte.setKonfigData();
    // Pin indices count from 0 and relay names from 1, so index 7 is relay 8 and its bit is 1 << 7
    // = 0x80.
    EXPECT_EQ(karte.PortListe[0]->PinListe[7]->Name, QStringLiteral("Relais 8"));
    karte.SimStart();
    karte.setOutput(7, 5.0L);
    karte.MachEsJetzt();
    // The log was not cleared after SimStart, so this also shows that starting writes nothing to
    // the card.
    EXPECT_EQ(sim.ports.writeLog(), (std::vector<PortW>{{0xD000, 0x0080}}));
    karte.SimStop();
}

TEST_F(PortTreiberTest, CounterBytesWithSign)
{
    KartenModell modell(sim.ports, 0xC000, 0xC0FF);
    uint8_t vorzeichen = 0;
    // The counters lie 32 addresses apart, so the remainder names the register within any of them:
    // offsets 4, 8 and 12 give the three value bytes, offset 16 the sign. Only the sign of the
    // counter at 0xC000 stays 0; the others follow vorzeichen.
    modell.lesen = [&](uint16_t p) -> uint8_t {
        switch ((p - 0xC000) % 32) {
        case 4: return 0x01;
        case 8: return 0x02;
        case 12: return 0x03;
        case 16: return p == 0xC010 ? 0 : vorzeichen;
        default: return 0;
        }
    };
    // No base address is set, so the writes below also show that the card begins at 0xC000 by
    // itself.
    TCounter1 karte;
    karte.SimStart();
    // The start selects the oscillator (20 MHz) and clears the three counters.
    EXPECT_EQ(sim.ports.writeLog(), (std::vector<PortW>{{0xC0F8, 3}, {0xC000, 0}, {0xC020, 0}, {0xC040, 0}}));
    vorzeichen = 1;
    karte.setOutput(1, 5.0L);
    karte.MachEsJetzt();
    // Low byte first: 1 + 2 * 256 + 3 * 65536 = 197121.
    EXPECT_EQ(karte.getInput(0), 197121.0L);
    EXPECT_EQ(karte.getInput(1), -197121.0L);
    // Output 1 is bit 1 of the last byte written, hence 0x02.
    EXPECT_EQ(sim.ports.writeLog().back(), (PortW{0xC0FC, 0x02}));
    karte.SimStop();
}

TEST_F(PortTreiberTest, DAC416RangesAndDigitalOutputs)
{
    struct Fall {
        int32_t bereich, modus; // modus 0: unipolar
        long double wert;
        uint16_t wort;
    };
    // The range maps onto 0 to 65535. Range 2 unipolar is 0 to 10 V, so 5.0 gives 32767.5; zero in
    // a bipolar range is the same midpoint. The third row is the top end, and the last lies below
    // the range and is held at 0.
    const Fall faelle[] = {
        {2, 0, 5.0L, 32768},  // 32767.5 to the even neighbour
        {0, 1, 0.0L, 32768},
        {1, 1, 5.0L, 65535},
        {2, 0, -1.0L, 0},
    };
    for (const Fall& f : faelle) {
        TDAC416 karte;
        karte.BasisStr = QStringLiteral("B000");
        karte.DAInt = f.bereich;
        karte.PolInt = f.modus;
        karte.setKonfigData();
        karte.SimStart();
        karte.setOutput(0, f.wert);
        karte.setOutput(5, 5.0L); // "Digital 1 out"
        // Only the pass is of interest: four analog words, then the two writes at 0xB038 and
        // 0xB03C.
        sim.ports.clearWriteLog();
        karte.MachEsJetzt();
        const auto& log = sim.ports.writeLog();
        // An assertion that ends the test, because the next checks index up to log[5].
        ASSERT_EQ(log.size(), 6u);
        EXPECT_EQ(log[0], (PortW{0xB000, f.wort})) << f.bereich << " " << f.modus;
        EXPECT_EQ(log[4], (PortW{0xB038, 0}));
        // Outputs 0 to 3 are analog, so output 5 is the second digital one and sets bit 1.
        EXPECT_EQ(log[5], (PortW{0xB03C, 2}));
        karte.SimStop();

        TDAC416 gelesen;
        ComRecordLesen(gelesen, ComRecordBytes(karte));
        EXPECT_EQ(int(gelesen.Analog().DASpannung), f.bereich);
        EXPECT_EQ(gelesen.Analog().Unipolar, f.modus == 0);
        // The pin limits depend on range and mode, so a card read from a record has to set them up
        // again too.
        EXPECT_EQ(gelesen.Analog().PinListe[0]->LowValue, karte.Analog().PinListe[0]->LowValue);
    }
}

TEST_F(PortTreiberTest, DAC416RangeRowsChangeThePinsAtOnce)
{
    TDAC416 karte;
    auto dlg = std::make_unique<KartenDialog>();
    karte.KonfigDlg = std::move(dlg);
    karte.getKonfigData();
    ASSERT_TRUE(karte.VoltCombo && karte.ModusCombo);
    // Neither setKonfigData nor DoKonfigDlg is called after this; selecting the rows alone has to
    // move the pin limits.
    karte.VoltCombo->SetItemIndex(2);
    karte.ModusCombo->SetItemIndex(0);
    EXPECT_EQ(karte.Analog().PinListe[3]->LowValue, 0.0L);
    EXPECT_EQ(karte.Analog().PinListe[3]->HighValue, 10.0L);
}

} // namespace
