/*
 * Checks the chart's arithmetic without creating a widget: values to pixels and back, grid and
 * label spacing, label texts, and the rules a window must meet before the chart takes it. The
 * tests share no state and pass window edges and pixel sizes directly, so a failure points at a
 * formula and not at drawing or layout.
 */
#include "gaugette/chart/chartmath.h"

#include "base/format.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace logger;

TEST(ChartMath, TimeStrings)
{
    // The fraction appears only when whole milliseconds remain: 3725.5 is 1 h, 2 min and 5.5 s,
    // but 0.0004 rounds away to a plain "0".
    const struct {
        double r;
        const char* text;
    } cases[] = {{3725.5, "1:02:05.500"}, {59, "59"},          {-75.25, "-1:15.250"}, {0.0004, "0"},
                 {3600, "1:00:00"},       {3605, "1:00:05"},   {60.05, "1:00.050"}, {-0.5, "-0.500"},      {0, "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(GetTimeString(c.r), QString::fromLatin1(c.text)) << c.r;
}

TEST(ChartMath, PixelMappings)
{
    // 101 columns give 100 steps, ten per unit. Rows count downwards, so YPixel puts the lowest
    // value in the last row.
    EXPECT_EQ(XPixel(0, 0, 10, 101), 0);
    EXPECT_EQ(XPixel(10, 0, 10, 101), 100);
    EXPECT_EQ(XPixel(0.05, 0, 10, 101), 0); // 0.5 rounds to even
    EXPECT_EQ(XPixel(0.15, 0, 10, 101), 2); // 1.5 rounds to even
    EXPECT_EQ(YPixel(0, 0, 10, 101), 100);
    EXPECT_EQ(YPixel(10, 0, 10, 101), 0);
    // The value scale keeps 12 rows free above its top value: at height 124 the range covers rows
    // 12 to 112.
    EXPECT_EQ(YSkalaPixel(10, 0, 10, 124), 12);
    EXPECT_EQ(YSkalaPixel(0, 0, 10, 124), 112);
    // The way back divides by the full size, not by size - 1: column 50 of 100 is exactly 5.
    EXPECT_DOUBLE_EQ(XReal(50, 0, 10, 100), 5);
    EXPECT_DOUBLE_EQ(YReal(100, 0, 10, 100), 0);
    EXPECT_DOUBLE_EQ(YReal(0, 0, 10, 100), 10);
    // Beyond the integer range, either side.
    EXPECT_EQ(XPixel(1e30, 0, 1, 500), Ausserhalb);
    // Both sides give the same marker, so the result doesn't tell on which side the value lies.
    EXPECT_EQ(XPixel(-1e30, 0, 1, 500), Ausserhalb);
    EXPECT_EQ(YPixel(-1e30, 0, 1, 500), Ausserhalb);
}

TEST(ChartMath, SpacingSystems)
{
    // The left edge inside +-60 keeps the decimal system; labels are time texts.
    EXPECT_FALSE(MinutenSystem(true, 0, 600));
    EXPECT_FALSE(ZahlenBeschriftung(true, 0, 600));
    // 100 s measure 83 px, a fifth of that is 17 px: no further halving.
    EXPECT_DOUBLE_EQ(RasterXWeite(0, 600, 500, true), 20);
    EXPECT_EQ(XSkalaText(120, true, 0, 600), QStringLiteral("2:00"));

    EXPECT_TRUE(MinutenSystem(true, -120, 30));
    // One minute measures 200 px: a third, then halved once more.
    EXPECT_DOUBLE_EQ(RasterXWeite(-120, 30, 500, true), 10);
    EXPECT_FALSE(ZahlenBeschriftung(true, -120, 30));
    EXPECT_FALSE(MinutenSystem(false, -120, 30));
    EXPECT_TRUE(ZahlenBeschriftung(true, -10, 30));
}

TEST(ChartMath, SpacingsGiveReadableSteps)
{
    const struct {
        double l, r;
        int W;
        bool tm;
    } cases[] = {{0, 600, 500, true}, {-120, 30, 500, true}, {0, 1, 300, false},
                 {-1e-9, 1e-9, 700, false}, {1000, 1010, 800, false}, {0, 86400, 1200, true}};
    for (const auto& c : cases) {
        for (double s : {RasterXWeite(c.l, c.r, c.W, c.tm), SkalaXWeite(c.l, c.r, c.W, c.tm)}) {
            // One spacing is measured in whole pixels from the left edge, as it would be drawn.
            const int d = XPixel(c.l + s, c.l, c.r, c.W) - XPixel(c.l, c.l, c.r, c.W);
            EXPECT_GE(d, 4) << c.l << ".." << c.r;
            EXPECT_LE(d, c.W) << c.l << ".." << c.r;
        }
        // The same numbers serve as a value range and a height; abs() is needed because rows fall
        // as values rise.
        const double y = RasterYWeite(c.l, c.r, c.W);
        const int d = std::abs(YPixel(c.l + y, c.l, c.r, c.W) - YPixel(c.l, c.l, c.r, c.W));
        EXPECT_GE(d, 4);
        EXPECT_LE(d, 200);
    }
}

TEST(ChartMath, ValueLabels)
{
    EXPECT_EQ(YSkalaText(1e-17, -1, 1), QStringLiteral("0"));
    EXPECT_EQ(YSkalaText(0.5, -1, 1), LocalizeDecimalSeparator(QStringLiteral("0.5")));
    EXPECT_EQ(KommentarText(2, 3, false, 0, 10), QStringLiteral("x=2 ; y=3"));
    EXPECT_EQ(KommentarText(90, 3, true, 0, 600), QStringLiteral("1:30 ; y=3"));
}

TEST(ChartMath, ChartWindowRules)
{
    // A value span that is too small grows to 1 % of the edge's magnitude: 1000..1000.5 becomes
    // 1000..1010, and at -1e20 the span becomes 1e18. Swapped edges are sorted; an empty time span
    // or an excessive span is refused.
    const struct {
        TFenster in;
        bool taken;
        TFenster out;
    } cases[] = {
        {{5, 5, 0, 1}, false, {}},
        {{0, 2e15, 0, 1}, false, {}},
        {{0, 1, 0, 2e15}, false, {}},
        {{0, 100, 1000, 1000.5}, true, {0, 100, 1000, 1010}},
        {{100, 0, 1, -1}, true, {0, 100, -1, 1}},
        // The bottom is raised to the limit before the span is judged.
        {{0, 1, -1e21, -1e20 + 1e14}, true, {0, 1, -1e20, -9.9e19}},
        {{0, 1, -1e21, 0}, false, {}},
        {{-1e34, 0, 0, 1}, false, {}},
    };
    for (const auto& c : cases) {
        const auto f = ChartFenster(c.in);
        ASSERT_EQ(f.has_value(), c.taken) << c.in.xl << " " << c.in.yu;
        if (!f)
            continue;
        EXPECT_DOUBLE_EQ(f->xl, c.out.xl);
        EXPECT_DOUBLE_EQ(f->xr, c.out.xr);
        EXPECT_DOUBLE_EQ(f->yu, c.out.yu);
        EXPECT_DOUBLE_EQ(f->yo, c.out.yo);
    }
}

// Zooming in halves the span, zooming out makes it one and a half times as large (10 becomes 5 or
// 15), so one step out doesn't undo one step in.
TEST(ChartMath, ClickZoom)
{
    const TFenster klein = KlickZoom({0, 1, 0, 10}, 5, true);
    EXPECT_DOUBLE_EQ(klein.yu, 2.5);
    EXPECT_DOUBLE_EQ(klein.yo, 7.5);
    const TFenster gross = KlickZoom({0, 1, 0, 10}, 5, false);
    EXPECT_DOUBLE_EQ(gross.yu, -2.5);
    EXPECT_DOUBLE_EQ(gross.yo, 12.5);
}
