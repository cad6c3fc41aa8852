/*
 * Checks how a list and a number field on the control surface turn an operator's input into the
 * output pins of their circuit components. A test creates a component in the circuit s, binds it
 * to an element on flaeche, changes the element and reads A_Pin. A changed entry list reaches the
 * component through OnItemCountChange, which Melden calls by hand; a chosen entry reaches the pins
 * in Start and Pass. A number is written when a run starts or when Return confirms it. The later
 * tests cover records and the parting of component and element.
 */
#include "panel/eingabebauteile.h"

#include "../components/logic/schaltkreis_testhelper.h"
#include "core/biboseiten.h"
#include "core/klassenregister.h"
#include "panel/bedienbauteil.h"
#include "panel/elements/auswahlliste.h"
#include "panel/elements/eingabefeld.h"
#include "panel_testsupport.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Components bound to their elements on a run-mode surface, as the main window binds them.
class EingabeBauteile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEingabeBauteile(); }

    // The entries are set after the binding and are not reported here. A test whose outputs must
    // match the number of entries calls Melden next. EXPECT is used because ASSERT would need a
    // function returning void.
    TBTAuswahlliste& Liste(const QStringList& eintraege)
    {
        auto& b = s.Neu<TBTAuswahlliste>();
        EXPECT_NE(FrontElementEinrichten(b, flaeche), nullptr);
        b.Liste()->SetEintraege(eintraege);
        return b;
    }
    static QStringList Namen(const TIOBauteil& b) // outputs top to bottom
    {
        // A_Pin[0] is the lowest output, so the walk runs backwards: a list with two data outputs
        // gives D0, D1, "$" from A_Pin[2], A_Pin[1], A_Pin[0].
        QStringList l;
        for (auto it = b.A_Pin.rbegin(); it != b.A_Pin.rend(); ++it)
            l << (*it)->Text;
        return l;
    }
    static QStringList Eintraege(int n)
    {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << QStringLiteral("e%1").arg(i);
        return l;
    }
    // What the element's dialog does when it closes: it reports its entries.
    static void Melden(TBTAuswahlliste& b)
    {
        ASSERT_TRUE(b.Liste()->OnItemCountChange);
        b.Liste()->OnItemCountChange(b.Liste());
    }

    // Members are destroyed in reverse order, so the circuit with its components goes before the
    // surface that holds their elements.
    PanelGlobals globals;
    TDesign flaeche;
    Schaltkreis s;
};

TEST_F(EingabeBauteile, OnTheControlPagesWithTheirElements)
{
    EXPECT_TRUE(BiboSeitenKlassen(QStringLiteral("bedien_d.bib")).contains(QStringLiteral("TBTAuswahlliste")));
    EXPECT_TRUE(BiboSeitenKlassen(QStringLiteral("bedien_a.bib")).contains(QStringLiteral("TBTNumEingabe")));
    // Without a report from the element the component keeps the four data outputs it starts with,
    // even for an empty list.
    auto& l = Liste({});
    EXPECT_EQ(Namen(l), (QStringList{QStringLiteral("D0"), QStringLiteral("D1"), QStringLiteral("D2"),
                                     QStringLiteral("D3"), QStringLiteral("$")}));
    EXPECT_EQ(l.Liste()->Bezeichner, QStringLiteral("LI1"));
    auto& n = s.Neu<TBTNumEingabe>();
    ASSERT_NE(FrontElementEinrichten(n, flaeche), nullptr);
    EXPECT_NE(n.Feld(), nullptr);
    EXPECT_EQ(Namen(n), QStringList{QStringLiteral("A")});
    EXPECT_EQ(n.Feld()->Bezeichner, QStringLiteral("NE1"));
    SprachIndex = 1;
    EXPECT_EQ(TBTNumEingabe().Praefix, QStringLiteral("NI"));
}

TEST_F(EingabeBauteile, DigitalOutputsFollowTheEntries)
{
    // entries, data outputs
    const std::pair<int, int> faelle[] = {{3, 2}, {5, 3}, {4, 2}, {1, 2}, {0, 2}, {9, 4}, {100000, 17}};
    auto& b = Liste({});
    for (const auto& [eintraege, daten] : faelle) {
        b.Liste()->SetEintraege(Eintraege(eintraege));
        Melden(b);
        EXPECT_EQ(b.AusgangsAnz(), daten + 1) << eintraege;
        EXPECT_EQ(Namen(b).last(), QStringLiteral("$"));
        EXPECT_EQ(Namen(b).first(), QStringLiteral("D0"));
    }
}

TEST_F(EingabeBauteile, DigitalCodeOfTheChosenEntry)
{
    auto& b = Liste({QStringLiteral("null"), QStringLiteral("eins"), QStringLiteral("zwei")});
    Melden(b);
    ASSERT_EQ(b.AusgangsAnz(), 3); // "D0" A_Pin[2], "D1" A_Pin[1], "$" A_Pin[0]
    b.Liste()->Waehle(2);
    b.Liste()->ComboChange();
    s.Start();
    s.Pass();
    // Index 2 is binary 10: D0, the low bit, stays low and D1 goes high.
    EXPECT_FALSE(Schaltkreis::Pegel(b, 2));
    EXPECT_TRUE(Schaltkreis::Pegel(b, 1));
    EXPECT_EQ(b.A_Pin[0]->StringValue(), QStringLiteral("zwei"));
    // The same entry again writes nothing.
    b.A_Pin[1]->Value = 0;
    b.A_Pin[0]->SetStringValue(QStringLiteral("fremd"));
    s.Pass();
    EXPECT_FALSE(Schaltkreis::Pegel(b, 1));
    EXPECT_EQ(b.A_Pin[0]->StringValue(), QStringLiteral("fremd"));
    // Nothing chosen: every data output high, an empty text.
    b.Liste()->Waehle(-1);
    b.Liste()->ComboChange();
    s.Pass();
    EXPECT_TRUE(Schaltkreis::Pegel(b, 2));
    EXPECT_TRUE(Schaltkreis::Pegel(b, 1));
    EXPECT_EQ(b.A_Pin[0]->StringValue(), QString());
    s.Stop();
}

TEST_F(EingabeBauteile, NothingChosenAtTheStartIsWrittenToo)
{
    auto& b = Liste({QStringLiteral("a"), QStringLiteral("b")});
    Melden(b);
    b.Liste()->Waehle(-1);
    b.Liste()->ComboChange();
    // The choice was made before the start and does not change during the run, so the first pass
    // has to write its code without waiting for a change.
    s.Start();
    s.Pass();
    EXPECT_TRUE(Schaltkreis::Pegel(b, 2));
    EXPECT_TRUE(Schaltkreis::Pegel(b, 1));
    s.Stop();
}

TEST_F(EingabeBauteile, DialogSwitchesBetweenDigitalAndAnalog)
{
    auto& b = Liste(Eintraege(6));
    SkriptDialog dlg;
    // The script runs later, inside ShowDlg, so it holds its own copy of wahl. Item 0 is digital
    // and item 1 analog.
    const auto modus = [&](int wahl) {
        dlg.Skript([wahl](TPropSheet& sh) { SkriptDialog::Zeile<TComboProp>(sh, QStringLiteral("Ausgang"))->SetItemIndex(wahl); },
                   true);
        EXPECT_EQ(b.ShowDlg(), 1);
    };
    modus(1);
    EXPECT_EQ(Namen(b), (QStringList{QStringLiteral("Z"), QStringLiteral("$")}));
    EXPECT_EQ(dlg.helpContext, 18125);
    // Analog: the index as a number.
    b.Liste()->Waehle(4);
    b.Liste()->ComboChange();
    s.Start();
    s.Pass();
    EXPECT_EQ(b.A_Pin[1]->Value, 4.0L);
    EXPECT_EQ(b.A_Pin[0]->StringValue(), QStringLiteral("e4"));
    s.Stop();
    Melden(b); // a changed list leaves analog mode alone
    EXPECT_EQ(b.AusgangsAnz(), 2);
    // Going back to digital counts the entries anew: six end at index 5, binary 101, hence three
    // data outputs.
    modus(0);
    EXPECT_EQ(Namen(b), (QStringList{QStringLiteral("D0"), QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("$")}));
}

TEST_F(EingabeBauteile, RecordKeepsTheModeAndRefusesImpossibleCounts)
{
    auto& b = Liste(Eintraege(3));
    Melden(b);
    // This component is not bound to an element, so its three outputs can only come from the
    // record.
    TBTAuswahlliste neu;
    ASSERT_TRUE(SkLese(neu, SkSchreibe(b)));
    EXPECT_EQ(neu.AusgangsAnz(), 3);
    SkQuelle eins(1);
    EXPECT_THROW(SkLese(neu, SkSchreibe(eins)), EReadError);
}

TEST_F(EingabeBauteile, NumericInputWritesOnlyWhatIsConfirmed)
{
    auto& n = s.Neu<TBTNumEingabe>();
    FrontElementEinrichten(n, flaeche);
    flaeche.SetEditing(false);
    TNumEingabe& e = *n.Feld();
    e.Edit->setText(QStringLiteral(" 7"));
    s.Start(); // the start of a run publishes what stands in the field
    EXPECT_EQ(n.A_Pin[0]->Value, 7.0L);
    // The typed text takes the place of the old one; appended to it, the result would be 712.5.
    QTest::keyClicks(e.Edit, QStringLiteral("12.5"));
    s.Pass();
    EXPECT_EQ(n.A_Pin[0]->Value, 7.0L) << "typed, not confirmed";
    QTest::keyClick(e.Edit, Qt::Key_Return);
    // No pass lies between the key and this check: confirming writes the pin at once.
    EXPECT_EQ(n.A_Pin[0]->Value, 12.5L);
    s.Stop();
    // Unbound, the element no longer calls the component.
    n.SetFrontplattenPointer(nullptr);
    EXPECT_FALSE(e.fOnSetWert);
}

TEST_F(EingabeBauteile, ElementOutlivesItsComponent)
{
    auto* b = &s.Neu<TBTAuswahlliste>();
    TFP_Element* el = FrontElementEinrichten(*b, flaeche);
    auto* l = qobject_cast<TAuswahlliste*>(el);
    ASSERT_NE(l, nullptr);
    // The component is destroyed here and b must not be used again. The list reports after a
    // cancelled dialog too, so a callback left in place would run on the destroyed component.
    s.teile.clear(); // the component goes; its element stays on the surface
    SkriptDialog dlg;
    dlg.Skript({}, false);
    l->ShowDlg(); // reports to nobody
    EXPECT_FALSE(l->OnItemCountChange);
}

} // namespace
