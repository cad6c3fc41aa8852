#pragma once
// Printing the circuit shown: its print settings into the preview dialog and back, the zoom of
// the dialog's slider, and the circuit mapped onto the printer's page or the preview's box.

#include <QPoint>
#include <QSize>
#include <cstdint>
#include <functional>

class QPainter;
class QPrinter;
class TPlatine;
class TPreviewDlg;

// The zoom of a slider position 0..200: 10 at 0, 1 at 100, 0.1 at 200.
double SchaltungsDruckZoom(int32_t Position);

// Paints S onto a canvas of size Flaeche. Blatt is the sheet's size in screen pixels; the smaller
// ratio of the two, times S.PrintZoom, is the scale. The printer uses S.PrintVerschiebung as the
// last preview left it. The preview (Vorschau) fills the box white and takes its offset from the
// dialog's (DlgVerschiebung, preview pixels) or, with Mittig, centres the objects and sets the
// dialog's offset; either way S.PrintVerschiebung follows. SW paints black on white.
void ZeichneSchaltungFuerDruck(QPainter& Canvas, TPlatine& S, QSize Flaeche, QSize Blatt, bool Vorschau, bool Mittig,
                               bool SW, QPoint& DlgVerschiebung);

// The size of a sheet in screen pixels when no view shows it.
QSize SchaltungsBlattPixel(const TPlatine& S);

struct TSchaltungsDruckAblauf {
    // Shows the dialog modally; the result in the dialog's numbering (mrOk, mrCancel, mrYes).
    std::function<int(TPreviewDlg&)> Zeigen;
    // No printer is installed: prepares Drucker for a PDF file (false cancels the print-out).
    std::function<bool(QPrinter& Drucker)> OhneDrucker;
    // A print-out that could not start or end.
    std::function<void(const QString& Text)> Fehler;
};

// The print command for S: fills the dialog from S's settings, shows it, stores the settings
// back unless cancelled and prints when asked to. Returns the dialog's result.
int SchaltungDrucken(TPlatine& S, TPreviewDlg& Dlg, QSize Blatt, const TSchaltungsDruckAblauf& Ablauf);
// Paints S on the printer chosen by its settings; false when the print-out failed.
bool SchaltungAufDrucker(TPlatine& S, QSize Blatt, const TSchaltungsDruckAblauf& Ablauf);
