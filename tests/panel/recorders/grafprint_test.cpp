/*
 * Drives a chart's way to paper and clipboard: the print settings, the modal preview dialog, the
 * PDF that stands for the printer, and the copied picture. The fixture points the global
 * DruckerUmleitung hook at a file in a temporary folder, so a printed page can be checked by its
 * existence and its text. A dialog is steered by a handler passed to WhenModal before the call
 * that opens it, because Preview() returns only after the dialog has closed. Effects on the chart
 * are therefore checked after Preview(), those on the dialog inside the handler. Rendering tests
 * draw into an image and look for red curve pixels.
 */
#include "core/ui/druckerwahl.h"
#include "panel/previewdlg.h"
#include "panel/recorders/graf.h"
#include "panel/recorders/kurve.h"
#include "panel/recorders/raster.h"
#include "panel/recorders/skalen.h"
#include "recorders_testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <vector>

namespace {

class GrafPrintTest : public ::testing::Test {
protected:
    // Builds the chart that the fixture's tests share: one sine curve of 401 points, shown and
    // exposed before a test starts. The curve swings between 20 and 180, so it stays inside the
    // range 0 to 200 set below.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath(QStringLiteral("plot.pdf"));
        // The hook is global and captures this fixture, so it may not outlive the test; TearDown()
        // resets it.
        DruckerUmleitung = [this](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
        };
        g.resize(442, 331);
        g.SetTimeMode(tmNone);
        // The vector must be complete before the curve takes its pointers below. A later push_back
        // could reallocate the storage and leave PunktListe pointing at freed points.
        for (int x = 0; x <= 400; ++x)
            punkte.push_back({double(x), 100 + 80 * std::sin(x / 20.0)});
        TKurve* k = g.neueKurve();
        for (TKurvenpunkt& p : punkte)
            k->PunktListe.push_back(&p);
        g.setRange(0, 400, 0, 200);
        g.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    }
    void TearDown() override { DruckerUmleitung = nullptr; }

    // The caption dialog, filled and confirmed from inside the preview.
    static void beschriften(TPreviewDlg* d, const QString& kopf, const QString& zeilen)
    {
        // Register the handler first, since TextBtnClick() opens the caption dialog and the
        // handler has to be waiting by then. The strings are captured by value because the handler
        // runs later than this line.
        WhenModal<TprTextDlg>([kopf, zeilen](TprTextDlg* t) {
            t->HeadlineEdit->setText(kopf);
            t->Memo1->setPlainText(zeilen);
            t->OKBtn->click();
        });
        d->TextBtnClick();
    }

    // Lets pdftotext write to its standard output ("-") and returns that as text. A start failure,
    // a run of more than 20 seconds or a non-zero exit code all give a null string, so callers
    // check first that the tool is installed.
    static QString pdfText(const QString& datei)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {datei, QStringLiteral("-")});
        if (!p.waitForFinished(20000) || p.exitCode() != 0)
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Members are destroyed in reverse order: the chart goes first, while the points its curve
    // refers to still exist, and the folder goes last.
    QTemporaryDir dir;
    QString pdf;
    std::vector<TKurvenpunkt> punkte;
    TGraf g;
};

TEST(DruckerWahl, AnIndexBeyondThePrintersMeansTheDefault)
{
    // Valid indices run from 0 to anzahl - 1; anything else becomes -1, the default printer. With
    // three printers 2 stays 2 and 3 becomes -1; with none even 0 becomes -1.
    const struct {
        int32_t index, anzahl, soll;
    } faelle[] = {{-1, 3, -1}, {0, 3, 0}, {2, 3, 2}, {3, 3, -1}, {7, 3, -1}, {0, 0, -1}};
    for (const auto& f : faelle)
        EXPECT_EQ(DruckerIndex(f.index, f.anzahl), f.soll) << f.index << " of " << f.anzahl;
    QPrinter p;
    // Index 99 is meant to lie beyond the installed printers, so the default one must come out,
    // while the orientation 1 is still applied as landscape.
    DruckerWaehlen(p, 99, 1);
    EXPECT_EQ(p.printerName(), QPrinterInfo::defaultPrinterName());
    EXPECT_EQ(p.pageLayout().orientation(), QPageLayout::Landscape);
}

TEST_F(GrafPrintTest, SliderSetsTheZoomAndCancelKeepsEverySetting)
{
    g.Headline = QStringLiteral("alt");
    // A copy of the settings alone, taken before the dialog opens, so later changes to the chart
    // do not reach it.
    const TDruckEinstellungen vorher = g;
    WhenModal<TPreviewDlg>([this](TPreviewDlg* d) {
        EXPECT_EQ(g.Dlg, d);
        // The three pairs lie on 10^(1 - pos/100): 0 gives 10, 100 gives 1, 200 gives 0.1. The
        // slider writes to the chart while the dialog is still open, which is why Cancel has to
        // restore the old values.
        for (auto [pos, zoom] : {std::pair{0, 10.0}, {100, 1.0}, {200, 0.1}}) {
            d->ZoomScroller->setValue(pos);
            EXPECT_NEAR(double(g.PrintZoom), zoom, 1e-12) << pos;
        }
        // From here on the other settings are changed as well, so that a value Cancel forgets to
        // restore shows up in the comparisons below.
        d->CB_SW->setChecked(true);
        d->cb_Hintergrund->setChecked(true);
        d->SetOrientation(1);
        QTest::mousePress(d->pvPaintBox, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(d->pvPaintBox, QPoint(130, 140));
        QTest::mouseRelease(d->pvPaintBox, Qt::LeftButton, {}, QPoint(130, 140));
        beschriften(d, QStringLiteral("neu"), QStringLiteral("eins\nzwei"));
        // Cancel comes last because it ends the dialog, and Preview() then returns to the test.
        d->CancelBtn->click();
    });
    g.Preview();
    EXPECT_EQ(g.Dlg, nullptr);
    EXPECT_EQ(g.PrintZoomPos, vorher.PrintZoomPos);
    EXPECT_EQ(g.PrintZoom, vorher.PrintZoom);
    EXPECT_EQ(g.PrintBW, vorher.PrintBW);
    EXPECT_EQ(g.PrintBackground, vorher.PrintBackground);
    EXPECT_EQ(g.PrintMittig, vorher.PrintMittig);
    EXPECT_EQ(g.PrinterOrient, vorher.PrinterOrient);
    EXPECT_EQ(g.PrintDlgVerschiebung, vorher.PrintDlgVerschiebung);
    EXPECT_EQ(g.PrintVerschiebung, vorher.PrintVerschiebung);
    EXPECT_EQ(g.Headline, vorher.Headline);
    EXPECT_EQ(g.Kommentar, vorher.Kommentar);
    EXPECT_FALSE(QFile::exists(pdf));
}

// "&OK" keeps the settings without printing; a drag leaves the page centre and its place
// reaches the printer.
TEST_F(GrafPrintTest, OkStoresWithoutPrintingAndTheDraggedPlaceReachesThePrinter)
{
    // Filled by the handler through a reference; that works because the handler runs inside
    // Preview(), while this local still exists.
    QPoint gezogen;
    WhenModal<TPreviewDlg>([&](TPreviewDlg* d) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        d->ZoomScroller->setValue(150);
        EXPECT_TRUE(d->CB_Mitte->isChecked());
        // repaint() draws at once where update() would only queue the drawing, so Verschiebung is
        // read after the page has been placed.
        d->pvPaintBox->repaint(); // the centred place first
        const QPoint mitte = d->Verschiebung;
        QTest::mousePress(d->pvPaintBox, Qt::LeftButton, {}, QPoint(100, 100));
        // The press alone already clears the centring, before the mouse has moved.
        EXPECT_FALSE(d->CB_Mitte->isChecked());
        QTest::mouseMove(d->pvPaintBox, QPoint(130, 140));
        QTest::mouseRelease(d->pvPaintBox, Qt::LeftButton, {}, QPoint(130, 140));
        // The place moves by release minus press: (130, 140) - (100, 100) = (30, 40).
        EXPECT_EQ(d->Verschiebung, mitte + QPoint(30, 40));
        d->pvPaintBox->repaint();
        gezogen = d->Verschiebung;
        d->OKBtn->click();
    });
    g.Preview();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(g.PrintZoomPos, 150);
    EXPECT_FALSE(g.PrintMittig);
    EXPECT_EQ(g.PrintDlgVerschiebung, gezogen);
    // A zero place would make the two renderings below identical and the comparison worthless.
    ASSERT_NE(g.PrintVerschiebung, QPoint());

    // The same page drawn with the preview's place and without: moved by that place times
    // the printer's scale.
    const QSize seite(2000, 2800);
    // Renders the page with the given place and returns the leftmost column holding pure red, or
    // -1 if there is none. It overwrites g.PrintVerschiebung as a side effect.
    const auto linksteRote = [&](QPoint weg) {
        g.PrintVerschiebung = weg;
        const QImage b = Bild(seite, [&](QPainter& p) { g.Print(p, false, false, TGraf::dzDrucker, seite); });
        // Columns form the outer loop, so the first hit is the leftmost one.
        for (int x = 0; x < b.width(); ++x)
            for (int y = 0; y < b.height(); y += 1)
                if ((b.pixel(x, y) & 0xFFFFFF) == 0xFF0000)
                    return x;
        return -1;
    };
    // Must be read before the first call of the lambda, which replaces the chart's value.
    const QPoint weg = g.PrintVerschiebung;
    const int ohne = linksteRote(QPoint());
    const int mit = linksteRote(weg);
    ASSERT_GE(ohne, 0);
    const double H = g.height(), total = g.yEinheit->font().pixelSize() + H;
    // The scale follows the tighter direction. For 442 by 331 on 2000 by 2800 the ratios are about
    // 4.5 and 8.5, so the width decides and r is about 4.5 times PrintZoom. If the height decides,
    // the unit label's font size is added to the chart's height.
    const double r = seite.width() / double(g.width()) >= seite.height() / H ? seite.height() / total * g.PrintZoom
                                                                             : seite.width() / double(g.width()) * g.PrintZoom;
    // Two pixels of tolerance absorb rounding in both renderings.
    EXPECT_NEAR(mit - ohne, weg.x() * r, 2.0);
}

TEST_F(GrafPrintTest, PrintingFromThePreviewGivesAPdfPageWithHeadlineAndComments)
{
    WhenModal<TPreviewDlg>([](TPreviewDlg* d) {
        beschriften(d, QStringLiteral("Messreihe 7"), QStringLiteral("Kessel links\nzweiter Versuch"));
        d->PrintBtn->click();
    });
    // The captions entered in the preview must also remain in the chart after printing, with the
    // comment text split at its line break into two entries.
    g.Preview();
    EXPECT_EQ(g.Headline, QStringLiteral("Messreihe 7"));
    EXPECT_EQ(g.Kommentar, (QStringList{QStringLiteral("Kessel links"), QStringLiteral("zweiter Versuch")}));
    ASSERT_TRUE(QFile::exists(pdf));
    // The skip stands after the checks that need no external tool, so these run everywhere.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Messreihe 7"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Kessel links"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("zweiter Versuch"))) << text.toStdString();
    // pdftotext ends each page with a form feed, so counting them counts the pages.
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1); // one page
}

TEST_F(GrafPrintTest, HeadlineIsAtMostFortyCharacters)
{
    WhenModal<TPreviewDlg>([](TPreviewDlg* d) {
        // Types 50 characters as key events; the last ten must be dropped. The caption dialog's
        // edit field can be reached without opening that dialog.
        QTest::keyClicks(d->TextDlg->HeadlineEdit, QString(50, QLatin1Char('x')));
        EXPECT_EQ(d->TextDlg->HeadlineEdit->text().size(), 40);
        d->CancelBtn->click();
    });
    g.Preview();
}

// The clipboard copy: the chart's own size, in colour, with its backgrounds.
TEST_F(GrafPrintTest, ClipboardCopyIsInColourWithBackgroundsAtScaleOne)
{
    // Both settings would spoil the copy if it obeyed them: black and white would remove the red
    // curve, and the shift would move the picture.
    g.PrintBW = true;
    g.PrintVerschiebung = QPoint(50, 50);
    QPalette pal = g.Display->palette();
    pal.setColor(QPalette::Window, QColor(0x20, 0x40, 0x60));
    g.Display->setPalette(pal);
    g.CopyToClipBoard();
    EXPECT_EQ(g.ClipBitmap, nullptr);
    const QImage bild = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(bild.size(), g.size());
    EXPECT_GT(Pixel(bild, qRgb(255, 0, 0)), 200);
    // Probes a third of the way across the grid and about 20 pixels down. There x is about 133 and
    // the curve stands near 130 of 200, well below the probe, so the display's own background must
    // show.
    const QPoint mitte = g.Raster->mapTo(&g, QPoint(0, 0)) + QPoint(2, 2) + QPoint(g.Raster->width() / 3, 20);
    EXPECT_EQ(bild.pixel(mitte) & 0xFFFFFF, qRgb(0x20, 0x40, 0x60) & 0xFFFFFF);
}

// The dialog's own parts: the size group with "Max" above "Min", the sheet in the page's shape
// with a 5-pixel margin, the caption naming the printer (the form's caption without printers).
TEST(PreviewDlg, SizeGroupSheetAndCaption)
{
    TPreviewDlg d;
    EXPECT_EQ(d.BitBtn1->text(), QStringLiteral("&Setup..."));
    EXPECT_EQ(d.ZoomScroller->orientation(), Qt::Vertical);
    EXPECT_TRUE(d.ZoomScroller->invertedAppearance()) << "position 0 (Max) is at the top";
    EXPECT_EQ(d.ZoomScroller->minimum(), 0);
    EXPECT_EQ(d.ZoomScroller->maximum(), 200);
    QStringList labels;
    for (QLabel* l : d.GroupBox1->findChildren<QLabel*>())
        labels << l->text();
    // findChildren lists the labels in child order, and comparing whole lists also rules out a
    // third label.
    EXPECT_EQ(labels, QStringList({QStringLiteral("Max"), QStringLiteral("Min")}));

    struct Fall {
        QSize Box;
        double Verhaeltnis;
        QRect Seite;
    };
    // Verhaeltnis is width over height, and the sheet is centred in the box. For 300 by 400 the
    // height leaves 390, so the width is 195 and x is (300 - 195) / 2 = 52. For 240 by 600 the
    // height would ask for a width of 295, more than the 230 available, so the width decides and
    // the height is 460.
    const Fall faelle[] = {
        {{300, 400}, 0.5, {52, 5, 195, 390}},  // portrait, fitted by height
        {{240, 600}, 0.5, {5, 70, 230, 460}},  // portrait, too wide: by width
        {{400, 300}, 2.0, {5, 52, 390, 195}},  // landscape, fitted by width
        {{800, 300}, 2.0, {110, 5, 580, 290}}, // landscape, too tall: by height
    };
    for (const Fall& f : faelle) {
        d.pvPaintBox->resize(f.Box);
        d.pvPaintBox->Seitenverhaeltnis = f.Verhaeltnis;
        EXPECT_EQ(d.pvPaintBox->Seite(), f.Seite) << f.Box.width() << "x" << f.Box.height();
    }

    d.show();
    const QString drucker = d.DruckerName();
    EXPECT_EQ(d.windowTitle(), drucker.isEmpty() ? QStringLiteral("Schreiber-Druckvorschau") : drucker);
}

TEST(GrafDruckText, TooWideCaptionsShrinkAndOthersStay)
{
    // Serves only as the device for font metrics; nothing is drawn on it.
    QImage b(10, 10, QImage::Format_RGB32);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(20);
    const QString kurz = QStringLiteral("kurz");
    const QString lang(60, QLatin1Char('W'));
    EXPECT_EQ(PassendeSchrift(f, kurz, 400, &b).pixelSize(), 20);
    const QFont klein = PassendeSchrift(f, lang, 400, &b);
    EXPECT_LT(klein.pixelSize(), 20);
    // Pixel sizes are whole numbers, so the width changes in steps and may miss 400 slightly; five
    // percent over is accepted.
    EXPECT_LE(QFontMetrics(klein, &b).horizontalAdvance(lang), 400 * 1.05);
    // "Arial" comes out as its metric twin.
    EXPECT_TRUE(QFontInfo(f).family().contains(QStringLiteral("Liberation Sans")) ||
                QFontInfo(f).family().contains(QStringLiteral("Arial")))
        << QFontInfo(f).family().toStdString();
}

} // namespace

namespace {

// At the printer's resolution too, the columns' four points give the pixels of every segment.
TEST(GrafKurvenDruck, PerColumnEqualsEverySegmentAtPrintScale)
{
    std::vector<TKurvenpunkt> punkte;
    // The x values run from 0 to just under 300. Every 4001st point jumps by 90, a lone extreme
    // that a column must not lose when its many points are reduced to a few.
    for (int i = 0; i < 300000; ++i)
        punkte.push_back({i * 0.001, (i % 4001 == 0 ? 90.0 : 0.0) + 40 * std::sin(i * 0.37)});
    TKurve k;
    k.resize(200, 120);
    k.setRange(0, 300, -100, 100);
    for (TKurvenpunkt& p : punkte)
        k.PunktListe.push_back(&p);
    const QSize seite(1300, 800);
    // At 1 the 200-pixel curve packs 1500 points into a column; at 6.25 it is 1250 pixels wide
    // with 240 points each and still fits the page.
    for (double F : {1.0, 6.25}) {
        k.ProSpalte = true;
        const QImage schnell = Bild(seite, [&](QPainter& p) { k.Print(p, 3, false, 5, F); });
        k.ProSpalte = false;
        const QImage jede = Bild(seite, [&](QPainter& p) { k.Print(p, 3, false, 5, F); });
        EXPECT_EQ(Unterschiede(schnell, jede), "") << F;
        // Two blank images would be equal too, so the curve must really have been drawn.
        EXPECT_GT(Pixel(schnell, qRgb(255, 0, 0)), 100) << F;
    }
}

} // namespace

namespace {

// With TESSEL_SCREENSHOT_DIR set, a chart with two curves and a label is saved there as a
// picture, its preview as a second one, and printed into a PDF file.
TEST(GrafBilder, Screenshot)
{
    const QString ziel = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR");
    if (ziel.isEmpty())
        GTEST_SKIP() << "TESSEL_SCREENSHOT_DIR not set";
    // The folder has to exist already; saving a picture does not create it.
    const QDir aus(ziel);
    TGraf g;
    g.resize(640, 400);
    std::vector<TKurvenpunkt> a, b;
    for (int i = 0; i <= 3000; ++i) {
        a.push_back({i * 0.1, 5 + 4 * std::sin(i / 40.0)});
        // A square wave that switches every 500 samples, or 50 units of x: 1.5 up to x = 49.9,
        // then 7.5 up to 99.9.
        b.push_back({i * 0.1, (i / 500) % 2 ? 7.5 : 1.5});
    }
    TKurve* ka = g.neueKurve();
    TKurve* kb = g.neueKurve();
    kb->Farbe = Qt::blue;
    kb->Stiftbreite = 2;
    for (auto& p : a)
        ka->PunktListe.push_back(&p);
    for (auto& p : b)
        kb->PunktListe.push_back(&p);
    g.yEinheit->setText(QStringLiteral("V"));
    g.xEinheit->setText(QStringLiteral("t/s"));
    g.setRange(0, 300, -1, 10);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // Places the label on the first curve: x = 100 belongs to sample 1000, whose value is 5 + 4 *
    // sin(25), about 4.47.
    g.Raster->NeuerKommentar(g.Raster->xPixelPos(100), g.Raster->yPixelPos(5 + 4 * std::sin(1000 / 40.0)));
    // Runs the event loop briefly so that pending painting is done before the picture is taken.
    QTest::qWait(50);
    EXPECT_TRUE(g.grab().save(aus.filePath(QStringLiteral("chart.png"))));
    g.Headline = QStringLiteral("Kessel 3, Vorlauf");
    g.Kommentar = {QStringLiteral("Messung vom Montag"), QStringLiteral("zweiter Kanal: Pumpe")};
    g.PrintBackground = true;
    WhenModal<TPreviewDlg>([&](TPreviewDlg* d) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        QTest::qWait(50);
        EXPECT_TRUE(d->grab().save(aus.filePath(QStringLiteral("preview.png"))));
        d->OKBtn->click();
    });
    g.Preview();
    const QString pdf = aus.filePath(QStringLiteral("chart.pdf"));
    // Captures the path by value and is reset right after printing, because the hook is global and
    // would otherwise redirect later tests to this file.
    DruckerUmleitung = [pdf](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    };
    EXPECT_TRUE(g.PrintNow());
    DruckerUmleitung = nullptr;
    g.CopyToClipBoard();
    EXPECT_TRUE(QGuiApplication::clipboard()->image().save(aus.filePath(QStringLiteral("clipboard.png"))));
}

} // namespace
