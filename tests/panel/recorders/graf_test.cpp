/*
 * Drives the recorder widget and its drawing parts and checks them by numbers and by pixels. The
 * fixture tests send mouse events or calls to a shown widget, then read the visible range back
 * from the plot area and the axes, which have to agree. The other tests use bare curves and plot
 * areas without a window: several paint the same data in two ways into images and ask for equal
 * pixels. Many ranges are chosen so that one unit is one pixel, and expected values then follow
 * directly from pixel positions.
 */
#include "panel/recorders/graf.h"

#include "panel/recorders/kurve.h"
#include "panel/recorders/raster.h"
#include "panel/recorders/skalen.h"
#include "recorders_testsupport.h"

#include <QScreen>
#include <QTest>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A new fixture object is built for each test, so ranges, listeners and flags such as Running do
// not carry over from one test to the next.
class GrafTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g.resize(442, 331); // plot area 400 x 294
        g.show();
        // A fatal failure in SetUp keeps the test body from running, so the mouse and screen
        // checks never work on a window that is not on display.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    }

    // The curve gets pointers into punkte, not copies: fill the vector before the call and do not
    // let it grow afterwards, or the pointers dangle.
    TKurve* kurve(std::vector<TKurvenpunkt>& punkte)
    {
        TKurve* k = g.neueKurve();
        for (TKurvenpunkt& p : punkte)
            k->PunktListe.push_back(&p);
        return k;
    }

    struct Bereich {
        long double xl, xr, yu, yo;
    };
    // Returns the four ends by value, so a copy taken before an action can be compared with the
    // state after it.
    Bereich bereich() const { return {g.Raster->xlinks, g.Raster->xrechts, g.Raster->yunten, g.Raster->yoben}; }

    TGraf g;
};

TEST_F(GrafTest, SetRangeWidensNarrowRangesAndRefusesWildOnes)
{
    int gemeldet = 0;
    g.fOnZoomChanged = [&] { ++gemeldet; };
    // The range asked for is only 0.0001 wide; the plot's right end has to come out at 5.005 or
    // more, and the listener fires once for the one call.
    g.setRange(5, 5.0001, 0, 1);
    EXPECT_GE(g.XScale->xrechts, 5.0005 - 1e-12);
    EXPECT_GE(double(g.Raster->xrechts), 5.005 - 1e-12);
    EXPECT_EQ(gemeldet, 1);

    g.setRange(0, 10, 0, 1);
    // The known range 0..10 by 0..1 must survive each call: too wide in x, too wide in y, absurdly
    // wide on both sides, and no width at all. A refusal is for the whole call, so no end may be
    // taken over.
    for (auto [xl, xr, yu, yo] : {std::array<double, 4>{0, 2e15, 0, 1}, {0, 10, 0, 3e15}, {-1e40, 1e40, 0, 1}, {3, 3, 0, 1}}) {
        g.setRange(xl, xr, yu, yo);
        EXPECT_EQ(double(g.Raster->xrechts), 10.0) << xr;
        EXPECT_EQ(double(g.Raster->yoben), 1.0) << yo;
    }
    // Reversed ends are swapped; the hard limits clamp.
    g.yMax = 100;
    // 10..0 becomes 0..10, and the upper value 1000 is cut to yMax. The value axis must show the
    // same 100 as the plot area.
    g.setRange(10, 0, 0, 1000);
    EXPECT_EQ(double(g.Raster->xlinks), 0.0);
    EXPECT_EQ(double(g.Raster->yoben), 100.0);
    EXPECT_EQ(g.YScale->yOben, 100.0);
    EXPECT_EQ(g.KurvenListe.size(), 0);
}

TEST_F(GrafTest, ZoomAboutTheCentre)
{
    g.setRange(0, 10, 0, 10);
    // Zooming in halves the span, zooming out makes it one and a half times as wide, both about
    // the centre. In y 0..10 goes to 2.5..7.5 and then to 1.25..8.75, so in followed by out does
    // not lead back to the start. The X variants leave y alone, and the plain ones leave x alone.
    g.ZoomPlus();
    EXPECT_DOUBLE_EQ(double(g.Raster->yunten), 2.5);
    EXPECT_DOUBLE_EQ(double(g.Raster->yoben), 7.5);
    EXPECT_DOUBLE_EQ(double(g.Raster->xrechts), 10.0);
    g.ZoomXMinus();
    EXPECT_DOUBLE_EQ(double(g.Raster->xlinks), -2.5);
    EXPECT_DOUBLE_EQ(double(g.Raster->xrechts), 12.5);
    g.ZoomMinus();
    EXPECT_DOUBLE_EQ(double(g.Raster->yoben), 8.75);
    g.ZoomXPlus();
    EXPECT_DOUBLE_EQ(double(g.Raster->xlinks), 1.25);
}

TEST_F(GrafTest, AxisDragsPanAndStretch)
{
    g.setRange(0, 100, 0, 294);
    const int h = g.Raster->height();
    QTest::mousePress(g.YScale, Qt::LeftButton, {}, QPoint(10, 100));
    QTest::mouseMove(g.YScale, QPoint(10, 110));
    QTest::mouseRelease(g.YScale, Qt::LeftButton, {}, QPoint(10, 110));
    // Ten pixels down raise both ends by ten pixels' worth of value. The height is read from the
    // widget, so the expectation holds even if the layout gives something other than 294.
    const double a = 10.0 * 294 / h;
    EXPECT_NEAR(double(g.Raster->yunten), a, 1e-9);
    EXPECT_NEAR(double(g.Raster->yoben), 294 + a, 1e-9);

    // With Shift the range stretches symmetrically.
    g.setRange(0, 100, 0, 294);
    QTest::mousePress(g.YScale, Qt::LeftButton, {}, QPoint(10, 100));
    // QTest::mouseMove takes no modifier keys, so the move with Shift is built by hand. A move
    // carries NoButton as its cause, while the left button goes into the set of buttons held down.
    QMouseEvent shift(QEvent::MouseMove, QPointF(10, 110), g.YScale->mapToGlobal(QPointF(10, 110)), Qt::NoButton,
                      Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(g.YScale, &shift);
    QTest::mouseRelease(g.YScale, Qt::LeftButton, {}, QPoint(10, 110));
    EXPECT_NEAR(double(g.Raster->yunten), -a, 1e-9);
    EXPECT_NEAR(double(g.Raster->yoben), 294 + a, 1e-9);

    // The time axis moves the other way; running blocks it.
    g.setRange(0, 100, 0, 294);
    // With a width of 400 this is 40 * 100 / 400 = 10 units: dragging 40 pixels to the right shows
    // earlier times, -10..90.
    const double d = 40.0 * 100 / g.Raster->width();
    QTest::mousePress(g.XScale, Qt::LeftButton, {}, QPoint(100, 5));
    QTest::mouseMove(g.XScale, QPoint(140, 5));
    QTest::mouseRelease(g.XScale, Qt::LeftButton, {}, QPoint(140, 5));
    EXPECT_NEAR(double(g.Raster->xlinks), -d, 1e-9);
    g.Running = true;
    QTest::mousePress(g.XScale, Qt::LeftButton, {}, QPoint(100, 5));
    QTest::mouseMove(g.XScale, QPoint(200, 5));
    QTest::mouseRelease(g.XScale, Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_NEAR(double(g.Raster->xlinks), -d, 1e-9);
    // Running with auto range locks the value axis too.
    g.AutoRange = true;
    // Running alone was shown to block the time axis; with AutoRange as well, a drag of 50 pixels
    // must leave the lower end at 0.
    QTest::mousePress(g.YScale, Qt::LeftButton, {}, QPoint(10, 100));
    QTest::mouseMove(g.YScale, QPoint(10, 150));
    QTest::mouseRelease(g.YScale, Qt::LeftButton, {}, QPoint(10, 150));
    EXPECT_NEAR(double(g.Raster->yunten), 0, 1e-9);
}

TEST_F(GrafTest, RubberBandZoomsAndCursorReadsOut)
{
    g.SetTimeMode(tmNone);
    // One unit per pixel on the 400 x 294 plot. A column reads as its number plus one, so the band
    // from 99 to 199 gives 100..200.
    g.setRange(0, 399, 0, 293);
    int gemeldet = 0;
    g.fOnZoomChanged = [&] { ++gemeldet; };
    QTest::mousePress(g.Raster, Qt::LeftButton, {}, QPoint(99, 93));
    QTest::mouseMove(g.Raster, QPoint(199, 193));
    // The band object exists only between press and release; the release applies the zoom, reports
    // it once and clears the pointer.
    ASSERT_NE(g.Raster->Selector, nullptr);
    QTest::mouseRelease(g.Raster, Qt::LeftButton, {}, QPoint(199, 193));
    EXPECT_EQ(g.Raster->Selector, nullptr);
    EXPECT_EQ(gemeldet, 1);
    EXPECT_NEAR(double(g.Raster->xlinks), 100, 1e-9);
    EXPECT_NEAR(double(g.Raster->xrechts), 200, 1e-9);
    EXPECT_NEAR(g.XScale->xlinks, 100, 1e-9);

    // A band of no width changes nothing.
    const Bereich vorher = bereich();
    QTest::mousePress(g.Raster, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(g.Raster, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(bereich().xl, vorher.xl);
    EXPECT_EQ(bereich().yo, vorher.yo);

    g.setRange(0, 399, 0, 293);
    int bewegt = 0;
    g.Raster->OnCursorMove = [&] { ++bewegt; };
    // Column 99 reads as 100 and the top row as the upper end, 293. The move may arrive as more
    // than one event, hence at least one call.
    QTest::mouseMove(g.Raster, QPoint(99, 0));
    EXPECT_EQ(g.Raster->xPosString, QStringLiteral("x = 100"));
    EXPECT_EQ(g.Raster->yPosString, QStringLiteral("y = 293"));
    EXPECT_GE(bewegt, 1);
    // While Running is set the readout keeps its last text, although the mouse has moved on to
    // column 10.
    g.Raster->Running = true;
    QTest::mouseMove(g.Raster, QPoint(10, 10));
    EXPECT_EQ(g.Raster->xPosString, QStringLiteral("x = 100"));
}

// What the scroll leaves on screen (the old picture moved left inside the frame, then the
// strip) is the picture the new range paints whole.
TEST(GrafStreifen, ScrolledPictureEqualsTheWholePicture)
{
    TRaster r;
    r.resize(101, 80);
    QList<TKurve*> kurven;
    TKurve k;
    k.resize(r.size());
    kurven.append(&k);
    r.Kurven = &kurven;
    std::vector<TKurvenpunkt> punkte;
    // A fixed seed gives the same curve on every run, so a failure can be repeated.
    std::mt19937 zufall(7);
    std::uniform_real_distribution<double> y(-4, 9);
    for (int x = 0; x <= 200; ++x)
        punkte.push_back({double(x), y(zufall)});
    // Refills the curve with the points up to the right end only, as in a running recording where
    // later samples do not exist yet.
    const auto bis = [&](int xr) {
        k.PunktListe.clear();
        for (TKurvenpunkt& p : punkte)
            if (p.xValue <= xr)
                k.PunktListe.push_back(&p);
    };
    r.TimeMode = tmNone;
    // The zero line stays out of sight: the frame's columns are not scrolled.
    r.setRange(10, 110, -5, 10);
    k.setRange(10, 110, -5, 10);
    bis(110);
    const QImage alt = Bild(r.size(), [&](QPainter& p) { r.Zeichne(p); });
    for (int n : {1, 5, 17}) {
        r.setRange(10 + n, 110 + n, -5, 10);
        k.setRange(10 + n, 110 + n, -5, 10);
        bis(110 + n);
        // Each n starts from the unscrolled picture, so the shifts do not add up.
        QImage geschoben = alt.copy();
        {
            // The painter lives in its own block because it must have finished before the image is
            // compared.
            QPainter p(&geschoben);
            const QRect innen(1, 1, r.width() - 2, r.height() - 2);
            // The source reaches n columns past the inner area, so the last n columns receive the
            // old right frame and nothing: for n = 5 these are columns 95 to 99. ZeichneStreifen
            // has to paint over all of them.
            p.drawImage(innen.topLeft(), alt.copy(innen.translated(n, 0)) );
            r.ZeichneStreifen(p, n);
        }
        const QImage ganz = Bild(r.size(), [&](QPainter& p) { r.Zeichne(p); });
        // The frame's column on the left stays as it was, curve and all.
        const QRect ohneRand(1, 0, r.width() - 1, r.height());
        EXPECT_EQ(Unterschiede(geschoben.copy(ohneRand), ganz.copy(ohneRand)), "") << n;
    }
}

TEST(GrafStreifen, CurvesWithTooFewPointsDrawNothing)
{
    TKurve k;
    k.resize(100, 50);
    k.setRange(0, 10, 0, 10);
    std::vector<TKurvenpunkt> punkte = {{1, 1}, {5, 5}, {9, 2}};
    const QImage leer = Bild(k.size(), [](QPainter&) {});
    k.PunktListe = {&punkte[0]};
    EXPECT_EQ(Bild(k.size(), [&](QPainter& p) { k.Zeichne(p); }), leer);
    k.PunktListe = {&punkte[0], &punkte[1], &punkte[2]};
    // Drawing n segments takes n + 1 points. With three points, n = 4 and n = 3 leave the picture
    // empty, while n = 2 and n = 1 draw.
    EXPECT_EQ(Bild(k.size(), [&](QPainter& p) { k.ScrollX(p, 4); }), leer);
    EXPECT_EQ(Bild(k.size(), [&](QPainter& p) { k.ScrollX(p, 3); }), leer);
    // One more point than pixels: the last n segments, and only those.
    const QImage zwei = Bild(k.size(), [&](QPainter& p) { k.ScrollX(p, 2); });
    const QImage eins = Bild(k.size(), [&](QPainter& p) { k.ScrollX(p, 1); });
    EXPECT_GT(Pixel(eins, qRgb(255, 0, 0)), 0);
    EXPECT_GT(Pixel(zwei, qRgb(255, 0, 0)), Pixel(eins, qRgb(255, 0, 0)));
    // The last segment runs from x = 5 to x = 9, so nothing red may stand left of the column of 5.
    EXPECT_EQ(Pixel(eins, qRgb(255, 0, 0), QRect(0, 0, k.xPixelPos(5), 50)), 0);
}

// The widget shifts its pixels and repaints the strip only; what the window shows then equals
// a whole repaint.
TEST_F(GrafTest, ScrollXShiftsTheWindowAndPaintsTheStrip)
{
    std::vector<TKurvenpunkt> punkte;
    for (int x = 0; x <= 600; ++x)
        punkte.push_back({double(x), 100 + 80 * std::sin(x / 9.0)});
    TKurve* k = kurve(punkte);
    g.SetTimeMode(tmNone);
    const int W = g.Raster->width();
    std::vector<TKurvenpunkt*> alle = k->PunktListe;
    // Shows the samples 0..rechts with rechts at the right edge, again one unit per pixel.
    const auto zeige = [&](int rechts) {
        k->PunktListe.assign(alle.begin(), alle.begin() + rechts + 1);
        g.setRange(rechts - (W - 1), rechts, 0, 200);
    };
    zeige(W - 1);
    g.Raster->repaint();
    QTest::qWait(20);
    // The order matters: the range moves on by four units first, then the pixels shift by four, so
    // that the strip is painted with the new range.
    zeige(W + 3);
    g.ScrollX(4);
    QTest::qWait(20);
    QApplication::processEvents();
    EXPECT_EQ(g.Raster->LetzterStreifen, 4) << "the scroll repainted the whole plot area";
    const QImage bildschirm =
        g.screen()->grabWindow(g.winId()).toImage().copy(QRect(g.Raster->mapTo(&g, QPoint(0, 0)), g.Raster->size()));
    const QImage ganz = Bild(g.Raster->size(), [&](QPainter& p) { g.Raster->Zeichne(p); });
    if (bildschirm.isNull())
        GTEST_SKIP() << "no screen picture on this platform";
    // The unit captions lie over the plot area and are painted by themselves.
    QImage a = bildschirm.convertToFormat(QImage::Format_RGB32), b = ganz;
    int anders = 0;
    const QRect ohneBeschriftung(60, 30, W - 120, g.Raster->height() - 60);
    for (int y = ohneBeschriftung.top(); y <= ohneBeschriftung.bottom(); ++y)
        for (int x = ohneBeschriftung.left(); x <= ohneBeschriftung.right(); ++x)
            anders += a.pixel(x, y) != b.pixel(x, y);
    EXPECT_EQ(anders, 0);
}

// Per column the curve keeps first, lowest, highest and last point: the pixels of every segment.
TEST(GrafKurve, PerColumnDrawingEqualsEverySegment)
{
    std::mt19937 zufall(3);
    std::normal_distribution<double> rauschen(0, 30);
    const struct {
        const char* was;
        // The noise comes from a running generator, so its values are stored in punkte once and
        // both drawings use the same ones. The spikes are single samples among several hundred per
        // column and get lost if a column's extremes are not kept.
        std::function<double(int)> y;
    } formen[] = {
        {"noise", [&](int) { return rauschen(zufall); }},
        {"steps", [](int i) { return (i / 5000) % 2 ? 80.0 : -60.0; }},
        {"single spikes", [](int i) { return i % 7919 == 0 ? 95.0 : (i % 104729 == 0 ? -95.0 : 1.0); }},
        // Beyond what the mapping reaches, and no number at all.
        {"far and missing values",
         [](int i) {
             return i % 5003 == 0 ? 1e15 : i % 7001 == 0 ? std::nan("") : i % 9001 == 0 ? -1e15 : 50 * std::sin(i * 1e-3);
         }},
    };
    for (const auto& form : formen) {
        for (int breite : {0, 2}) {
            std::vector<TKurvenpunkt> punkte;
            for (int i = 0; i < 200000; ++i)
                punkte.push_back({i * 0.001, form.y(i)});
            TKurve k;
            k.resize(300, 200);
            k.Stiftbreite = breite;
            k.setRange(0, 200, -100, 100);
            for (TKurvenpunkt& p : punkte)
                k.PunktListe.push_back(&p);
            k.ProSpalte = true;
            const QImage schnell = Bild(k.size(), [&](QPainter& p) { k.Zeichne(p); });
            k.ProSpalte = false;
            const QImage jede = Bild(k.size(), [&](QPainter& p) { k.Zeichne(p); });
            EXPECT_EQ(Unterschiede(schnell, jede), "") << form.was << " pen " << breite;
            // Two empty pictures would be equal too; this makes sure that a curve was drawn.
            EXPECT_GT(Pixel(schnell, qRgb(255, 0, 0)), 300) << form.was;
        }
    }
}

// Values far outside the range map far outside the control; the segment is clipped before
// drawing, so what shows is the part of the line inside.
TEST(GrafKurve, FarSegmentsAreClippedToWhatTheMappingMeans)
{
    TKurve k;
    k.resize(101, 101);
    k.setRange(0, 100, 0, 100);
    std::vector<TKurvenpunkt> punkte = {{-1e7, -1e7}, {1e7, 1e7}};
    k.PunktListe = {&punkte[0], &punkte[1]};
    const QImage b = Bild(k.size(), [&](QPainter& p) { k.Zeichne(p); });
    // The diagonal through the plot: pixel (x - 1, 100 - x) for every x inside.
    int getroffen = 0;
    for (int x = 10; x <= 90; x += 10)
        getroffen += Pixel(b, qRgb(255, 0, 0), QRect(x - 2, 100 - x - 1, 3, 3)) > 0;
    EXPECT_EQ(getroffen, 9);
    // A clean diagonal takes about a hundred pixels; the limit catches stray lines elsewhere in
    // the picture.
    EXPECT_LT(Pixel(b, qRgb(255, 0, 0)), 400);

    QLine l;
    // The first segment ends left of the rectangle and yields nothing. The ends of the second lie
    // 4294965292 apart, more than 32 bits hold, and it must still be cut to the columns 0..99.
    EXPECT_FALSE(SegmentKappen({-5000, 20, true}, {-10, 20, true}, QRect(0, 0, 100, 100), l));
    ASSERT_TRUE(SegmentKappen({-2147482646, 50, true}, {2147482646, 50, true}, QRect(0, 0, 100, 100), l));
    EXPECT_EQ(l, QLine(0, 50, 99, 50));
}

} // namespace

namespace {

// Grid lines and zero lines stand where the mapping puts them.
TEST(GrafRaster, GridAndZeroLinesAtTheirPixels)
{
    TRaster r;
    r.resize(501, 201);
    r.TimeMode = tmNone;
    r.setRange(-2, 8, -5, 15);
    // The loop below steps by whole units, so it only makes sense with a grid step of 1.
    ASSERT_EQ(double(r.xRasterweite), 1.0);
    const QImage b = Bild(r.size(), [&](QPainter& p) { r.Zeichne(p); });
    const QRgb grau = r.Farbe.rgb() & 0xFFFFFF, schwarz = 0;
    for (int t = -1; t < 8; ++t) {
        const int x = r.xPixelPos(t);
        // Down the whole column, but for where the horizontal lines cross it.
        EXPECT_GE(Pixel(b, t == 0 ? schwarz : grau, QRect(x, 0, 1, r.height())), r.height() * 8 / 10) << t;
        // Ten rows make one unit of y, so row 37 stands for 11.3 and cannot fall on a grid line at
        // a whole value.
        EXPECT_NE(b.pixel(x + 3, 37) & 0xFFFFFF, grau) << "nothing between the lines";
    }
    const int null = r.yPixelPos(0);
    EXPECT_GE(Pixel(b, schwarz, QRect(0, null, r.width(), 1)), r.width() * 9 / 10);
}

} // namespace
