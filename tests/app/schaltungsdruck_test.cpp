// Printing a circuit: the zoom, the settings through the preview dialog, the mapping onto the
// preview and the page, and a real print-out as PDF.

#include "app/schaltungsdruck.h"
#include "app_testsupport.h"
#include "components/logic/logikregister.h"
#include "core/bauteil.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/ui/druckerwahl.h"
#include "panel/previewdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The slider is logarithmic: the zoom is 10 to the power of (100 - pos) / 100. Position 100 gives
// 1, 0 gives 10, 200 gives 0.1 and 150 about 0.316.
TEST(SchaltungsDruckZoom, SliderPositions)
{
    const struct {
        int pos;
        double zoom;
    } faelle[] = {{100, 1.0}, {0, 10.0}, {200, 0.1}, {150, std::pow(10.0, -0.5)}};
    for (const auto& f : faelle)
        EXPECT_NEAR(SchaltungsDruckZoom(f.pos), f.zoom, 1e-12) << f.pos;
}

// Holds a board, the preview dialog and the hooks in ablauf that take the place of user input. The
// dialog is declared after the board, so it is destroyed before it.
class SchaltungsDruckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterKernKlassen();
        RegisterLogikBauteile();
    }
    // The redirection is global; left in place it would send a later test's print-out into this
    // test's file.
    void TearDown() override { DruckerUmleitung = nullptr; }
    // Creates a component by class name and moves it by the difference to its present position, so
    // that it ends up at p.
    TIOBauteil* neu(const QString& klasse, QPoint p)
    {
        auto* b = dynamic_cast<TIOBauteil*>(BauteilKlassen().Create(klasse));
        b->verschieben(p - b->Pos);
        s.BauteilAufnehmen(b);
        return b;
    }

    AppOrdner ordner;
    TPlatine s;
    TPreviewDlg dlg;
    TSchaltungsDruckAblauf ablauf;
};

TEST_F(SchaltungsDruckTest, OkStoresTheSettingsAndAPrinterBeyondTheListIsTheDefault)
{
    // Neither value fits: the printer index lies beyond any list here and must become -1, the
    // orientation must become 0.
    s.PrinterInt = 9999;
    s.PrinterOrient = 7;
    // Stands in for showing the dialog: it sets the controls as a user would and returns the
    // button pressed.
    ablauf.Zeigen = [](TPreviewDlg& d) {
        d.ZoomScroller->setValue(0);
        d.CB_SW->setChecked(true);
        return mrOk;
    };
    EXPECT_EQ(SchaltungDrucken(s, dlg, QSize(1000, 1000), ablauf), mrOk);
    EXPECT_EQ(s.PrinterInt, -1);
    EXPECT_EQ(s.PrinterOrient, 0);
    EXPECT_EQ(s.PrintZoomPos, 0);
    EXPECT_NEAR(double(s.PrintZoom), 10.0, 1e-9);
    EXPECT_TRUE(s.PrintBW);
    EXPECT_FALSE(dlg.fOnPaint); // unbound again
}

TEST_F(SchaltungsDruckTest, CancelKeepsAllButHeadlineAndComment)
{
    // Each stored setting differs from what the dialog is set to below, so a value taken over in
    // spite of the cancel would show.
    s.PrintZoomPos = 120;
    s.PrintMittig = false;
    s.PrintBW = false;
    s.PrinterOrient = 1;
    s.PrintDlgVerschiebung = QPoint(5, 6);
    s.Headline = QStringLiteral("alt");
    ablauf.Zeigen = [](TPreviewDlg& d) {
        d.ZoomScroller->setValue(30);
        d.CB_Mitte->setChecked(true);
        d.CB_SW->setChecked(true);
        d.OrientCombo->setCurrentIndex(0);
        d.Verschiebung = QPoint(50, 60);
        d.HeadlineEdit->setText(QStringLiteral("neu"));
        d.Memo1->setPlainText(QStringLiteral("Zeile"));
        // Headline and comment reach the board through this callback while the dialog is open, not
        // on OK, so a cancel does not take them back.
        d.fOnBeschriftungChange();
        return mrCancel;
    };
    SchaltungDrucken(s, dlg, QSize(1000, 1000), ablauf);
    EXPECT_EQ(s.PrintZoomPos, 120);
    EXPECT_FALSE(s.PrintMittig);
    EXPECT_FALSE(s.PrintBW);
    EXPECT_EQ(s.PrinterOrient, 1);
    EXPECT_EQ(s.PrintDlgVerschiebung, QPoint(5, 6));
    EXPECT_EQ(s.Headline, QStringLiteral("neu"));
    EXPECT_EQ(s.Kommentar, QStringList{QStringLiteral("Zeile")});
}

TEST_F(SchaltungsDruckTest, CentredPreviewPutsTheObjectsMiddleInTheBoxMiddle)
{
    neu(QStringLiteral("TBTAnd"), QPoint(3000, 5000));
    neu(QStringLiteral("TBTAnd"), QPoint(9000, 7000));
    const TRect r = s.MaxRect(false);
    const QSize blatt = SchaltungsBlattPixel(s);
    // The zooms are 1, about 3.98 and about 0.2, so the centring is checked at original size,
    // enlarged and reduced.
    for (const int pos : {100, 40, 170}) {
        s.PrintZoom = SchaltungsDruckZoom(pos);
        const QSize box(420, 594);
        QImage bild(box, QImage::Format_RGB32);
        bild.fill(Qt::red);
        QPoint dlgVersatz(777, -300); // whatever was stored
        QPainter p(&bild);
        ZeichneSchaltungFuerDruck(p, s, box, blatt, true, true, false, dlgVersatz);
        // The painter has to be finished before the pixels of the image are read.
        p.end();
        EXPECT_EQ(bild.pixelColor(0, 0), QColor(Qt::white));
        // The smaller of the two ratios fits the whole sheet into the box; the zoom comes on top
        // of that.
        const double scale = std::min(double(box.width()) / blatt.width(), double(box.height()) / blatt.height()) *
                             double(s.PrintZoom);
        // The viewport extent is whole pixels per 1000 units: the centre is off by at most that
        // rounding over the distance from the origin, plus a pixel.
        const double faktor = std::lround(scale * 1000) / 1000.0;
        const double cx = r.Left + r.Width() / 2.0, cy = r.Top + r.Height() / 2.0;
        // The offset is kept in circuit units and rounded to pixels with the exact scale, while
        // the objects are drawn with the factor rounded to thousandths. Both go into the expected
        // middle.
        const double mx = std::lround(s.PrintVerschiebung.x() * scale) + cx * faktor;
        const double my = std::lround(s.PrintVerschiebung.y() * scale) + cy * faktor;
        // The rounded factor is off by at most 0.0005, which at 6000 units from the origin makes 3
        // pixels, plus one for whole pixels.
        EXPECT_NEAR(mx, box.width() / 2.0, 1.0 + cx * std::abs(faktor - scale)) << pos;
        EXPECT_NEAR(my, box.height() / 2.0, 1.0 + cy * std::abs(faktor - scale)) << pos;
        // At the smallest zoom both gates are in the picture.
        if (pos == 170) {
            int gemalt = 0;
            for (int y = 0; y < box.height(); ++y)
                for (int x = 0; x < box.width(); ++x)
                    gemalt += bild.pixelColor(x, y) != QColor(Qt::white);
            EXPECT_GT(gemalt, 0);
        }
        // Whatever offset the dialog held is replaced by the centring one, in preview pixels;
        // PrintVerschiebung holds the same offset in circuit units.
        EXPECT_EQ(dlgVersatz, QPoint(std::lround(scale * s.PrintVerschiebung.x()), std::lround(scale * s.PrintVerschiebung.y())));

        // The printer takes the offset the preview left.
        const QPoint gemerkt = s.PrintVerschiebung;
        // A page twice the size of the preview box. An offset in circuit units still fits it, one
        // in preview pixels would not.
        QImage seite(QSize(840, 1188), QImage::Format_RGB32);
        QPainter q(&seite);
        QPoint unbenutzt;
        // The first flag is false for the printer: the drawing uses PrintVerschiebung and must not
        // compute it anew.
        ZeichneSchaltungFuerDruck(q, s, seite.size(), blatt, false, true, false, unbenutzt);
        EXPECT_EQ(s.PrintVerschiebung, gemerkt);
    }
}

// Number of pages as pdfinfo reports it: the rest of the line after the six characters of
// "Pages:". Without such a line, also when the tool did not start, the result is -1.
int sdPdfSeiten(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    for (const QString& z : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (z.startsWith(QLatin1String("Pages:")))
            return z.mid(6).trimmed().toInt();
    return -1;
}

// The dash makes pdftotext write to standard output. The text is empty when the tool did not run.
QString sdPdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(SchaltungsDruckTest, PrintsOnePdfPageWithTheComponents)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("schaltung.pdf"));
    // Sends the print-out into a PDF file. The path is captured by value because the redirection
    // stays set until TearDown, when the local variable is already gone.
    DruckerUmleitung = [pdf](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    };
    neu(QStringLiteral("TBTAnd"), QPoint(2000, 2000));
    neu(QStringLiteral("TBTCNT4"), QPoint(2600, 2000));
    neu(QStringLiteral("TBTStrCopy"), QPoint(3200, 2000));
    // mrYes is the answer that prints, and SchaltungDrucken hands it back to the caller.
    ablauf.Zeigen = [](TPreviewDlg&) { return mrYes; };
    EXPECT_EQ(SchaltungDrucken(s, dlg, SchaltungsBlattPixel(s), ablauf), mrYes);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(sdPdfSeiten(pdf), 1);
    // Only labels printed as real text are found here, so this also shows that they do not go into
    // the PDF as mere shapes.
    const QString text = sdPdfText(pdf);
    // Identifiers and symbol words of the three.
    for (const char* w : {"AND1", "&", "Zähler", "RCO", "$C1", "COPY"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(w))) << w << " in " << text.toStdString();
}

TEST_F(SchaltungsDruckTest, WithoutAPrinterThePrintOutIsAPdfFileTheUserNames)
{
    // The question for a file comes only on a machine without any printer, so elsewhere there is
    // nothing to test.
    if (!QPrinterInfo::availablePrinterNames().isEmpty() || !QPrinterInfo::defaultPrinterName().isEmpty())
        GTEST_SKIP() << "a printer is installed";
    neu(QStringLiteral("TBTAnd"), QPoint(2000, 2000));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ohne.pdf"));
    int gefragt = 0;
    // Called in place of the file question. It names the output file, and true lets the printing
    // go on.
    ablauf.OhneDrucker = [&](QPrinter& p) {
        ++gefragt;
        p.setOutputFileName(pdf);
        return true;
    };
    EXPECT_TRUE(SchaltungAufDrucker(s, SchaltungsBlattPixel(s), ablauf));
    EXPECT_EQ(gefragt, 1);
    EXPECT_EQ(sdPdfSeiten(pdf), 1);

    // Declined: nothing printed, nothing reported.
    ablauf.OhneDrucker = [](QPrinter&) { return false; };
    EXPECT_FALSE(SchaltungAufDrucker(s, SchaltungsBlattPixel(s), ablauf));
}

} // namespace
