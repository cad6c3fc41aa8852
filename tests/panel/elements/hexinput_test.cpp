/*
 * Checks a one-digit hex input: how its value steps and wraps, where its buttons sit, how records
 * and settings restore it, and how transparency recolours the button captions. Each test builds
 * its own element, drives it by clicks, keys, wheel, web actions or stored data, and then looks at
 * the result. Value and displayed character are compared side by side, so a step that updates one
 * without the other is caught.
 */
#include "panel/elements/hexinput.h"

#include "steller_testsupport.h"
#include "base/hotkey.h"
#include "platform/inifile.h"

#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(HexInput, ButtonsKeysAndWheelWrapAtBothEnds)
{
    // Each row starts a fresh element at vorher, applies tun and expects nachher and zeichen. With
    // range9 the upper end is 9 instead of 15, so plus at 9 gives 0 and minus at 0 gives 9.
    struct Fall {
        bool range9;
        int32_t vorher;
        std::function<void(THexInput&)> tun;
        int32_t nachher;
        QChar zeichen;
    };
    const auto plus = [](THexInput& e) { e.BPlus->click(); };
    const auto minus = [](THexInput& e) { e.BMinus->click(); };
    // Web action 4 steps up, 5 steps down and 0 changes nothing. 260 is 256 + 4, so it would count
    // as a step up if the number were cut to eight bits.
    const Fall faelle[] = {
        {false, 15, plus, 0, u'0'},
        {false, 0, minus, 15, u'F'},
        {true, 9, plus, 0, u'0'},
        {true, 0, minus, 9, u'9'},
        {false, 10, plus, 11, u'B'},
        {false, 3, [](THexInput& e) { StTaste(&e, Qt::Key_End); }, 15, u'F'},
        {true, 3, [](THexInput& e) { StTaste(&e, Qt::Key_End); }, 9, u'9'},
        {false, 3, [](THexInput& e) { StTaste(&e, Qt::Key_Home); }, 0, u'0'},
        {false, 15, [](THexInput& e) { StTaste(&e, Qt::Key_PageUp); }, 0, u'0'},
        {false, 0, [](THexInput& e) { StRad(&e, -120); }, 15, u'F'},
        {false, 7, [](THexInput& e) { e.OnWebAction(4); }, 8, u'8'},
        {false, 7, [](THexInput& e) { e.OnWebAction(5); }, 6, u'6'},
        {false, 7, [](THexInput& e) { e.OnWebAction(0); }, 7, u'7'},
        {false, 7, [](THexInput& e) { e.OnWebAction(260); }, 7, u'7'},
    };
    for (const Fall& f : faelle) {
        THexInput e;
        e.Range9 = f.range9;
        e.SetStand(f.vorher);
        f.tun(e);
        EXPECT_EQ(e.FStand, f.nachher) << f.vorher;
        EXPECT_EQ(e.DisplayChar, f.zeichen) << f.vorher;
    }
}

TEST(HexInput, ButtonLayout)
{
    THexInput e;
    ASSERT_EQ(e.size(), QSize(27, 41));
    ASSERT_EQ(e.Rand(), 1);
    EXPECT_EQ(e.BMinus->geometry(), QRect(2, 29, 11, 11));
    EXPECT_EQ(e.BPlus->geometry(), QRect(14, 29, 11, 11));
    EXPECT_EQ(e.BMinus->text(), QStringLiteral("-"));
    EXPECT_EQ(e.BPlus->text(), QStringLiteral("+"));
    QStringList z;
    e.GetWebActions(z);
    ASSERT_EQ(z.size(), 6);
    // The rectangle is left, top, right, bottom with the far edges exclusive: 14 + 11 = 25 and 29
    // + 11 = 40, matching the geometry of BPlus.
    EXPECT_TRUE(z[2].contains(QStringLiteral("14,29,25,40"))) << z[2].toStdString();
}

TEST(HexInput, DefaultAboveTheRangeStaysAndSettingsOutsideAreIgnored)
{
    THexInput a;
    a.Default = 12;
    a.Range9 = true;
    const QByteArray rec = StRecord(a, 2);
    THexInput b;
    ASSERT_TRUE(StLesen(b, rec));
    EXPECT_TRUE(b.Range9);
    // Range9 does not clamp a stored default: 12 survives the reading and shows as C.
    EXPECT_EQ(b.DisplayChar, QChar(u'C'));
    EXPECT_EQ(StBytes(b), StBytes(a));

    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("h.set"));
    {
        // The writer goes out of scope with this block, before the same path is opened again for
        // reading.
        platform::IniFile f(datei);
        f.writeInteger(QStringLiteral("M.HI1"), QStringLiteral("Value"), 99);
        f.writeInteger(QStringLiteral("M.HI2"), QStringLiteral("Value"), 13);
    }
    platform::IniFile f(datei);
    THexInput e;
    e.SetStand(4);
    e.Bezeichner = QStringLiteral("HI1");
    // 99 is above 15, so the value stays 4, yet the call still returns true. The section name is
    // the prefix, a dot and the Bezeichner.
    EXPECT_TRUE(e.LoadSetting(f, QStringLiteral("M"), false));
    EXPECT_EQ(e.FStand, 4);
    e.Bezeichner = QStringLiteral("HI2");
    e.LoadSetting(f, QStringLiteral("M"), false);
    EXPECT_EQ(e.FStand, 13);
    EXPECT_EQ(e.DisplayChar, QChar(u'D'));
}

TEST(HexInput, TransparentShowsCaptionsInTheDigitColourOnFlatButtons)
{
    THexInput e;
    e.SetZeichenFarbe(qRgb(0, 0, 255));
    // The digit colour alone leaves the captions black; they take it over once the element is
    // transparent.
    EXPECT_EQ(e.BPlus->palette().color(QPalette::ButtonText), QColor(Qt::black));
    e.SetTransparent(true);
    EXPECT_EQ(e.BPlus->palette().color(QPalette::ButtonText), QColor(0, 0, 255));
    EXPECT_TRUE(e.BMinus->autoRaise());
}

} // namespace
