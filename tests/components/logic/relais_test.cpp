/*
 * Checks the two relays and the fixed ground and Vcc levels. The relays pass the numeric value
 * through rather than a mere high or low, so the tests use odd voltages and signs; ground and Vcc
 * set their output in Reset and leave it alone during passes.
 */
#include "components/logic/masse.h"
#include "components/logic/relais.h"
#include "base/translate.h"
#include "logik2_testhelper.h"

#include <gtest/gtest.h>

namespace {

TEST(Relais, SelectsOneOfTwoInputs)
{
    TBTRelais r;
    EXPECT_EQ(r.E_Pin[2]->Text.str(), QStringLiteral("SEL"));
    EXPECT_EQ(r.A_Pin[0]->Text.str(), QStringLiteral("A"));
    EXPECT_EQ(r.HelpContext, 18420);
    r.Simuliere();
    EXPECT_EQ(r.A_Pin[0]->Value, 0.0L) << "all open: SEL high, E1 open reads 0";

    TLogikPruefstand s;
    s.Quelle(r, 0, 3.3L);
    s.Quelle(r, 1, 7.0L);
    TBauteilPin& sel = s.Quelle(r, 2, 0.0L);
    r.Simuliere();
    EXPECT_EQ(r.A_Pin[0]->Value, 3.3L);
    sel.Value = 5.0L;
    r.Simuliere();
    EXPECT_EQ(r.A_Pin[0]->Value, 7.0L);

    // A text on SEL counts by its number.
    sel.Text = QStringLiteral("$T");
    // The number 2 counts as low and picks input 0 with 3.3; 3 counts as high and picks input 1
    // with 7.0.
    sel.SetStringValue(QStringLiteral("2"));
    r.Simuliere();
    EXPECT_EQ(r.A_Pin[0]->Value, 3.3L);
    sel.SetStringValue(QStringLiteral("3"));
    r.Simuliere();
    EXPECT_EQ(r.A_Pin[0]->Value, 7.0L);

    // An inverted input passes its value negated.
    r.E_Pin[1]->Invertiert = true;
    r.Simuliere();
    EXPECT_EQ(r.A_Pin[0]->Value, -7.0L);
}

TEST(Relais, SendsTheInputToOneOfTwoOutputs)
{
    TBTRelais_2 r;
    EXPECT_EQ(TLogikPruefstand::Oben(r, 0).Text.str(), QStringLiteral("A0"));
    EXPECT_EQ(r.HelpContext, 18422);
    TLogikPruefstand s;
    s.Quelle(r, 0, -2.0L);
    TLogikPruefstand::Oben(r, 0).Value = 9.0L; // the unselected output is driven, not kept
    // The select input is still open and reads high, so the -2.0 goes to output 1. Wiring it low
    // below swaps the two.
    r.Simuliere();
    EXPECT_EQ(TLogikPruefstand::Oben(r, 0).Value, 0.0L);
    EXPECT_EQ(TLogikPruefstand::Oben(r, 1).Value, -2.0L);
    s.Quelle(r, 1, 0.0L);
    r.Simuliere();
    EXPECT_EQ(TLogikPruefstand::Oben(r, 0).Value, -2.0L);
    EXPECT_EQ(TLogikPruefstand::Oben(r, 1).Value, 0.0L);
}

TEST(MasseVcc, DriveTheirLevelFromReset)
{
    TBTMasse m;
    TBTVcc v;
    EXPECT_TRUE(m.Praefix.isEmpty());
    EXPECT_EQ(m.EingangsAnz(), 0);
    EXPECT_EQ(v.AusgangsAnz(), 1);
    EXPECT_TRUE(v.A_Pin[0]->Text.isEmpty());
    EXPECT_EQ(v.BiboName(), QStringLiteral("Vcc (+5V)"));
    // A wrong level beforehand shows that Reset really writes the 0.
    m.A_Pin[0]->Value = 3.0L;
    m.Reset();
    v.Reset();
    EXPECT_EQ(m.A_Pin[0]->Value, 0.0L);
    EXPECT_EQ(v.A_Pin[0]->Value, 5.0L);
    v.A_Pin[0]->Value = 1.0L;
    v.Simuliere();
    EXPECT_EQ(v.A_Pin[0]->Value, 1.0L) << "the pass leaves the level alone";
}

} // namespace
