/*
 * Maps a circuit onto a preview box or a printer page with one shared drawing routine.
 * SchaltungDrucken hooks that routine into the preview dialog; each preview paint stores the
 * offset in the circuit, and SchaltungAufDrucker later prints with that same offset. The offset is
 * kept in circuit units and the dialog's in preview pixels, so the layout carries over to a page
 * of another resolution.
 */
#include "app/schaltungsdruck.h"

#include "base/publics.h"
#include "base/translate.h"
#include "core/bauteil.h"
#include "core/platine.h"
#include "core/ui/druckerwahl.h"
#include "panel/previewdlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSlider>
#include <QTransform>
#include <algorithm>
#include <cmath>

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
static int druckRund(double x) { return int(std::lround(x)); }

double SchaltungsDruckZoom(int32_t Position) { return std::pow(10.0, (200 - Position) / 100.0) / 10.0; }

QSize SchaltungsBlattPixel(const TPlatine& S)
{
    return QSize(int(ControlAusdehnung(S.Breite, StartZoom)), int(ControlAusdehnung(S.Hoehe, StartZoom)));
}

void ZeichneSchaltungFuerDruck(QPainter& Canvas, TPlatine& S, QSize Flaeche, QSize Blatt, bool Vorschau, bool Mittig,
                               bool SW, QPoint& DlgVerschiebung)
{
    // Keeps the divisions for the scale from meeting a zero sheet size.
    if (Blatt.width() <= 0 || Blatt.height() <= 0 || Flaeche.isEmpty())
        return;
    const TRect ausdehnung = S.MaxRect(false);
    // An area of 600 x 800 for a sheet of 1200 x 800 gives min(0.5, 1) = 0.5, which PrintZoom then
    // multiplies.
    const double scale =
        std::min(double(Flaeche.width()) / Blatt.width(), double(Flaeche.height()) / Blatt.height()) * double(S.PrintZoom);
    if (scale <= 0)
        return;
    QPoint versatz = S.PrintVerschiebung;
    if (Vorschau) {
        Canvas.fillRect(QRect(QPoint(0, 0), Flaeche), Qt::white);
        if (Mittig) {
            // Distance from the middle of the objects to the middle of the area, in circuit units.
            // Area width 600 at scale 0.5 has its middle at 600; objects from 100 to 500 have
            // theirs at 300, so the offset is 300.
            versatz = QPoint(druckRund(Flaeche.width() / 2.0 / scale - ausdehnung.Left - ausdehnung.Width() / 2.0),
                             druckRund(Flaeche.height() / 2.0 / scale - ausdehnung.Top - ausdehnung.Height() / 2.0));
            DlgVerschiebung = QPoint(druckRund(scale * versatz.x()), druckRund(scale * versatz.y()));
        } else {
            // Preview pixels back to circuit units: 50 pixels at scale 0.5 are an offset of 100,
            // which a page at scale 4 turns into 400 device pixels.
            versatz = QPoint(druckRund(DlgVerschiebung.x() / scale), druckRund(DlgVerschiebung.y() / scale));
        }
        S.PrintVerschiebung = versatz;
    }
    // Window 1000 x 1000 onto a viewport of scale x 1000 at offset x scale, both rounded: the
    // same mapping on the preview and on the page.
    const int ausmass = druckRund(scale * 1000);
    const QPoint ursprung(druckRund(versatz.x() * scale), druckRund(versatz.y() * scale));
    Canvas.save();
    Canvas.translate(ursprung);
    Canvas.scale(ausmass / 1000.0, ausmass / 1000.0);
    // The area mapped back into circuit units tells ZeichnePlatine which part is needed. It is
    // widened by one unit on each side; right() and bottom() lie one short of the edge, hence the
    // 2.
    const QRect sichtbar = Canvas.transform().inverted().mapRect(QRect(QPoint(0, 0), Flaeche));
    const TRect bereich{sichtbar.left() - 1, sichtbar.top() - 1, sichtbar.right() + 2, sichtbar.bottom() + 2};

    S.PrintFlag = SW;
    // FarbigZeichnen is shared beyond this call, so both flags are set back after drawing, to
    // fixed values rather than their earlier ones.
    FarbigZeichnen = !SW;
    S.ZeichnePlatine(Canvas, bereich);
    S.PrintFlag = false;
    FarbigZeichnen = true;
    Canvas.restore();
}

bool SchaltungAufDrucker(TPlatine& S, QSize Blatt, const TSchaltungsDruckAblauf& Ablauf)
{
    QPrinter drucker(QPrinter::HighResolution);
    DruckerWaehlen(drucker, S.PrinterInt, S.PrinterOrient);
    drucker.setDocName(QStringLiteral("Tessel"));
    if (drucker.outputFileName().isEmpty() && drucker.printerName().isEmpty()) {
        // No printer installed: the print-out becomes a PDF file, if the caller names one.
        drucker.setOutputFormat(QPrinter::PdfFormat);
        if (!Ablauf.OhneDrucker || !Ablauf.OhneDrucker(drucker))
            return false;
    }
    QPainter p;
    if (!p.begin(&drucker)) {
        if (Ablauf.Fehler)
            Ablauf.Fehler(SprachText("Der Ausdruck konnte nicht gestartet werden.", "The print-out could not be started.",
                                     "L'impression n'a pas pu être lancée."));
        return false;
    }
    // Only satisfies the reference parameter: without Vorschau neither this offset nor PrintMittig
    // has an effect.
    QPoint dlg = S.PrintDlgVerschiebung;
    ZeichneSchaltungFuerDruck(p, S, QSize(p.device()->width(), p.device()->height()), Blatt, false, S.PrintMittig,
                              S.PrintBW, dlg);
    return p.end();
}

int SchaltungDrucken(TPlatine& S, TPreviewDlg& Dlg, QSize Blatt, const TSchaltungsDruckAblauf& Ablauf)
{
    S.AllesMarkieren(false);
    Dlg.EinstellungenZeigen(S);
    Dlg.cb_Hintergrund->hide();
    Dlg.TextBtn->hide();
    // Sets the zoom from the slider before the first paint, which already uses it.
    S.PrintZoom = SchaltungsDruckZoom(Dlg.ZoomScroller->value());
    Dlg.fOnPaint = [&S, &Dlg, Blatt](QPainter& p, QSize box) {
        ZeichneSchaltungFuerDruck(p, S, box, Blatt, true, Dlg.CB_Mitte->isChecked(), Dlg.CB_SW->isChecked(),
                                  Dlg.Verschiebung);
    };
    Dlg.fOnBeschriftungChange = [&S, &Dlg] {
        S.Headline = Dlg.HeadlineEdit->text();
        S.Kommentar = Dlg.Kommentar();
    };
    Dlg.fOnZoomChange = [&S, &Dlg] { S.PrintZoom = SchaltungsDruckZoom(Dlg.ZoomScroller->value()); };

    const int ergebnis = Ablauf.Zeigen ? Ablauf.Zeigen(Dlg) : Dlg.exec();
    // 0 is what QDialog returns when it is rejected, for instance by Escape, so it counts as a
    // cancel too.
    if (ergebnis != mrCancel && ergebnis != 0) {
        // The zoom is not stored: it follows from the slider.
        const long double zoom = S.PrintZoom;
        Dlg.EinstellungenUebernehmen(S);
        S.PrintZoom = zoom;
    }
    // Runs after the settings are stored, because SchaltungAufDrucker takes printer, orientation
    // and colour mode from S. The dialog's result is returned whether or not printing succeeds.
    if (ergebnis == mrYes)
        SchaltungAufDrucker(S, Blatt, Ablauf);
    // The functions hold references to S, which the caller's dialog may outlive.
    Dlg.fOnPaint = nullptr;
    Dlg.fOnBeschriftungChange = nullptr;
    Dlg.fOnZoomChange = nullptr;
    return ergebnis;
}
