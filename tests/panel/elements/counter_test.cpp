/*
 * Tests the counter element: wrapping at the ends of its digit range, repainting, its settings
 * dialog, hotkeys, the settings file and its binary record. The tests set a count, let a frame
 * pass with NaechstesBild and then read the count back through getStand or the digits through
 * Ziffern. The preset, Vorgabe, links several of them, since the count falls back to it on a
 * hotkey, on loading settings without a stored count and on reading a record.
 */
#include "panel/elements/counter.h"

#include "base/hotkey.h"
#include "elements_testsupport.h"
#include "wertelemente_testhelper.h"
#include "panel/elements/rohfeld.h"
#include "platform/inifile.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "tests/support/whenmodal.h"

#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(Counter, WrapsAtBothEnds)
{
    // One row is one counter. The steps run in order on the same object, so {7, up, up, up} with
    // one digit goes through 8 and 9 to 0.
    struct Fall {
        int stellen;
        std::vector<int32_t> schritte; // values set in turn; INT32_MIN counts up, INT32_MAX down
        int32_t stand;
        const char* text;
    };
    // The two extreme values serve as markers for counting and are never passed to setStand.
    constexpr int32_t auf = INT32_MIN, ab = INT32_MAX;
    const Fall faelle[] = {
        {4, {10000}, 0, "0000"},   {4, {-1}, 9999, "9999"},     {4, {9999, auf}, 0, "0000"},
        {4, {0, ab}, 9999, "9999"}, {8, {99999999, auf}, 0, "00000000"}, {1, {7, auf, auf, auf}, 0, "0"},
        {2, {42}, 42, "42"},
    };
    for (const Fall& f : faelle) {
        TCounter c;
        c.setStellen(f.stellen);
        for (int32_t s : f.schritte) {
            if (s == auf)
                c.CountUp();
            else if (s == ab)
                c.CountDown();
            else
                c.setStand(s);
            NaechstesBild();
        }
        EXPECT_EQ(c.getStand(), f.stand) << f.text;
        EXPECT_EQ(c.Ziffern->altZiffern, QString::fromLatin1(f.text));
    }
}

TEST(Counter, ANewCountInvalidatesTheChangedCells)
{
    TCounter c;
    c.setStand(1234);
    NaechstesBild();
    // Set up after 1234 has been shown, so the region compared below is that of the step to 1235.
    Malbereiche bereiche(*c.Ziffern);
    c.setStand(1235);
    NaechstesBild();
    bereiche.Ausliefern();
    // Only the fourth cell may be repainted, as 1234 and 1235 differ in the last digit alone. The
    // corners of QRect are inclusive, hence the - 1 on the right and at the bottom.
    EXPECT_EQ(bereiche.Region, QRegion(QRect(QPoint(c.Ziffern->ZiffPos(3), 0),
                                             QPoint(c.Ziffern->ZiffPos(4) - 1, c.Ziffern->height() - 1))));
}

TEST(Counter, DialogShrinksTheDigitsAndRefusesABadPreset)
{
    SkriptDialog dlg;
    TCounter c;
    c.setStand(1234);
    NaechstesBild();
    dlg.Skript([](TPropSheet& s) { SkriptDialog::Zeile<TSpinProp>(s, QStringLiteral("Stellen"))->SetValue(2); }, true);
    c.ShowDlg();
    EXPECT_EQ(c.getStellen(), 2);
    EXPECT_EQ(c.getStand(), 99) << "1235 wraps to 0, then -1 to 99";
    EXPECT_EQ(dlg.helpContext, 18050);

    TCounter d;
    d.setStand(17);
    NaechstesBild();
    const QRgb farbe = d.Ziffern->ZiffernFarbe;
    dlg.Skript(
        [](TPropSheet& s) {
            SkriptDialog::Zeile<TSpinProp>(s, QStringLiteral("Stellen"))->SetValue(6);
            // A fraction is no valid preset. The digits and the colour in the same dialog are
            // valid, which shows that one bad field holds back the others too.
            SkriptDialog::Zeile<TEditProp>(s, QStringLiteral("Vorgabe"))->SetText(QStringLiteral("12,5"));
            SkriptDialog::Zeile<TColorProp>(s, QStringLiteral("Farbe"))->SetColor(qRgb(1, 2, 3));
        },
        true);
    // Has to be arranged before ShowDlg, because the message box opens and blocks inside that
    // call.
    WhenModal<QMessageBox>([](QMessageBox* m) { m->accept(); });
    d.ShowDlg();
    EXPECT_TRUE(d.LetzteMeldung.contains(QStringLiteral("12,5"))) << d.LetzteMeldung.toStdString();
    EXPECT_EQ(d.getStellen(), 4) << "nothing applied";
    EXPECT_EQ(d.Ziffern->Vorgabe, 0);
    EXPECT_EQ(d.Ziffern->ZiffernFarbe, farbe);
    EXPECT_EQ(d.getStand(), 17);
}

TEST(Counter, HotkeysAndSettings)
{
    TCounter c;
    c.Ziffern->Vorgabe = 50;
    c.setStand(7);
    NaechstesBild();
    struct Fall {
        int32_t aktion;
        int32_t stand;
    };
    // The order matters, as each action starts from the count left by the one before: 7 stays, up
    // to 8, down to 7, preset 50, then zero.
    const Fall faelle[] = {{0, 7}, {3, 8}, {4, 7}, {2, 50}, {1, 0}};
    THotkey& h = *c.HotKeyList[0];
    h.TheKey = 'A';
    for (const Fall& f : faelle) {
        h.Action = f.aktion;
        c.HotKeyPressed('A', {});
        c.HotKeyReleased('A', {});
        EXPECT_EQ(c.getStand(), f.stand) << f.aktion;
    }

    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("t.set")));
    c.Bezeichner = QStringLiteral("CO1");
    c.setStand(321);
    NaechstesBild();
    // With true as the last argument the result tells whether there is a saved entry: false before
    // SaveSetting, true after it.
    EXPECT_FALSE(c.LoadSetting(ini, QStringLiteral("Main"), true));
    c.SaveSetting(ini, QStringLiteral("Main"));
    EXPECT_TRUE(c.LoadSetting(ini, QStringLiteral("Main"), true));
    c.setStand(1);
    NaechstesBild();
    EXPECT_TRUE(c.LoadSetting(ini, QStringLiteral("Main"), false));
    EXPECT_EQ(c.getStand(), 321);
    // With false the call returns true even for a section that was never written, so its result
    // does not show that a count was found.
    EXPECT_TRUE(c.LoadSetting(ini, QStringLiteral("Andere"), false));
    EXPECT_EQ(c.getStand(), 50) << "no Count: the preset";
}

TEST(Counter, RecordRoundTripAndVersionGate)
{
    TCounter a;
    a.setStellen(6);
    a.Ziffern->Vorgabe = 4711;
    a.Ziffern->ZiffernFarbe = qRgb(0x10, 0x20, 0x30);
    a.SetBounds(0, 0, 200, 40);
    const QByteArray satz = ElRecord([&](TWriter& w) { a.WriteToStream(w); });
    // The record is preceded by two bytes, 6 and 47; the second is the version that ReadFromStream
    // gets below.
    FuzzKorpusAblegen("wertanzeigen", QByteArray(1, '\6') + char(47) + satz);
    TCounter b;
    ASSERT_TRUE(ElRead(satz, [&](TReader& r) { b.ReadFromStream(r, 47); }));
    EXPECT_EQ(b.getStand(), 4711) << "starts at the preset";
    EXPECT_EQ(b.getStellen(), 6);
    // Writing the copy again must give the same bytes, which also covers fields without a check of
    // their own, such as the bounds.
    EXPECT_EQ(ElRecord([&](TWriter& w) { b.WriteToStream(w); }), satz);

    // A version 39 record, written field by field in the order the reader expects: 5 becomes the
    // number of digits and 12 the count. It holds no digit colour, so white is expected below.
    const QByteArray alt = ElRecord([](TWriter& w) {
        AlterElementSatz(w, 39, 80, 32);
        RohInt16Schreiben(w, 5);
        RohInt32Schreiben(w, 12);
        RohInt16Schreiben(w, 30);
        RohInt16Schreiben(w, 90);
    });
    TCounter c;
    ASSERT_TRUE(ElRead(alt, [&](TReader& r) { c.ReadFromStream(r, 39); }));
    EXPECT_EQ(c.Ziffern->ZiffernFarbe, qRgb(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(c.getStellen(), 5);
    EXPECT_EQ(c.getStand(), 12);
}

} // namespace
