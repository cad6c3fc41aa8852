#pragma once
// The front-panel window's record at the end of every project and macro file, and the drawing
// of its captured picture onto a printer page or the print preview. The window's operations on
// them (capture, preview, print, WriteToStream, ReadFromStream) are in fpprint.cpp.

#include "core/druckeinstellungen.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>

class QImage;
class QPainter;
class TReader;
class TWriter;

// Everything the record holds, in the window's terms. Readers start from the window's current
// values, so items an older version lacks keep what the rules say they keep.
struct TFrontplattenRecord : TDruckEinstellungen {
    TFrontplattenRecord() : TDruckEinstellungen(100, 1.0L, false) {}

    int16_t Left = 0, Top = 0, Width = 0, Height = 0; // outer window bounds
    QString Titel;                                    // at most 50 characters survive
    QStringList Seiten;                               // empty: one page with the new-page name
    int32_t TabIndex = 0;
    bool WillsteDlgBtn = true, WillsteOpenBtn = true, WillsteSaveBtn = true, WillsteHelpBtn = false,
         WillsteToolTitel = false, WillsteSkalierbar = false, WillsteAutoSave = false;
    QString HelpFilename;
    bool ShowHint = true;
    bool WillsteHintBtn = false, WillstePrintBtn = true, WillsteCopyBtn = true;
    QString IconFilename;
    bool WillsteHWBtn = false;
    int32_t Farbe = 14215660; // as stored: 0x00BBGGRR
    bool WillsteInternalBtn = false;
    int32_t ToolbarMode = 0;
    QString WebServerProgramm;
    int32_t WebPublishMode = 0, WebRefresh = 5;
    int32_t WindowState = 0;
    bool FullScreen = false;
};

// Writes every item of the current version.
void WriteFrontplattenRecord(TWriter& W, const TFrontplattenRecord& R);
// Reads the items of Version into Rec. Refuses (EReadError) a title longer than 50 bytes, a
// negative page or comment count and a tab index outside the pages; Rec may then hold a part.
void ReadFrontplattenRecord(TReader& R, uint8_t Version, TFrontplattenRecord& Rec);

// The print zoom of a slider position 0..200: 10 at 0, 1 at 100, 0.1 at 200.
double PrintZoomAusPosition(int32_t Position);

// Draws the window's picture onto a page (Vorschau false: the printer's page of size Flaeche) or
// into the preview's paint box (Vorschau true), scaled so the window fits and then by PrintZoom,
// with the headline above and the comment lines below it. The preview also places the picture:
// centred, or at the dialog's offset, and leaves the place in PrintVerschiebung for printing.
void ZeichneFrontplattenBild(QPainter& Canvas, const QImage& Bild, QSize Fenster, QSize Flaeche, bool Vorschau,
                             double PrintZoom, bool PrintMittig, QPoint& PrintVerschiebung,
                             QPoint& DlgVerschiebung, const QString& Headline, const QStringList& Kommentar);
