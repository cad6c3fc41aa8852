#pragma once
// The pen plotter element: a pen moved to X/Y positions draws coloured lines into an off-screen
// picture while it is down. Nothing but the pixels is kept; the picture can fade towards the
// background, be copied, saved as JPEG or BMP and printed. Its component sets the pen fields
// and calls newPosition in every pass, Reset on its reset input and FadeOut in every clock pass.

#include "core/druckeinstellungen.h"
#include "panel/fp_element.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <memory>

class QMenu;
class TPreviewDlg;

enum TRasterType : int32_t { rtOhne = 0, rtKartesisch = 1, rtPolar = 2 };
enum TExportFormat : int32_t { exJPG = 0, exBMP = 1 };

// One fade step of a pixel towards the colour C with opacity a/255, channel by channel:
// (C * a + P * (255 - a)) / 255, rounded to nearest. Alpha stays 0xFF.
QRgb StiftplotterBlend(QRgb P, QRgb C, uint32_t a);
// The step over a whole picture (32-bit pixels).
void StiftplotterBlendBild(QImage& Bild, QRgb C, uint32_t a);

// The pen marker: a 7 x 7 circle the paint box draws over the drawing. Moving it repaints only
// its old and new place; a child widget moved in every pass would cost more than the pass.
class TStiftMarke {
public:
    explicit TStiftMarke(QWidget* Flaeche) : fFlaeche(Flaeche) {}
    bool isHidden() const { return !fSichtbar; }
    void setVisible(bool V);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    QPoint pos() const { return fRect.topLeft(); }
    QSize size() const { return fRect.size(); }
    QRect geometry() const { return fRect; }
    void setGeometry(int x, int y, int w, int h);
    void SetFarbe(QRgb c);
    QRgb Farbe() const { return fFarbe; }
    void Zeichne(QPainter& p) const;

private:
    QWidget* fFlaeche;
    QRect fRect{1, 1, 7, 7};
    bool fSichtbar = true;
    QRgb fFarbe = qRgb(255, 255, 0);
};

class TStiftplotter : public TFP_Element, public TDruckEinstellungen {
    Q_OBJECT
public:
    explicit TStiftplotter(QWidget* AOwner = nullptr);
    ~TStiftplotter() override;

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    // A grid style or export format outside its list refuses the record.
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SetTransparent(bool B) override;

    // Moves the pen to (xValue, yValue), drawing while it is down. Outside the range, or in an
    // empty range, only PositionValid is cleared.
    void newPosition();
    void Reset();
    void FadeOut();
    void ZeichneRaster();
    void ZeichneMessbereich();
    QImage GetBitmapfromPaintbox() const;
    // False with the reason in Fehler; Saving is set while it writes.
    bool SaveToFile(const QString& Filename, QString* Fehler = nullptr);
    // Hint, date and time into the "Data" folder; false (reported to the user) when it could
    // not be written.
    bool SaveAutomatic();
    QString AutoSaveName() const;
    void CopyToClipboard();
    void PrintBtnClick();
    bool PrintNow();
    void OnPopupClick(int Tag);
    // The page: headline, comment lines and the picture at the scale of the target.
    void DruckSeite(QPainter& Canvas, QSize Flaeche, bool Vorschau);

    QWidget* Paintbox;
    QImage Puffer; // the drawing, 32-bit, the paint box's size
    bool RasterImVorderGrund = false;
    bool NullLinieX = true;
    bool NullLinieY = true;
    QRgb TextFarbe = qRgb(0, 0, 0);
    QRgb RasterFarbe = qRgb(0xC0, 0xC0, 0xC0);
    QString xMinS, xMaxS, yMinS, yMaxS;
    QString xMinSA, xMaxSA, yMinSA, yMaxSA;
    bool PositionValid = false;
    TRasterType RasterType = rtKartesisch;
    bool EinheitOben = true, EinheitUnten = true, EinheitRechts = true, EinheitLinks = true;
    TExportFormat ExportFormat = exJPG;
    QString xEinheit = QStringLiteral("V"), yEinheit = QStringLiteral("V");
    long double xValue = 0, yValue = 0;
    QPoint Position, AltPosition;
    bool PenDown = false;
    uint8_t Red = 0, Green = 0, Blue = 0;
    uint8_t PenW = 0;
    uint32_t FadeTime = 0;
    long double xMin = -10, yMin = -10, xMax = 10, yMax = 10;
    TStiftMarke* Shape;
    bool Printing = false, Saving = false;
    QPoint PrintOffset;
    TPreviewDlg* Dlg = nullptr;
    QMenu* PopupMenu;
    // Segments drawn and whole repaints asked for, for the tests and benchmarks.
    uint32_t Linien = 0;
    uint32_t Neuaufbauten = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class StiftplotterFlaeche;
    void flaecheGeaendert();
    void anordnen();
    void labelsBauen();
    QString grenzText(long double v, const QString& Einheit) const;

    void stiftEnde();
    // Makes the paper of a plotter too large to make ahead, the first time it is shown or drawn on.
    void papierBereit();

    std::unique_ptr<TStiftMarke> fMarke;
    QPainter fStift; // open on Puffer while the pen draws segment after segment
    QRgb fStiftFarbe = 0;
    uint8_t fStiftBreite = 0;
    QSize fAltGroesse;
    bool fPapierFaellig = false; // the paper is to be made (and cleared) before it is used
    // The values the labels were last built from: they are rebuilt only when one changes.
    long double fLabelWerte[4] = {0, 0, 0, 0};
    QString fLabelXEinheit, fLabelYEinheit;
    bool fLabelsGebaut = false;
    QString fAbgelehnt; // the last save name refused, reported once
};

// Adds "TStiftplotter" to ElementKlassen().
void RegisterStiftplotter();
