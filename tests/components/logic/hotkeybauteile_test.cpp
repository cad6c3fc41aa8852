/*
 * Tests a component that requests a front panel on a falling edge and one whose output follows a
 * hotkey. Dialog tests store a script in SkriptDialog and then call ShowDlg, which plays it on the
 * property sheet. Circuit tests place components in a Schaltkreis, start it and check the result
 * after passes or key calls. The panel callback in Dienste() and the receiver list are shared
 * state, so tests undo what they change there.
 */
#include "components/logic/hotkeybauteile.h"

#include "core/dienste.h"
#include "core/panelservice.h"
#include "schaltkreis_testhelper.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Records the panel requests instead of a front-panel window.
class HkPanelAufrufe {
public:
    HkPanelAufrufe()
    {
        // The lambda keeps a raw pointer to this object, so the destructor has to clear the
        // callback before anfragen goes away.
        Dienste().FrontplatteAktivieren = [this](int32_t a) { anfragen.push_back(a); };
    }
    ~HkPanelAufrufe() { Dienste().FrontplatteAktivieren = nullptr; }
    std::vector<int32_t> anfragen;
};

TEST(FPActivate, PanelThreeWithPrintStores4099AndShowsItInTheHint)
{
    SkSprache de;
    SkriptDialog dlg;
    TBTFPActivate a;
    EXPECT_EQ(a.FP_Nr, 1);
    // The script has to be in place before ShowDlg. Its last argument decides the outcome: true
    // gives the result 1, false gives 2.
    dlg.Skript(
        [](TPropSheet& sheet) {
            auto* nr = SkriptDialog::Zeile<TSpinProp>(sheet, QStringLiteral("Frontplatte #"));
            auto* druck = SkriptDialog::Zeile<TCheckProp>(sheet, QStringLiteral("Drucken"));
            ASSERT_TRUE(nr && druck);
            EXPECT_EQ(nr->Min, 1);
            EXPECT_EQ(nr->Max, 50);
            nr->SetValue(3);
            druck->SetChecked(true);
        },
        true);
    EXPECT_EQ(a.ShowDlg(), 1);
    // Print adds 4096 to the panel number, so one integer carries both: 4096 + 3 = 4099.
    EXPECT_EQ(a.FP_Nr, 4099);
    EXPECT_EQ(dlg.helpContext, 18580);
    // The hint shows the bare number 3, without the print part.
    EXPECT_TRUE(a.HintText().endsWith(QStringLiteral("\r# 3")));

    // Cancel keeps number and print flag.
    dlg.Skript(
        [](TPropSheet& sheet) {
            auto* nr = SkriptDialog::Zeile<TSpinProp>(sheet, QStringLiteral("Frontplatte #"));
            EXPECT_EQ(nr->Value(), 3);
            EXPECT_TRUE(SkriptDialog::Zeile<TCheckProp>(sheet, QStringLiteral("Drucken"))->Checked());
            nr->SetValue(9);
        },
        false);
    EXPECT_EQ(a.ShowDlg(), 2);
    EXPECT_EQ(a.FP_Nr, 4099);

    TBTFPActivate b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(a)));
    EXPECT_EQ(b.FP_Nr, 4099);
}

TEST(FPActivate, OnlyAFallingEdgeCallsThePanel)
{
    HkPanelAufrufe panel;
    Schaltkreis s;
    auto& q = s.Quelle();
    auto& a = s.Neu<TBTFPActivate>();
    a.FP_Nr = 4099;
    Schaltkreis::Verbinde(q, 0, a, 0);
    q.Setze(0, false);
    s.Start();
    s.Pass(); // starting low sends nothing
    q.Setze(0, true);
    s.Pass();
    s.Pass();
    EXPECT_TRUE(panel.anfragen.empty());
    q.Setze(0, false);
    s.Pass();
    s.Pass();
    EXPECT_EQ(panel.anfragen, std::vector<int32_t>{4099});

    // Without a window nothing happens.
    Dienste().FrontplatteAktivieren = nullptr;
    // This full cycle gives a second falling edge, so the unchanged count of one shows that the
    // empty callback was skipped.
    q.Setze(0, true);
    s.Pass();
    q.Setze(0, false);
    s.Pass();
    EXPECT_EQ(panel.anfragen.size(), 1u);
}

TEST(HotkeyEmpfangen, OutputHighWhileTheKeyIsHeld)
{
    Schaltkreis s;
    auto& h = s.Neu<TBTHotkey_Empfangen>();
    h.TheHotkey.TheKey = 'A';
    h.TheHotkey.TheShift = platform::ssCtrl;
    s.Start();
    EXPECT_FALSE(Schaltkreis::Pegel(h, 0));
    HotkeyEmpfaengerKeyDown('A', {});
    EXPECT_FALSE(Schaltkreis::Pegel(h, 0));
    HotkeyEmpfaengerKeyDown('A', platform::ssCtrl);
    EXPECT_TRUE(Schaltkreis::Pegel(h, 0));
    // The release arrives without Ctrl and still drops the output, so letting go of Ctrl before
    // the letter does not leave it stuck high.
    HotkeyEmpfaengerKeyUp('A', {});
    EXPECT_FALSE(Schaltkreis::Pegel(h, 0));
    HotkeyEmpfaengerKeyDown('A', platform::ssCtrl);
    s.Stop(); // the stop resets the output
    EXPECT_FALSE(Schaltkreis::Pegel(h, 0));
}

TEST(HotkeyEmpfangen, ListHoldsEveryLiveReceiver)
{
    // The list is global, so the test compares against the count found at its start.
    const size_t vorher = HotkeyEmpfaengerListe().size();
    auto* a = new TBTHotkey_Empfangen;
    {
        TBTHotkey_Empfangen b;
        EXPECT_EQ(HotkeyEmpfaengerListe().size(), vorher + 2);
    }
    ASSERT_EQ(HotkeyEmpfaengerListe().size(), vorher + 1);
    // The entries point at the TheHotkey member. With b gone, the entry of a is the last one
    // again.
    EXPECT_EQ(HotkeyEmpfaengerListe().back(), &a->TheHotkey);
    delete a;
    EXPECT_EQ(HotkeyEmpfaengerListe().size(), vorher);
}

TEST(HotkeyEmpfangen, DialogAndRecord)
{
    SkSprache en(1);
    SkriptDialog dlg;
    TBTHotkey_Empfangen h;
    dlg.Skript(
        [](TPropSheet& sheet) {
            auto* row = SkriptDialog::Zeile<THotkeyProp>(sheet, QStringLiteral("Hotkey"));
            ASSERT_NE(row, nullptr);
            EXPECT_FALSE(row->HasActions);
            // Index 12 is B and the second shift flag is Alt, as the checks after the dialog show.
            row->SetKeyIndex(12); // "B"
            row->SetShift(false, true, false);
        },
        true);
    EXPECT_EQ(h.ShowDlg(), 1);
    EXPECT_EQ(dlg.dlg.ShownCaption, QStringLiteral("Receive Hotkey"));
    EXPECT_EQ(dlg.namen, (QStringList{QStringLiteral("Hotkey"), QStringLiteral("Options"), QStringLiteral("Name"),
                                      QStringLiteral("Configurable at run-time")}));
    EXPECT_EQ(h.TheHotkey.TheKey, 'B');
    TBTHotkey_Empfangen b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(h)));
    EXPECT_EQ(b.TheHotkey.TheKey, 'B');
    EXPECT_EQ(b.TheHotkey.TheShift, platform::TShiftState(platform::ssAlt));
}

} // namespace
