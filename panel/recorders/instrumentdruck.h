#pragma once
// What the oscilloscope and the logic analyser share on paper: the page scale and the picture's
// place (printer page or preview box), the preview dialog's run, and printing with the stored
// settings. Each window draws its own page.

#include <QPoint>
#include <QSize>
#include <functional>

class QPainter;
class QWidget;
class TPreviewDlg;
struct TDruckEinstellungen;

// Sets the painter's mapping for a window of size Fenster whose display is Display big, with n
// comment lines: the printer's page (Vorschau false) or the preview's box (filled white; centred
// when the dialog says so, and the place kept for the print). False when no scale fits; the
// painter is then untouched. The caller saves and restores the painter.
bool InstrumentSeiteEinrichten(QPainter& Canvas, TDruckEinstellungen& E, const TPreviewDlg* Dlg, QPoint& DlgVerschiebung,
                               bool Vorschau, QSize Flaeche, QSize Fenster, QSize Display, QPoint& PrintOffset);

using TInstrumentSeite = std::function<void(QPainter& Canvas, bool SW, bool BK, bool Vorschau, QSize Flaeche)>;

// The preview dialog over Owner, with Dlg set while it runs; OK and "print" keep the dialog's
// settings, Cancel restores them; "print" prints afterwards.
void InstrumentVorschau(QWidget* Owner, TDruckEinstellungen& E, TPreviewDlg*& Dlg, const TInstrumentSeite& Seite,
                        const std::function<bool()>& Drucken);
// Prints on the stored printer as document Titel (DruckBeginnen: without a printer the user is
// told over Owner and may print to a PDF file); false when nothing was printed.
bool InstrumentDrucken(QWidget* Owner, const TDruckEinstellungen& E, const char* Titel, const TInstrumentSeite& Seite);
