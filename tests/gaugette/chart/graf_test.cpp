/*
 * Drives a real chart widget through its layout, mouse zoom, scroll strips, labels, clipboard,
 * printing and preview. The fixture shows a chart of fixed size with the window 0..10 on both
 * axes, so a test can work out by hand which value belongs to a pixel. A window set on the chart
 * reaches the plot and both scales, and OnZoomChanged reports it to the fixture's counter. Dialog
 * tests register their script with WhenModal before the call that opens the dialog, because that
 * call returns only after the dialog has closed.
 */
#include "gaugette/chart/graf.h"
#include "gaugette/chart/kommentar.h"

#include "tests/support/whenmodal.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include "gaugette/chart/vorschau.h"
#include <cmath>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace logger;

namespace {

// A chart whose plot area is 400 x 400 pixels, so row 200 is exactly the middle value.
struct Chart : ::testing::Test {
    TGraf g;
    int zoomEvents = 0;
    void SetUp() override
    {
        // 60 columns and 37 rows go to axes and margins, which leaves the 400 x 400 plot. Another
        // size here would invalidate the pixel numbers in the tests below.
        g.resize(460, 437);
        g.show();
        g.OnZoomChanged = [this] { ++zoomEvents; };
        g.setRange(0, 10, 0, 10);
        // The counter starts again here, so that the setRange() above doesn't count in a test.
        zoomEvents = 0;
    }
    const TRaster& r() const { return *g.Raster; }
    // The grid line of the time axis's first label right of the zero line.
    double ErsterWertNachNull() const { return g.XScale->xRasterweite; }
};

// Compares exact colours without the alpha byte, so blended edge pixels don't count.
int Farbpunkte(const QImage& img, QRgb farbe)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (farbe & 0xFFFFFF);
    return n;
}

} // namespace

TEST_F(Chart, LayoutAroundThePlotArea)
{
    // The strips touch the plot: 26 + 20 = 46 on the left, 11 + 400 = 411 below. The time axis
    // panel starts in the same row 411 as the lower strip, so the two overlap.
    EXPECT_EQ(g.Raster->geometry(), QRect(46, 11, 400, 400));
    EXPECT_EQ(g.LinksScroller->geometry(), QRect(26, 11, 20, 400));
    EXPECT_EQ(g.UntenScroller->geometry(), QRect(46, 411, 400, 20));
    EXPECT_EQ(g.XPanel->geometry(), QRect(48, 411, 396, 15));
}

// The scroll strips lie over both axes: the labels under them must still be seen. Labels show as
// lines across the axis with some, not all, pixels inked (a tick line inks a whole column); the
// strips' arrows are left out.
TEST_F(Chart, BothAxesShowTheirLabelsUnderTheScrollStrips)
{
    const QImage bild = g.grab().toImage();
    const QColor grund = g.palette().color(QPalette::Button);
    auto beschriftet = [&](QRect r, bool spaltenweise, QWidget* streifen, auto tinte) {
        // The arrow sits in the middle of its strip; a square of 17 x 17 pixels around that point
        // is skipped below.
        const QPoint pfeil = streifen->geometry().center();
        // The outer loop walks along the axis, the inner one across it: columns for the time axis,
        // rows for the value axis.
        const int aussen = spaltenweise ? r.width() : r.height(), innen = spaltenweise ? r.height() : r.width();
        int linien = 0;
        for (int i = 0; i < aussen; ++i) {
            int n = 0;
            for (int j = 0; j < innen; ++j) {
                const QPoint p = r.topLeft() + (spaltenweise ? QPoint(i, j) : QPoint(j, i));
                if (std::abs(p.x() - pfeil.x()) > 8 || std::abs(p.y() - pfeil.y()) > 8)
                    n += tinte(QColor(bild.pixel(p)));
            }
            linien += n > 0 && n < innen;
        }
        return linien;
    };
    // Value axis: black digits, from the plot's top down.
    const QRect y = g.YScale->geometry().intersected(QRect(0, g.Raster->y(), g.width(), g.Raster->height()));
    EXPECT_GT(beschriftet(y, false, g.LinksScroller, [](QColor c) { return c.value() < 80; }), 20);
    // Time axis: grey labels beside grey tick lines.
    EXPECT_GT(beschriftet(g.XPanel->geometry(), true, g.UntenScroller, [&](QColor c) { return c != grund; }), 20);
}

TEST_F(Chart, SetRangeRefusesAndWidens)
{
    // Refused windows, an empty one and one that is too wide, must leave the old range and raise
    // no event.
    g.setRange(5, 5, 0, 1);
    g.setRange(0, 2e15, 0, 1);
    EXPECT_EQ(zoomEvents, 0);
    EXPECT_EQ(r().xrechts, 10);

    g.setRange(0, 100, 1000, 1000.5);
    EXPECT_EQ(zoomEvents, 1);
    EXPECT_DOUBLE_EQ(r().yunten, 1000);
    EXPECT_DOUBLE_EQ(r().yoben, 1010);
    // The scales must follow the corrected window, not the one passed in, or the labels would no
    // longer fit the curve.
    EXPECT_DOUBLE_EQ(g.YScale->yOben, 1010);
    EXPECT_DOUBLE_EQ(g.XScale->xrechts, 100);

    g.setRange(100, 0, 1, -1);
    EXPECT_DOUBLE_EQ(r().xlinks, 0);
    EXPECT_DOUBLE_EQ(r().xrechts, 100);
    EXPECT_DOUBLE_EQ(r().yunten, -1);
    EXPECT_DOUBLE_EQ(r().yoben, 1);
}

TEST_F(Chart, ClickZoomsWhileRecording)
{
    // Running decides what the mouse does: a click zooms the value axis while recording, a dragged
    // band zooms both axes while stopped. Row 200 is the value 5, so the left button gives
    // 2.5..7.5.
    g.Raster->Running = true;
    QTest::mouseClick(g.Raster, Qt::LeftButton, {}, QPoint(100, 200));
    EXPECT_DOUBLE_EQ(r().yunten, 2.5);
    EXPECT_DOUBLE_EQ(r().yoben, 7.5);
    EXPECT_DOUBLE_EQ(g.YScale->yUnten, 2.5);
    // Back to the full window first; otherwise the right click would start from 2.5..7.5 and give
    // 1.25..8.75.
    g.setRange(0, 10, 0, 10);
    QTest::mouseClick(g.Raster, Qt::RightButton, {}, QPoint(100, 200));
    EXPECT_DOUBLE_EQ(r().yunten, -2.5);
    EXPECT_DOUBLE_EQ(r().yoben, 12.5);
    EXPECT_DOUBLE_EQ(r().xrechts, 10);

    // While recording, a double click must not create a label.
    QTest::mouseDClick(g.Raster, Qt::LeftButton, {}, QPoint(100, 200));
    EXPECT_TRUE(r().KommentarListe.isEmpty());
}

TEST_F(Chart, RubberBandZoomsWhileStopped)
{
    // Columns 100 and 200 of 400 are 2.5 and 5 on the time axis; rows 100 and 300 are 7.5 and 2.5
    // on the value axis. The selector exists only while the button is held.
    QTest::mousePress(g.Raster, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(g.Raster, QPoint(200, 300));
    ASSERT_TRUE(g.Raster->Selector);
    QTest::mouseRelease(g.Raster, Qt::LeftButton, {}, QPoint(200, 300));
    EXPECT_FALSE(g.Raster->Selector);
    EXPECT_DOUBLE_EQ(r().xlinks, 2.5);
    EXPECT_DOUBLE_EQ(r().xrechts, 5);
    EXPECT_DOUBLE_EQ(r().yunten, 2.5);
    EXPECT_DOUBLE_EQ(r().yoben, 7.5);
    EXPECT_EQ(zoomEvents, 1);

    // A band of no width leaves the window.
    QTest::mousePress(g.Raster, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(g.Raster, QPoint(100, 300));
    QTest::mouseRelease(g.Raster, Qt::LeftButton, {}, QPoint(100, 300));
    EXPECT_DOUBLE_EQ(r().xlinks, 2.5);
    EXPECT_DOUBLE_EQ(r().xrechts, 5);
}

TEST_F(Chart, ScrollStripsMoveByOneSpacing)
{
    const double w = r().xRasterweite;
    // Direction 2 moves the window right by one grid spacing, so the left edge goes from 0 to that
    // spacing.
    g.ScrollRichtung = 2;
    g.AutoScroll();
    EXPECT_DOUBLE_EQ(r().xlinks, w);
    QTest::mousePress(g.UntenScroller, Qt::LeftButton);
    EXPECT_EQ(g.ScrollRichtung, 3);
    // Read after the press, so that only a step made by the release could change it.
    const double yu = r().yunten;
    QTest::mouseRelease(g.UntenScroller, Qt::LeftButton);
    EXPECT_EQ(g.ScrollRichtung, 0);
    EXPECT_DOUBLE_EQ(r().yunten, yu); // the release's step runs with no direction
}

TEST_F(Chart, LabelAtOriginGetsItsDefaultText)
{
    // Without time mode the default text has the "x=... ; y=..." form that KommentarText() gives
    // for the flag false.
    g.SetTimeMode(false);
    g.Raster->NeuerKommentar(0, 0);
    ASSERT_EQ(r().KommentarListe.size(), 1);
    TKommentar* k = r().KommentarListe.first();
    EXPECT_EQ(k->text(), KommentarText(r().xRealPos(0), r().yRealPos(0), false, 0, 10));
    // NeuerKommentar() takes pixels: the top left corner is time 0 and value 10. The label itself
    // stands 10 pixels right of and below the point it marks.
    EXPECT_DOUBLE_EQ(k->PunktX, 0);
    EXPECT_DOUBLE_EQ(k->PunktY, 10);
    EXPECT_EQ(k->pos(), QPoint(10, 10));
}

TEST_F(Chart, LabelDeletedFromItsDialogGoesAfterTheTimer)
{
    g.Raster->NeuerKommentar(50, 50);
    TKommentar* k = r().KommentarListe.first();
    // The button only sets DeleteFlag. The label is still running Bearbeiten() at that moment, so
    // the timer removes it from the list later and then stops; k must not be used after the wait.
    WhenModal<TKommentarDlg>([](TKommentarDlg* d) { d->findChild<QPushButton*>("Button2")->click(); });
    k->Bearbeiten();
    EXPECT_TRUE(k->DeleteFlag);
    EXPECT_EQ(r().KommentarListe.size(), 1); // not inside its own event
    EXPECT_TRUE(QTest::qWaitFor([&] { return r().KommentarListe.isEmpty(); }, 5000));
    EXPECT_FALSE(g.Raster->DeleteTimer.isActive());
}

TEST_F(Chart, CommentDialogRefusesTextThatIsNoNumber)
{
    g.Raster->NeuerKommentar(50, 50);
    TKommentar* k = r().KommentarListe.first();
    const double px = k->PunktX;
    const QString text = k->text();
    // Starts as false, so the test also fails if the script never runs.
    bool stayedOpen = false;
    WhenModal<TKommentarDlg>([&](TKommentarDlg* d) {
        d->xEdit->setText("abc");
        d->KommentarEdit->setText("neu");
        // Queued before accept(), because a message box opened there runs its own event loop and
        // would block the script. The timer fires inside that loop and closes the box; the type
        // check keeps it from accepting the comment dialog itself.
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                if (!dynamic_cast<TKommentarDlg*>(box))
                    box->accept();
        });
        d->accept();
        stayedOpen = d->isVisible() && !d->Fehler.isEmpty();
        // The dialog is still open after the refusal, and Bearbeiten() returns only once it
        // closes.
        d->reject();
    });
    k->Bearbeiten();
    EXPECT_TRUE(stayedOpen);
    EXPECT_DOUBLE_EQ(k->PunktX, px);
    EXPECT_EQ(k->text(), text);
}

TEST_F(Chart, CommentDialogTakesEditedValues)
{
    g.Raster->NeuerKommentar(50, 50);
    TKommentar* k = r().KommentarListe.first();
    WhenModal<TKommentarDlg>([](TKommentarDlg* d) {
        // A decimal comma is accepted as well. The default button then builds the text from the
        // edited values, not from the point the label had before.
        d->xEdit->setText("2,5");
        d->yEdit->setText("7");
        d->defaultBtnClick();
        d->accept();
    });
    k->Bearbeiten();
    EXPECT_DOUBLE_EQ(k->PunktX, 2.5);
    EXPECT_DOUBLE_EQ(k->PunktY, 7);
    EXPECT_EQ(k->text(), "x=" + Zahl4(2.5) + " ; y=7");
}

TEST_F(Chart, ClipboardImageIsTheChartInColour)
{
    TKurve* k = g.neueKurve();
    k->Farbe = Qt::red;
    k->Punkte = {{0, 1}, {5, 9}, {10, 2}};
    const QImage img = g.ClipImage();
    EXPECT_EQ(img.size(), g.size());
    // The plot's origin in the chart is (46, 11), so this is row 100 of the plot on its first
    // vertical grid line after zero.
    EXPECT_EQ(img.pixel(46 + r().xPixelPos(ErsterWertNachNull()), 11 + 100) & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_GT(Farbpunkte(img, qRgb(255, 0, 0)), 0);
    EXPECT_GT(Farbpunkte(img, qRgb(0xC0, 0xC0, 0xC0)), 0);
    g.CopyToClipBoard();
    EXPECT_EQ(QApplication::clipboard()->image().size(), g.size());
}

TEST_F(Chart, BlackAndWhitePrintHasNoColour)
{
    TKurve* k = g.neueKurve();
    k->Farbe = Qt::red;
    k->Punkte = {{0, 1}, {5, 9}, {10, 2}};
    QImage img(g.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&img);
        g.Print(p, 1.0, true);
    }
    EXPECT_EQ(Farbpunkte(img, qRgb(255, 0, 0)), 0);
    // A vertical grid line, in the plot and as a tick of the time axis.
    const int c = r().xPixelPos(ErsterWertNachNull());
    EXPECT_EQ(img.pixel(46 + c, 11 + 100) & 0xFFFFFF, 0u);
    // The time axis has its own pixel mapping and starts at column 48, so the plot's column c
    // can't be reused. Row 14 is the last of the panel's 15 rows.
    EXPECT_EQ(img.pixel(48 + g.XScale->xPixelPos(ErsterWertNachNull()), 411 + 14) & 0xFFFFFF, 0u);
}

TEST(ChartCurve, PrintLeavesOutOnlySegmentsTouchingAFarPoint)
{
    TKurve k;
    k.W = 100;
    k.H = 100;
    k.setRange(0, 4, 0, 4);
    k.Farbe = Qt::black;
    // The points lie at about columns 0, 25, 50, 75 and 99. The far one takes away both segments
    // that meet it, so the line remains left of 25 and right of 75 while the middle stays white.
    k.Punkte = {{0, 2}, {1, 2}, {2, 1e30}, {3, 2}, {4, 2}};
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        k.Print(p, 1.0, 0, 0, false);
    }
    const int row = 50;
    EXPECT_EQ(img.pixel(10, row) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(90, row) & 0xFFFFFF, 0u);
    for (int x = 30; x < 70; ++x)
        for (int y = 0; y < 100; ++y)
            ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
    // A value beyond the integer range stops at the largest int; the fraction is cut towards zero,
    // so -3.7 gives -3 and not -4.
    EXPECT_EQ(PrintPixel(1e30), 2147483647);
    EXPECT_EQ(PrintPixel(-3.7), -3);
}

TEST_F(Chart, FlowingScrollShiftsThePlotByOnePixel)
{
    TKurve* k = g.neueKurve();
    k->Punkte = {{0, 1}, {9.9, 8}};
    // A window that isn't exposed gets no paint events. The full repaint comes first, so that the
    // scroll has a finished picture to shift.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    g.Raster->repaint();
    g.ScrollX();
    QApplication::processEvents();
    EXPECT_FALSE(g.Raster->NurNeuesteSpalte);
    // Only the last of the 400 columns is drawn anew; the rest is the shifted picture.
    EXPECT_EQ(g.Raster->LetzterBereich, QRect(399, 0, 1, 400));
}

TEST(ChartPreview, ZoomBarRunsFromATenthToTenTimes)
{
    // The scale is logarithmic, 10^(position / 100 - 1): position 50 gives 10^-0.5, about 0.316.
    const struct {
        int position;
        double faktor;
    } cases[] = {{0, 0.1}, {100, 1}, {200, 10}, {50, std::sqrt(10.0) / 10}};
    for (const auto& c : cases)
        EXPECT_NEAR(ZoomFaktor(c.position), c.faktor, 1e-12) << c.position;
}

TEST_F(Chart, WideHeadlineShrinksToThePlotWidth)
{
    auto tinte = [&](const QString& kopf) {
        g.Headline = kopf;
        // Moves the chart down 40 rows to make room for the headline; the image is 60 rows taller
        // to hold both.
        g.PrintOffset = QPoint(0, 40);
        QImage img(g.width(), g.height() + 60, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            g.Print(p, 1.0, false);
        }
        // Ink above the chart, right of the value axis's labels.
        int links = img.width(), rechts = -1;
        for (int y = 0; y < 41; ++y)
            for (int x = 44; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    // Without any ink, links stays at the image width and rechts at -1, so the
                    // width check at the end fails.
                    links = std::min(links, x);
                    rechts = std::max(rechts, x);
                }
        return std::pair(links, rechts);
    };
    // 120 wide letters need far more than the plot's 400 pixels, so the headline has to shrink.
    const auto [l, r] = tinte(QString(120, QLatin1Char('W')));
    // The texts stand relative to the value axis's origin (6, 1).
    EXPECT_GE(l, 6 + 46 - 1);
    EXPECT_LE(r, 6 + 46 + 400 + 1);
    EXPECT_GT(r - l, 300); // shrunk, not cut off
}

TEST_F(Chart, PreviewFollowsTheZoomBarAndCaptions)
{
    QPrinter printer(QPrinter::ScreenResolution);
    // Output goes to a PDF file in the temporary folder, so the test needs no printer and can
    // check that something was printed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    QTemporaryDir dir;
    printer.setOutputFileName(dir.filePath("chart.pdf"));
    WhenModal<TPreviewDlg>([&](TPreviewDlg* d) {
        d->ZoomScroller->setValue(200);
        EXPECT_DOUBLE_EQ(g.PrintZoom, 10);
        // Back to factor 1 before accepting, so the page isn't printed at ten times the size.
        d->ZoomScroller->setValue(100);
        d->TextDlg->HeadlineEdit->setText("Messung");
        d->OnBeschriftungChange();
        d->accept();
    });
    g.Preview(&printer);
    EXPECT_EQ(g.Headline, "Messung");
    EXPECT_GT(QFileInfo(dir.filePath("chart.pdf")).size(), 0);
}
