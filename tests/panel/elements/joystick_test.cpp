/*
 * Checks a two-axis stick whose values run from -100 to 100 on a travel counted in pixels. Drags,
 * keys, wheel, hotkeys and web clicks set the position, GetWert turns it into a value, and with
 * RestoreGrundstellung the stick springs back to its default. Positions count y upwards while
 * pointer coordinates count it downwards, so the tests convert with the height of 96.
 */
#include "panel/elements/joystick.h"

#include "steller_testsupport.h"
#include "base/hotkey.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Joystick, TravelOfTheDefaultSize)
{
    TFPJoystick e;
    EXPECT_EQ(e.size(), QSize(96, 96));
    EXPECT_EQ(e.Rand(), 8);
    // The travel is 78 - 18 = 60 pixels for 200 units, so one pixel is worth about 3.3 units.
    EXPECT_EQ(e.SlideMin, QPoint(18, 18));
    EXPECT_EQ(e.SlideMax, QPoint(78, 78));
    EXPECT_EQ(e.Mitte(), QPoint(48, 48));
    EXPECT_EQ(e.GetWert(), QPoint(-100, -100)) << "a new stick stands at the lower-left end";
    e.SetDefault();
    EXPECT_EQ(e.GetWert(), QPoint(0, 0));
    EXPECT_EQ(e.GetStellung(), QPoint(48, 48));
    e.SetWert({100, 100});
    EXPECT_EQ(e.GetStellung(), QPoint(78, 78));
    EXPECT_EQ(e.HShape->geometry(), QRect(18, 96 - 78, 60, 1));
    EXPECT_EQ(e.VShape->geometry(), QRect(78, 18, 1, 60));
}

TEST(Joystick, DragSnapsWithinFourPixelsOfTheCentreLines)
{
    TFPJoystick e;
    e.SetDefault();
    struct Fall {
        QPoint zeiger; // element coordinates, y down
        bool rasten;
        QPoint wert;
    };
    // 96 - 44 is 44 from the bottom, 4 below the centre of 48. Four pixels snap to 0 or, without
    // snapping, give 4 * 100 / 30 = 13; five pixels are beyond the snap and give 17. A pointer
    // outside the element stops at the end of the travel.
    const Fall faelle[] = {
        {{52, 96 - 44}, true, {0, 0}},
        {{53, 96 - 43}, true, {17, -17}},
        {{53, 96 - 43}, false, {17, -17}},
        {{52, 96 - 44}, false, {13, -13}},
        {{200, -50}, true, {100, 100}},
    };
    for (const Fall& f : faelle) {
        e.WillsteMittelRaste = f.rasten;
        StMaus(e.Knopf, QEvent::MouseButtonPress, {7, 7});
        EXPECT_TRUE(e.Moving);
        e.KnopfBewegung(f.zeiger);
        EXPECT_EQ(e.GetWert(), f.wert) << f.zeiger.x() << "," << f.zeiger.y() << " " << f.rasten;
        StMaus(e.Knopf, QEvent::MouseButtonRelease, {7, 7});
    }
}

TEST(Joystick, RightReleaseClearsOnlyMovingAndSpringBackOnLeftRelease)
{
    TFPJoystick e;
    e.SetDefault();
    e.RestoreGrundstellung = true;
    StMaus(e.Knopf, QEvent::MouseButtonPress, {7, 7});
    e.KnopfBewegung({78, 18});
    // The right button ends Moving but not Ziehen, so the stick keeps its value. The left release
    // ends the drag and triggers the spring back.
    StMaus(e.Knopf, QEvent::MouseButtonRelease, {7, 7}, Qt::RightButton);
    EXPECT_FALSE(e.Moving);
    EXPECT_TRUE(e.Ziehen);
    EXPECT_EQ(e.GetWert(), QPoint(100, 100));
    StMaus(e.Knopf, QEvent::MouseButtonRelease, {7, 7});
    EXPECT_FALSE(e.Ziehen);
    EXPECT_EQ(e.GetWert(), QPoint(0, 0));
}

TEST(Joystick, WebClickSpringsBackAtTheFirstReadAfter250Ms)
{
    platform::ScopedFakeClock uhr;
    TFPJoystick e;
    e.SetDefault();
    e.RestoreGrundstellung = true;
    // Actions 100 to 124 are a 5 x 5 grid read by rows from the top left, in steps of 50. 108 is
    // row 1, column 3: x = -100 + 3 * 50 = 50 and y = 100 - 50 = 50.
    e.OnWebAction(100);
    EXPECT_EQ(e.GetWert(), QPoint(-100, 100));
    uhr.clock.advanceMs(250);
    EXPECT_EQ(e.GetWert(), QPoint(-100, 100));
    uhr.clock.advanceMs(1);
    EXPECT_EQ(e.GetWert(), QPoint(-100, 100)) << "the read that springs back still answers the click";
    // No timer is involved: the previous read noticed that more than 250 ms had passed, returned
    // the old value and then reset the stick.
    EXPECT_EQ(e.GetWert(), QPoint(0, 0));
    e.OnWebAction(124);
    EXPECT_EQ(e.GetWert(), QPoint(100, -100));
    e.OnWebAction(112);
    EXPECT_EQ(e.GetWert(), QPoint(0, 0));
    e.OnWebAction(108);
    EXPECT_EQ(e.GetWert(), QPoint(50, 50));
    for (int32_t a : {99, 125, 4, 1 << 20}) {
        e.SetWert({50, 50});
        e.OnWebAction(a);
        EXPECT_EQ(e.GetWert(), QPoint(50, 50)) << a;
    }
    QStringList z;
    e.GetWebActions(z);
    ASSERT_EQ(z.size(), 28);
    EXPECT_TRUE(z[2].contains(QStringLiteral("0,0,19,19"))) << z[2].toStdString();
}

TEST(Joystick, KeysWheelAndHotkeysClampAtTheTravel)
{
    TFPJoystick e;
    e.SetDefault();
    StTaste(&e, Qt::Key_PageUp);
    EXPECT_EQ(e.GetStellung(), QPoint(48, 49));
    StTaste(&e, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(e.GetStellung(), QPoint(78, 49));
    StRad(&e, 120, Qt::ShiftModifier);
    EXPECT_EQ(e.GetStellung(), QPoint(78, 49)) << "clamped";
    StTaste(&e, Qt::Key_Home);
    EXPECT_EQ(e.GetStellung(), QPoint(78, 18));
    StRad(&e, -120);
    EXPECT_EQ(e.GetStellung(), QPoint(78, 18));
    e.RestoreGrundstellung = true;
    THotkey& h = *e.HotKeyList[0];
    // Hotkey actions have their own numbering: as a web action, 4 does nothing.
    h.Action = 4; // "= NW"
    e.HotKeyDown(&h);
    EXPECT_EQ(e.GetWert(), QPoint(-100, 100));
    e.HotKeyUp(&h);
    EXPECT_EQ(e.GetWert(), QPoint(0, 0));
}

TEST(Joystick, RecordRoundTrip)
{
    TFPJoystick a;
    a.Default = QPoint(-20, 30);
    a.RestoreGrundstellung = true;
    a.WillsteMittelRaste = false;
    a.Knopf->Knopffarbe = qRgb(0, 128, 0);
    a.resize(120, 100);
    const QByteArray rec = StRecord(a, 3);
    TFPJoystick b;
    ASSERT_TRUE(StLesen(b, rec));
    EXPECT_EQ(b.size(), QSize(120, 100));
    EXPECT_EQ(b.Default, QPoint(-20, 30));
    // The default is stored exactly, but the stick stands on whole pixels. Half the travel is 42
    // pixels across and 32 up: -20 becomes -8 pixels and reads as -19, 30 becomes 10 pixels and
    // reads as 31.
    EXPECT_EQ(b.GetWert(), QPoint(-19, 31)) << "on the pixel grid of this size";
    EXPECT_EQ(StBytes(b), StBytes(a));
}

} // namespace
