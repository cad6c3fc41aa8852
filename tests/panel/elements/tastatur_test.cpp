/*
 * Key events sent to the text field Eingabe drive the keyboard element: Zeichen takes the code of
 * the character and CLK stays set until the key is really released. The tests check this path with
 * ordinary, special and characterless keys. They also show that the clear hotkey empties the field
 * without touching Zeichen, and that settings and stream records bring back what was stored.
 */
#include "panel/elements/tastatur.h"

#include "elements_testsupport.h"
#include "base/hotkey.h"
#include "platform/inifile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Key, text and auto-repeat flag can be chosen independently here. sendEvent delivers
// synchronously, so the widget has finished with the stack-allocated event when this returns.
void tastTestTaste(QWidget* w, QEvent::Type typ, int key, const QString& text, bool wiederholt = false)
{
    QKeyEvent ev(typ, key, Qt::NoModifier, text, wiederholt);
    QApplication::sendEvent(w, &ev);
}

TEST(Tastatur, CharacterCodeAndStrobeUntilTheRealRelease)
{
    TTastatur t;
    EXPECT_EQ(t.size(), QSize(128, 32));
    EXPECT_EQ(t.Zeichen, 0);
    EXPECT_FALSE(t.CLK);
    QTest::keyPress(t.Eingabe, 'A');
    EXPECT_EQ(t.Zeichen, 65);
    EXPECT_TRUE(t.TasteGedrueckt());
    tastTestTaste(t.Eingabe, QEvent::KeyRelease, Qt::Key_A, QStringLiteral("A"), true);
    EXPECT_TRUE(t.CLK) << "an auto-repeat release keeps the strobe";
    QTest::keyRelease(t.Eingabe, 'A');
    EXPECT_FALSE(t.CLK);
    EXPECT_EQ(t.Zeichen, 65);
    EXPECT_EQ(t.Eingabe->toPlainText(), QStringLiteral("A"));

    struct Fall {
        int key;
        QString text;
        uint8_t zeichen;
    };
    // The code comes from the text, not from the key: both Key_unknown rows differ only in their
    // text. 0x20AC keeps 0xAC, and 0x0100 keeps 0x00 but must still raise CLK, so a code of zero
    // counts as a keystroke.
    const Fall faelle[] = {
        {Qt::Key_Return, QStringLiteral("\r"), 13},
        {Qt::Key_Backspace, QStringLiteral("\b"), 8},
        {Qt::Key_unknown, QString(QChar(0x20AC)), 0xAC}, // only the low 8 bits
        {Qt::Key_unknown, QString(QChar(0x0100)), 0x00},
    };
    for (const Fall& f : faelle) {
        tastTestTaste(t.Eingabe, QEvent::KeyPress, f.key, f.text);
        EXPECT_EQ(t.Zeichen, f.zeichen) << f.key;
        EXPECT_TRUE(t.CLK);
        tastTestTaste(t.Eingabe, QEvent::KeyRelease, f.key, f.text);
        EXPECT_FALSE(t.CLK);
    }
    // Keys without a character change nothing.
    t.Zeichen = 77;
    // 77 is none of the codes produced above, so an unwanted write to Zeichen would show. CLK is
    // checked while the key is still down.
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Up, Qt::Key_F5, Qt::Key_Shift}) {
        QTest::keyPress(t.Eingabe, k);
        EXPECT_EQ(t.Zeichen, 77) << k;
        EXPECT_FALSE(t.CLK) << k;
        QTest::keyRelease(t.Eingabe, k);
    }
}

TEST(Tastatur, ClearHotkeyEmptiesTheFieldButKeepsTheCode)
{
    TTastatur t;
    // Stops the test here if the list is shorter, because index 4 is used below.
    ASSERT_EQ(t.HotKeyList.size(), 5u);
    QTest::keyClicks(t.Eingabe, QStringLiteral("xyz"));
    EXPECT_EQ(t.Zeichen, 'z');
    THotkey& h = *t.HotKeyList[4];
    h.TheKey = 'C';
    h.Action = 1;
    t.HotKeyPressed('C', {});
    EXPECT_TRUE(t.Eingabe->toPlainText().isEmpty());
    EXPECT_EQ(t.Zeichen, 'z');
}

TEST(Tastatur, SettingsAndRecord)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("x.EST")));
    TTastatur t;
    t.Bezeichner = QStringLiteral("KB1");
    // With true, the call reports whether an entry exists: false before SaveSetting, true after
    // it. With false it loads, and a missing entry still succeeds but replaces the 9 with 0.
    EXPECT_FALSE(t.LoadSetting(ini, QStringLiteral("M"), true));
    t.Zeichen = 9;
    EXPECT_TRUE(t.LoadSetting(ini, QStringLiteral("M"), false));
    EXPECT_EQ(t.Zeichen, 0);
    t.Zeichen = 200;
    t.SaveSetting(ini, QStringLiteral("M"));
    t.Zeichen = 0;
    EXPECT_TRUE(t.LoadSetting(ini, QStringLiteral("M"), true));
    t.LoadSetting(ini, QStringLiteral("M"), false);
    EXPECT_EQ(t.Zeichen, 200);

    t.SetBounds(0, 0, 150, 60);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(15);
    f.setItalic(true);
    t.Eingabe->setFont(f);
    t.HintergrundWieFrontplatte = false;
    t.SetHintergrundfarbe(qRgb(10, 20, 30));
    const QByteArray rec = ElRecord([&](TWriter& w) { t.WriteToStream(w); });
    TTastatur u;
    ASSERT_TRUE(ElRead(rec, [&](TReader& r) { u.ReadFromStream(r, 47); }));
    EXPECT_EQ(u.size(), QSize(150, 60));
    EXPECT_TRUE(u.Eingabe->font().italic());
    EXPECT_EQ(u.HintergrundFarbe(), qRgb(10, 20, 30));
    // Writing the restored element again must give the same bytes, which also covers recorded
    // fields that have no check of their own.
    EXPECT_EQ(ElRecord([&](TWriter& w) { u.WriteToStream(w); }), rec);
}

} // namespace
