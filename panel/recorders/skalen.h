#pragma once
// The chart's time axis below the plot area and its value axis on the left.

#include "panel/recorders/grafmass.h"

#include <QColor>
#include <QWidget>

class QFont;
class QPaintDevice;
class QPainter;

class TXScale : public QWidget {
    Q_OBJECT
public:
    explicit TXScale(QWidget* parent = nullptr);
    int32_t xPixelPos(double x) const { return KurveXPixel(x, xlinks, xrechts, width()); }
    void setRange(double xl, double xr);
    void berechneRasterweite();
    void Print(QPainter& Canvas, double xoff, bool BK, bool SW, double yoff, double F);

    double StartZeit = 0;
    double xRasterweite = 10;
    double xlinks = -1.2, xrechts = 11.2;
    TTimeMode TimeMode = tmZeit;
    QColor Farbe = Qt::black;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TYScale : public QWidget {
    Q_OBJECT
public:
    explicit TYScale(QWidget* parent = nullptr);
    int32_t yPixelPos(double y) const { return YSkalaPixel(y, yUnten, yOben, height()); }
    void setRange(double yu, double yo);
    void berechneRasterweite();
    void Print(QPainter& Canvas, double xoff, bool BK, bool SW, double yoff, double F);

    double yRasterweite = 5;
    double yOben = 11.2, yUnten = -1.5;
    QColor BKFarbe = Qt::white; // background when printing
    QColor Farbe = Qt::black;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The axes' font: "Arial" at a pixel height (its metric twin where Arial itself is missing).
QFont SkalenSchrift(int Hoehe);
// A printed caption no wider than Breite: a wider text gets a smaller font in proportion, one
// that fits keeps its font.
QFont PassendeSchrift(QFont f, const QString& Text, double Breite, const QPaintDevice* Geraet);
