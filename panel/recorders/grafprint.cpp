// The chart on a printer page, in the print preview and on the clipboard: one drawing at a
// scale factor for all three.

#include "core/ui/druckerwahl.h"
#include "panel/fpprint.h"
#include "panel/previewdlg.h"
#include "panel/recorders/graf.h"
#include "panel/recorders/kommentar.h"
#include "panel/recorders/kurve.h"
#include "panel/recorders/raster.h"
#include "panel/recorders/skalen.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>

namespace {

int rund(double v) { return int(std::nearbyint(v)); }

// Draws nothing if either end is unreachable. The clip is widened by 2 pixels, so the ends of a
// shortened line lie outside the visible area and the cut does not show.
void druckLinie(QPainter& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2, QRect Clip)
{
    if (x1 == DruckAusserhalb || y1 == DruckAusserhalb || x2 == DruckAusserhalb || y2 == DruckAusserhalb)
        return;
    QLine l;
    if (SegmentKappen({x1, y1, true}, {x2, y2, true}, Clip.adjusted(-2, -2, 2, 2), l))
        p.drawLine(l);
}

} // namespace

// xoff and yoff are in screen pixels and are scaled by F here, so callers pass them unscaled. The
// order of drawing matters: background, grid, zero lines, comment labels, and the frame last.
void TRaster::print(QPainter& Canvas, double xoff, bool BK, bool SW, double yoff, double F)
{
    const int W = width(), H = height();
    const double xl = double(xlinks), xr = double(xrechts), yu = double(yunten), yo = double(yoben);
    const auto px = [&](double x) { return DruckX(x, xl, xr, W, F); };
    const auto py = [&](double y) { return DruckY(y, yu, yo, H, F); };
    Canvas.save();
    Canvas.translate(rund(xoff * F), rund(yoff * F));
    const QRect flaeche(0, 0, int(W * F), int(H * F));
    Canvas.setClipRect(flaeche);
    const QColor farbe = SW ? QColor(Qt::black) : Farbe;
    const QRect plot(QPoint(px(xl), py(yo)), QPoint(px(xr), py(yu)));
    if (BK && !SW)
        Canvas.fillRect(plot, elternFarbe());
    // Width 0 is a cosmetic pen: one device pixel wide at whatever scale.
    Canvas.setPen(QPen(farbe, 0));
    // A step of 0 or less means no grid. The count of 20000 bounds the loop when the step is tiny
    // against the range, or too small to change t at all.
    if (xRasterweite > 0) {
        double t = double(ErsterRasterwert(xlinks, xRasterweite));
        // A line that falls on the left edge is left out; the frame covers that place.
        for (int i = 0; i < 20000 && t < xr; ++i, t += double(xRasterweite))
            if (px(t) > 0)
                druckLinie(Canvas, px(t), py(yo), px(t), py(yu), flaeche);
    }
    if (yRasterWeite > 0) {
        double t = double(ErsterRasterwert(yunten, yRasterWeite));
        for (int i = 0; i < 20000 && t < yo; ++i, t += double(yRasterWeite))
            druckLinie(Canvas, px(xl), py(t), px(xr), py(t), flaeche);
    }
    Canvas.setPen(QPen(SW ? QColor(Qt::black) : NullFarbe, 0));
    if (xl <= 0 && 0 <= xr)
        druckLinie(Canvas, px(0), py(yo), px(0), py(yu), flaeche);
    if (yu <= 0 && 0 <= yo)
        druckLinie(Canvas, px(xl), py(0), px(xr), py(0), flaeche);
    for (const TKommentar* k : KommentarListe) {
        // Only labels whose point lies strictly inside the visible range are printed, even if the
        // label itself would be in view.
        const double kx = double(k->PunktX), ky = double(k->PunktY);
        if (!(kx > xl && kx < xr && ky > yu && ky < yo))
            continue;
        Canvas.setPen(QPen(Qt::black, 0));
        // The connecting line ends at the label's middle: its corner is mapped from axis values,
        // then half the scaled label size is added. The box drawn afterwards covers the end of the
        // line.
        druckLinie(Canvas, px(kx), py(ky), px(double(k->realLeft)) + rund(k->width() * F / 2),
                   py(double(k->realTop)) + rund(k->height() * F / 2), flaeche);
        QFont f = k->font();
        // pixelSize() is -1 for a font set in points, so the measured height stands in.
        const int hoehe = f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height();
        f.setPixelSize(std::max(1, rund(hoehe * F)));
        Canvas.setFont(f);
        const QFontMetrics fm(f, Canvas.device());
        // The box is sized from the print font's own metrics, not from the scaled label, so that
        // it fits the text as printed.
        const QRect kasten(rund(k->x() * F), rund(k->y() * F), fm.horizontalAdvance(k->text()),
                           fm.height());
        Canvas.setBrush(Qt::white);
        Canvas.drawRect(kasten);
        Canvas.drawText(kasten.left(), kasten.top() + fm.ascent(), k->text());
        Canvas.setBrush(Qt::NoBrush);
    }
    // The frame's right and bottom edges fall just beyond flaeche and would be lost if clipping
    // stayed on.
    Canvas.setClipping(false);
    Canvas.setPen(QPen(farbe, 0));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(plot);
    Canvas.restore();
}

// Draws the whole chart into an area of size Flaeche. All positions are kept in chart pixels and
// multiplied by r on output; p and q are the shift on the page in the same unit. A preview run
// also stores that shift in PrintVerschiebung, which a later printer run reads.
void TGraf::Print(QPainter& Canvas, bool SW, bool BK, TDruckZiel Ziel, QSize Flaeche)
{
    const int h = yEinheit->font().pixelSize() > 0 ? yEinheit->font().pixelSize() : 12;
    const int n = int(Kommentar.size());
    const int W = width(), H = height();
    // The height needed with the headline and n comment lines at two thirds of its size: h = 12, n
    // = 3 and H = 400 give 24 + 12 + 400 = 436.
    const int gesamt = (n * h * 2) / 3 + h + H;
    const double pw = Flaeche.width(), ph = Flaeche.height();
    const double zoom = double(PrintZoom);
    double r = 1;
    int p = 0, q = 0;
    switch (Ziel) {
    case dzDrucker:
        // The tighter direction decides. A 600 x 400 chart on a 6000 x 3000 page has ratios 10 and
        // 7.5, so the height rules and r is 3000 / 436, about 6.88, times the zoom.
        r = pw / W >= ph / H ? ph / gesamt * zoom : pw / W * zoom;
        p = PrintVerschiebung.x();
        q = PrintVerschiebung.y();
        break;
    case dzBitmap: break;
    case dzVorschau: {
        r = ph / H > pw / W ? pw / W * zoom : ph / gesamt * zoom;
        // A reference, because centring writes the new place back to wherever it came from: the
        // open dialog or the stored setting. It is held in preview pixels, hence the division by
        // r.
        QPoint& dlgWeg = Dlg ? Dlg->Verschiebung : PrintDlgVerschiebung;
        const bool mitte = Dlg ? Dlg->CB_Mitte->isChecked() : PrintMittig;
        p = rund(dlgWeg.x() / r);
        q = rund(dlgWeg.y() / r);
        Canvas.fillRect(QRect(QPoint(0, 0), Flaeche), Qt::white);
        if (mitte) {
            // Half the area in chart pixels, less half the picture; the width counts the value
            // axis as well as the display.
            p = rund(pw / 2 / r - (Display->width() + YScale->width()) / 2.0);
            q = rund(ph / 2 / r - Display->height() / 2.0);
            dlgWeg = QPoint(rund(r * p), rund(q * r));
        }
        // Being in chart pixels, the shift holds for the printer too, whose r is different.
        PrintVerschiebung = QPoint(p, q);
        break;
    }
    }
    if (!(r > 0) || !std::isfinite(r))
        return;
    Canvas.save();
    YScale->BKFarbe = Display->palette().color(QPalette::Window);
    YScale->Print(Canvas, YScale->x() + p + 2, BK, SW, YScale->y() + q + 2, r);
    XScale->Print(Canvas, Display->x() + p + 2, BK, SW, Display->y() + XPanel->y() + q + 2, r);
    const double xoff = Display->x() + p + 2, yoff = Display->y() + q + 2;
    Raster->print(Canvas, xoff, BK, SW, yoff, r);
    // From here the origin is the display's top left corner, so the headline has a negative y and
    // the comment lines start below the display's height.
    Canvas.translate(rund(xoff * r), rund(yoff * r));

    const double breite = Display->width() * r;
    QFont kopf(QStringLiteral("Arial"));
    kopf.setBold(true);
    kopf.setPixelSize(std::max(1, rund(h * r)));
    kopf = PassendeSchrift(kopf, Headline, breite, Canvas.device());
    Canvas.setPen(Qt::black);
    Canvas.setFont(kopf);
    {
        const QFontMetrics fm(kopf, Canvas.device());
        // drawText places the baseline, so the ascent is added to the wanted top edge, which lies
        // one and a half line heights above the display.
        Canvas.drawText(rund((breite - fm.horizontalAdvance(Headline)) / 2), -rund(1.5 * fm.height()) + fm.ascent(),
                        Headline);
    }
    QFont zeile(QStringLiteral("Arial"));
    zeile.setPixelSize(std::max(1, rund(2.0 * h / 3 * r)));
    const int zeilenHoehe = QFontMetrics(zeile, Canvas.device()).height();
    for (int i = 0; i < n; ++i) {
        const QFont f = PassendeSchrift(zeile, Kommentar[i], breite, Canvas.device());
        Canvas.setFont(f);
        // Counting from i + 1 leaves one line free under the display. The spacing comes from the
        // common font, so lines stay evenly spaced even if one gets a different font.
        Canvas.drawText(rund(YScale->x() * r), rund(r * Display->height()) + (i + 1) * zeilenHoehe +
                                                   QFontMetrics(f, Canvas.device()).ascent(),
                        Kommentar[i]);
    }
    Canvas.restore();
    // The curves receive the offsets as arguments, so the translation had to be taken back first.
    for (TKurve* k : KurvenListe)
        k->Print(Canvas, xoff, SW, yoff, r);

    Canvas.save();
    Canvas.translate(rund(xoff * r), rund(yoff * r));
    const bool kastenFuellen = BK && !SW;
    const QColor hinten = Display->palette().color(QPalette::Window);
    const QColor schrift = SW ? QColor(Qt::black) : xEinheit->palette().color(QPalette::WindowText);
    // ort receives the measured text size and returns the top left corner, which lets a label be
    // aligned to the right or bottom. These come after the curves so that they lie on top.
    const auto einheit = [&](const QLabel* l, int hoehe, auto ort) {
        QFont f = l->font();
        f.setPixelSize(std::max(1, hoehe));
        const QFontMetrics fm(f, Canvas.device());
        const QSize gr(fm.horizontalAdvance(l->text()), fm.height());
        const QRect kasten(ort(gr), gr);
        if (kastenFuellen)
            Canvas.fillRect(kasten, hinten);
        Canvas.setFont(f);
        Canvas.setPen(schrift);
        Canvas.drawText(kasten.left(), kasten.top() + fm.ascent(), l->text());
    };
    einheit(yEinheit, rund(h * r), [&](QSize) { return QPoint(rund(3 * r), rund(3 * r)); });
    const int xh = xEinheit->font().pixelSize() > 0 ? xEinheit->font().pixelSize() : h;
    // Set 5 chart pixels in from the plot's right and bottom edges, so the text grows to the left.
    einheit(xEinheit, rund(xh * r), [&](QSize gr) {
        return QPoint(rund(breite) - gr.width() - rund(5 * r), rund(Raster->height() * r) - gr.height() - rund(5 * r));
    });
    Canvas.restore();
}

// While the dialog is open its check boxes count, not yet the stored settings.
void TGraf::PreviewPaint(QPainter& Canvas, QSize Box)
{
    const bool sw = Dlg ? Dlg->CB_SW->isChecked() : PrintBW;
    const bool bk = Dlg ? Dlg->cb_Hintergrund->isChecked() : PrintBackground;
    Print(Canvas, sw, bk, dzVorschau, Box);
}

// Writes straight into the chart's own fields so that the next preview painting shows them;
// Preview() puts the old texts back on Cancel.
void TGraf::BeschriftungChange()
{
    if (!Dlg)
        return;
    Headline = Dlg->HeadlineEdit->text();
    Kommentar = Dlg->Kommentar();
}

void TGraf::ZoomChange()
{
    if (Dlg)
        PrintZoom = PrintZoomAusPosition(Dlg->ZoomScroller->value());
}

void TGraf::Preview()
{
    TPreviewDlg dlg(this);
    // Dlg points to a local object and is valid only until this method ends; it is cleared below
    // before dlg goes away.
    Dlg = &dlg;
    dlg.EinstellungenZeigen(*this);
    dlg.fOnPaint = [this](QPainter& c, QSize s) { PreviewPaint(c, s); };
    dlg.fOnBeschriftungChange = [this] { BeschriftungChange(); };
    dlg.fOnZoomChange = [this] { ZoomChange(); };
    // The zoom of the stored slider, kept apart so that Cancel can put it back.
    const long double vorher = PrintZoom;
    // These copies must be taken before the first ZoomChange() and the first painting, which
    // overwrite PrintZoom and PrintVerschiebung. PrintDlgVerschiebung needs none: while Dlg is
    // set, Print() works on the dialog's own place.
    const QString kopf = Headline;
    const QStringList zeilen = Kommentar;
    const QPoint weg = PrintVerschiebung;
    ZoomChange();
    const int ergebnis = dlg.exec();
    if (ergebnis != mrCancel) {
        dlg.EinstellungenUebernehmen(*this);
        ZoomChange();
        // The place on the page comes from the preview's drawing: draw once more so that it
        // is there even when the box was never painted with these settings.
        QImage seite(dlg.pvPaintBox->Seite().size(), QImage::Format_RGB32);
        {
            QPainter p(&seite);
            PreviewPaint(p, seite.size());
        }
        PrintDlgVerschiebung = dlg.Verschiebung;
    } else {
        PrintZoom = vorher;
        Headline = kopf;
        Kommentar = zeilen;
        PrintVerschiebung = weg;
    }
    dlg.fOnPaint = nullptr;
    dlg.fOnBeschriftungChange = nullptr;
    dlg.fOnZoomChange = nullptr;
    Dlg = nullptr;
    // Printing waits until the settings are stored, since PrintNow() reads those and not the
    // dialog.
    if (ergebnis == mrYes)
        PrintNow();
}

// False when printing could not begin or the painter could not finish the job.
bool TGraf::PrintNow()
{
    QPrinter drucker(QPrinter::HighResolution);
    DruckerWaehlen(drucker, PrinterInt, PrinterOrient);
    drucker.setDocName(QStringLiteral("Plot"));
    QPainter p;
    if (!DruckBeginnen(p, drucker, this))
        return false;
    Print(p, PrintBW, PrintBackground, dzDrucker, QSize(p.device()->width(), p.device()->height()));
    return p.end();
}

// Draws in colour with background at scale 1, whatever the print settings say.
void TGraf::CopyToClipBoard()
{
    QImage bild(size(), QImage::Format_RGB32);
    bild.fill(palette().color(QPalette::Window));
    // Set only while Print() runs, as the image is local. The inner block ends the painter before
    // the image goes to the clipboard.
    ClipBitmap = &bild;
    {
        QPainter p(&bild);
        Print(p, false, true, dzBitmap, bild.size());
    }
    ClipBitmap = nullptr;
    QGuiApplication::clipboard()->setImage(bild);
}
