#pragma once
// The chart control of the recorders: value axis, plot area with grid and comment labels, the
// curves over it, time axis, unit captions and the play cursor. Owners fill the curves and set
// the range; the user zooms and pans with the mouse. Print-out, preview and clipboard copy are
// in grafprint.cpp.

#include "core/druckeinstellungen.h"
#include "panel/recorders/grafmass.h"

#include <QList>
#include <QPoint>
#include <QWidget>
#include <functional>

class QImage;
class QLabel;
class QPainter;
class TKurve;
class TPreviewDlg;
class TRaster;
class TXScale;
class TYScale;

class TGraf : public QWidget, public TDruckEinstellungen {
    Q_OBJECT
public:
    explicit TGraf(QWidget* owner = nullptr);
    ~TGraf() override;

    void SetStartZeit(double Wert);
    void SetTimeMode(TTimeMode Wert);
    // The only way owners change the visible range.
    void setRange(double xl, double xr, double yu, double yo);
    TKurve* neueKurve();
    void ZoomPlus();
    void ZoomMinus();
    void ZoomXPlus();
    void ZoomXMinus();
    // Shows the range the owner has just set by shifting the old picture left by n pixels.
    void ScrollX(int ScrollPixels);
    void RasterChange();
    // The colour of the unit captions and the scales' numbers.
    void TextFarbeSetzen(QRgb Farbe);

    // Where Print draws: the printer's page, the clipboard's bitmap or the preview's box.
    enum TDruckZiel { dzDrucker, dzBitmap, dzVorschau };
    void Print(QPainter& Canvas, bool SW, bool BK, TDruckZiel Ziel, QSize Flaeche);
    void Preview();
    // Prints with the stored settings on the printer that DruckerWaehlen gives.
    bool PrintNow();
    void CopyToClipBoard();
    void PreviewPaint(QPainter& Canvas, QSize Box);
    void BeschriftungChange();
    void ZoomChange();

    QImage* ClipBitmap = nullptr;
    TTimeMode fTimeMode = tmZeit;
    double fStartZeit = 0;
    std::function<void()> fOnZoomChanged;
    bool MoveY = false, MoveX = false;
    QPoint MausPos;
    QWidget* Display;
    QWidget* XPanel;
    TRaster* Raster;
    QList<TKurve*> KurvenListe;
    TXScale* XScale;
    TYScale* YScale;
    double yMin = -1e20, yMax = 1e20, xMin = -1e33, XMax = 1e33;
    bool AutoRange = false;
    TPreviewDlg* Dlg = nullptr;
    QLabel* xEinheit;
    QLabel* yEinheit;
    bool Running = false;
    bool SoftScroll = true;
    QWidget* PlayCursor;

    // Inside the bevels.
    static constexpr int Rand = 6;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void anordnen();
    // Drags on the time axis (X) or the value axis.
    bool achseMaus(QEvent* event, bool X);
    void zoom(double Faktor, bool X);
};
