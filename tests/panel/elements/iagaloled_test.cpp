/*
 * Checks a lamp widget that can be turned, in tenths of a degree, and that paints its own bezel,
 * gap, body and halo. Angle, margin and bounds together decide the body size, and the polygons and
 * the lit and unlit pictures follow from that. The tests set a state through the setters and then
 * read back sizes, corner points or single pixels, so the picked coordinates depend on the margin
 * of that state.
 */
#include "panel/elements/iagaloled.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(IAgaloLED, AngleIsBroughtIntoRange)
{
    // The kept range is above -1800 up to and including 1800, reached by whole turns of 3600: 2000
    // - 3600 = -1600, and -1800 + 3600 = 1800, so the lower end is stored as the upper one.
    const std::pair<int, int> faelle[] = {{2000, -1600}, {-1800, 1800}, {1800, 1800}, {-1799, -1799},
                                          {3600, 0},     {5400, 1800},  {-5399, -1799}};
    for (const auto& [ein, aus] : faelle) {
        TIAgaloLED led;
        led.SetAngle(ein);
        EXPECT_EQ(led.Angle(), aus) << ein;
    }
}

TEST(IAgaloLED, RightAngleResizeTakesTheBodyFromTheSize)
{
    TIAgaloLED led;
    ASSERT_EQ(led.Margin(), 2); // the default sunken outer ring
    led.SetAngle(900);
    led.SetBounds(0, 0, 30, 50);
    // At 90 degrees the body lies across the widget, so its width comes from the height: 50 - 2 *
    // 2 = 46, and its height from the width: 30 - 2 * 2 = 26.
    EXPECT_EQ(led.LedWidth(), 46);
    EXPECT_EQ(led.LedHeight(), 26);
    EXPECT_EQ(led.size(), QSize(30, 50));

    led.SetAngle(0);
    // Turning back keeps the body of 46 x 26 and recomputes the widget around it: 46 + 4 by 26 +
    // 4.
    EXPECT_EQ(led.size(), QSize(50, 30)) << "the turned-back body";
}

TEST(IAgaloLED, ObliqueLampSnapsBackToItsSize)
{
    TIAgaloLED led;
    led.SetBounds(0, 0, 24, 14);
    led.SetAngle(450);
    // At 45 degrees the widget must hold the turned body, so its size follows from body and angle.
    // A size given from outside cannot be turned back into a body here and is replaced by this
    // one.
    const QSize soll(led.LastWidth(), led.LastHeight());
    EXPECT_GT(soll.width(), led.LedWidth());
    EXPECT_GT(soll.height(), led.LedHeight());
    EXPECT_EQ(led.size(), soll);
    led.SetBounds(0, 0, 60, 60);
    EXPECT_EQ(led.size(), soll);
    led.SetWidth(80); // only at multiples of 90 degrees
    EXPECT_EQ(led.size(), soll);

}

TEST(IAgaloLED, ShownObliqueLampSnapsBackFromADrag)
{
    QWidget eltern;
    eltern.resize(200, 200);
    // The parent owns the lamp and deletes it, so the test does not.
    auto* led = new TIAgaloLED(&eltern);
    led->SetAngle(450);
    const QSize soll(led->LastWidth(), led->LastHeight());
    // Qt sends a resize event at once only to a visible widget; for a hidden one it waits until
    // the widget is shown. Without this call the resize below would not reach the handler in time
    // for the check.
    eltern.show();
    led->resize(70, 20); // through the resize event
    EXPECT_EQ(led->size(), soll);
}

TEST(IAgaloLED, OutOfRangeValuesAreIgnored)
{
    TIAgaloLED led;
    // Values outside the range leave the old value standing instead of being clamped: 0 and 11
    // both keep the depth of 5. For the halo size 0 is valid, while for its intensity it is not.
    led.SetLedPlasticDepth(0);
    led.SetLedPlasticDepth(11);
    EXPECT_EQ(led.LedPlasticDepth(), 5);
    led.SetGaloSize(50);
    EXPECT_EQ(led.GaloSize(), 10);
    led.SetGaloSize(0);
    EXPECT_EQ(led.GaloSize(), 0);
    led.SetGaloIntensity(0);
    led.SetGaloIntensity(11);
    EXPECT_EQ(led.GaloIntensity(), 5);
    led.SetGap(-1);
    led.SetOuterBorderDepth(-3);
    led.SetLedWidth(-1);
    EXPECT_EQ(led.Gap(), 0);
    EXPECT_EQ(led.OuterBorderDepth(), 2);
    EXPECT_GE(led.LedWidth(), 0);
}

TEST(IAgaloLED, EdgeShading)
{
    // Headings in tenths of a degree, y up: 135..315 degrees lie in shadow.
    const std::pair<int, bool> faelle[] = {{0, false},    {900, false}, {1349, false}, {1350, true}, {1800, true},
                                           {-900, true},  {2700, true}, {3149, true},  {-449, false}};
    // Negative headings count as the same direction one turn on: -900 is 2700 and lies in shadow,
    // -449 is 3151 and is just past the end of it.
    for (const auto& [v, schatten] : faelle)
        EXPECT_EQ(IsShadedEdge(v), schatten) << v;
    // Each channel moves by 0x20 and stops at its limits: 0xF0 + 0x20 gives 0xFF and 0x10 - 0x20
    // gives 0x00.
    EXPECT_EQ(LightenColor(qRgb(0x80, 0xF0, 0x10)), qRgb(0xA0, 0xFF, 0x30));
    EXPECT_EQ(DarkenColor(qRgb(0x80, 0xF0, 0x10)), qRgb(0x60, 0xD0, 0x00));
}

TEST(IAgaloLED, SunkenRingIsDarkAtTopAndLeft)
{
    TIAgaloLED led;
    led.SetBounds(0, 0, 40, 30);
    const QRgb dunkel = DarkenColor(led.BorderColor());
    const QRgb hell = LightenColor(led.BorderColor());
    for (const QImage* bild : {&led.PaintBitmap(), &led.PaintBitmapOFF()}) {
        ASSERT_EQ(bild->size(), QSize(40, 30));
        EXPECT_EQ(bild->pixel(20, 0), dunkel);
        EXPECT_EQ(bild->pixel(0, 15), dunkel);
        // The ring is two pixels wide, so in a 40 x 30 picture its lower edge covers rows 28 and
        // 29 and its right edge columns 38 and 39.
        EXPECT_EQ(bild->pixel(20, 28), hell);
        EXPECT_EQ(bild->pixel(38, 15), hell);
    }
    led.SetOuterBorderStyle(iablsUp);
    EXPECT_EQ(led.PaintBitmap().pixel(20, 0), hell);
    EXPECT_EQ(led.PaintBitmap().pixel(20, 28), dunkel);
}

TEST(IAgaloLED, PolygonsOfTheRectangle)
{
    TIAgaloLED led;
    led.SetBounds(0, 0, 24, 14);
    // Corners run clockwise from the top left and lie on pixel borders, not on the last pixel: the
    // body of 20 x 10 behind a margin of 2 ends at 22 and 12.
    EXPECT_EQ(led.LedPoints(), QPolygon({QPoint(2, 2), QPoint(22, 2), QPoint(22, 12), QPoint(2, 12)}));
    EXPECT_EQ(led.OuterPoints(), QPolygon({QPoint(0, 0), QPoint(24, 0), QPoint(24, 14), QPoint(0, 14)}));
    // No gap: the gap ring is the body itself and nothing is drawn between them.
    EXPECT_EQ(led.GapPoints(), led.LedPoints());
    EXPECT_EQ(led.InnerPoints(), led.GapPoints());
}

TEST(IAgaloLED, TrapeziumRingMovesTheTopCornersByHalf)
{
    TIAgaloLED led;
    led.SetLedClass(ialcTrapezium);
    led.SetBounds(0, 0, 24, 14);
    // The bottom corners of the outer ring lie 2 pixels further out sideways, 2 to 0 and 22 to 24.
    // The top corners move by 1, 7 to 6 and 17 to 18, while they still rise by the full 2.
    EXPECT_EQ(led.LedPoints(), QPolygon({QPoint(7, 2), QPoint(17, 2), QPoint(22, 12), QPoint(2, 12)}));
    EXPECT_EQ(led.OuterPoints(), QPolygon({QPoint(6, 0), QPoint(18, 0), QPoint(24, 14), QPoint(0, 14)}));
}

TEST(IAgaloLED, BezelTextureLightAndDark)
{
    TIAgaloLED led;
    led.SetBounds(0, 0, 40, 30);
    QImage textur(4, 4, QImage::Format_RGB32);
    textur.fill(qRgb(100, 100, 100));
    led.SetBorderSubstance(textur);
    // A texture is shaded by 64 per channel, twice the step used for a plain border colour: 100 -
    // 64 = 36 and 100 + 64 = 164. A null image brings the plain colour back.
    EXPECT_EQ(led.PaintBitmap().pixel(20, 0), qRgb(36, 36, 36));    // sunken: dark on top
    EXPECT_EQ(led.PaintBitmap().pixel(20, 28), qRgb(164, 164, 164)); // light at the bottom
    led.SetBorderSubstance(QImage());
    EXPECT_EQ(led.PaintBitmap().pixel(20, 0), DarkenColor(led.BorderColor()));
}

TEST(IAgaloLED, GapRingInItsColour)
{
    TIAgaloLED led;
    led.SetBounds(0, 0, 40, 40);
    led.SetGapColor(qRgb(0, 0, 255));
    led.SetGap(3);
    // Margin 5 now: body (5,5)-(35,35), gap ring 2..5.
    EXPECT_EQ(led.PaintBitmap().pixel(20, 3), qRgb(0, 0, 255));
    EXPECT_NE(led.PaintBitmap().pixel(20, 20), qRgb(0, 0, 255));
}

TEST(IAgaloLED, OffIsTheSamePictureAtHalfBrightness)
{
    TIAgaloLED led;
    led.SetBounds(0, 0, 40, 40);
    led.SetLedPlasticColor(qRgb(200, 100, 0));
    int groessteAbweichung = 0;
    for (int y = 5; y < 35; ++y)
        for (int x = 5; x < 35; ++x) {
            const QRgb an = led.PaintBitmap().pixel(x, y);
            const QRgb aus = led.PaintBitmapOFF().pixel(x, y);
            // Halving each red value may round either way, hence the tolerance of 1. The scan from
            // 5 to 34 stays inside the body, clear of the bezel.
            groessteAbweichung = std::max(groessteAbweichung, std::abs(qRed(an) / 2 - qRed(aus)));
            // The plastic colour has no blue, so any blue here would mean that the shading mixes
            // in white.
            ASSERT_EQ(qBlue(an), 0);
        }
    EXPECT_LE(groessteAbweichung, 1);
    // Brightest in the centre.
    EXPECT_GT(qRed(led.PaintBitmap().pixel(20, 20)), qRed(led.PaintBitmap().pixel(6, 6)));
}

TEST(IAgaloLED, RoundBodyAndWindowShape)
{
    TIAgaloLED led;
    led.SetLedClass(ialcRound);
    led.SetBounds(0, 0, 30, 30);
    // The outline has two points per pixel of the body's diameter: 30 - 2 * 2 = 26, so 52 points.
    EXPECT_EQ(led.LedPoints().size(), 2 * 26);
    EXPECT_EQ(led.LedPoints().first(), QPoint(15, 2)); // from the top, clockwise
    EXPECT_FALSE(led.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(led.mask().contains(QPoint(15, 15)));
}

TEST(IAgaloLED, HaloOnlyWhileLit)
{
    QWidget eltern;
    eltern.setAutoFillBackground(true);
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(20, 20, 20));
    eltern.setPalette(pal);
    eltern.resize(100, 100);
    auto* led = new TIAgaloLED(&eltern);
    led->SetBounds(40, 40, 20, 20);
    led->SetGaloSize(10);
    led->SetGaloIntensity(10);
    led->SetGaloON(true);
    eltern.show();
    // The lamp begins at x = 40, so this point is 4 pixels to its left and within the halo size of
    // 10. The colour there is painted outside the lamp's own rectangle, which is why the parent is
    // grabbed.
    const QPoint daneben(36, 50); // inside the glow, outside the lamp
    EXPECT_EQ(eltern.grab().toImage().pixel(daneben), qRgb(20, 20, 20));
    led->SetLedOn(true);
    EXPECT_GT(qRed(eltern.grab().toImage().pixel(daneben)), 60);
    // The default glow adds red and leaves the green of the background untouched.
    EXPECT_EQ(qGreen(eltern.grab().toImage().pixel(daneben)), 20);
    led->SetGaloON(false);
    EXPECT_EQ(eltern.grab().toImage().pixel(daneben), qRgb(20, 20, 20));
}

} // namespace
