/*
 * Runs drivers of analog and digital cards against a simulated port space and checks register
 * writes and pin values step by step. In the cards tested singly PortListe[0] holds the outputs
 * and PortListe[1] the inputs, so a test can step one side alone. The analog cards spread their
 * work over steps, which is why a test first steps to the channel it wants and then clears the
 * log. Where a card must answer, a KartenModell supplies the reads. The last two tests go over
 * many cards: records must read back, and missing access must leave inputs alone.
 */
#include "drivers/serial/ports/elvkarten.h"
#include "drivers/serial/ports/kolterisa.h"
#include "drivers/serial/ports/kolterpci.h"
#include "drivers/serial/ports/portklassen.h"
#include "tests/drivers/serial/ports/karten_testhelper.h"

#include <array>

namespace {

// The ADA8 as the card sees its control register: a write of base+0 converts the input channel
// of bits 3-5; the strobe (bit 6) latches base+2 into the output channel of bits 0-2.
struct ADA8Karte {
    ADA8Karte(platform::SimulatedPortSpace& ports, uint16_t basis)
        : modell(ports, basis, uint16_t(basis + 6))
    {
        // The handlers keep this, so the struct must stay where it was built. The channel comes
        // from the latest control byte, so base+3 must be written before base+0 starts a
        // conversion: 0x59 selects input (0x59 >> 3) & 7 = 3, which holds 40.
        modell.schreiben = [this, basis](uint16_t p, uint8_t v) {
            if (p == basis + 3)
                steuer.push_back(v);
            else if (p == basis)
                messwert = eingang[(steuer.back() >> 3) & 7];
        };
        modell.lesen = [this, basis](uint16_t p) -> uint8_t { return p == basis ? messwert : 0; };
    }
    KartenModell modell;
    std::array<uint8_t, 8> eingang{10, 20, 30, 40, 50, 60, 70, 80};
    std::vector<uint8_t> steuer{0};
    uint8_t messwert = 0;
};

TEST_F(PortTreiberTest, ADA8OutputTakesTwoStepsPerChannel)
{
    // The control byte is kept per base address outside the card, so it can carry over from an
    // earlier test and is set to 0 here.
    ADA8Steuerwort(0x300) = 0;
    TADA8 karte;
    karte.SimStart();
    ASSERT_FALSE(karte.PortIOGestoert);
    karte.setOutput(3, 1.0L);
    TIOPort& aus = *karte.PortListe[0];
    // Two steps per channel: after six the strobe is off and channel 2 is still selected, which is
    // where the 0x42 below comes from.
    for (int i = 0; i < 6; ++i) // channels 0 to 2
        aus.MachEsJetzt();
    sim.ports.clearWriteLog();
    aus.MachEsJetzt();
    // Strobe on (with the previous channel), channel 3, the word 1.0 x 255 / 2.55.
    EXPECT_EQ(sim.ports.writeLog(), (std::vector<PortW>{{0x303, 0x42}, {0x303, 0x43}, {0x302, 100}}));
    sim.ports.clearWriteLog();
    aus.MachEsJetzt();
    EXPECT_EQ(sim.ports.writeLog(), (std::vector<PortW>{{0x303, 0x03}}));
    karte.SimStop();
}

TEST_F(PortTreiberTest, ADA8InputAndOutputChannelsShareTheControlByte)
{
    ADA8Steuerwort(0x300) = 0;
    ADA8Karte modell(sim.ports, 0x300);
    TADA8 karte;
    karte.SimStart();
    karte.PortListe[0]->MachEsJetzt(); // output channel 0 selected, strobe on
    karte.PortListe[0]->MachEsJetzt();
    karte.PortListe[0]->MachEsJetzt(); // output channel 1
    // The control byte now stands at 0x41, strobe on and output channel 1. From here only the
    // writes of the input side are wanted.
    modell.steuer.clear();
    karte.PortListe[1]->MachEsJetzt(); // eight conversions
    ASSERT_EQ(modell.steuer.size(), 8u);
    for (size_t k = 0; k < 8; ++k)
        EXPECT_EQ(modell.steuer[k], 0x40 | (k << 3) | 1) << k; // output bits and strobe untouched
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(double(karte.getInput(k)), modell.eingang[size_t(k)] * 0.01, 1e-9) << k;
    karte.PortListe[0]->MachEsJetzt(); // strobe off: the input channel 7 stays
    EXPECT_EQ(modell.steuer.back(), 0x38 | 1);
    karte.SimStop();
}

TEST_F(PortTreiberTest, ADA8CardsKeepTheirOwnControlBytes)
{
    ADA8Steuerwort(0x300) = 0;
    ADA8Steuerwort(0x310) = 0;
    TADA8 a, b;
    b.BasisStr = QStringLiteral("310");
    b.setKonfigData();
    a.SimStart();
    b.SimStart();
    a.setOutput(5, 2.0L);
    // Ten steps finish channels 0 to 4, the eleventh selects 5 with the strobe on: 0x40 + 5 =
    // 0x45.
    for (int i = 0; i < 11; ++i) // to channel 5, strobe on
        a.PortListe[0]->MachEsJetzt();
    sim.ports.clearWriteLog();
    b.PortListe[1]->MachEsJetzt();
    // The mask 0x47 is the strobe (0x40) and the output channel (0x07); b's own input channel in
    // bits 3-5 is left out because it changes with each conversion.
    for (uint16_t w : WerteAn(sim.ports.writeLog(), 0x313))
        EXPECT_EQ(w & 0x47, 0) << w; // none of card a's channel or strobe bits
    EXPECT_EQ(ADA8Steuerwort(0x300), 0x45);
    a.SimStop();
    b.SimStop();
}

TEST_F(PortTreiberTest, ADA162OutputWritesChannelAndHighNibbleThenLowByte)
{
    TADA162 karte;
    karte.SimStart();
    // Turns the scale around: 0 to 4095 spans -2 to 2, so this voltage comes out as the word
    // 0xABC.
    karte.setOutput(5, -2.0L + 0xABC * 4.0L / 4095.0L);
    for (int i = 0; i < 5; ++i)
        karte.PortListe[0]->MachEsJetzt();
    sim.ports.clearWriteLog();
    karte.PortListe[0]->MachEsJetzt();
    // One step per channel, so five steps pass 0 to 4. 0x5A is channel 5 beside the top digit of
    // 0xABC, 0xBC is the rest.
    EXPECT_EQ(sim.ports.writeLog(), (std::vector<PortW>{{0x302, 0x5A}, {0x301, 0xBC}}));
    karte.SimStop();
}

TEST_F(PortTreiberTest, ADA162InputTakesStatusSignAndOverRange)
{
    // In the status 0x01 means finished, 0x02 over range and 0x04 positive. Over range ignores the
    // word, so 1234 still gives 2.0; a word above 4095 counts as 0; 2048 gives 2048 * 2 / 4095,
    // about 1.0002.
    struct Fall {
        uint8_t status;
        uint16_t wort;
        double erwartet;
    };
    // Resolution "12 Bit": 0 .. 4095 over 0 .. 2.
    const Fall faelle[] = {
        {0x05, 4095, 2.0},   // finished, positive
        {0x01, 4095, -2.0},  // sign bit clear
        {0x07, 1234, 2.0},   // over range: full scale
        {0x03, 0, -2.0},     // over range, negative
        {0x05, 0xFFFF, 0.0}, // taken as 0
        {0x05, 2048, 2048 * 2.0 / 4095},
    };
    for (const Fall& f : faelle) {
        KartenModell modell(sim.ports, 0x300, 0x306);
        std::vector<uint8_t> starts;
        modell.schreiben = [&](uint16_t p, uint8_t v) {
            if (p == 0x300)
                starts.push_back(v);
        };
        modell.lesen = [&](uint16_t p) -> uint8_t {
            return p == 0x302 ? f.status : p == 0x301 ? uint8_t(f.wort >> 8) : uint8_t(f.wort & 0xFF);
        };
        TADA162 karte;
        karte.BasisStr = QStringLiteral("300");
        karte.ResInt = 4;
        karte.setKonfigData();
        karte.SimStart();
        TIOPort& ein = *karte.PortListe[1];
        ein.MachEsJetzt(); // start channel 0
        ein.MachEsJetzt(); // finished: evaluate, start channel 1
        EXPECT_NEAR(double(karte.getInput(0)), f.erwartet, 1e-12) << int(f.status) << " " << f.wort;
        EXPECT_EQ(starts, (std::vector<uint8_t>{0x40, 0x41})); // resolution index 4 in bits 4-6
        karte.SimStop();
    }
}

TEST_F(PortTreiberTest, ADA162CardThatNeverFinishesCostsOneReadPerStep)
{
    KartenModell modell(sim.ports, 0x300, 0x306);
    modell.lesen = [](uint16_t) -> uint8_t { return 0; }; // busy for ever
    TADA162 karte;
    karte.SimStart();
    TIOPort& ein = *karte.PortListe[1];
    ein.PinListe[0]->SetStatus(1.5L);
    // This step starts the conversion and is left out of the count. Each later one looks at the
    // status once and returns instead of waiting, and the pin keeps its 1.5.
    ein.MachEsJetzt();
    for (int i = 0; i < 20; ++i) {
        const int vorher = sim.ports.ioCount();
        ein.MachEsJetzt();
        EXPECT_EQ(sim.ports.ioCount() - vorher, 1);
    }
    EXPECT_EQ(ein.PinListe[0]->GetStatus(), 1.5L);
    EXPECT_FALSE(karte.PortIOGestoert);
    karte.SimStop();
}

TEST_F(PortTreiberTest, ADA162ResolutionRowAndRecord)
{
    TADA162 karte;
    karte.ResInt = 7;
    karte.setKonfigData();
    // Resolution index 7 goes with a top value of 511, where index 4 has 4095; a loaded card must
    // come back with both the index and its top value.
    EXPECT_EQ(karte.Eingaenge().PinListe[3]->ADHighValue, 511);
    TADA162 gelesen;
    ComRecordLesen(gelesen, ComRecordBytes(karte));
    EXPECT_EQ(gelesen.Eingaenge().fAD_Bits, 7);
    EXPECT_EQ(gelesen.Eingaenge().PinListe[3]->ADHighValue, 511);
}

TEST_F(PortTreiberTest, PIO32WordsAndBytes)
{
    TPIO32 karte;
    karte.BasisStr = QStringLiteral("340");
    karte.setKonfigData();
    karte.SimStart();
    karte.setOutput(16, 5.0L); // "Bu 2 - Pin 2"
    karte.setOutput(15, 5.0L);
    sim.ports.poke(0x340, 0x01);
    sim.ports.poke(0x341, 0x80);
    sim.ports.poke(0x342, 0x00);
    sim.ports.poke(0x343, 0xFF);
    karte.PortListe[1]->MachEsJetzt(); // inputs first: the outputs write over the same ports
    karte.PortListe[0]->MachEsJetzt();
    // Output 15 is the top bit of the first word and output 16 the lowest of the second, hence
    // 0x8000 and 0x0001; each word goes out as one write.
    EXPECT_EQ(sim.ports.writeLog(), (std::vector<PortW>{{0x340, 0x8000}, {0x342, 0x0001}}));
    EXPECT_EQ(karte.PortListe[0]->PinListe[16]->Name, QStringLiteral("Bu 2 - Pin 2"));
    const auto ein = Eingaenge(karte);
    ASSERT_EQ(ein.size(), 32u);
    for (int i = 0; i < 32; ++i) {
        // 0x01 at 0x340 is input 0, 0x80 at 0x341 is input 15, and 0xFF at 0x343 is inputs 24 to
        // 31.
        const bool an = i == 0 || i == 15 || i >= 24;
        EXPECT_EQ(ein[size_t(i)], an ? 5.0L : 0.0L) << i;
    }
    karte.getResources();
    EXPECT_EQ(karte.Resources.size(), 4);
    EXPECT_TRUE(karte.Resources[3].endsWith(QStringLiteral("$0343")));
    karte.SimStop();
}

// Short names: connector, "A" for an output or "E" for an input, the connector's pin.
TEST_F(PortTreiberTest, PIO32ShortNames)
{
    TPIO32 karte;
    const struct {
        bool eingang;
        int index;
        const char* kurz;
    } faelle[] = {
        {false, 0, "1A1"}, {false, 15, "1A16"}, {false, 16, "2A2"}, {false, 31, "3A9"},
        {true, 0, "1E20"}, {true, 15, "1E35"},  {true, 16, "2E15"}, {true, 31, "3E22"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(f.eingang ? karte.InKurzName(f.index) : karte.OutKurzName(f.index), QString::fromLatin1(f.kurz))
            << f.kurz;
}

TEST_F(PortTreiberTest, PIO32BelowPort255DoesNothing)
{
    TPIO32 karte;
    // 0xFE is 254. At such a base the card neither writes nor claims ports, and its resource list
    // says so.
    karte.BasisStr = QStringLiteral("FE");
    karte.setKonfigData();
    karte.SimStart();
    karte.setOutput(0, 5.0L);
    karte.MachEsJetzt();
    EXPECT_TRUE(sim.ports.writeLog().empty());
    karte.getResources();
    EXPECT_EQ(karte.Resources, QStringList{karte.Name + QStringLiteral(": keine")});
    karte.SimStop();
}

TEST_F(PortTreiberTest, EveryCardRecordReadsBackAsWritten)
{
    for (const TTreiberZeile& z : PortTreiberKlassen()) {
        const QString seite = QString::fromLatin1(z.Seite);
        if (seite != "elv.bib" && seite != "kolter.bib")
            continue;
        SCOPED_TRACE(z.Klasse);
        std::unique_ptr<TIOInterface> karte(z.Erzeuge());
        // The top bit of this 16-bit base is set, so a base read back as a negative number would
        // show in the last port's address.
        karte->BasisAdresse = 0xE000;
        karte->SetBasisAdresse();
        const QByteArray record = ComRecordBytes(*karte);
        std::unique_ptr<TIOInterface> gelesen(z.Erzeuge());
        ComRecordLesen(*gelesen, record);
        EXPECT_EQ(ComRecordBytes(*gelesen), record);
        EXPECT_EQ(gelesen->PortListe.back()->BasisAdresse, karte->PortListe.back()->BasisAdresse);
    }
}

TEST_F(PortTreiberTest, EveryCardWithoutAccessStaysInactiveAndKeepsItsInputs)
{
    using Neu = std::unique_ptr<TIOInterface> (*)();
    const Neu karten[] = {
        [] { return std::unique_ptr<TIOInterface>(new TADA8); },
        [] { return std::unique_ptr<TIOInterface>(new TADA162); },
        [] { return std::unique_ptr<TIOInterface>(new TPIO32); },
        [] { return std::unique_ptr<TIOInterface>(new TAD12LC); },
        [] { return std::unique_ptr<TIOInterface>(new TADGVT); },
        [] { return std::unique_ptr<TIOInterface>(new TDAC4); },
        [] { return std::unique_ptr<TIOInterface>(new TOpto3); },
        [] { return std::unique_ptr<TIOInterface>(new TPCIAnalogkarte); },
        [] { return std::unique_ptr<TIOInterface>(new TPCIDigitalkarte); },
        [] { return std::unique_ptr<TIOInterface>(new TCounter1); },
        [] { return std::unique_ptr<TIOInterface>(new TDAC416); },
    };
    // Must come before SimStart, where the cards try for their ports and give their one warning.
    ohneZugriff();
    for (Neu neu : karten) {
        std::unique_ptr<TIOInterface> karte = neu();
        SCOPED_TRACE(karte->ClassName().toStdString());
        karte->BasisAdresse = 0x300;
        karte->SetBasisAdresse();
        warnings.clear();
        karte->SimStart();
        EXPECT_TRUE(karte->PortIOGestoert);
        EXPECT_EQ(warnings, QStringList{karte->Name + QStringLiteral(": Port access failed!")});
        // Set after SimStart, so only the steps below could change these values.
        for (auto& port : karte->PortListe)
            for (auto& pin : port->PinListe)
                if (pin->Direction == pdInput)
                    pin->SetStatus(1.25L);
        for (int i = 0; i < karte->OutputAnz; ++i)
            karte->setOutput(i, 5.0L);
        // One step would prove too little: TADA162, for one, starts a conversion in its first step
        // and reads it in the next.
        for (int i = 0; i < 3; ++i)
            karte->MachEsJetzt();
        for (long double v : Eingaenge(*karte))
            EXPECT_EQ(v, 1.25L);
        EXPECT_TRUE(sim.ports.writeLog().empty());
        EXPECT_EQ(warnings.size(), 1);
        karte->SimStop();
    }
}

} // namespace
