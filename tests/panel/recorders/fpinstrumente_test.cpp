/*
 * Drives two recorder panel elements, an oscilloscope and a logic analyser, through hotkeys, web
 * requests, settings files, record streams and the property dialog, then reads the outcome from
 * the widgets and fields of the window docked in them. Gedockt builds a new element and window for
 * each use, so nothing carries over between tests, while the steps inside one test often build on
 * the state left by the step before. Elements with no window go through the same calls, which then
 * only have to return. Two tests also pass their records to the fuzz corpus helper.
 */
#include "panel/recorders/fpinstrumente.h"

#include "base/hotkey.h"
#include "panel/recorders/analyser.h"
#include "panel/recorders/oszillograph.h"
#include "panel/recorders/rohwerte.h"
#include "platform/inifile.h"
#include "recorders_testsupport.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "tests/panel/elements/elements_testsupport.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// An element with its window docked, as the component binds them.
template <class E, class F>
struct Gedockt {
    // The name is set before docking and becomes part of the settings section: prefix "S" and name
    // "X1" give "S.X1". The element is shown last because Qt's isVisible() is false for a widget
    // with a hidden ancestor, and later checks ask for the visibility of SB_Start.
    Gedockt()
    {
        el = std::make_unique<E>();
        el->Bezeichner = QStringLiteral("X1");
        fenster = new F;
        el->Andocken(fenster);
        el->show();
    }
    // Rebinds slot 0 to the wanted action and sends both press and release, so no key stays held
    // when the next call rebinds the same slot.
    void druecke(int Aktion)
    {
        THotkey& h = *el->HotKeyList[0];
        h.Action = Aktion;
        h.TheKey = 'K';
        el->HotKeyPressed('K', {});
        el->HotKeyReleased('K', {});
    }
    std::unique_ptr<E> el;
    // Raw pointer to the window handed to Andocken(); nothing in this struct deletes it.
    F* fenster;
};
using ScopeEl = Gedockt<TFP_Scope, TOscillograph>;
using AnalyserEl = Gedockt<TFP_Analyser, TMyAnalyser>;

TEST(FPScope, Hotkeys)
{
    ScopeEl g;
    TOscillograph* o = g.fenster;
    ASSERT_EQ(g.el->HotKeyList.size(), 10u);
    // There are ten key slots but eleven actions, because an action number is an index into this
    // list: entry 7, "= TGS", is the action 7 that steps the trigger list below.
    ASSERT_EQ(g.el->HotKeyActions->size(), 11);
    EXPECT_EQ(g.el->HotKeyActions->at(7), QStringLiteral("= TGS"));
    // Actions come in down/up pairs: 1 and 2 for range A, 3 and 4 for range B, 5 and 6 for the
    // time base. These stop at the ends of their lists (0 stays 0, 33 stays 33, 12 stays 12),
    // whereas action 7 wraps from 4 to 0.
    const struct {
        int Aktion;
        QComboBox* Liste;
        int Vorher, Nachher;
    } faelle[] = {
        {1, o->RangeACombo, 5, 4},   {1, o->RangeACombo, 0, 0},   {2, o->RangeACombo, 33, 33}, {2, o->RangeACombo, 18, 19},
        {3, o->RangeBCombo, 18, 17}, {4, o->RangeBCombo, 32, 33}, {5, o->CB_TimeBase, 4, 3},   {6, o->CB_TimeBase, 12, 12},
        {7, o->TriggerCombo, 4, 0},  {7, o->TriggerCombo, 1, 2},
    };
    for (const auto& f : faelle) {
        f.Liste->setCurrentIndex(f.Vorher);
        g.druecke(f.Aktion);
        EXPECT_EQ(f.Liste->currentIndex(), f.Nachher) << f.Aktion << " from " << f.Vorher;
    }
    // The values fit three list entries per decade starting from 1e-6 at index 0. Range A ended at
    // index 19, six decades and one step up, which is 2; range B ended at 33, eleven decades up,
    // which is 100000.
    EXPECT_DOUBLE_EQ(o->fRangeA, 2);     // the change handler ran
    EXPECT_DOUBLE_EQ(o->fRangeB, 100000);

    // "= T+" at 1 ms: the index stays, the handler still ends the sweep.
    o->CB_TimeBase->setCurrentIndex(0);
    o->SetAufnahme(true);
    g.druecke(5);
    EXPECT_EQ(o->CB_TimeBase->currentIndex(), 0);
    EXPECT_FALSE(o->fAufnahme);
    g.druecke(8);
    EXPECT_FALSE(o->fTriggerPositiv);
    // The trigger list still stands at index 2 from the last table row, and the start hotkey is
    // taken there. The flag also has to outlast the key release that druecke() sends.
    g.druecke(9);
    EXPECT_TRUE(o->StartTaste);
}

TEST(FPScope, WebSubmitNeedsRunTimeEditable)
{
    ScopeEl g;
    TOscillograph* o = g.fenster;
    // Index 2 differs from both the submitted 4 and the fallback 0, so an ignored submit can be
    // told from an applied one.
    o->setTriggerIndex(2);
    g.el->OnWebSubmit(QStringLiteral("T4"));
    g.el->OnWebSubmit(QStringLiteral("2.5"));
    EXPECT_EQ(o->getTriggerIndex(), 2);
    EXPECT_EQ(double(o->TriggerSchwelle), 0);

    g.el->RunTimeEditable = true;
    // The first letter picks the list and the rest is the index. "Tx" moves the trigger list from
    // 4 to 0 and a bare "B" selects 0, while "I13", one past the end, leaves the time base at 12.
    // The rows share one window, so their order matters.
    const struct {
        const char* Wert;
        QComboBox* Liste;
        int Index;
    } faelle[] = {
        {"T4", o->TriggerCombo, 4}, {"Tx", o->TriggerCombo, 0}, {"T9", o->TriggerCombo, 0}, {"T-1", o->TriggerCombo, 0},
        {"A18", o->RangeACombo, 18}, {"B", o->RangeBCombo, 0}, {"I12", o->CB_TimeBase, 12}, {"I13", o->CB_TimeBase, 12},
    };
    for (const auto& f : faelle) {
        g.el->OnWebSubmit(QString::fromLatin1(f.Wert));
        EXPECT_EQ(f.Liste->currentIndex(), f.Index) << f.Wert;
    }
    EXPECT_DOUBLE_EQ(o->fRangeA, 1);
    EXPECT_DOUBLE_EQ(o->fRangeB, 1e-6);
    // Text without a list letter is the trigger level. Comma and point both work as decimal
    // separator, and a unit after the number is tolerated. 2.5 and -0.75 are exact in binary, so
    // they can be compared without a tolerance.
    g.el->OnWebSubmit(QStringLiteral("2,5"));
    EXPECT_EQ(double(o->TriggerSchwelle), 2.5);
    g.el->OnWebSubmit(QStringLiteral("-0.75 V"));
    EXPECT_EQ(double(o->TriggerSchwelle), -0.75);
    // An empty submit has neither letter nor number; the call only has to return.
    g.el->OnWebSubmit(QString());
}

TEST(FPScope, WebActionsOnlyWhatThePanelOffers)
{
    ScopeEl g;
    TOscillograph* o = g.fenster;
    o->setTriggerIndex(0);
    g.el->OnWebAction(6); // no start button outside "MAN"
    EXPECT_FALSE(o->StartTaste);
    o->setTriggerIndex(1);
    g.el->OnWebAction(6);
    EXPECT_TRUE(o->StartTaste);
    // Action 16 switches the tools: the first call hides them and blocks action 4, and after the
    // second one action 4 flips the edge.
    g.el->OnWebAction(16);
    EXPECT_FALSE(o->ToolsVisible());
    g.el->OnWebAction(4); // the edge button is hidden with the tools
    EXPECT_TRUE(o->fTriggerPositiv);
    g.el->OnWebAction(16);
    g.el->OnWebAction(4);
    EXPECT_FALSE(o->fTriggerPositiv);

    QStringList seite;
    // The map is read with the tools shown and the trigger at index 1, the state in which the
    // start and edge actions were both accepted above.
    g.el->GetWebActions(seite);
    const QString html = seite.join(QLatin1Char('\n'));
    EXPECT_TRUE(seite.first().startsWith(QStringLiteral("<img src=\"\\TempFiles\\")));
    EXPECT_TRUE(seite.first().contains(QStringLiteral("border=\"0\" alt=\"2-Kanal-Scope\" usemap=\"#")));
    EXPECT_EQ(html.count(QStringLiteral("<area")), 4);
    EXPECT_EQ(seite.last(), QStringLiteral("</map>"));

    QStringList form;
    g.el->GetDetailedContent(form);
    // The form depends on RunTimeEditable, the same flag that decides whether OnWebSubmit() takes
    // a value.
    EXPECT_FALSE(form.join(QString()).contains(QStringLiteral("/Submit")));
    g.el->RunTimeEditable = true;
    o->TriggerSchwelle = 1.5L;
    form.clear();
    g.el->GetDetailedContent(form);
    const QString f = form.join(QLatin1Char('\n'));
    EXPECT_TRUE(f.contains(QStringLiteral("<form action=\"/Submit\">")));
    // The input field is one and a half times as wide as the trigger list, rounded to whole
    // pixels: a list of 80 pixels gives 120.
    const long breite = std::lrint(o->TriggerCombo->width() * 1.5);
    EXPECT_TRUE(f.contains(QStringLiteral("<input style=\"width:%1px;\" name=\"Client").arg(breite)));
    // Only the leading 1 of the level 1.5 is matched, which leaves the decimal separator open.
    EXPECT_TRUE(f.contains(QStringLiteral("type=\"text\" size=\"30\" maxlength=\"30\" Value=\"1")));
    EXPECT_TRUE(f.contains(QStringLiteral("> Trigger Volt</BR>")));
    // The option values use the letter and index form that OnWebSubmit() reads back.
    for (const char* code : {"\"T0", "\"I0", "\"A0", "\"B0"})
        EXPECT_TRUE(f.contains(QString::fromLatin1(code))) << code;
}

TEST(FPScope, SettingsRoundTrip)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("a.EST")));
    ScopeEl g;
    TOscillograph* o = g.fenster;
    // With true as the last argument LoadSetting() reports whether the settings are there: false
    // before the save, true after it.
    EXPECT_FALSE(g.el->LoadSetting(ini, QStringLiteral("S"), true));
    o->CB_TimeBase->setCurrentIndex(7);
    o->setTriggerIndex(3);
    o->setTriggerPositiv(false);
    o->RangeACombo->setCurrentIndex(10);
    o->RangeBCombo->setCurrentIndex(25);
    o->setToolsVisible(false);
    o->TriggerSchwelle = 0.125L;
    g.el->SaveSetting(ini, QStringLiteral("S"));
    EXPECT_TRUE(g.el->LoadSetting(ini, QStringLiteral("S"), true));

    ScopeEl h;
    h.el->Bezeichner = QStringLiteral("X1");
    ASSERT_TRUE(h.el->LoadSetting(ini, QStringLiteral("S"), false));
    TOscillograph* p = h.fenster;
    EXPECT_EQ(p->CB_TimeBase->currentIndex(), 7);
    EXPECT_EQ(p->getTriggerIndex(), 3);
    EXPECT_FALSE(p->fTriggerPositiv);
    EXPECT_EQ(p->RangeACombo->currentIndex(), 10);
    EXPECT_EQ(p->RangeBCombo->currentIndex(), 25);
    EXPECT_FALSE(p->ToolsVisible());
    EXPECT_EQ(double(p->TriggerSchwelle), 0.125);
    // Loading has to update the numeric ranges along with the list positions: index 10 stands for
    // 2e-3 and index 25 for 200.
    EXPECT_DOUBLE_EQ(p->fRangeA, 2e-3);
    EXPECT_DOUBLE_EQ(p->fRangeB, 200);
}

TEST(FPScope, RecordAndEmptyFrame)
{
    TFP_Scope leer; // no window docked: nothing may reach for one
    EXPECT_EQ(leer.size(), QSize(320, 192));
    for (int a = 0; a <= 10; ++a)
        leer.HotKeyDown(a), leer.HotKeyUp(a);
    QStringList l;
    leer.GetDetailedContent(l);
    leer.GetWebActions(l);
    leer.OnWebAction(4);
    // Made editable so that the submit gets past the RunTimeEditable check and reaches the code
    // that would need a window.
    leer.RunTimeEditable = true;
    leer.OnWebSubmit(QStringLiteral("T1"));
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("a.EST")));
    leer.SaveSetting(ini, QStringLiteral("S"));
    // The load reports false for an element without a window, even straight after SaveSetting().
    EXPECT_FALSE(leer.LoadSetting(ini, QStringLiteral("S"), false));
    const QImage b = ElBild(leer, qRgb(1, 2, 3));
    EXPECT_EQ(b.size(), QSize(320, 192));

    leer.SetBounds(5, 6, 333, 222);
    const QByteArray data = ElRecord([&](TWriter& w) { leer.WriteToStream(w); });
    // The second byte, 0x2f, is 47, the version passed to ReadFromStream() below; the first is 0
    // for scope records and 1 for analyser records. The explicit length 2 is needed because a
    // plain C string would end at the zero byte.
    FuzzKorpusAblegen("instrumente", QByteArray("\x00\x2f", 2) + data);
    ScopeEl g;
    ASSERT_TRUE(ElRead(data, [&](TReader& r) { g.el->ReadFromStream(r, 47); }));
    EXPECT_EQ(g.el->size(), QSize(333, 222));
    // Reading a record resizes the docked window too, to the element's size less the border on
    // both sides.
    EXPECT_EQ(g.fenster->size(), QSize(333 - 2 * g.el->Rand(), 222 - 2 * g.el->Rand()));
}

// --- analyser element ---

TEST(FPAnalyser, Hotkeys)
{
    AnalyserEl g;
    TMyAnalyser* a = g.fenster;
    EXPECT_EQ(g.el->HotKeyActions->size(), 10);
    // Actions 1 and 2 step the list that belongs to the current clock mode. In system mode two
    // presses from index 8 give 9 and 9 again, as the list ends there; after action 4 the same
    // keys move the time base.
    a->CB_Systemtakt->setCurrentIndex(8);
    g.druecke(1);
    g.druecke(1);
    EXPECT_EQ(a->CB_Systemtakt->currentIndex(), 9);
    g.druecke(4); // "Time"
    EXPECT_TRUE(a->RB_Time->isChecked());
    EXPECT_TRUE(a->CB_TimeBase->isEnabled());
    g.druecke(2);
    EXPECT_EQ(a->CB_TimeBase->currentIndex(), 0);
    g.druecke(1);
    EXPECT_EQ(a->CB_TimeBase->currentIndex(), 1);
    a->SetAufnahme(true);
    g.druecke(5); // "Ext" ends the recording
    EXPECT_FALSE(a->fAufnahme);
    // With "Ext" selected neither list belongs to the mode, so both keep their index, 1 and 9.
    g.druecke(1);
    g.druecke(2);
    EXPECT_EQ(a->CB_TimeBase->currentIndex(), 1);
    EXPECT_EQ(a->CB_Systemtakt->currentIndex(), 9);
    // Index 10 is the last trigger entry, so action 7 wraps to 0, where the start button is shown.
    a->setTriggerIndex(10);
    g.druecke(7);
    EXPECT_EQ(a->getTriggerIndex(), 0);
    EXPECT_TRUE(a->SB_Start->isVisible());
    g.druecke(6);
    EXPECT_FALSE(a->fTriggerPositiv);
    g.druecke(8);
    EXPECT_TRUE(a->StartTaste);
    g.druecke(3);
    EXPECT_TRUE(a->RB_System->isChecked());
}

TEST(FPAnalyser, WebSubmit)
{
    AnalyserEl g;
    TMyAnalyser* a = g.fenster;
    g.el->OnWebSubmit(QStringLiteral("K2"));
    EXPECT_TRUE(a->RB_System->isChecked());
    g.el->RunTimeEditable = true;
    // The rows run in order on one window, and several check that the previous value survived:
    // "K5", "S10" and "T11" are past the end and change nothing, nor does the unknown letter in
    // "Z1". An unreadable number counts as 0, so "Kx" goes back to system mode.
    const struct {
        const char* Wert;
        std::function<bool()> Pruefung;
    } faelle[] = {
        {"K2", [a] { return a->RB_Ext->isChecked(); }},
        {"K5", [a] { return a->RB_Ext->isChecked(); }},
        {"Kx", [a] { return a->RB_System->isChecked() && a->CB_Systemtakt->isEnabled(); }},
        {"S3", [a] { return a->CB_Systemtakt->currentIndex() == 3; }},
        {"S10", [a] { return a->CB_Systemtakt->currentIndex() == 3; }},
        {"I6", [a] { return a->CB_TimeBase->currentIndex() == 6; }},
        {"T10", [a] { return a->getTriggerIndex() == 10 && !a->SB_Start->isVisible(); }},
        {"T11", [a] { return a->getTriggerIndex() == 10; }},
        {"Z1", [a] { return a->getTriggerIndex() == 10; }},
    };
    for (const auto& f : faelle) {
        g.el->OnWebSubmit(QString::fromLatin1(f.Wert));
        EXPECT_TRUE(f.Pruefung()) << f.Wert;
    }
    QStringList form;
    g.el->GetDetailedContent(form);
    // On a string list contains() needs a whole entry to match, so these lines are compared in
    // full. K0 is the selected one because "Kx" put the mode back to system.
    EXPECT_TRUE(form.contains(QStringLiteral("<option VALUE=\"K0\"selected>Sys")));
    EXPECT_TRUE(form.contains(QStringLiteral("<option VALUE=\"K2\">Ext")));
    EXPECT_TRUE(form.contains(QStringLiteral("</select> Clock mode</BR>")));
    const QString f = form.join(QString());
    for (const char* code : {"\"T0", "\"S0", "\"I0"})
        EXPECT_TRUE(f.contains(QString::fromLatin1(code))) << code;

    // Index 10 hid the start button in the table above; index 0 brings it back, so web action 6 is
    // accepted.
    a->setTriggerIndex(0);
    g.el->OnWebAction(6);
    EXPECT_TRUE(a->StartTaste);
    QStringList karte;
    g.el->GetWebActions(karte);
    EXPECT_EQ(karte.join(QString()).count(QStringLiteral("<area")), 4);
}

TEST(FPAnalyser, SettingsRoundTripAndRenamedChannels)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("a.EST")));
    AnalyserEl g;
    TMyAnalyser* a = g.fenster;
    a->setTriggerPositiv(false);
    a->setToolsVisible(false);
    a->setTriggerIndex(6);
    a->RB_Time->setChecked(true);
    // In Qt setChecked() does not emit clicked(), so the click handler is called by hand.
    a->RB_TimeClick();
    a->CB_Systemtakt->setCurrentIndex(2);
    a->CB_TimeBase->setCurrentIndex(5);
    for (size_t i = 0; i < 8; ++i) {
        a->Text[i]->setText(QStringLiteral("Bit %1").arg(i));
        a->Kanal[i]->Farbe = QColor(int(i) * 30, 0, 255);
    }
    g.el->SaveSetting(ini, QStringLiteral("S"));
    EXPECT_TRUE(g.el->LoadSetting(ini, QStringLiteral("S"), true));
    // A single absent key is enough for the check to report false.
    ini.deleteKey(QStringLiteral("S.X1"), QStringLiteral("ChColour7"));
    EXPECT_FALSE(g.el->LoadSetting(ini, QStringLiteral("S"), true));
    // Colours are stored with blue in the high byte, so 0xFF0000 loads as QColor(0, 0, 255).
    // Channel 7 was saved with red 210, so the later check proves that this written value was
    // read.
    ini.writeInteger(QStringLiteral("S.X1"), QStringLiteral("ChColour7"), 0xFF0000);

    AnalyserEl h;
    TMyAnalyser* b = h.fenster;
    b->setTriggerIndex(6);
    ASSERT_TRUE(h.el->LoadSetting(ini, QStringLiteral("S"), false));
    EXPECT_FALSE(b->fTriggerPositiv);
    EXPECT_FALSE(b->ToolsVisible());
    EXPECT_TRUE(b->RB_Time->isChecked() && !b->RB_System->isChecked());
    EXPECT_EQ(b->CB_Systemtakt->currentIndex(), 2);
    EXPECT_EQ(b->CB_TimeBase->currentIndex(), 5);
    EXPECT_EQ(b->Kanal[3]->Farbe, QColor(90, 0, 255));
    EXPECT_EQ(b->Kanal[7]->Farbe, QColor(0, 0, 255));
    // The list is rebuilt with the new names; the mode stays.
    EXPECT_EQ(b->getTriggerIndex(), 6);
    // Index 6 names channel 3, which fits three fixed entries followed by the channels.
    EXPECT_EQ(b->TriggerCombo->itemText(6), QStringLiteral("Bit 3"));
}

TEST(FPAnalyser, RecordVersions)
{
    TFP_Analyser quelle;
    quelle.SetBounds(0, 0, 350, 250);
    const QByteArray neu = ElRecord([&](TWriter& w) { quelle.WriteToStream(w); });
    // Version 2: the element record alone.
    const QByteArray alt = ElRecord([&](TWriter& w) {
        w.WriteInteger(0);
        w.WriteBoolean(false);
    });
    FuzzKorpusAblegen("instrumente", QByteArray("\x01\x2f", 2) + neu);
    FuzzKorpusAblegen("instrumente", QByteArray("\x01\x02", 2) + alt);
    AnalyserEl g;
    ASSERT_TRUE(ElRead(neu, [&](TReader& r) { g.el->ReadFromStream(r, 47); }));
    EXPECT_EQ(g.el->size(), QSize(350, 250));
    ASSERT_TRUE(ElRead(alt, [&](TReader& r) { g.el->ReadFromStream(r, 2); }));
    // A version 2 record holds no size. The element was 350 by 250 from the read before, so 400 by
    // 300 must have been set while reading the old version.
    EXPECT_EQ(g.el->size(), QSize(400, 300));
}

TEST(FPAnalyser, BackgroundGoesToTheDisplay)
{
    AnalyserEl g;
    g.el->SetHintergrundfarbe(qRgb(10, 20, 30));
    EXPECT_EQ(g.fenster->P_Display->palette().color(QPalette::Window), QColor(10, 20, 30));
    TFP_Analyser leer;
    // Without a window there is no display to colour; this and the calls after it only have to
    // return and leave the default size.
    leer.SetHintergrundfarbe(qRgb(1, 2, 3));
    for (int a = 0; a <= 9; ++a)
        leer.HotKeyDown(a), leer.HotKeyUp(a);
    leer.RunTimeEditable = true;
    leer.OnWebSubmit(QStringLiteral("K1"));
    QStringList l;
    leer.GetDetailedContent(l);
    EXPECT_EQ(leer.size(), QSize(320, 192));
}

TEST(FPAnalyser, DialogRenamesChannels)
{
    SkriptDialog dlg;
    AnalyserEl g;
    // The script is set up before ShowDlg() and runs on the dialog's property sheet; true closes
    // it with OK, for which ShowDlg() returns 1.
    dlg.Skript(
        [](TPropSheet& s) {
            SkriptDialog::Zeile<TEditProp>(s, QStringLiteral("Kanal 2"))->SetText(QStringLiteral("Clock"));
        },
        true);
    EXPECT_EQ(g.el->ShowDlg(), 1);
    // Row names count from zero like the array, so "Kanal 2" is Text[2]. After the rename the
    // label must still have its channel's colour.
    EXPECT_EQ(g.fenster->Text[2]->text(), QStringLiteral("Clock"));
    EXPECT_EQ(g.fenster->Text[2]->palette().color(QPalette::WindowText), g.fenster->Kanal[2]->Farbe);
}

} // namespace
