/*
 * Checks the pure calculations behind the recorder's drawing: values to pixels and back, grid
 * steps, the first grid line, and the texts for axes, cursor and labels. No widget is needed;
 * tables pair a computed result with the expected one. Where a text comes from the shared time
 * functions, the test calls the same function for its expectation and so checks which form is
 * chosen, not the wording.
 */
#include "panel/recorders/grafmass.h"

#include "core/timetext.h"
#include "recorders_testsupport.h"

namespace {

// Each mapping at the ends of its range: strictly inside maps, the end itself and beyond land
// off the control; halves go to the even neighbour.
TEST(GrafMass, PixelMappingsAtTheirEnds)
{
    struct Fall {
        const char* was;
        int32_t ist, soll;
    };
    const Fall faelle[] = {
        {"raster x middle", RasterXPixel(5.0L, 0.0L, 10.0L, 11), 5},
        {"raster x 1.5 to even", RasterXPixel(1.0L, 0.0L, 4.0L, 3), 1},
        {"raster x 2.5 to even", RasterXPixel(3.0L, 0.0L, 4.0L, 3), 1},
        {"raster x last inside", RasterXPixel(2147482645.0L, 0.0L, 1.0L, 2), 2147482645},
        {"raster x at the end", RasterXPixel(2147482646.0L, 0.0L, 1.0L, 2), XAusserhalb},
        {"raster x low end", RasterXPixel(-2147482648.0L, 0.0L, 1.0L, 2), XAusserhalb},
        {"raster x low inside", RasterXPixel(-2147482647.0L, 0.0L, 1.0L, 2), -2147482647},
        {"raster y top", RasterYPixel(10.0L, 0.0L, 10.0L, 11), 0},
        {"raster y last inside", RasterYPixel(-2147482645.0L, 0.0L, 1.0L, 2), 2147482646},
        {"raster y at the end", RasterYPixel(-2147482646.0L, 0.0L, 1.0L, 2), YAusserhalb},
        {"raster y low end", RasterYPixel(2147482648.0L, 0.0L, 1.0L, 2), YAusserhalb},
        {"curve x one left of the raster", KurveXPixel(5.0, 0.0, 10.0, 11), 4},
        {"curve x last inside", KurveXPixel(2147482646.0, 0.0, 1.0, 2), 2147482645},
        {"curve x at the end", KurveXPixel(2147482647.0, 0.0, 1.0, 2), XAusserhalb},
        {"curve x not a number", KurveXPixel(std::nan(""), 0.0, 1.0, 2), XAusserhalb},
        {"value axis bottom", YSkalaPixel(0.0, 0.0, 1.0, 26), 6},
        {"value axis top", YSkalaPixel(1.0, 0.0, 1.0, 26), 5},
        {"value axis at the end", YSkalaPixel(-2147482641.0, 0.0, 1.0, 26), YAusserhalb},
        {"print x truncates", DruckX(1.0, 0.0, 3.0, 10, 1.0), 3},
        {"print y truncates", DruckY(1.0, 0.0, 3.0, 10, 1.0), 6},
        {"print x at the end", DruckX(2147483647.0, 0.0, 1.0, 1, 1.0), DruckAusserhalb},
        {"print value axis", DruckYSkala(0.0, 0.0, 1.0, 35, 2.0), 20},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(f.ist, f.soll) << f.was;
    // Pixel 4 reads back as 5, the value that the curve mapping puts on pixel 4; the raster
    // mapping puts it on 5. The cursor thus agrees with the curve.
    EXPECT_DOUBLE_EQ(double(RasterXReal(4, 0.0L, 10.0L, 11)), 5.0);
    EXPECT_DOUBLE_EQ(double(RasterYReal(5, 0.0L, 10.0L, 10)), 5.0);
}

TEST(GrafMass, GridSteps)
{
    struct Fall {
        const char* was;
        long double ist, soll;
    };
    // For the same hour the axis takes twice the step of the grid, 600 against 300 seconds, so
    // only every second line gets a caption.
    const Fall faelle[] = {
        {"plain numbers 0..10 on 500", RasterXWeite(0, 10, 500, tmNone), 1},
        {"plain numbers 0..1000 on 500", RasterXWeite(0, 1000, 500, tmNone), 100},
        {"an hour, grid", RasterXWeite(0, 3600, 500, tmZeit), 300},
        {"an hour, axis", SkalaXWeite(0, 3600, 500, tmZeit), 600},
        {"an hour as clock time, axis", SkalaXWeite(0, 3600, 500, tmUhrzeit), 600},
        {"half a second", RasterXWeite(0, 0.5L, 1000, tmZeit), 0.05L},
        {"y 0..10 on 200", RasterYWeite(0, 10, 200), 2},
    };
    // The tolerance is relative to the expected step, as the steps run from 0.05 to 600.
    for (const Fall& f : faelle)
        EXPECT_NEAR(double(f.ist), double(f.soll), 1e-12 * double(f.soll)) << f.was;
    // Whatever the range, the steps keep the grid lines readable apart.
    for (double r : {1e-9, 0.001, 0.7, 3.0, 90.0, 5e5, 3e8}) {
        for (TTimeMode m : {tmNone, tmZeit}) {
            const long double w = RasterXWeite(0, r, 600, m);
            // Distance in pixels between the line at 0 and the next one. The bounds hold for
            // ranges from 1e-9 to 3e8, in plain numbers as well as in time steps.
            const int d = RasterXPixel(w, 0.0L, (long double)r, 600) - RasterXPixel(0.0L, 0.0L, (long double)r, 600);
            EXPECT_GE(d, 10) << r << " mode " << int(m);
            EXPECT_LE(d, 500) << r << " mode " << int(m);
        }
        const long double w = RasterYWeite(0, r, 300);
        // Rows count downwards, so the row of 0 is the larger one and the difference is taken the
        // other way round.
        const int b = RasterYPixel(0.0L, 0.0L, (long double)r, 300) - RasterYPixel(w, 0.0L, (long double)r, 300);
        EXPECT_GE(b, 10) << r;
        EXPECT_LE(b, 200) << r;
    }
}

TEST(GrafMass, FirstGridValue)
{
    const struct {
        long double low, w, soll;
    } faelle[] = {{-1.5L, 2, 0}, {3, 2, 4}, {-3, 2, -2}, {5, 2, 6}, {4, 2, 4}, {0.25L, 0.1L, 0.3L}};
    for (const auto& f : faelle)
        EXPECT_NEAR(double(ErsterRasterwert(f.low, f.w)), double(f.soll), 1e-12) << double(f.low);
}

TEST(GrafMass, AxisAndCursorTexts)
{
    // Half a minute in seconds reads as numbers, two minutes as running time.
    EXPECT_EQ(XSkalaText(10, tmZeit, 0, 30, 0), QStringLiteral("10"));
    EXPECT_EQ(XSkalaText(90, tmZeit, 0, 120, 0), SecondsToDurationText(90));
    // Makes sure the duration text really differs from the plain number, or the line above would
    // prove little.
    EXPECT_NE(XSkalaText(90, tmZeit, 0, 120, 0), QStringLiteral("90"));
    EXPECT_EQ(XSkalaText(90, tmNone, 0, 120, 0), QStringLiteral("90"));
    // The whole part counts days and the fraction is the time of day, so .5 is noon.
    const double start = 46000.5; // a day at noon
    EXPECT_EQ(XSkalaText(3600, tmUhrzeit, 0, 7200, start), SecondsToTimeText(true, start, 3600));
    EXPECT_EQ(XSkalaDatum(3600, start), SecondsToDateText(start, 3600));
    // There is no date for a point before the start of the recording.
    EXPECT_TRUE(XSkalaDatum(-1, start).isEmpty());
    // The grid sum's rest near zero shows as 0 on the value axis.
    EXPECT_EQ(YSkalaText(1e-7, 0, 100), QStringLiteral("0"));
    EXPECT_EQ(YSkalaText(25, 0, 100), QStringLiteral("25"));

    // The prefix follows the time mode, x for plain numbers and t for both kinds of time; the form
    // of the value follows the visible range as on the axis.
    EXPECT_EQ(CursorXText(12, tmNone, 0, 30, 0), QStringLiteral("x = 12"));
    EXPECT_EQ(CursorXText(12, tmZeit, 0, 30, 0), QStringLiteral("t = 12"));
    EXPECT_EQ(CursorXText(90, tmZeit, 0, 120, 0), QStringLiteral("t = ") + SecondsToDurationText(90));
    EXPECT_EQ(CursorXText(90, tmUhrzeit, 0, 120, start), QStringLiteral("t = ") + SecondsToTimeText(true, start, 90));
    EXPECT_EQ(CursorYText(3), QStringLiteral("y = 3"));
}

TEST(GrafMass, LabelTextsPerTimeMode)
{
    const double start = 46000.5;
    EXPECT_EQ(KommentarText(2, 3, tmNone, 0, 1000, start), QStringLiteral("x=2 ; y=3"));
    // A short range in seconds keeps the plain form with "x=", while a duration or clock time
    // stands without it. Clock time does not depend on the width: 0..30 gives numbers in tmZeit
    // but a time of day in tmUhrzeit.
    EXPECT_EQ(KommentarText(2, 3, tmZeit, 0, 30, start), QStringLiteral("x=2 ; y=3"));
    EXPECT_EQ(KommentarText(90, 3, tmZeit, 0, 120, start), SecondsToDurationText(90) + QStringLiteral(" ; y=3"));
    EXPECT_EQ(KommentarText(90, 3, tmUhrzeit, 0, 30, start),
              SecondsToTimeText(true, start, 90) + QStringLiteral(" ; y=3"));
}

} // namespace
