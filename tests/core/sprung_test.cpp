/*
 * Exercises TBTJump, the component that takes the text on its input and keeps it in JumpString,
 * where a target with the same name on the same sheet picks it up. SprQuelle supplies texts,
 * SprZiel stands in for the target, and the fixture holds one sheet on which components run in the
 * order they were added. A typical test adds and names the components, wires them, calls reset()
 * so targets bind to their jumps, then calls pass() to move the texts. The remaining tests cover
 * the jump alone: its pins, stream record, property dialog and drawing.
 */
#include "core/sprung.h"

#include "core/platine.h"
#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "guiapp_testhelper.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A text source: one text output.
class SprQuelle : public TGrundBT {
public:
    // Has no Simuliere of its own; a test puts the text on the output with SetString before
    // calling pass().
    SprQuelle()
    {
        SetAusgangsAnz(1);
        A_Pin[0]->Text = QStringLiteral("$A");
    }
};

// What a jump target does (its own class comes with the analog components): on reset it looks
// for the jump of its name on its own sheet; each pass it gives out that jump's text.
class SprZiel : public TGrundBT {
public:
    SprZiel()
    {
        SetAusgangsAnz(1);
        A_Pin[0]->Text = QStringLiteral("$A");
        Praefix = QStringLiteral("JMPT");
    }
    // The jump is looked up only here, so a jump added or renamed later is not noticed until the
    // next reset. Without a sheet there is nothing to search and the target stays unbound.
    void Reset() override { Sprung = Schaltung ? FindeSprung(*Schaltung, getName()) : nullptr; }
    void Simuliere() override
    {
        // An unbound target leaves its output alone instead of clearing it, so an earlier text
        // remains.
        if (Sprung)
            SetString(0, Sprung->JumpString);
    }
    // Borrowed from the sheet and replaced at each Reset; null means no jump of that name was
    // found.
    TBTJump* Sprung = nullptr;
};

class Sprung : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensureTestGuiApplication());
        InitTranslations();
        // The language index is global and one test switches it, so each test starts again from
        // the German captions it expects.
        SprachIndex = 0;
    }
    // The dialog test registers a local object, which is gone by now; the global pointer must not
    // outlive it.
    void TearDown() override { SetDefaultDlg(nullptr); }

    template <class T>
    T* neu(QPoint pos, const QString& name = QString())
    {
        auto* b = new T;
        // verschieben takes an offset, not a position, hence the difference from the current Pos.
        b->verschieben(pos - b->Pos);
        if (!name.isEmpty())
            b->setName(name);
        pl.BauteilAufnehmen(b);
        return b;
    }
    // One pass over the sheet's components in list order, as the circuit runs them.
    void pass()
    {
        // The order matters: a component sees what those before it produced in this pass, and what
        // those after it produced in the previous one. Components that are not TIOBauteil are
        // skipped.
        for (TBauteil* b : pl.BauteilListe)
            if (auto* io = dynamic_cast<TIOBauteil*>(b))
                io->Simuliere();
    }
    void reset()
    {
        for (TBauteil* b : pl.BauteilListe)
            if (auto* io = dynamic_cast<TIOBauteil*>(b))
                io->Reset();
    }
    // The net numbering's result for one wire: the input reads the output.
    static void verbinde(TBTJump* j, SprQuelle* q) { j->E_Pin[0]->ConnectedTo = q->A_Pin[0]; }

    TPlatine pl;
};

TEST_F(Sprung, OneUnlabelledInputNoOutputsNoElement)
{
    TBTJump j;
    EXPECT_EQ(j.EingangsAnz(), 1);
    EXPECT_EQ(j.AusgangsAnz(), 0);
    EXPECT_TRUE(j.E_Pin[0]->Text.isEmpty());
    j.ErsetzeEingangsnamen();
    EXPECT_TRUE(j.E_Pin[0]->Text.isEmpty());
    EXPECT_TRUE(j.FrontplattenTyp.isEmpty());
    EXPECT_EQ(j.Praefix, QStringLiteral("JMP"));
    EXPECT_TRUE(j.HasteDialog);
    EXPECT_EQ(j.HelpContext, 18532);
    EXPECT_EQ(j.BiboName(), QStringLiteral("Sprung"));
    SprachIndex = 1;
    EXPECT_EQ(j.BiboName(), QStringLiteral("Jump"));
    SprachIndex = 0;
    // Its box, with the top 5 lower and the bottom 20 higher.
    const TRect r = j.TIOBauteil::MaxRect();
    EXPECT_EQ(j.MaxRect(), (TRect{r.Left, r.Top + 5, r.Right, r.Bottom - 20}));
}

TEST_F(Sprung, UnconnectedJumpPublishesAnEmptyText)
{
    auto* j = neu<TBTJump>(QPoint(300, 300));
    // A leftover text shows that the pass really overwrites it; an initially empty string would
    // prove nothing.
    j->JumpString = QStringLiteral("alt");
    pass();
    EXPECT_EQ(j->JumpString, QString());
}

TEST_F(Sprung, JumpStoresItsInputsText)
{
    auto* q = neu<SprQuelle>(QPoint(300, 300));
    auto* j = neu<TBTJump>(QPoint(600, 300));
    verbinde(j, q);
    q->SetString(0, QStringLiteral("Ventil auf"));
    pass();
    EXPECT_EQ(j->JumpString, QStringLiteral("Ventil auf"));
}

TEST_F(Sprung, TargetFollowsTheLaterOfTwoJumpsWithOneName)
{
    auto* q1 = neu<SprQuelle>(QPoint(300, 300));
    auto* q2 = neu<SprQuelle>(QPoint(300, 600));
    auto* j1 = neu<TBTJump>(QPoint(600, 300), QStringLiteral("X"));
    auto* j2 = neu<TBTJump>(QPoint(600, 600), QStringLiteral("X"));
    auto* anders = neu<TBTJump>(QPoint(600, 900), QStringLiteral("Y"));
    // Added after both jumps, so it reads their new texts within the same pass. With "eins" at j1
    // and "zwei" at j2, one pass is enough for "zwei" to reach the output.
    auto* z = neu<SprZiel>(QPoint(900, 300), QStringLiteral("X"));
    verbinde(j1, q1);
    verbinde(j2, q2);
    verbinde(anders, q1);
    q1->SetString(0, QStringLiteral("eins"));
    q2->SetString(0, QStringLiteral("zwei"));
    reset();
    EXPECT_EQ(z->Sprung, j2);
    pass();
    EXPECT_EQ(z->A_Pin[0]->StringValue(), QStringLiteral("zwei"));

    // The list holds the jumps alone, in sheet order, and keeps both that share a name.
    EXPECT_EQ(pl.GetSprungliste(), (std::vector<TBauteil*>{j1, j2, anders}));
    EXPECT_EQ(FindeSprung(pl, QStringLiteral("x")), nullptr) << "names compare exactly";
    EXPECT_EQ(FindeSprung(pl, QStringLiteral("Y")), anders);
}

TEST_F(Sprung, TargetBeforeItsJumpShowsThePreviousPass)
{
    // Added first, so it runs before the source's text reaches the jump. Pass 1 stores "a" but
    // shows the empty start value, pass 2 shows "a" while "b" is stored, and pass 3 shows "b".
    auto* z = neu<SprZiel>(QPoint(900, 300), QStringLiteral("X"));
    auto* q = neu<SprQuelle>(QPoint(300, 300));
    auto* j = neu<TBTJump>(QPoint(600, 300), QStringLiteral("X"));
    verbinde(j, q);
    reset();
    const QStringList werte = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QStringList gesehen;
    for (const QString& w : werte) {
        q->SetString(0, w);
        pass();
        gesehen << z->A_Pin[0]->StringValue();
    }
    EXPECT_EQ(gesehen, (QStringList{QString(), QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(Sprung, DeletedJumpLeavesTheListAndAnUnknownNameStaysUnbound)
{
    auto* j = neu<TBTJump>(QPoint(600, 300), QStringLiteral("X"));
    auto* z = neu<SprZiel>(QPoint(900, 300), QStringLiteral("Z"));
    reset();
    EXPECT_EQ(z->Sprung, nullptr);
    // A preset text tells "writes nothing" apart from "writes an empty text".
    z->A_Pin[0]->SetStringValue(QStringLiteral("vorher"));
    pass();
    EXPECT_EQ(z->A_Pin[0]->StringValue(), QStringLiteral("vorher")) << "an unbound target writes nothing";
    // Fills the list first, so that the deletion has an entry to remove.
    pl.GetSprungliste();
    pl.deleteBauteil(j);
    // Looks at the member itself before GetSprungliste is called again, so the removal is seen to
    // come from deleteBauteil.
    EXPECT_TRUE(pl.Sprungliste.empty());
    EXPECT_TRUE(pl.GetSprungliste().empty());
}

TEST_F(Sprung, JumpsPairOnlyWithinTheirSheet)
{
    TPlatine innen;
    auto* j = new TBTJump;
    j->setName(QStringLiteral("X"));
    innen.BauteilAufnehmen(j);
    auto* z = neu<SprZiel>(QPoint(900, 300), QStringLiteral("X"));
    reset();
    EXPECT_EQ(z->Sprung, nullptr);
    EXPECT_EQ(FindeSprung(innen, QStringLiteral("X")), j);
}

TEST_F(Sprung, NameIsTheRecordsName)
{
    TBTJump j;
    j.setName(QStringLiteral("Rückmeldung"));
    j.JumpString = QStringLiteral("not stored");
    QBuffer puffer;
    puffer.open(QIODevice::ReadWrite);
    {
        TWriter w(puffer);
        j.WriteToStream(w);
    }
    // Exactly the plain component record.
    QBuffer vergleich;
    vergleich.open(QIODevice::ReadWrite);
    {
        TWriter w(vergleich);
        // The qualified call bypasses any override in TBTJump and gives the base record to compare
        // with.
        j.TIOBauteil::WriteToStream(w);
    }
    EXPECT_EQ(puffer.data(), vergleich.data());
    // Writing left the buffer's position at the end; reading has to start at the beginning.
    puffer.seek(0);
    TBTJump k;
    {
        TReader r(puffer);
        k.ReadFromStream(r, 47);
    }
    EXPECT_EQ(k.getName(), QStringLiteral("Rückmeldung"));
    EXPECT_TRUE(k.JumpString.isEmpty());
}

TEST_F(Sprung, DialogEditsTheName)
{
    TBTJump j;
    TScriptedPropDialog dlg;
    dlg.Script = [](TScriptedPropDialog& d) {
        auto& rows = d.PropScrollBox().PropList;
        EXPECT_EQ(rows.size(), 1u);
        EXPECT_EQ(d.Caption, QStringLiteral("Sprung"));
        EXPECT_EQ(d.HelpContext, 18532);
        auto* name = dynamic_cast<TEditProp*>(rows.front().get());
        EXPECT_NE(name, nullptr);
        // The script must return an int, so gtest's ASSERT macros, which return without a value,
        // cannot be used here. The explicit check cancels with 2 before the null pointer is used.
        if (!name)
            return 2;
        EXPECT_EQ(name->Name, QStringLiteral("Name"));
        name->SetText(QStringLiteral("Alarm"));
        return 1;
    };
    SetDefaultDlg(&dlg);
    EXPECT_EQ(j.ShowDlg(), 1);
    EXPECT_EQ(j.getName(), QStringLiteral("Alarm"));
}

TEST_F(Sprung, FlagPointsAwayFromTheInput)
{
    // Box 300..400 x 300..380; the flag's tip at the middle of the right edge.
    for (bool tausch : {false, true}) {
        TBTJump j;
        j.verschieben(QPoint(300, 300) - j.Pos);
        j.SetPinTausch(tausch);
        j.Markieren(true);
        QImage bild(700, 500, QImage::Format_RGB32);
        // A new QImage has undefined contents, so without the fill the colour checks could hit
        // random pixels.
        bild.fill(Qt::white);
        {
            // The painter has to end before the pixels are read, hence its own block.
            QPainter p(&bild);
            j.Paint(p);
        }
        // The right edge at 400 is exclusive, so its last column is 399. Swapped pins mirror the
        // flag: tip at 300, straight edge at 399. The tip's row is the middle of the height, (300
        // + 380) / 2 = 340.
        const int spitze = tausch ? 300 : 399;
        const int fuss = tausch ? 399 : 300;
        EXPECT_EQ(bild.pixelColor(spitze, 340), QColor(255, 0, 0)) << tausch;
        EXPECT_EQ(bild.pixelColor(fuss, 320), QColor(255, 0, 0)) << tausch << " the flag's straight edge";
        // Near the top, the tip's column must be free of the outline colour; a plain rectangle
        // would be red here too.
        EXPECT_NE(bild.pixelColor(spitze, 310), QColor(255, 0, 0)) << tausch;
    }
}

} // namespace
