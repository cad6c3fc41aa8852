/*
 * Checks the drivers for the Kolter cards AD12LC, ADGVT, DAC4 and Opto3 at register level. Cards
 * that have to answer reads are modelled in the simulated port space, while the DAC4 and direction
 * tests need only the log of port writes. A test sets the fields of the dialog, applies them with
 * setKonfigData() and starts the card, then calls MachEsJetzt() step by step. The analog inputs
 * need three such steps per channel (select, start, read), so the number of calls decides which
 * phase is being checked.
 */
#include "drivers/serial/ports/kolterisa.h"
#include "tests/drivers/serial/ports/karten_testhelper.h"

#include <array>
#include <cmath>

namespace {

// The ADGVT's serial converter: base+0 selects the channel (write) and reads the busy flag or,
// while clocking out, the data bit as 0xFF/0x00; on base+1 the sequence 0,2,0 starts a
// conversion and 1,3,1 begins the readout, every further rise to 3 shifts the next bit (MSB first).
struct ADGVTKarte {
    // Follows the driver's writes as a small state machine. Both handlers capture this, so the
    // object must stay where it was built.
    explicit ADGVTKarte(platform::SimulatedPortSpace& ports)
        : modell(ports, 0x300, 0x301)
    {
        modell.schreiben = [this](uint16_t p, uint8_t v) {
            if (p == 0x300) {
                kanal = v & 15;
                return;
            }
            // Only changes are recorded. The initial 0xAA differs from every value in the
            // protocol, so even a first write of 0 counts as a change.
            if (v == letzter)
                return; // the repeats only pace the converter
            folge.push_back(v);
            letzter = v;
            // The last three changes were 0, 2, 0: the selected channel's word is latched here,
            // and a later channel change doesn't affect it. A bit of -1 means none has been
            // shifted out yet.
            if (folge.size() >= 3 && folge[folge.size() - 3] == 0 && folge[folge.size() - 2] == 2 && v == 0) {
                wort = wert[size_t(kanal)];
                bit = -1;
                lesend = false;
            } else if (folge.size() >= 3 && folge[folge.size() - 3] == 1 && folge[folge.size() - 2] == 3 && v == 1 && !lesend) {
                // The 3 within 1,3,1 only opens the readout and isn't counted. The next rise to 3
                // makes bit 0, the top one, available.
                lesend = true;
            } else if (lesend && v == 3) {
                ++bit;
            }
        };
        modell.lesen = [this](uint16_t) -> uint8_t {
            // Until the first bit is clocked out, a read gives the busy status. For 32768 the data
            // reads are then 0xFF once and 0x00 fifteen times.
            if (!lesend || bit < 0)
                return beschaeftigt ? 0x01 : 0x00;
            return (wort >> (15 - bit)) & 1 ? 0xFF : 0x00;
        };
    }
    KartenModell modell;
    std::array<uint16_t, 16> wert{};
    std::vector<uint8_t> folge;
    int kanal = 0, bit = -1;
    uint8_t letzter = 0xAA;
    uint16_t wort = 0;
    bool lesend = false, beschaeftigt = false;
};

TEST_F(PortTreiberTest, AD12LCConvertsAChannelInThreeSteps)
{
    KartenModell modell(sim.ports, 0x300, 0x307);
    // 0x80 is the upper eight of twelve bits: 0x80 * 16 = 2048.
    modell.lesen = [](uint16_t p) -> uint8_t { return p == 0x306 ? 0x80 : 0x00; }; // word 2048, ready
    TAD12LC karte;
    karte.BasisStr = QStringLiteral("300");
    karte.ModeInt = 1; // bipolar
    karte.setKonfigData();
    karte.SimStart();
    TIOPort& analog = *karte.PortListe[0];
    // Drops what the start wrote, so the log shows the conversion alone.
    sim.ports.clearWriteLog();
    analog.MachEsJetzt(); // select channel 1
    EXPECT_EQ(sim.ports.writeLog(), (std::vector<PortW>{{0x301, 1}}));
    analog.MachEsJetzt(); // start (a read of base+4)
    EXPECT_EQ(karte.getInput(1), 0.0L);
    analog.MachEsJetzt(); // read
    // Bipolar covers -2.5 to +2.5 V in 4095 steps, so 2048 lies half a step above zero, at about
    // 0.0006 V.
    EXPECT_NEAR(double(karte.getInput(1)), -2.5 + 2048 * 5.0 / 4095, 1e-12);
    EXPECT_NEAR(double(karte.getInput(1)), 0.0006, 1e-4);
    // Still just the channel selection: start and readout work through reads and write nothing.
    EXPECT_EQ(sim.ports.writeLog().size(), 1u);
    karte.SimStop();
}

TEST_F(PortTreiberTest, AD12LCDirectionGoesOutAtTheNextStart)
{
    struct Fall {
        int32_t dirInt;
        uint8_t steuer;
        bool eingang;
    };
    // The two control bytes differ only in 0x10, which is set for input.
    for (const Fall f : {Fall{1, 0x88, false}, Fall{0, 0x98, true}}) {
        TAD12LC karte;
        karte.BasisStr = QStringLiteral("300");
        karte.DirInt = f.dirInt;
        karte.setKonfigData(); // not started: nothing written yet
        EXPECT_TRUE(sim.ports.writeLog().empty());
        karte.SimStart();
        EXPECT_EQ(sim.ports.writeLog(), (std::vector<PortW>{{0x303, f.steuer}}));
        EXPECT_EQ(karte.Digital().istEingang(), f.eingang);
        EXPECT_EQ(karte.Digital().Name, QStringLiteral("IO-Port"));
        EXPECT_EQ(karte.Digital().PinListe[0]->KurzName, QStringLiteral("P1"));
        karte.SimStop();
        // Needed for the next round, which expects an empty log before its start.
        sim.ports.clearWriteLog();

        // The direction has to survive saving: a fresh card gets the control byte from the record
        // and sets up its port from it.
        TAD12LC gelesen;
        ComRecordLesen(gelesen, ComRecordBytes(karte));
        EXPECT_EQ(gelesen.SteuerReg, f.steuer);
        EXPECT_EQ(gelesen.Digital().istEingang(), f.eingang);
    }
}

TEST_F(PortTreiberTest, ADGVTReadsSixteenBitsSerially)
{
    ADGVTKarte modell(sim.ports);
    modell.wert[1] = 32768;
    TADGVT karte;
    karte.BasisStr = QStringLiteral("300");
    karte.VoltInt = int32_t(TADGVTSpannung::Volt3);
    karte.setKonfigData();
    const TPin& pin = *karte.Analog().PinListe[1];
    // The range is 10/3 V either way, so 32768 of 65535 comes out at about 0.00005 V.
    EXPECT_EQ(double(pin.HighValue), 3.3333333333333335);
    EXPECT_EQ(double(pin.LowValue), -3.3333333333333335);
    karte.SimStart();
    TIOPort& analog = *karte.PortListe[0];
    analog.MachEsJetzt(); // select channel 1
    EXPECT_EQ(modell.kanal, 1);
    analog.MachEsJetzt(); // start
    const int vorher = sim.ports.ioCount();
    analog.MachEsJetzt(); // read
    // Fixes the exact number of port accesses in one readout, including the repeated writes that
    // pace the converter. Changing the pacing fails here even if the value is still right.
    EXPECT_EQ(sim.ports.ioCount() - vorher, 227);
    EXPECT_NEAR(double(karte.getInput(1)), -10.0 / 3 + 32768 * (20.0 / 3) / 65535, 1e-12);
    EXPECT_NEAR(double(karte.getInput(1)), 0.00005, 1e-5);

    // A converter that stays busy: one status read per step, nothing stored.
    modell.beschaeftigt = true;
    // These two steps select and start channel 2; from then on the driver waits for it.
    analog.MachEsJetzt();
    analog.MachEsJetzt();
    const long double wert = karte.getInput(2);
    // A busy converter must not hold up the simulation: each step looks once and returns.
    for (int i = 0; i < 10; ++i) {
        const int n = sim.ports.ioCount();
        analog.MachEsJetzt();
        EXPECT_EQ(sim.ports.ioCount() - n, 1);
    }
    EXPECT_EQ(karte.getInput(2), wert);
    karte.SimStop();
}

TEST_F(PortTreiberTest, DAC4WritesFourWordsAtItsFixedAddress)
{
    TDAC4 karte;
    // No address is configured; 0x300 comes from the driver itself.
    karte.SimStart();
    // -10 to +10 V map to 0 to 4095, one word per output at every second address. Outputs 0 and 3
    // stay at 0 V.
    karte.setOutput(1, 10.0L);
    karte.setOutput(2, -10.0L);
    karte.MachEsJetzt();
    // 0.0 is 2047.5: the half goes to the even neighbour.
    EXPECT_EQ(sim.ports.writeLog(), (std::vector<PortW>{{0x300, 2048}, {0x302, 4095}, {0x304, 0}, {0x306, 2048}}));
    karte.SimStop();
}

TEST_F(PortTreiberTest, DAC4DialogOnlyShowsWhatTheCardIs)
{
    TDAC4 karte;
    karte.BasisAdresse = 0x300;
    auto dlg = std::make_unique<KartenDialog>();
    KartenDialog* d = dlg.get();
    // The script returns 2 instead of 1 for OK, yet DoKonfigDlg() has to report 1, since there is
    // nothing to discard.
    d->Script = [](TScriptedPropDialog&) { return 2; }; // even closed without OK
    karte.KonfigDlg = std::move(dlg);
    karte.getKonfigData();
    EXPECT_EQ(d->Caption, QStringLiteral("Kolter DAC-4"));
    ASSERT_EQ(d->PropScrollBox().PropList.size(), 4u);
    EXPECT_EQ(d->PropScrollBox().PropList[3]->Name, QStringLiteral("Basisadresse:   $300 (fest)"));
    EXPECT_EQ(karte.DoKonfigDlg(), 1);
    EXPECT_EQ(d->ShowCount, 1);
}

TEST_F(PortTreiberTest, Opto3InputsAreInvertedAndOutputsGoOutAsAWord)
{
    KartenModell modell(sim.ports, 0x300, 0x306);
    // Inputs are active low: in 0xFE only bit 0 is clear, so only input 0 reads 5 V.
    modell.lesen = [](uint16_t p) -> uint8_t { return p == 0x300 ? 0xFE : 0xFF; };
    TOpto3 karte;
    karte.BasisStr = QStringLiteral("300");
    karte.setKonfigData();
    karte.SimStart();
    // Output 9 is bit 9 of the word, 0x0200. Pin names don't follow the index: output 9 is "Pin
    // 16", input 0 is "Pin 2".
    karte.setOutput(9, 5.0L); // "Pin 16"
    karte.MachEsJetzt();
    EXPECT_EQ(sim.ports.writeLog(), (std::vector<PortW>{{0x304, 0}, {0x302, 0x0200}, {0x304, 0}}));
    const auto ein = Eingaenge(karte);
    ASSERT_EQ(ein.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ein[size_t(i)], i == 0 ? 5.0L : 0.0L) << i;
    EXPECT_EQ(karte.PortListe[1]->PinListe[0]->Name, QStringLiteral("Pin 2"));
    EXPECT_EQ(karte.PortListe[0]->PinListe[9]->Name, QStringLiteral("Pin 16"));
    karte.SimStop();
}

} // namespace
