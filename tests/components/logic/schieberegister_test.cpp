/*
 * Checks the shift registers of 4, 8 and 16 bits, with and without parallel load. Inputs are
 * sampled during a pass, and a falling clock edge shifts in what the pass before had sampled; this
 * delay is what lets chained registers share a clock regardless of their order. The bank wires one
 * register and clocks it with two passes per pulse. Further tests cover the priority of load over
 * reset and shift, skipped writes and the content kept in an ini file.
 */
#include "components/logic/schieberegister.h"
#include "base/translate.h"
#include "logik2_testhelper.h"
#include "platform/inifile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Wires one register with all controls inactive: reset and load are active low and start high, and
// a high L/R shifts towards the top bit. The register is held by reference and must outlive the
// bank.
struct SchiebeBank {
    explicit SchiebeBank(TBTSchieberegister& R) : r(R), bits(R.Art().Bits)
    {
        ck = &s.Quelle(r, TBTSchieberegister::E_CK, 0.0L);
        rst = &s.Quelle(r, TBTSchieberegister::E_RST, 5.0L);
        lr = &s.Quelle(r, TBTSchieberegister::E_LR, 5.0L);
        dl = &s.Quelle(r, TBTSchieberegister::E_DL, 0.0L);
        dr = &s.Quelle(r, TBTSchieberegister::E_DR, 0.0L);
        // Registers without parallel load have neither "/LD" nor data inputs, so ld stays null and
        // d empty; tests that use them need a loadable type.
        if (R.Art().Ladbar) {
            ld = &s.Quelle(r, TBTSchieberegister::E_LD, 5.0L);
            d = s.Quellen(r, TBTSchieberegister::E_D0, bits);
        }
        r.Reset();
        r.Simuliere();
    }
    void Pass() { r.Simuliere(); }
    // Each level needs its own pass. The one with the clock high samples DL and DR, the one with
    // the clock low sees the falling edge and shifts; without the first there would be no edge.
    void Puls()
    {
        TLogikPruefstand::Pegel(*ck, true);
        Pass();
        TLogikPruefstand::Pegel(*ck, false);
        Pass();
    }
    uint32_t Q() { return TLogikPruefstand::LiesWort(r, bits); }

    TLogikPruefstand s;
    TBTSchieberegister& r;
    int32_t bits;
    TBauteilPin *ck, *rst, *lr, *dl, *dr, *ld = nullptr;
    std::vector<TBauteilPin*> d;
};

TEST(Schieberegister, FamilyTable)
{
    struct Fall {
        std::unique_ptr<TBTSchieberegister> r;
        const char* praefix;
        int32_t bits, eingaenge;
        const char* biboDe;
    };
    // Five inputs are common to all. A loadable register adds "/LD" and one data input per bit: 5
    // + 1 + 8 = 14 for 8 bits.
    Fall faelle[] = {
        {std::make_unique<TBTSchieberegister>("TBTSREG"), "SR-", 4, 5, "Schieberegister\r(4 bit)"},
        {std::make_unique<TBTSchieberegister>("TBTSREG8"), "SR8-", 8, 5, "Schieberegister\r(8 bit)"},
        {std::make_unique<TBTSchieberegister>("TBTSREG16"), "SR16-", 16, 5, "Schieberegister\r(16 bit)"},
        {std::make_unique<TBTSchieberegister>("TBTSREGL"), "SRL-", 4, 10, "Schieberegister\r(4 bit, ladbar)"},
        {std::make_unique<TBTSchieberegister>("TBTSREGL8"), "SRL8-", 8, 14, "Schieberegister\r(8 bit, ladbar)"},
        {std::make_unique<TBTSchieberegister>("TBTSREGL16"), "SRL16-", 16, 22, "Schieberegister\r(16 Bit, ladbar)"},
    };
    const uint8_t sprache = SprachIndex;
    SprachIndex = 0;
    for (Fall& f : faelle) {
        TBTSchieberegister& r = *f.r;
        SCOPED_TRACE(f.praefix);
        EXPECT_EQ(r.Praefix, QString::fromLatin1(f.praefix));
        EXPECT_EQ(r.EingangsAnz(), f.eingaenge);
        EXPECT_EQ(r.AusgangsAnz(), f.bits);
        EXPECT_EQ(r.BiboName(), QString::fromLatin1(f.biboDe));
        EXPECT_EQ(r.HelpContext, 26000);
        EXPECT_EQ(r.E_Pin[2]->Text.str(), QStringLiteral("L/R"));
        EXPECT_EQ(r.E_Pin[4]->Text.str(), QStringLiteral("DR"));
        EXPECT_EQ(r.A_Pin[0]->Text.str(), QStringLiteral("Q%1").arg(f.bits - 1));

        // Ones in from DL fill the register towards the top bit; from DR towards Q0.
        SchiebeBank b(r);
        TLogikPruefstand::Pegel(*b.dl, true);
        for (int32_t k = 1; k <= f.bits; ++k) {
            b.Puls();
            // Each pulse adds a one from below: 1, 3, 7, 15 for 4 bits.
            EXPECT_EQ(b.Q(), (1u << k) - 1) << k;
        }
        // Clears the ones, so the two pulses from DR start from empty: with 4 bits they give 8,
        // then 12.
        r.Reset();
        TLogikPruefstand::Pegel(*b.lr, false);
        TLogikPruefstand::Pegel(*b.dr, true);
        b.Puls();
        EXPECT_EQ(b.Q(), 1u << (f.bits - 1));
        b.Puls();
        EXPECT_EQ(b.Q(), 3u << (f.bits - 2));
    }
    SprachIndex = sprache;
}

// The first one's Q7 feeds the second one's DL; both on one clock, shifting up. Each falling edge
// moves the first one's old Q7 into the second one's Q0, whichever runs first.
TEST(Schieberegister, ChainOnOneClockIgnoresListOrder)
{
    for (bool ersterZuerst : {true, false}) {
        SCOPED_TRACE(ersterZuerst);
        TBTSchieberegister a("TBTSREG8"), b("TBTSREG8");
        TLogikPruefstand s;
        TBauteilPin& ck = s.Quelle(a, TBTSchieberegister::E_CK);
        // Both registers hang on the same clock pin. Reset and L/R stay open in both and read
        // high, so neither is held in reset and both shift up.
        b.E_Pin[TBTSchieberegister::E_CK]->ConnectedTo = &ck;
        TBauteilPin& dl = s.Quelle(a, TBTSchieberegister::E_DL);
        TLogikPruefstand::Verbinde(a, 7, b, TBTSchieberegister::E_DL);
        a.Reset();
        b.Reset();
        const auto pass = [&] {
            if (ersterZuerst)
                TLogikPruefstand::Durchlauf({&a, &b});
            else
                TLogikPruefstand::Durchlauf({&b, &a});
        };
        // Pattern 1,0,1,1,0,0,1,0, ... into the first register, then on into the second.
        const bool muster[] = {true, false, true, true, false, false, true, false, true, true, true, false};
        uint32_t erwartetA = 0, erwartetB = 0;
        pass();
        for (bool bit : muster) {
            TLogikPruefstand::Pegel(dl, bit);
            TLogikPruefstand::Pegel(ck, true);
            pass();
            TLogikPruefstand::Pegel(ck, false);
            pass();
            // B comes first because it needs the top bit A had before the shift. After eight bits
            // A is 0xB2; the ninth, a one, moves its top bit into B, giving B = 1 and A = 0x65.
            erwartetB = ((erwartetB << 1) & 255) | (erwartetA >> 7);
            erwartetA = ((erwartetA << 1) & 255) | uint32_t(bit);
            EXPECT_EQ(TLogikPruefstand::LiesWort(a, 8), erwartetA);
            EXPECT_EQ(TLogikPruefstand::LiesWort(b, 8), erwartetB);
        }
    }
}

TEST(Schieberegister, DataOfTheEdgePassAreNotShiftedIn)
{
    TBTSchieberegister s("TBTSREG");
    SchiebeBank b(s);
    TLogikPruefstand::Pegel(*b.ck, true);
    b.Pass(); // DL low sampled
    TLogikPruefstand::Pegel(*b.dl, true);
    TLogikPruefstand::Pegel(*b.ck, false);
    b.Pass(); // edge: DL changed in this very pass
    EXPECT_EQ(b.Q(), 0u);
    // DL is still high, so this pulse samples it in its first pass and shifts it in with the
    // second.
    b.Puls();
    EXPECT_EQ(b.Q(), 1u);
}

TEST(Schieberegister, LoadWinsOverResetAndShift)
{
    TBTSchieberegister s("TBTSREGL8");
    SchiebeBank b(s);
    TLogikPruefstand::Wort(b.d, 0xA5);
    b.Pass(); // sampled

    // Reset low: nothing is sampled; a low "/LD" loads the last sample anyway.
    TLogikPruefstand::Pegel(*b.rst, false);
    TLogikPruefstand::Wort(b.d, 0x0F);
    b.Pass();
    EXPECT_EQ(b.Q(), 0u);
    TLogikPruefstand::Pegel(*b.ld, false);
    b.Pass();
    EXPECT_EQ(b.Q(), 0xA5u);

    // Reset high, no edge: the load follows the data of the same pass.
    TLogikPruefstand::Pegel(*b.rst, true);
    b.Pass();
    EXPECT_EQ(b.Q(), 0x0Fu);

    // At a falling edge with "/LD" low: the data of the pass before, not a shifted value.
    TLogikPruefstand::Pegel(*b.ck, true);
    b.Pass();
    // The pass before sampled 0x0F, so this edge loads 0x0F again; a shift would have given 0x1E
    // or 0x1F. The next pass has no edge and takes the 0x42.
    TLogikPruefstand::Wort(b.d, 0x42);
    TLogikPruefstand::Pegel(*b.ck, false);
    b.Pass();
    EXPECT_EQ(b.Q(), 0x0Fu);
    b.Pass();
    EXPECT_EQ(b.Q(), 0x42u);

    // A rising edge alone changes nothing.
    TLogikPruefstand::Pegel(*b.ld, true);
    TLogikPruefstand::Pegel(*b.ck, true);
    b.Pass();
    EXPECT_EQ(b.Q(), 0x42u);
}

TEST(Schieberegister, OutputsAreWrittenOnlyWhenTheContentChanges)
{
    TBTSchieberegister s("TBTSREG8");
    SchiebeBank b(s);
    TLogikPruefstand::Pegel(*b.dl, true);
    b.Puls();
    // A marker at Q0, which a pass without a shift must leave as it is.
    TLogikPruefstand::Oben(s, 0).Value = 3.0L;
    TLogikPruefstand::Pegel(*b.ck, true);
    b.Pass();
    EXPECT_EQ(TLogikPruefstand::Oben(s, 0).Value, 3.0L);
    // DL goes low and gets a pass of its own while the clock is still high, so that the edge
    // shifts in a zero: 1 becomes 2, and Q0 is written again.
    TLogikPruefstand::Pegel(*b.dl, false);
    b.Pass();
    TLogikPruefstand::Pegel(*b.ck, false);
    b.Pass();
    EXPECT_EQ(b.Q(), 2u);
    EXPECT_EQ(TLogikPruefstand::Oben(s, 0).Value, 0.0L);
}

TEST(Schieberegister, RetainedContent)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("P_Default.set")));
    TBTSchieberegister a("TBTSREGL16");
    a.setPRIndex(1);
    // Sixteen bits with the top one set: the value must come back as 48879 and not as a negative
    // number.
    a.RStand = 0xBEEF;
    a.SaveStandby(ini, QStringLiteral("M"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("M.SRL16-1"), QStringLiteral("State"), -1), 0xBEEF);

    TBTSchieberegister b("TBTSREGL16");
    b.setPRIndex(1);
    b.LoadStandby(ini, QStringLiteral("M"), false);
    EXPECT_EQ(b.RStand, 0xBEEF);
    EXPECT_EQ(TLogikPruefstand::LiesWort(b, 16), 0xBEEFu);
}

} // namespace
