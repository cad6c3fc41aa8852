/*
 * Puts hotkey sender, run stop, test point and jump target through short simulated runs and checks
 * what they show or ask for. A test wires a source to the component, sets a level and lets a pass
 * carry it through; edges are seen between passes, so a level change needs a pass after it.
 * Requests to the window go through callbacks in the shared Dienste(), which SysFenster fills with
 * recorders for the length of a test. Two jump tests build a TPlatine instead, since a target
 * finds its jump through the sheet.
 */
#include "components/system/systemsteuerung.h"

#include "base/format.h"
#include "base/publics.h"
#include "tests/components/logic/schaltkreis_testhelper.h"
#include "core/dienste.h"
#include "core/platine.h"
#include "core/sprung.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what the components ask of the front-panel window.
class SysFenster {
public:
    struct Taste {
        bool gedrueckt;
        uint16_t key;
        platform::TShiftState shift;
        bool operator==(const Taste&) const = default;
    };
    SysFenster()
    {
        // The lambdas capture this, so the recorder has to outlive the passes that call them; the
        // tests declare it before the circuit, so it is destroyed after it.
        Dienste().FrontplatteTaste = [this](bool g, uint16_t& k, platform::TShiftState s) {
            tasten.push_back({g, k, s});
        };
        Dienste().LaufBeenden = [this] { ++beendet; };
    }
    // Dienste() outlives the test and would otherwise keep lambdas that point at a destroyed
    // object.
    ~SysFenster()
    {
        Dienste().FrontplatteTaste = nullptr;
        Dienste().LaufBeenden = nullptr;
    }
    std::vector<Taste> tasten;
    int beendet = 0;
};

// A text source on a sheet.
class SysTextQuelle : public TGrundBT {
public:
    SysTextQuelle()
    {
        SetAusgangsAnz(1);
        // The leading $ marks a text output, so that SetString can feed a string to a jump.
        A_Pin[0]->Text = QStringLiteral("$A");
    }
};

} // namespace

TEST(HotkeySenden, FallingThenRisingEdgeIsOneKeystrokeWithTheBoundKey)
{
    SysFenster fenster;
    Schaltkreis s;
    auto& q = s.Quelle();
    auto& h = s.Neu<TBTHotkey_Senden>();
    h.TheHotkey.TheKey = 'K';
    h.TheHotkey.TheShift = platform::ssCtrl | platform::ssShift;
    Schaltkreis::Verbinde(q, 0, h, 0);
    q.Setze(0, true);
    s.Start();
    s.Pass(); // high from the start: one release, as the level differs from the initial low
    ASSERT_EQ(fenster.tasten.size(), 1u);
    EXPECT_FALSE(fenster.tasten[0].gedrueckt);
    fenster.tasten.clear();
    // A pass without a change of level sends nothing. The doubled passes below check the same: a
    // held level does not repeat the key.
    s.Pass();
    q.Setze(0, false);
    s.Pass();
    s.Pass();
    q.Setze(0, true);
    s.Pass();
    s.Pass();
    const platform::TShiftState shift = platform::ssCtrl | platform::ssShift;
    // Low presses and high releases: the falling edge gives {true, 'K'}, the rising one {false,
    // 'K'}, both with the bound shift state.
    EXPECT_EQ(fenster.tasten, (std::vector<SysFenster::Taste>{{true, 'K', shift}, {false, 'K', shift}}));

    // Without a window the edges change nothing else.
    Dienste().FrontplatteTaste = nullptr;
    q.Setze(0, false);
    s.Pass();
    EXPECT_EQ(fenster.tasten.size(), 2u);
}

TEST(HotkeySenden, RecordKeepsTheBindingAndRefusesWrongPins)
{
    SkSprache de;
    TBTHotkey_Senden a;
    a.TheHotkey.TheKey = 0x70;
    a.TheHotkey.TheShift = platform::ssAlt;
    a.ErsetzeEingangsnamen();
    EXPECT_EQ(a.E_Pin[0]->Text, QStringLiteral("|SND"));
    TBTHotkey_Senden b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(a)));
    EXPECT_EQ(b.TheHotkey.TheKey, 0x70);
    EXPECT_EQ(b.TheHotkey.TheShift, platform::TShiftState(platform::ssAlt));

    TBTJumpTarget falsch; // no input, one output
    EXPECT_ANY_THROW(SkLese(b, SkSchreibe(falsch)));
}

TEST(SimStop, FallingEdgeEndsTheRunOnce)
{
    SysFenster fenster;
    Schaltkreis s;
    auto& q = s.Quelle();
    auto& stop = s.Neu<TBTStop>();
    Schaltkreis::Verbinde(q, 0, stop, 0);
    q.Setze(0, false);
    s.Start();
    s.Pass(); // low from the start ends nothing
    EXPECT_EQ(fenster.beendet, 0);
    q.Setze(0, true);
    s.Pass();
    q.Setze(0, false);
    s.Pass();
    s.Pass();
    EXPECT_EQ(fenster.beendet, 1);

    // A new run starts with the edge memory low again.
    s.Stop();
    q.Setze(0, false);
    s.Start();
    s.Pass();
    EXPECT_EQ(fenster.beendet, 1);

    Dienste().LaufBeenden = nullptr; // no window: nothing happens
    q.Setze(0, true);
    s.Pass();
    q.Setze(0, false);
    s.Pass();
    EXPECT_EQ(fenster.beendet, 1);
}

TEST(Testpunkt, ShowsThreeDigitsWhileRunningAndTestWhenStopped)
{
    // DecimalSeparator is shared by the whole program, so the old value is put back at the end for
    // later tests.
    const QChar alt = DecimalSeparator;
    Schaltkreis s;
    auto& q = s.Quelle();
    auto& tp = s.Neu<TBTTestpunkt>();
    tp.StatusZeichnen = true;
    Schaltkreis::Verbinde(q, 0, tp, 0);
    q.SetzeWert(0, 3.14159L);
    EXPECT_EQ(tp.Anzeige(), QStringLiteral("TEST"));
    s.Start();
    s.Pass();
    // The text is built with the current separator at each call: 3.14159 shows as 3,14 and then as
    // 3.14 without another pass.
    for (const QChar trenner : {QChar(u','), QChar(u'.')}) {
        DecimalSeparator = trenner;
        EXPECT_EQ(tp.Anzeige(), QStringLiteral("3") + trenner + QStringLiteral("14"));
    }
    tp.StatusZeichnen = false; // state drawing off
    EXPECT_EQ(tp.Anzeige(), QStringLiteral("TEST"));
    tp.StatusZeichnen = true;
    s.Stop();
    EXPECT_EQ(tp.Anzeige(), QStringLiteral("TEST"));
    DecimalSeparator = alt;

    // The reset makes the next state drawing repaint even when the value stayed.
    tp.Reset();
    EXPECT_NE(tp.SpannungAlt, tp.Spannung);
    const TRect r = tp.TIOBauteil::MaxRect();
    EXPECT_EQ(tp.MaxRect(), (TRect{r.Left, r.Top + 20, r.Right, r.Bottom - 20}));
}

TEST(JumpTarget, FollowsTheLaterJumpOfItsNameAndLeavesTheOutputAloneWithout)
{
    SkSprache de;
    TPlatine pl;
    // Names the component before the sheet takes it up and hands the pointer back. Without a name
    // given, the component keeps its default.
    const auto neu = [&pl](TIOBauteil* b, const QString& name = {}) {
        if (!name.isEmpty())
            b->setName(name);
        pl.BauteilAufnehmen(b);
        return b;
    };
    auto* q1 = static_cast<SysTextQuelle*>(neu(new SysTextQuelle));
    auto* q2 = static_cast<SysTextQuelle*>(neu(new SysTextQuelle));
    auto* z = static_cast<TBTJumpTarget*>(neu(new TBTJumpTarget, QStringLiteral("A")));
    auto* j1 = static_cast<TBTJump*>(neu(new TBTJump, QStringLiteral("A")));
    auto* j2 = static_cast<TBTJump*>(neu(new TBTJump, QStringLiteral("A")));
    auto* ohne = static_cast<TBTJumpTarget*>(neu(new TBTJumpTarget, QStringLiteral("a")));
    j1->E_Pin[0]->ConnectedTo = q1->A_Pin[0];
    j2->E_Pin[0]->ConnectedTo = q2->A_Pin[0];

    const auto pass = [&pl] {
        for (TBauteil* b : pl.BauteilListe)
            if (auto* io = dynamic_cast<TIOBauteil*>(b)) // the sheet holds pin segments too
                io->Simuliere();
    };
    // Pairing happens in Reset, so it runs only after the components are on the sheet. Of the two
    // jumps named A the later one, j2, is taken.
    for (TBauteil* b : pl.BauteilListe)
        if (auto* io = dynamic_cast<TIOBauteil*>(b))
            io->Reset();
    EXPECT_EQ(z->FromJump, j2);
    EXPECT_EQ(ohne->FromJump, nullptr); // names match case-sensitively
    q1->SetString(0, QStringLiteral("eins"));
    q2->SetString(0, QStringLiteral("zwei"));
    ohne->SetString(0, QStringLiteral("vorher"));
    pass(); // the target comes before its jump: one pass behind
    EXPECT_EQ(z->A_Pin[0]->StringValue(), QString());
    // j2 took "zwei" over in the first pass, after z had already run, so this pass is the one that
    // brings it to z's output.
    pass();
    EXPECT_EQ(z->A_Pin[0]->StringValue(), QStringLiteral("zwei"));
    EXPECT_EQ(ohne->A_Pin[0]->StringValue(), QStringLiteral("vorher"));
}

TEST(JumpTarget, NewTargetIsUnnamedAndHasOneTextOutput)
{
    SkSprache de;
    TBTJumpTarget z;
    EXPECT_EQ(z.getName(), QStringLiteral("?"));
    z.ErsetzeAusgangsnamen();
    ASSERT_EQ(z.AusgangsAnz(), 1);
    EXPECT_EQ(z.A_Pin[0]->Text, QStringLiteral("$"));
    EXPECT_EQ(z.EingangsAnz(), 0);
    EXPECT_EQ(z.BiboName(), QStringLiteral("Sprung (Ziel)"));
    z.Reset(); // on no sheet: unpaired, no fault
    z.Simuliere();
    EXPECT_EQ(z.FromJump, nullptr);
}

TEST(JumpTarget, DialogListsTheSheetsJumpsAndNothingChosenMeansUnnamed)
{
    SkSprache de;
    SkriptDialog dlg;
    TPlatine pl;
    for (const char* n : {"Pumpe", "Ventil"}) {
        auto* j = new TBTJump;
        j->setName(QString::fromLatin1(n));
        pl.BauteilAufnehmen(j);
    }
    auto* z = new TBTJumpTarget;
    z->setName(QStringLiteral("Ventil"));
    pl.BauteilAufnehmen(z);

    struct Fall {
        int wahl; // -1: nothing chosen
        bool ok;
        const char* name;
    };
    // The cases build on each other, as z keeps its name between them: cancelling leaves Ventil
    // although row 0 was picked, OK with row 0 gives Pumpe, and OK with no row gives the unnamed
    // mark ?.
    for (const Fall f : {Fall{0, false, "Ventil"}, Fall{0, true, "Pumpe"}, Fall{-1, true, "?"}}) {
        // The box cannot report -2, so the check below fails if the script did not run.
        int vorher = -2;
        // The script is laid down first and runs while ShowDlg has the dialog open; f.ok decides
        // whether it closes with OK or is cancelled.
        dlg.Skript(
            [&](TPropSheet& sheet) {
                auto* row = SkriptDialog::Zeile<TComboProp>(sheet, QStringLiteral("Sprung"));
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(row->Items(), QStringList({"Pumpe", "Ventil"}));
                vorher = row->ItemIndex();
                row->SetItemIndex(f.wahl);
            },
            f.ok);
        const QString alt = z->getName();
        z->ShowDlg();
        // The box opens on the row of the current name, which is 1, 1 and 0 over the three cases.
        EXPECT_EQ(vorher, alt == QStringLiteral("Ventil") ? 1 : alt == QStringLiteral("Pumpe") ? 0 : -1);
        EXPECT_EQ(z->getName(), QString::fromLatin1(f.name));
    }
    EXPECT_EQ(dlg.helpContext, 18532);
    EXPECT_EQ(dlg.caption, QStringLiteral("Sprung (Ziel)"));
}
