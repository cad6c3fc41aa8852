/*
 * Tests three parallel port devices: an analyzer, a relay and input card, and a watchdog relay
 * card. The fixture starts a driver at 0x378, and each pass of MachEsJetzt is then judged by the
 * order of its register writes and by the voltages on its input pins. Two small device models
 * answer status reads according to what the driver wrote before, so the inputs come out right only
 * if the select or clock sequence is right. Timing runs on a fake clock that the tests and the
 * ports' wait hook advance.
 */
#include "base/translate.h"
#include "drivers/serial/ports/parallelgeraete.h"
#include "platform/clock.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/drivers/serial/ports/ports_testhelper.h"

#include <bitset>

namespace {

using PortWrite = platform::SimulatedPortSpace::PortWrite;

// The analyzer on its port: a byte latched by control 0 -> 6 with bit 7 set selects input
// (bits 0-2), one with bit 3 set selects input 8 + bits 4-5; status bit 6 reads low while the
// selected input is high.
class AnalyzerModell final : public platform::SimulatedPortDevice {
public:
    uint8_t in(uint16_t port) override { return port == 0x379 ? status() : reg_[port - 0x378]; }
    void out(uint16_t port, uint8_t value) override
    {
        // The select takes effect on the step from 0 to 6, so the previous control value has to be
        // compared before it is overwritten below. Data 0x38 selects input 11 (8 + 3), 0x80
        // selects input 0, and a byte with neither bit 7 nor bit 3 deselects.
        if (port == 0x37A && value == 6 && reg_[2] == 0) {
            const uint8_t d = reg_[0];
            gewaehlt_ = (d & 0x80) ? d & 0x07 : (d & 0x08) ? 8 + ((d >> 4) & 3) : -1;
        }
        reg_[port - 0x378] = value;
    }
    std::bitset<12> eingaenge;

private:
    uint8_t status() const { return gewaehlt_ >= 0 && eingaenge[size_t(gewaehlt_)] ? 0x00 : 0x40; }
    uint8_t reg_[3] = {};
    int gewaehlt_ = -1;
};

// The CSI 7001 inputs: AUTOFEED (control bit 1) high loads the eight inputs into a shift
// register whose top bit (input 8) stands on ACK, low while high; each rising STROBE (bit 0)
// shifts the next one up.
class CSIModell final : public platform::SimulatedPortDevice {
public:
    uint8_t in(uint16_t port) override
    {
        if (port == 0x379)
            return (schiebe_ & 0x80) ? 0x00 : 0x40;
        return reg_[port - 0x378];
    }
    void out(uint16_t port, uint8_t value) override
    {
        // Loading depends on the level of bit 1, shifting on the edge of bit 0 against the old
        // register value. With 0xA5 loaded, ACK is low for input 8; one shift leaves 0x4A, whose
        // clear top bit puts ACK high for input 7.
        if (port == 0x37A) {
            if (value & 0x02)
                schiebe_ = eingaenge;
            if ((value & 0x01) && !(reg_[2] & 0x01))
                schiebe_ = uint8_t(schiebe_ << 1);
        }
        reg_[port - 0x378] = value;
    }
    uint8_t eingaenge = 0;
    uint8_t relais() const { return reg_[0]; }

private:
    uint8_t reg_[3] = {0, 0, 0xC0};
    uint8_t schiebe_ = 0;
};

// A driver at 0x378 with its run started; every wait moves the fake clock by 1 ms per turn.
class ParallelTest : public PortTreiberTest {
protected:
    void starte(TTVicInterface& d)
    {
        SimSchnell = true;
        d.BasisAdresse = 0x378;
        d.SetBasisAdresse();
        d.SimStart();
        // The hook lets a driver's wait make progress on the fake clock. The log is cleared
        // afterwards so that writes made during the start do not count in the tests.
        for (auto& p : d.PortListe)
            p->OnSleeping = [this] { uhr.clock.advanceMs(1); };
        sim.ports.clearWriteLog();
    }
    void TearDown() override
    {
        // SimSchnell is global and the base class does not restore it, so it would otherwise stay
        // set for later tests.
        SimSchnell = false;
        PortTreiberTest::TearDown();
    }
    static std::vector<long double> werte(const TIOPort& p)
    {
        std::vector<long double> v;
        for (const auto& pin : p.PinListe)
            v.push_back(pin->GetStatus());
        return v;
    }
    static void setzePins(TIOInterface& d, int erster, int anzahl, uint32_t bits)
    {
        // Bit i of the pattern drives output erster + i.
        for (int i = 0; i < anzahl; ++i)
            d.setOutput(erster + i, (bits >> i) & 1 ? 5.0L : 0.0L);
    }
    platform::ScopedFakeClock uhr;
};

TEST_F(ParallelTest, AnalyzerServesInputsFirstThenOutputsInTurn)
{
    AnalyzerModell modell;
    sim.ports.attach(0x378, 0x37A, &modell);
    TELVAnalyser a;
    starte(a);
    modell.eingaenge = 0b1000'0000'0001;
    // Control value 5 serves as the mark of an output turn, as the input turn does not write it.
    const auto schreibtDaten = [&] {
        for (const PortWrite& w : sim.ports.writeLog())
            if (w.port == 0x37A && w.value == 5)
                return true; // the second output latch
        return false;
    };
    // Steps 0 and 2 read the inputs, steps 1 and 3 write the outputs. Clearing the log before each
    // step keeps one turn from being mistaken for the next.
    for (int schritt = 0; schritt < 4; ++schritt) {
        sim.ports.clearWriteLog();
        a.MachEsJetzt();
        EXPECT_EQ(schreibtDaten(), schritt % 2 == 1) << schritt;
        if (schritt == 0) {
            EXPECT_EQ(a.getInput(0), 5.0L); // the very first step read
        }
    }
    EXPECT_EQ(a.getInput(11), 5.0L);
    EXPECT_EQ(a.getInput(1), 0.0L);
    // The port space belongs to the fixture and outlives the local model, so the model must be
    // detached before it is destroyed.
    sim.ports.detach(&modell);
}

TEST_F(ParallelTest, AnalyzerLatchesOutputsAsTwoBytes)
{
    TELVAnalyser a;
    starte(a);
    const struct {
        uint32_t pins;
        uint8_t lo, hi;
    } faelle[] = {
        {1u << 11, 0x00, 0x08}, // A12 alone
        {0x101, 0x01, 0x01},
        {0xFFF, 0xFF, 0x0F},
    };
    for (const auto& f : faelle) {
        // Ausgeben chooses the output turn for the next pass, which resets it. Setting it in every
        // round avoids an input turn in between.
        a.Ausgeben = true;
        setzePins(a, 0, 12, f.pins);
        sim.ports.clearWriteLog();
        a.MachEsJetzt();
        // The low byte is latched by control 0 to 6, the high byte by 5 to 6, and the data lines
        // go back to 0 at the end. Pins 0x101 therefore send 0x01 twice, once for output 1 and
        // once for output 9.
        const std::vector<PortWrite> erwartet = {{0x378, f.lo}, {0x37A, 0}, {0x37A, 6}, {0x378, f.hi},
                                                 {0x37A, 5},    {0x37A, 6}, {0x378, 0}};
        EXPECT_EQ(sim.ports.writeLog(), erwartet) << std::hex << f.pins;
        EXPECT_FALSE(a.Ausgeben);
    }
}

TEST_F(ParallelTest, AnalyzerReadsInputsMsbFirstFromAck)
{
    AnalyzerModell modell;
    sim.ports.attach(0x378, 0x37A, &modell);
    TELVAnalyser a;
    starte(a);
    // 0x801 raises just the two ends, which would show a shifted index, and the uneven 0x5A3 would
    // show a reversed order.
    for (const uint32_t muster : {0x000u, 0xFFFu, 0x801u, 0x5A3u}) {
        modell.eingaenge = muster;
        sim.ports.clearWriteLog();
        a.Ausgeben = false;
        a.MachEsJetzt();
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(a.getInput(i), (muster >> i) & 1 ? 5.0L : 0.0L) << std::hex << muster << " E" << i + 1;
        // Selected from E12 down to E1.
        const auto& log = sim.ports.writeLog();
        // The size is checked first because the index size - 4 below would wrap around on a
        // shorter log.
        ASSERT_GE(log.size(), 4u);
        EXPECT_EQ(log.front(), (PortWrite{0x378, 0x38}));
        EXPECT_EQ(log[log.size() - 4], (PortWrite{0x378, 0x80}));
    }
    sim.ports.detach(&modell);
}

TEST_F(ParallelTest, AnalyzerParksAtStop)
{
    TELVAnalyser a;
    starte(a);
    a.SimStop();
    ASSERT_FALSE(sim.ports.writeLog().empty());
    // The stop has to leave control at 4 as its very last write.
    EXPECT_EQ(sim.ports.writeLog().back(), (PortWrite{0x37A, 4}));
}

TEST_F(ParallelTest, CSIClocksInputsInPinEightFirst)
{
    CSIModell modell;
    sim.ports.attach(0x378, 0x37A, &modell);
    TCSI7001 csi;
    starte(csi);
    // 0x01 and 0x80 are mirror images, so clocking in the wrong direction would swap their
    // results.
    for (const uint8_t muster : {0x01, 0x80, 0xA5, 0x00}) {
        modell.eingaenge = muster;
        csi.MachEsJetzt();
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(csi.getInput(i), (muster >> i) & 1 ? 5.0L : 0.0L) << int(muster) << " IN" << i + 1;
    }
    setzePins(csi, 0, 8, 0x81);
    csi.MachEsJetzt();
    EXPECT_EQ(modell.relais(), 0x81);
    sim.ports.detach(&modell);
}

TEST_F(ParallelTest, CSIOldRecordWithStrobeLoadsEightRelays)
{
    TCSI7001 alt;
    // The additional pin stands for a record saved with a strobe output; after loading, the eight
    // relays must remain and R8 must still be the last.
    alt.PortListe[0]->neuerPin(QStringLiteral("Strobe"), QStringLiteral("STR"), 0, 5.0L, false);
    const QByteArray record = ComRecordBytes(alt);
    TCSI7001 csi;
    ComRecordLesen(csi, record);
    ASSERT_EQ(csi.PortListe[0]->PinListe.size(), 8u);
    EXPECT_EQ(csi.PortListe[0]->PinListe[7]->KurzName, QStringLiteral("R8"));
    EXPECT_EQ(csi.PortListe[1]->PinListe.size(), 8u);
}

// Without port access every status read would have come back as 3 and made every input high:
// the driver stays inactive instead and its inputs keep their values.
TEST_F(ParallelTest, WithoutAccessInputsKeepTheirValues)
{
    // Access has to be refused before starte, since the drivers ask for the ports when the run
    // starts.
    ohneZugriff();
    TELVAnalyser a;
    TCSI7001 csi;
    TWatchdogRel rel;
    for (TTVicInterface* d : std::initializer_list<TTVicInterface*>{&a, &csi, &rel}) {
        warnings.clear();
        TIOPort& ein = *d->PortListe[1];
        starte(*d);
        // One input low and one high: a false reading that forced all inputs to the same level
        // would change at least one of them.
        ein.PinListe[0]->SetStatus(0.0L);
        ein.PinListe[1]->SetStatus(5.0L);
        const auto vorher = werte(ein);
        // Four passes give the analyzer both its input and its output turns, and still no more
        // than one warning may appear.
        for (int i = 0; i < 4; ++i)
            d->MachEsJetzt();
        EXPECT_EQ(werte(ein), vorher) << d->ClassName().toStdString();
        EXPECT_EQ(warnings.size(), 1) << warnings.join(u'|').toStdString();
        EXPECT_TRUE(warnings.value(0).endsWith(QStringLiteral("Port access failed!")));
        EXPECT_TRUE(sim.ports.writeLog().empty());
        d->SimStop();
    }
}

TEST_F(ParallelTest, WatchdogPulsesAtMostEverySixMilliseconds)
{
    TWatchdogRel rel;
    starte(rel);
    setzePins(rel, 0, 8, 0x42);
    const std::vector<PortWrite> puls = {{0x378, 0x42}, {0x37A, 1}, {0x37A, 0}};
    const struct {
        int nachMs; // since the last pulse (or the start)
        bool pulst;
    } schritte[] = {{0, false}, {5, false}, {6, true}, {3, false}, {5, false}, {6, true}, {40, true}};
    uint64_t letzter = uhr.clock.tickMs();
    for (const auto& s : schritte) {
        // The target time is counted from the last pulse, not from the last step, and waits inside
        // a pass may already have moved the clock. With the first pulse at start + 6, the next
        // steps run at 9, 11 and 12 ms, and the one at 12 pulses again.
        uhr.clock.advanceMs(int64_t(letzter + uint64_t(s.nachMs)) - int64_t(uhr.clock.tickMs()));
        sim.ports.clearWriteLog();
        // Taken before the pass, so that time spent in the pulse itself does not postpone the next
        // one.
        const uint64_t jetzt = uhr.clock.tickMs();
        rel.MachEsJetzt();
        EXPECT_EQ(sim.ports.writeLog(), s.pulst ? puls : std::vector<PortWrite>{}) << s.nachMs;
        if (s.pulst)
            letzter = jetzt;
    }
}

TEST_F(ParallelTest, WatchdogStatusLinesToInputs)
{
    TWatchdogRel rel;
    starte(rel);
    // Inputs 1, 2 and 4 follow status bits 5, 4 and 3, input 3 follows bit 7 inverted. 0xB8 has
    // all four bits set and so gives 1011, with input 3 low.
    const struct {
        uint8_t status;
        uint8_t eingaenge; // bit i: input i + 1
    } faelle[] = {
        {0x80, 0b0000}, {0x00, 0b0100}, {0x20, 0b0101}, {0x10, 0b0110}, {0x08, 0b1100}, {0xB8, 0b1011},
    };
    for (const auto& f : faelle) {
        sim.ports.poke(0x379, f.status);
        uhr.clock.advanceMs(1);
        rel.MachEsJetzt();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rel.getInput(i), (f.eingaenge >> i) & 1 ? 5.0L : 0.0L) << std::hex << int(f.status) << " " << i;
    }
}

TEST_F(ParallelTest, WatchdogAddressRow)
{
    TWatchdogRel rel;
    const int r = KonfigDialogSkript(rel, [](TScriptedPropDialog& s) {
        EXPECT_NE(KonfigDialogZeile<TCaptionProp>(s, QStringLiteral("LPT1=0378 LPT2=0278 LPT3=03BC")), nullptr);
        auto* adresse = KonfigDialogZeile<TEditProp>(s, Translate(QStringLiteral("Adresse")) + QStringLiteral(" [LPT]"));
        // A missing row ends the dialog with 0, which the assertion on r reports instead of a null
        // pointer being used.
        if (!adresse)
            return 0;
        adresse->SetText(QStringLiteral("278"));
        return 1;
    });
    ASSERT_EQ(r, 1);
    EXPECT_EQ(rel.BasisAdresse, 0x278);
    EXPECT_EQ(rel.PortListe[1]->BasisAdresse, 0x278);
}

} // namespace
