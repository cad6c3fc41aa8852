/*
 * Checks multiplexers, demultiplexers and bus drivers by putting levels on their inputs, running a
 * pass and reading the outputs. Setting a level does nothing by itself; the following Simuliere or
 * Durchlauf carries it through. The family table walks the channels of eight sizes, and the later
 * tests cover open inputs, skipped writes, the width dialog and two drivers on one net. The
 * interface language and the default dialog are global, so the tests that touch them undo that
 * before they end.
 */
#include "components/logic/mux.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "logik2_testhelper.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Multiplexer, FamilyTable)
{
    // The base class pointer lets both families share one table. auswahl is the number of select
    // lines, from which the loop derives pin positions and channel counts.
    struct Fall {
        std::unique_ptr<TGrundBT> b;
        const char* praefix;
        int32_t auswahl, eingaenge, ausgaenge;
        const char* biboEn;
    };
    // Inputs are EN, the select lines and, for a multiplexer, 2^auswahl data lines: 4MUX has 1 + 2
    // + 4 = 7. A demultiplexer has no data input, so 4DMX has 1 + 2 = 3 inputs and 4 outputs.
    Fall faelle[] = {
        {std::make_unique<TBTMultiplexer>("TBTMUX2"), "2MUX", 1, 4, 2, "2-Channel\rMultiplexer"},
        {std::make_unique<TBTMultiplexer>("TBTMUX4"), "4MUX", 2, 7, 2, "4-Channel\rMultiplexer"},
        {std::make_unique<TBTMultiplexer>("TBTMUX8"), "8MUX", 3, 12, 2, "8-Channel\rMultiplexer"},
        {std::make_unique<TBTMultiplexer>("TBTMUX16"), "16MUX", 4, 21, 2, "16-Channel\rMultiplexer"},
        {std::make_unique<TBTDemultiplexer>("TBTDMUX2"), "2DMX", 1, 2, 2, "2-Channel\rDemultiplexer"},
        {std::make_unique<TBTDemultiplexer>("TBTDMUX4"), "4DMX", 2, 3, 4, "4-Channel\rDemultiplexer"},
        {std::make_unique<TBTDemultiplexer>("TBTDMUX8"), "8DMX", 3, 4, 8, "8-Channel\rDemultiplexer"},
        {std::make_unique<TBTDemultiplexer>("TBTDMUX16"), "16DMX", 4, 5, 16, "16-Channel\rDemultiplexer"},
    };
    // The expected names are the English ones, so the language is switched for the loop. The
    // checks inside are EXPECTs, which do not leave the test, so the restore at the end is still
    // reached after a failed one.
    const uint8_t sprache = SprachIndex;
    SprachIndex = 1;
    for (Fall& f : faelle) {
        TGrundBT& b = *f.b;
        SCOPED_TRACE(f.praefix);
        EXPECT_EQ(b.Praefix, QString::fromLatin1(f.praefix));
        EXPECT_EQ(b.EingangsAnz(), f.eingaenge);
        EXPECT_EQ(b.AusgangsAnz(), f.ausgaenge);
        EXPECT_EQ(b.BiboName(), QString::fromLatin1(f.biboEn));
        EXPECT_EQ(b.HelpContext, 27000);
        EXPECT_FALSE(b.HasteDialog);
        EXPECT_EQ(b.E_Pin[0]->Text.str(), QStringLiteral("EN"));
        EXPECT_EQ(b.E_Pin[size_t(f.auswahl)]->Text.str(), QStringLiteral("S%1").arg(f.auswahl - 1));

        // More inputs than EN plus the select lines means there are data inputs: 2MUX gives 4 > 2,
        // 2DMX gives 2 > 2 and takes the other branch.
        const bool istMux = f.eingaenge > f.auswahl + 1;
        TLogikPruefstand s;
        TBauteilPin& en = s.Quelle(b, 0, 5.0L);
        const auto sel = s.Quellen(b, 1, f.auswahl);
        if (istMux) {
            EXPECT_EQ(TLogikPruefstand::Oben(b, 0).Text.str(), QStringLiteral("Q"));
            EXPECT_EQ(TLogikPruefstand::Oben(b, 1).Text.str(), QStringLiteral("/Q"));
            EXPECT_EQ(b.E_Pin.back()->Text.str(), QStringLiteral("D%1").arg((1 << f.auswahl) - 1));
            // Only data input k is high; select k, then another one.
            const int32_t kanaele = 1 << f.auswahl;
            // Data inputs follow EN and the select lines, so with two select lines they start at
            // index 3 and end at 6.
            const auto daten = s.Quellen(b, 1 + f.auswahl, kanaele);
            for (int32_t k = 0; k < kanaele; ++k) {
                TLogikPruefstand::Wort(daten, 1u << k);
                TLogikPruefstand::Wort(sel, uint32_t(k));
                b.Simuliere();
                EXPECT_TRUE(TLogikPruefstand::Hoch(b, 0)) << k;
                EXPECT_FALSE(TLogikPruefstand::Hoch(b, 1)) << k;
                // Flipping the lowest select bit picks the neighbour (2 becomes 3, 3 becomes 2)
                // and stays in range for each size. Its data input is low, so Q must drop.
                TLogikPruefstand::Wort(sel, uint32_t(k ^ 1));
                b.Simuliere();
                EXPECT_FALSE(TLogikPruefstand::Hoch(b, 0)) << k;
                EXPECT_TRUE(TLogikPruefstand::Hoch(b, 1)) << k;
            }
            // With all data inputs high, a low Q can come from EN alone, whichever channel is
            // still selected.
            TLogikPruefstand::Wort(daten, ~0u);
            TLogikPruefstand::Pegel(en, false);
            b.Simuliere();
            EXPECT_FALSE(TLogikPruefstand::Hoch(b, 0));
            EXPECT_TRUE(TLogikPruefstand::Hoch(b, 1));
        } else {
            EXPECT_EQ(TLogikPruefstand::Oben(b, f.ausgaenge - 1).Text.str(), QStringLiteral("Q%1").arg(f.ausgaenge - 1));
            // A demultiplexer skips writing while its selection is unchanged; Reset makes the
            // first pass, for channel 0, write its outputs.
            b.Reset();
            for (int32_t k = 0; k < f.ausgaenge; ++k) {
                TLogikPruefstand::Wort(sel, uint32_t(k));
                b.Simuliere();
                EXPECT_EQ(TLogikPruefstand::LiesWort(b, f.ausgaenge), 1u << k);
            }
            TLogikPruefstand::Pegel(en, false);
            b.Simuliere();
            EXPECT_EQ(TLogikPruefstand::LiesWort(b, f.ausgaenge), 0u);
        }
    }
    SprachIndex = sprache;
}

// Open inputs count as high: EN enables, both select lines are 1 and pick D3, and D3 itself reads
// high. Reset has just left Q low, so the 5.0 comes from the pass.
TEST(Multiplexer, UnconnectedShowsTheLastDataInput)
{
    TBTMultiplexer m("TBTMUX4");
    m.Reset();
    EXPECT_FALSE(TLogikPruefstand::Hoch(m, 0));
    EXPECT_TRUE(TLogikPruefstand::Hoch(m, 1));
    m.Simuliere();
    EXPECT_EQ(TLogikPruefstand::Oben(m, 0).Value, 5.0L);
    EXPECT_EQ(TLogikPruefstand::Oben(m, 1).Value, 0.0L);
}

TEST(Demultiplexer, WritesOnlyWhenTheSelectionChanges)
{
    TBTDemultiplexer d("TBTDMUX4");
    TLogikPruefstand s;
    TBauteilPin& en = s.Quelle(d, 0, 0.0L);
    const auto sel = s.Quellen(d, 1, 2);
    d.Reset();
    d.Simuliere();
    EXPECT_EQ(TLogikPruefstand::LiesWort(d, 4), 0u);

    TLogikPruefstand::Wort(sel, 2);
    TLogikPruefstand::Pegel(en, true);
    d.Simuliere();
    EXPECT_EQ(TLogikPruefstand::LiesWort(d, 4), 4u) << "Q2 only";
    // A value no pass would write serves as a marker. It survives the next pass because selection
    // and EN are unchanged, which shows that the outputs were not written again.
    TLogikPruefstand::Oben(d, 0).Value = 1.0L;
    d.Simuliere();
    EXPECT_EQ(TLogikPruefstand::Oben(d, 0).Value, 1.0L);

    // Reset clears the memory, so the first pass of a run writes every output.
    d.Reset();
    d.Simuliere();
    EXPECT_EQ(TLogikPruefstand::Oben(d, 0).Value, 0.0L);
    EXPECT_EQ(TLogikPruefstand::LiesWort(d, 4), 4u);
}

// EN sits behind the data inputs, so its index equals the width: 8 for Bus8, 4 for Bus4. Code that
// wires EN has to look it up again after a width change.
TEST(Bustreiber, WidthFollowsTheDialog)
{
    TBTBustreiber b;
    EXPECT_EQ(b.getBusType(), Bus8);
    EXPECT_EQ(b.EingangsAnz(), 9);
    EXPECT_EQ(b.AusgangsAnz(), 8);
    EXPECT_EQ(b.E_Pin[8]->Text.str(), QStringLiteral("EN"));
    EXPECT_EQ(TLogikPruefstand::Oben(b, 0).Text.str(), QStringLiteral("D0"));
    EXPECT_TRUE(b.HasteDialog);
    EXPECT_EQ(b.Praefix, QStringLiteral("DBus"));

    auto* dlg = dynamic_cast<TScriptedPropDialog*>(Default_Dlg);
    // The script is set through this pointer below, so the test has to stop here if another dialog
    // is installed.
    ASSERT_NE(dlg, nullptr);
    int32_t zeilen = 0;
    // Stores what the dialog will do when ShowDlg opens it later: choose a width and return a
    // result. index and ergebnis are captured by value because they are gone once waehle has
    // returned; zeilen lives in the test and is captured by reference.
    auto waehle = [&](int32_t index, int32_t ergebnis) {
        dlg->Script = [&, index, ergebnis](TScriptedPropDialog& d) {
            zeilen = int32_t(d.PropScrollBox().PropList.size());
            auto* combo = dynamic_cast<TComboProp*>(d.PropScrollBox().PropList.at(0).get());
            // ASSERT_NE cannot be used in a lambda that returns a value, hence the EXPECT followed
            // by an if.
            EXPECT_NE(combo, nullptr);
            if (combo) {
                EXPECT_EQ(combo->Name, Translate(QStringLiteral("Kanäle")));
                EXPECT_EQ(combo->Items().size(), 4);
                combo->SetItemIndex(index);
            }
            return ergebnis;
        };
    };

    // A wired pin survives a cancelled dialog and an unchanged width.
    TBauteilPin quelle;
    b.E_Pin[0]->ConnectedTo = &quelle;
    // Result 2 cancels, so the chosen Bus4 must not be applied; result 1 accepts. The pin is
    // checked after both dialogs, since either could have rebuilt the inputs and lost the
    // connection.
    waehle(Bus4, 2);
    EXPECT_EQ(b.ShowDlg(), 2);
    EXPECT_EQ(zeilen, 1) << "no options group";
    EXPECT_EQ(dlg->ShownCaption, b.BiboName().replace(QLatin1Char('\r'), QLatin1Char(' ')));
    waehle(Bus8, 1);
    b.ShowDlg();
    EXPECT_EQ(b.EingangsAnz(), 9);
    EXPECT_EQ(b.E_Pin[0]->ConnectedTo, &quelle);

    waehle(Bus4, 1);
    EXPECT_EQ(b.ShowDlg(), 1);
    EXPECT_EQ(b.getBusType(), Bus4);
    EXPECT_EQ(b.EingangsAnz(), 5);
    EXPECT_EQ(b.AusgangsAnz(), 4);
    EXPECT_EQ(b.E_Pin[3]->Text.str(), QStringLiteral("D3"));
    EXPECT_EQ(b.E_Pin[4]->Text.str(), QStringLiteral("EN"));
    EXPECT_EQ(TLogikPruefstand::Oben(b, 3).Text.str(), QStringLiteral("D3"));
    // The dialog outlives this test, while the script refers to the local zeilen, so it must not
    // stay installed.
    dlg->Script = nullptr;

    for (TBusType t : {Bus2, Bus16}) {
        b.setBusType(t);
        EXPECT_EQ(b.getBusType(), t);
        EXPECT_EQ(b.AusgangsAnz(), BusBreite(t));
    }
}

TEST(Bustreiber, TwoDriversOnOneNet)
{
    TBTBustreiber a, b;
    TLogikPruefstand s;
    TBauteilPin& enA = s.Quelle(a, 8, 5.0L);
    // Input 8 is EN at the default width. Driver b stays released for the whole test although its
    // D0 is high, so the net has to follow a alone.
    TBauteilPin& enB = s.Quelle(b, 8, 0.0L);
    TBauteilPin& d0A = s.Quelle(a, 0, 5.0L);
    s.Quelle(b, 0, 5.0L);
    TBauteilPin* netzA = &TLogikPruefstand::Oben(a, 0);
    TBauteilPin* netzB = &TLogikPruefstand::Oben(b, 0);
    TLogikPruefstand::Netz({netzA, netzB});
    // An inverted output of a released driver still adds nothing.
    netzB->Invertiert = true;

    // The first pass runs in both orders: a released driver must not wipe out the level of the
    // active one, whether it runs before or after it.
    for (bool aZuerst : {true, false}) {
        a.Reset();
        b.Reset();
        TLogikPruefstand::Pegel(enA, true);
        if (aZuerst)
            TLogikPruefstand::Durchlauf({&a, &b});
        else
            TLogikPruefstand::Durchlauf({&b, &a});
        EXPECT_EQ(netzA->Value, 5.0L) << aZuerst;
        EXPECT_EQ(netzB->Value, 5.0L) << aZuerst;

        TLogikPruefstand::Pegel(d0A, false);
        TLogikPruefstand::Durchlauf({&a, &b});
        EXPECT_EQ(netzA->Value, 0.0L);
        // The data input goes high again before EN drops, so the 0 that follows comes from the
        // release and not from low data.
        TLogikPruefstand::Pegel(d0A, true);

        TLogikPruefstand::Pegel(enA, false);
        TLogikPruefstand::Durchlauf({&a, &b});
        EXPECT_EQ(netzA->Value, 0.0L);
        // Negative zero compares equal to 0.0, so the check above would miss it; an inverted
        // output could produce it by negating zero.
        EXPECT_FALSE(std::signbit(netzA->Value));
        EXPECT_EQ(netzB->Value, 0.0L);
    }
    (void)enB;
}

} // namespace
