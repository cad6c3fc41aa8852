#pragma once
// The chart's plot area: grid, zero lines, the leader lines of the comment labels, the curves
// over them, the rubber band, the cursor read-out and the list of comment labels. While the
// chart scrolls it shifts its pixels and paints only the strip they uncovered.

#include "panel/recorders/grafmass.h"

#include <QColor>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QPainter;
class TKommentar;
class TKurve;
class TSelector;

class TRaster : public QWidget {
    Q_OBJECT
public:
    explicit TRaster(QWidget* parent = nullptr);
    ~TRaster() override;

    int32_t xPixelPos(long double xWert) const { return RasterXPixel(xWert, xlinks, xrechts, width()); }
    int32_t yPixelPos(long double yWert) const { return RasterYPixel(yWert, yunten, yoben, height()); }
    long double xRealPos(int x) const { return RasterXReal(x, xlinks, xrechts, width()); }
    long double yRealPos(int y) const { return RasterYReal(y, yunten, yoben, height()); }
    void setRange(long double xl, long double xr, long double yu, long double yo);
    void berechneRasterweiten();
    // Shifts the picture left by n pixels and paints the uncovered strip: grid, zero lines and
    // the last n segments of every curve.
    void ScrollX(int n);
    void print(QPainter& Canvas, double xoff, bool BK, bool SW, double yoff, double F);

    void NeuerKommentar(int x, int y);
    void KommentarPosChange(TKommentar* Sender);
    void KommentarDelete(TKommentar* Sender);

    // The whole picture, and the strip of a scroll by n (S = W - n - 1 to the right edge).
    void Zeichne(QPainter& Canvas);
    void ZeichneStreifen(QPainter& Canvas, int n);

    std::function<void()> fOnChange; // after a rubber-band zoom
    std::unique_ptr<TSelector> Selector;
    double StartZeit = 0;
    long double xRasterweite = 2, yRasterWeite = 5;
    long double xlinks = -1.2L, xrechts = 11.2L, yoben = 11.2L, yunten = -1.5L;
    QList<TKommentar*> KommentarListe;
    QTimer DeleteTimer;
    TTimeMode TimeMode = tmZeit;
    bool Running = false;
    bool NoZoom = false;
    QColor Farbe = QColor(0xC0, 0xC0, 0xC0);
    QColor NullFarbe = Qt::black;
    QString xPosString, yPosString;
    std::function<void()> OnCursorMove;
    // The curves painted over the grid (the chart's list); none for a plot area alone.
    const QList<TKurve*>* Kurven = nullptr;
    // Pixels scrolled since the last paint; that paint draws only the strip when it can.
    int OffenerStreifen = 0;
    // What the last paint drew: the strip's width, or 0 for the whole picture.
    int LetzterStreifen = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void markierteKommentareEntfernen();
    QColor elternFarbe() const;
};
