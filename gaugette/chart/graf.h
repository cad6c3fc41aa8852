#pragma once
// The logger's chart: plot area with grid and curves, time and value axes, four scroll strips
// and the unit labels around one window of values. It scrolls one pixel per sample while
// recording, zooms by mouse and carries comment labels. Names match the recorders' chart, so
// they live in a namespace of their own.

#include "gaugette/chart/chartmath.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPainter;
class QPrinter;
class TSelector;

namespace logger {

class TKommentar;

// One curve: its display list in values, drawn by the plot area.
class TKurve {
public:
    void setRange(double l, double r, double b, double t);
    int32_t xPixelPos(double x) const { return XPixel(x, xlinks, xrechts, W); }
    int32_t yPixelPos(double y) const { return YPixel(y, yunten, yoben, H); }
    void Paint(QPainter& p) const;
    // The newest segment only.
    void ScrollX(QPainter& p) const;
    // Into a device at factor f; segments with an end beyond reach are left out.
    void Print(QPainter& p, double f, double xoff, double yoff, bool sw) const;

    QList<QPointF> Punkte;
    QColor Farbe = Qt::red;
    // Kept for the chart files.
    QString Einheit;
    QString Name = QStringLiteral("Kurve");
    double xlinks = 0, xrechts = 10, yunten = 0, yoben = 10;
    int W = 1, H = 1;
};

// Print mapping of a curve: truncates; beyond reach gives 2147483647.
int32_t PrintPixel(double v);

class TRaster : public QWidget {
    Q_OBJECT
public:
    explicit TRaster(QWidget* parent = nullptr);
    ~TRaster() override;

    int32_t xPixelPos(double x) const { return XPixel(x, xlinks, xrechts, width()); }
    int32_t yPixelPos(double y) const { return YPixel(y, yunten, yoben, height()); }
    double xRealPos(int c) const { return XReal(c, xlinks, xrechts, width()); }
    double yRealPos(int r) const { return YReal(r, yunten, yoben, height()); }
    void setRange(double xl, double xr, double yu, double yo);
    void berechneRasterweiten();
    void NeuerKommentar(int x, int y);
    void KommentarPosChange(TKommentar* k);
    void KommentarDelete();
    void ZeichneSpalte(QPainter& p, int x) const;
    void print(QPainter& p, double f, double xoff, double yoff, bool sw) const;

    std::function<void()> OnChange;
    const QList<TKurve*>* Kurven = nullptr;
    std::unique_ptr<TSelector> Selector;
    QList<TKommentar*> KommentarListe;
    QTimer DeleteTimer;
    double xlinks = 0, xrechts = 10, yunten = 0, yoben = 10;
    double xRasterweite = 1, yRasterWeite = 1;
    bool TimeMode = true;
    bool Running = false;
    bool NoZoom = false;
    // Set by the chart's one-pixel scroll: the next paint draws only the newest column.
    bool NurNeuesteSpalte = false;
    // What the last paint covered.
    QRect LetzterBereich;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class TXScale : public QWidget {
public:
    using QWidget::QWidget;
    void setRange(double l, double r);
    int32_t xPixelPos(double x) const { return XPixel(x, xlinks, xrechts, width()); }
    void Print(QPainter& p, double xoff, double yoff, bool sw) const;
    void Zeichne(QPainter& p, bool druck, bool sw) const;
    double xlinks = 0, xrechts = 10, xRasterweite = 1;
    bool TimeMode = true;
    bool NurNeuesteSpalte = false;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent*) override { setRange(xlinks, xrechts); }

private:
    void Marke(QPainter& p, double v, bool druck) const;
};

class TYScale : public QWidget {
public:
    using QWidget::QWidget;
    void setRange(double b, double t);
    int32_t yPixelPos(double y) const { return YSkalaPixel(y, yUnten, yOben, height()); }
    void Print(QPainter& p, double xoff, double yoff, bool sw) const;
    double yUnten = 0, yOben = 10, yRasterweite = 1;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent*) override { setRange(yUnten, yOben); }
};

class TGraf : public QFrame {
    Q_OBJECT
public:
    explicit TGraf(QWidget* parent = nullptr);
    ~TGraf() override;

    void setRange(double xl, double xr, double yu, double yo);
    TKurve* neueKurve();
    void ScrollX();
    void AutoScroll();
    void SetTimeMode(bool on);
    // The whole chart at factor f with the headline and comment lines; sw prints black.
    void Print(QPainter& p, double f, bool sw, bool clip = false);
    // Print preview; on OK the printout goes to the printer.
    void Preview(QPrinter* printer);
    // The factor that fits the chart and its text lines into a page or the preview's paper.
    double DruckerFaktor(QSizeF seite) const;
    double VorschauFaktor(QSizeF box) const;
    QImage ClipImage();
    void CopyToClipBoard();

    QList<TKurve*> KurvenListe;
    TRaster* Raster;
    QWidget* XPanel;
    TXScale* XScale;
    TYScale* YScale;
    QWidget* LinksScroller;
    QWidget* RechtsScroller;
    QWidget* ObenScroller;
    QWidget* UntenScroller;
    QLabel* xEinheit;
    QLabel* yEinheit;
    QTimer ScrollTimer;
    int ScrollRichtung = 0;
    double yMin = -1e20, yMax = 1e20, xMin = -1e33, XMax = 1e33;
    QString Headline;
    QStringList Kommentar;
    QPoint PrintOffset;
    double PrintZoom = 1.0;
    bool Running = false;
    bool TimeMode = true;
    std::function<void()> OnZoomChanged;

    // The grid's window handed to every part, then everything repainted.
    void RasterChange();
    void alleNeuZeichnen();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

} // namespace logger
