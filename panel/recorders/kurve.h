#pragma once
// One curve of a chart: a polyline through its points in its own copy of the range. The plot
// area paints the curves over its grid (on screen, and strip by strip while it scrolls); the
// curve widget itself only keeps the plot area's size and stays out of the mouse's way.

#include "panel/recorders/grafmass.h"

#include <QColor>
#include <QLine>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

class QPainter;

class TKurve : public QWidget {
    Q_OBJECT
public:
    explicit TKurve(QWidget* parent = nullptr);

    int32_t xPixelPos(double x) const { return KurveXPixel(x, xlinks, xrechts, width()); }
    int32_t yPixelPos(double y) const { return RasterYPixel(y, yunten, yoben, height()); }
    void setRange(double xl, double xr, double yu, double yo);

    // The whole curve onto the plot area's canvas (same origin and size as the curve).
    void Zeichne(QPainter& Canvas);
    // The last n segments: the strip a scroll by n pixels uncovered.
    void ScrollX(QPainter& Canvas, int n);
    // At scale F with the layer at (xoff, yoff) chart pixels; SW prints black.
    void Print(QPainter& Canvas, double xoff, bool SW, double yoff, double F);

    double xlinks = -1.2, xrechts = 11.2, yoben = 11.2, yunten = -1.5;
    QString Name = QStringLiteral("Kurve");
    QString Einheit;
    QColor Farbe = Qt::red;
    int Stiftbreite = 0;
    // The records belong to whoever filled the list; a point with a NaN value (KurvenBruch)
    // breaks the line.
    std::vector<TKurvenpunkt*> PunktListe;
    // More points than pixel columns are drawn as each column's first, lowest, highest and last
    // point: the same pixels as every segment. Off only to compare the two.
    bool ProSpalte = true;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void zeichneAb(QPainter& Canvas, size_t Von, bool Spaltenweise);
    std::vector<QLine> fLinien; // reused from paint to paint
};

// The entry a curve's point list holds where its line breaks (samples missing there): its
// values are NaN. Shared and never written.
TKurvenpunkt* KurvenBruch();

// One pixel point of a curve; ok false: a print mapping lost it, its segments are not drawn.
struct TKurvenEcke {
    int64_t x, y;
    bool ok;
};

// Clips the segment a-b to Clip (integer pixels); false when nothing of it is inside.
bool SegmentKappen(TKurvenEcke a, TKurvenEcke b, QRect Clip, QLine& Linie);
