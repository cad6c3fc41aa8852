/*
 * Fits an instrument window's picture onto a printer page or preview box and runs the preview
 * dialog and the printing around it. The page itself is drawn by the Seite callback, which gets
 * the colour options and the area's size. During a preview the dialog's edits go straight into E,
 * so the old values are kept aside and put back on Cancel. The place found by the last preview
 * drawing stays in E.PrintVerschiebung, where a printer run picks it up.
 */
#include "panel/recorders/instrumentdruck.h"

#include "core/druckeinstellungen.h"
#include "core/ui/druckerwahl.h"
#include "panel/fpprint.h"
#include "panel/previewdlg.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QSlider>
#include <cmath>

namespace {
int instrumentRund(double v) { return int(std::nearbyint(v)); }
} // namespace

bool InstrumentSeiteEinrichten(QPainter& Canvas, TDruckEinstellungen& E, const TPreviewDlg* Dlg, QPoint& DlgVerschiebung,
                               bool Vorschau, QSize Flaeche, QSize Fenster, QSize Display, QPoint& PrintOffset)
{
    const double fw = Fenster.width(), fh = Fenster.height();
    const double pw = Flaeche.width(), ph = Flaeche.height();
    const double n = E.Kommentar.size();
    const double zoom = double(E.PrintZoom);
    // The scale is held in single precision.
    const float r = Vorschau ? float(ph / fh > pw / fw ? pw / fw * zoom : ph / (10 * n + fh + 12) * zoom)
                             : float(pw / fw >= ph / fh ? ph / (10 * n + fh) * zoom : pw / fw * zoom);
    // Written as a negation so that NaN, from a window and area of size zero, is refused as well.
    if (!(r > 0) || !std::isfinite(r))
        return false;
    if (!Vorschau) {
        PrintOffset = E.PrintVerschiebung;
    } else {
        // The dialog's place is in box pixels; dividing by r turns it into window units, which
        // also suit the printer's scale.
        PrintOffset = QPoint(instrumentRund(DlgVerschiebung.x() / double(r)), instrumentRund(DlgVerschiebung.y() / double(r)));
        Canvas.fillRect(QRect(QPoint(0, 0), Flaeche), Qt::white);
        if (Dlg ? Dlg->CB_Mitte->isChecked() : E.PrintMittig) {
            PrintOffset = QPoint(instrumentRund(pw / 2 / r - Display.width() / 2.0),
                                 instrumentRund(ph / 2 / r - Display.height() / 2.0));
            DlgVerschiebung = QPoint(instrumentRund(PrintOffset.x() * double(r)), instrumentRund(PrintOffset.y() * double(r)));
        }
        E.PrintVerschiebung = PrintOffset;
    }
    // Isotropic: window extent 100, viewport extent round(scale x 100).
    const double s = instrumentRund(double(r) * 100) / 100.0;
    if (!(s > 0))
        return false;
    Canvas.scale(s, s);
    // Coming after scale(), the shift counts in window units and not in device pixels.
    Canvas.translate(PrintOffset);
    return true;
}

void InstrumentVorschau(QWidget* Owner, TDruckEinstellungen& E, TPreviewDlg*& Dlg, const TInstrumentSeite& Seite,
                        const std::function<bool()>& Drucken)
{
    TPreviewDlg dlg(Owner);
    // The caller's pointer leads to a local object, so it is reset before this function returns.
    Dlg = &dlg;
    dlg.EinstellungenZeigen(E);
    const auto zoomAusDlg = [&E, &dlg] { E.PrintZoom = PrintZoomAusPosition(dlg.ZoomScroller->value()); };
    const auto malen = [&Seite, &dlg](QPainter& c, QSize s) {
        Seite(c, dlg.CB_SW->isChecked(), dlg.cb_Hintergrund->isChecked(), true, s);
    };
    dlg.fOnPaint = malen;
    dlg.fOnBeschriftungChange = [&E, &dlg] {
        E.Headline = dlg.HeadlineEdit->text();
        E.Kommentar = dlg.Kommentar();
    };
    dlg.fOnZoomChange = zoomAusDlg;
    // Taken before zoomAusDlg() and any painting change E.
    const long double vorher = E.PrintZoom;
    const QString kopf = E.Headline;
    const QStringList zeilen = E.Kommentar;
    const QPoint weg = E.PrintVerschiebung;
    zoomAusDlg();
    const int ergebnis = dlg.exec();
    if (ergebnis != mrCancel) {
        dlg.EinstellungenUebernehmen(E);
        zoomAusDlg();
        // The place on the page comes from the preview's drawing: draw once more so that it is
        // there even when the box was never painted with these settings.
        QImage seite(dlg.pvPaintBox->Seite().size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        {
            QPainter p(&seite);
            malen(p, seite.size());
        }
        E.PrintDlgVerschiebung = dlg.Verschiebung;
    } else {
        E.PrintZoom = vorher;
        E.Headline = kopf;
        E.Kommentar = zeilen;
        E.PrintVerschiebung = weg;
    }
    dlg.fOnPaint = nullptr;
    dlg.fOnBeschriftungChange = nullptr;
    dlg.fOnZoomChange = nullptr;
    Dlg = nullptr;
    // Called last, when E holds the accepted settings and Dlg is null again.
    if (ergebnis == mrYes)
        Drucken();
}

bool InstrumentDrucken(QWidget* Owner, const TDruckEinstellungen& E, const char* Titel, const TInstrumentSeite& Seite)
{
    QPrinter drucker(QPrinter::HighResolution);
    DruckerWaehlen(drucker, E.PrinterInt, E.PrinterOrient);
    drucker.setDocName(QString::fromLatin1(Titel));
    QPainter p;
    if (!DruckBeginnen(p, drucker, Owner))
        return false;
    Seite(p, E.PrintBW, E.PrintBackground, false, QSize(p.device()->width(), p.device()->height()));
    return p.end();
}
