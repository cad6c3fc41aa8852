// The object tree of a circuit and the configuration window that shows it.

#include "app/objektliste.h"
#include "app_testsupport.h"
#include "base/propdialog.h"
#include "components/logic/logikregister.h"
#include "core/bauteil.h"
#include "core/klassenregister.h"
#include "core/makro.h"
#include "core/platine.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A macro that borrows its inner circuit instead of loading one. It stores only the address of
// innen, so that board has to live as long as the macro is used.
class OlTestMakro : public TMakro {
public:
    OlTestMakro(TPlatine& innen, const QString& name)
    {
        Schaltung = &innen;
        Name = name;
    }
};

class ObjektlisteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // und() creates its gates by class name, so the classes have to be in the register before
        // a test body runs.
        RegisterKernKlassen();
        RegisterLogikBauteile();
    }
    void TearDown() override
    {
        // The macros were built with Schaltung at innen or leer. Each component gets the board
        // that holds it back before the boards are destroyed, which happens in reverse order of
        // declaration: leer, innen, haupt.
        for (TPlatine* s : {&haupt, &innen, &leer})
            for (TBauteil* b : s->BauteilListe)
                b->Schaltung = s;
    }
    // Adds an AND gate to the board s. The name and the run-time flag are set before the board
    // takes the gate.
    TIOBauteil* und(TPlatine& s, const QString& name, bool laufzeit = false)
    {
        auto* b = dynamic_cast<TIOBauteil*>(BauteilKlassen().Create(QStringLiteral("TBTAnd")));
        b->setName(name);
        b->RunTimeEditable = laufzeit;
        s.BauteilAufnehmen(b);
        return b;
    }
    // Texts of the direct children only, in tree order; deeper levels are not visited.
    QStringList texte(const TObjektKnoten& k)
    {
        QStringList l;
        for (const auto& c : k.Kinder)
            l << c->Text;
        return l;
    }

    AppOrdner ordner;
    TPlatine haupt, innen, leer;
};

TEST_F(ObjektlisteTest, TreeHoldsComponentsSortedAndMacrosWithContents)
{
    und(haupt, QStringLiteral("Zeta"));
    und(haupt, QStringLiteral("Alpha"), true);
    und(innen, QStringLiteral("Innen"));
    haupt.BauteilAufnehmen(new OlTestMakro(innen, QStringLiteral("Block")));
    haupt.BauteilAufnehmen(new OlTestMakro(leer, QStringLiteral("Leer")));

    TObjektKnoten baum;
    getTreeNodes(haupt, baum, nullptr, &IstIOBauteil);
    // The prefix is read from a real gate, so the expected texts hold whatever it is. Numbers
    // follow the order of adding and not the sorting: Zeta came first and is 1, Alpha is 2 yet
    // stands first. Innen is 1 again because its own board counts for itself.
    const QString p = haupt.BauteilListe[0]->KlassenName() == QLatin1String("TBTAnd")
                          ? static_cast<TIOBauteil*>(haupt.BauteilListe[0])->Praefix
                          : QString();
    // The macro without anything inside is left out; children sorted.
    EXPECT_EQ(texte(baum), (QStringList{QStringLiteral("Alpha (") + p + QStringLiteral("2)"), QStringLiteral("Block (MCR1)"),
                                        QStringLiteral("Zeta (") + p + QStringLiteral("1)")}))
        << texte(baum).join('|').toStdString();
    ASSERT_EQ(baum.Kinder[1]->Kinder.size(), 1u);
    EXPECT_EQ(baum.Kinder[1]->Kinder[0]->Text, QStringLiteral("Innen (") + p + QStringLiteral("1)"));
    // Building the tree also links each macro to its node: Block to the second child, Leer to
    // nullptr because it has no node.
    for (TBauteil* b : haupt.BauteilListe)
        if (auto* m = dynamic_cast<TMakro*>(b))
            EXPECT_EQ(m->Node, m->Name == QStringLiteral("Block") ? baum.Kinder[1].get() : nullptr);
}

TEST_F(ObjektlisteTest, RunTimeEditableObjectsAreBoldGreenOnlyOutsideARun)
{
    und(haupt, QStringLiteral("Fest"));
    und(haupt, QStringLiteral("Frei"), true);
    TObjektliste o;
    o.SetSchaltung(&haupt);
    ASSERT_EQ(o.VTree->topLevelItemCount(), 2);
    QTreeWidgetItem* fest = o.VTree->topLevelItem(0);
    QTreeWidgetItem* frei = o.VTree->topLevelItem(1);
    EXPECT_TRUE(frei->font(0).bold());
    EXPECT_EQ(frei->foreground(0).color(), QColor(0, 128, 0));
    EXPECT_FALSE(fest->font(0).bold());
    EXPECT_EQ(fest->foreground(0).color(), QColor(Qt::black));

    // During a run only what may be changed is listed, black and normal.
    SimLaeuft = true;
    // The list is filled by SetSchaltung, so it is called again to apply the rules of a run. Only
    // Frei remains.
    o.SetSchaltung(&haupt);
    ASSERT_EQ(o.VTree->topLevelItemCount(), 1);
    EXPECT_FALSE(o.VTree->topLevelItem(0)->font(0).bold());
    EXPECT_EQ(o.VTree->topLevelItem(0)->foreground(0).color(), QColor(Qt::black));
}

TEST_F(ObjektlisteTest, DoubleClickOpensTheComponentsDialogButNotAMacros)
{
    und(innen, QStringLiteral("Innen"));
    haupt.BauteilAufnehmen(new OlTestMakro(innen, QStringLiteral("Block")));
    TScriptedPropDialog dlg;
    SetDefaultDlg(&dlg);
    TObjektliste o;
    o.SetSchaltung(&haupt);
    // VTreeDblClick works on the current item, so the item is selected first.
    o.VTree->setCurrentItem(o.VTree->topLevelItem(0)); // the macro
    o.VTreeDblClick();
    EXPECT_EQ(dlg.ShowCount, 0);
    o.VTree->setCurrentItem(o.VTree->topLevelItem(0)->child(0));
    o.VTreeDblClick();
    EXPECT_EQ(dlg.ShowCount, 1);
    // The default dialog is a global pointer and dlg ends with this test, so it is taken back
    // here.
    SetDefaultDlg(nullptr);
}

} // namespace
