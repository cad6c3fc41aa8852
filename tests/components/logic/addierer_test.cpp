/*
 * Checks the binary adders and the magnitude comparators against tables of operands and expected
 * outputs. A small bench connects sources to a component's inputs in three groups, so the same
 * table can serve several word widths: tests write the words, run one simulation step and read the
 * outputs in drawn order. Further cases cover pin names, the chaining of two comparators and
 * prefixes that depend on the language.
 */
#include "components/logic/addierer.h"
#include "base/translate.h"
#include "logik2_testhelper.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Splits the inputs by position: the first Bits pins are word A, the next Bits are word B, and
// whatever remains goes to rest. That is one carry pin for an adder and three cascade pins for a
// comparator. The bench only refers to the component, which must therefore outlive it.
struct Rechenbank {
    Rechenbank(TGrundBT& B, int32_t Bits) : b(B)
    {
        a = s.Quellen(b, 0, Bits);
        bb = s.Quellen(b, Bits, Bits);
        rest = s.Quellen(b, 2 * Bits, b.EingangsAnz() - 2 * Bits);
    }
    TLogikPruefstand s;
    TGrundBT& b;
    std::vector<TBauteilPin*> a, bb, rest;
};

TEST(Addierer, Sums)
{
    struct Fall {
        int32_t bits;
        uint32_t a, b;
        bool carry;
        uint32_t summe;
    };
    // The expected sum includes the carry out as its top bit. For two bits, 3 + 3 + 1 = 7 sets C2,
    // S1 and S0; for four bits, 15 + 1 = 16 leaves the sum pins low and sets only the carry.
    const Fall faelle[] = {
        {2, 3, 3, true, 7}, {2, 1, 2, false, 3}, {4, 15, 1, false, 16}, {4, 9, 6, true, 16},
        {8, 255, 255, true, 511}, {8, 255, 255, false, 510}, {8, 100, 27, false, 127},
    };
    for (const Fall& f : faelle) {
        std::unique_ptr<TBTAddierer> add;
        if (f.bits == 2)
            add = std::make_unique<TBTAddierer>("TBTADD2");
        else if (f.bits == 4)
            add = std::make_unique<TBTAddierer>("TBTADD4");
        else
            add = std::make_unique<TBTAddierer>("TBTADD8");
        Rechenbank r(*add, f.bits);
        TLogikPruefstand::Wort(r.a, f.a);
        TLogikPruefstand::Wort(r.bb, f.b);
        // rest holds a single pin here, so the bool works as a one-bit word.
        TLogikPruefstand::Wort(r.rest, f.carry);
        add->Simuliere();
        EXPECT_EQ(TLogikPruefstand::LiesWort(*add, f.bits + 1), f.summe) << f.bits << ": " << f.a << "+" << f.b;
    }
}

TEST(Addierer, PinsAndNames)
{
    TBTAddierer a("TBTADD8");
    EXPECT_EQ(a.EingangsAnz(), 17);
    EXPECT_EQ(a.AusgangsAnz(), 9);
    // Outputs are stored from the highest to the lowest, with the carry at index 0 and S0 last.
    // The word helper reads them the other way round, as drawn, which makes S0 bit 0.
    EXPECT_EQ(a.A_Pin[0]->Text.str(), QStringLiteral("C8"));
    EXPECT_EQ(a.A_Pin[8]->Text.str(), QStringLiteral("S0"));
    EXPECT_EQ(a.E_Pin[8]->Text.str(), QStringLiteral("B0"));
    EXPECT_EQ(a.E_Pin[16]->Text.str(), QStringLiteral("C0"));
    EXPECT_EQ(a.Praefix, QStringLiteral("8ADD"));
    EXPECT_EQ(a.HelpContext, 18375);
    TBTAddierer b("TBTADD2");
    EXPECT_EQ(b.A_Pin[0]->Text.str(), QStringLiteral("C2"));
    EXPECT_EQ(b.A_Pin[1]->Text.str(), QStringLiteral("S1"));
    EXPECT_EQ(b.E_Pin[4]->Text.str(), QStringLiteral("C0"));
}

TEST(Vergleicher, Cascade)
{
    // Outputs are read as drawn: "A<B", "A>B", "A=B".
    struct Fall {
        uint32_t a, b;
        bool kKleiner, kGroesser, kGleich;
        bool kleiner, groesser, gleich;
    };
    // Different words decide alone, whatever the cascade says. For equal words the cascade inputs
    // rank "A=B" first, then "A>B", then "A<B"; with all three low the result is "equal". The
    // operands stay below 16, so the table fits both widths.
    const Fall faelle[] = {
        {5, 9, true, true, true, true, false, false},
        {9, 5, false, false, true, false, true, false},
        {7, 7, true, true, false, false, true, false},
        {7, 7, true, false, false, true, false, false},
        {7, 7, false, true, false, false, true, false},
        {7, 7, false, false, true, false, false, true},
        {7, 7, false, false, false, false, false, true},
        {7, 7, true, true, true, false, false, true},
    };
    for (int32_t bits : {4, 8}) {
        std::unique_ptr<TBTVergleicher> v;
        if (bits == 4)
            v = std::make_unique<TBTVergleicher>("TBTVGL4");
        else
            v = std::make_unique<TBTVergleicher>("TBTVGL8");
        EXPECT_EQ(v->E_Pin[size_t(2 * bits)]->Text.str(), QStringLiteral("A<B"));
        EXPECT_EQ(v->E_Pin[size_t(2 * bits + 2)]->Text.str(), QStringLiteral("A=B"));
        EXPECT_EQ(TLogikPruefstand::Oben(*v, 0).Text.str(), QStringLiteral("A<B"));
        EXPECT_EQ(v->A_Pin[0]->Text.str(), QStringLiteral("A=B"));

        // Unconnected, equal words show "A=B".
        v->Simuliere();
        // Bit 2 is the third output as drawn, "A=B", hence the value 4.
        EXPECT_EQ(TLogikPruefstand::LiesWort(*v, 3), 4u);

        // Created only now, because it connects all inputs and the check above needs them open.
        Rechenbank r(*v, bits);
        for (const Fall& f : faelle) {
            TLogikPruefstand::Wort(r.a, f.a);
            TLogikPruefstand::Wort(r.bb, f.b);
            TLogikPruefstand::Pegel(*r.rest[0], f.kKleiner);
            TLogikPruefstand::Pegel(*r.rest[1], f.kGroesser);
            TLogikPruefstand::Pegel(*r.rest[2], f.kGleich);
            v->Simuliere();
            SCOPED_TRACE(testing::Message() << bits << ": " << f.a << " " << f.b << " " << f.kKleiner << f.kGroesser
                                            << f.kGleich);
            EXPECT_EQ(TLogikPruefstand::Hoch(*v, 0), f.kleiner);
            EXPECT_EQ(TLogikPruefstand::Hoch(*v, 1), f.groesser);
            EXPECT_EQ(TLogikPruefstand::Hoch(*v, 2), f.gleich);
        }
    }
}

// A 16-bit compare from two 8-bit ones: the low word's outputs feed the high word's cascade.
TEST(Vergleicher, ChainedWords)
{
    // The high word decides if it differs, otherwise the result of the low word passes through.
    // For 0x0100 against 0x00FF the low bytes report "less", but 1 > 0 in the high bytes must win;
    // for 0x1234 against 0x1235 the high bytes are equal and the low ones decide.
    TBTVergleicher lo("TBTVGL8"), hi("TBTVGL8");
    TLogikPruefstand s;
    const auto la = s.Quellen(lo, 0, 8), lb = s.Quellen(lo, 8, 8);
    const auto ha = s.Quellen(hi, 0, 8), hb = s.Quellen(hi, 8, 8);
    s.Quellen(lo, 16, 3); // low word's cascade: all low
    // Outputs count as drawn, so 0, 1 and 2 are "A<B", "A>B" and "A=B", the same order as cascade
    // inputs 16 to 18.
    TLogikPruefstand::Verbinde(lo, 0, hi, 16);
    TLogikPruefstand::Verbinde(lo, 1, hi, 17);
    TLogikPruefstand::Verbinde(lo, 2, hi, 18);
    for (auto [a, b] : {std::pair{0x1234u, 0x1235u}, std::pair{0x1236u, 0x1235u}, std::pair{0x4242u, 0x4242u},
                        std::pair{0x0100u, 0x00FFu}}) {
        TLogikPruefstand::Wort(la, a & 255);
        TLogikPruefstand::Wort(lb, b & 255);
        TLogikPruefstand::Wort(ha, a >> 8);
        TLogikPruefstand::Wort(hb, b >> 8);
        // The low word comes first in the list, so its fresh result is there when the high word is
        // computed.
        TLogikPruefstand::Durchlauf({&lo, &hi});
        EXPECT_EQ(TLogikPruefstand::Hoch(hi, 0), a < b) << a << " " << b;
        EXPECT_EQ(TLogikPruefstand::Hoch(hi, 1), a > b) << a << " " << b;
        EXPECT_EQ(TLogikPruefstand::Hoch(hi, 2), a == b) << a << " " << b;
    }
}

TEST(Vergleicher, PrefixFollowsTheLanguageAtCreation)
{
    // The language index is global, so it is saved and put back for later tests. It is restored
    // before the checks, which also shows that an existing comparator keeps the prefix it was
    // created with.
    const uint8_t sprache = SprachIndex;
    SprachIndex = 0;
    TBTVergleicher de("TBTVGL4");
    SprachIndex = 1;
    TBTVergleicher en("TBTVGL8");
    SprachIndex = 2;
    TBTVergleicher fr("TBTVGL4");
    SprachIndex = sprache;
    EXPECT_EQ(de.Praefix, QStringLiteral("VGL"));
    EXPECT_EQ(en.Praefix, QStringLiteral("CMP"));
    EXPECT_EQ(fr.Praefix, QStringLiteral("CMP"));
    EXPECT_EQ(de.HelpContext, 18380);
}

} // namespace
