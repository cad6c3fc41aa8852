/*
 * Draws the logger chart, its two axes and its comment labels, and handles zooming, scrolling,
 * preview and printing. TGraf checks a window once and hands the same edges to raster, scales and
 * curves, so that all of them map alike; a zoom made in the raster comes back through OnChange and
 * takes the same path. Curves belong to TGraf, and the raster reads their list through a pointer.
 * For a chart that moves on by one pixel, ScrollX shifts the picture and sets flags that let the
 * next paint draw just the uncovered column. Printing reuses the screen's mapping under a scaled
 * painter, except for curves, which are computed in device pixels.
 */
#include "gaugette/chart/graf.h"

#include "base/format.h"
#include "core/ui/druckerwahl.h"
#include "core/ui/selector.h"
#include "gaugette/chart/kommentar.h"
#include "gaugette/chart/vorschau.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QCheckBox>
#include <QScrollBar>
#include <cmath>

namespace logger {

namespace {

const QColor Silber(0xC0, 0xC0, 0xC0);

QFont Arial12()
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    return f;
}

// The first multiple of s at or beyond low, counted from Round(low / s).
double ErsterWert(double low, double s)
{
    double v = std::nearbyint(low / s) * s;
    // Rounding may land one step short: low 12 with s 5 gives 10, raised here to 15, while low 13
    // gives 15 at once.
    if (v < low)
        v += s;
    return v;
}

bool Erreichbar(int32_t a, int32_t b) { return a != Ausserhalb && b != Ausserhalb; }

// The strips' cursors: an arrow (or, for 0, a magnifier) drawn here rather than loaded.
QCursor PfeilCursor(int Richtung)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    // Drawn pointing left; the rotation about the centre (12, 12) turns it right for 2, up for 4
    // and down for 3. The same point is the hot spot.
    QPolygonF pfeil({{2, 12}, {12, 2}, {12, 8}, {22, 8}, {22, 16}, {12, 16}, {12, 22}});
    QTransform t;
    t.translate(12, 12);
    t.rotate(Richtung == 2 ? 180 : Richtung == 4 ? 90 : Richtung == 3 ? -90 : 0);
    t.translate(-12, -12);
    p.drawPolygon(t.map(pfeil));
    return QCursor(pm, 12, 12);
}

} // namespace

// Cuts towards zero where the screen mapping rounds. Its marker for NaN and overflow is the
// largest int32_t, not Ausserhalb, so a caller must test for this one.
int32_t PrintPixel(double v)
{
    if (!(v < 2147483647.0 && v > -2147483647.0))
        return 2147483647;
    return int32_t(std::trunc(v));
}

// The points stay in chart units and just the edges change, so a zoom costs no conversion of the
// stored data. The edges must match the raster's, or the curve leaves its grid.
void TKurve::setRange(double l, double r, double b, double t)
{
    xlinks = l;
    xrechts = r;
    yunten = b;
    yoben = t;
}

void TKurve::Paint(QPainter& p) const
{
    if (Punkte.size() < 2)
        return;
    p.setPen(QPen(Farbe, 0));
    QPolygon zug;
    zug.reserve(Punkte.size());
    // Draws the run collected so far and starts a new one; a single point makes no line.
    auto ausgeben = [&] {
        if (zug.size() > 1)
            p.drawPolyline(zug);
        zug.resize(0);
    };
    for (const QPointF& pt : Punkte) {
        const int32_t x = xPixelPos(pt.x()), y = yPixelPos(pt.y());
        // A point without a pixel ends the run, so no line bridges the gap: with A, B, X, C, D and
        // X out of reach, A-B and C-D are drawn.
        if (!Erreichbar(x, y)) {
            ausgeben();
            continue;
        }
        zug.append(QPoint(x, y));
    }
    ausgeben();
}

// For the one-column repaint: the earlier segments are already on the screen, shifted with the
// picture, so just the one between the last two points is drawn.
void TKurve::ScrollX(QPainter& p) const
{
    const qsizetype n = Punkte.size();
    if (n < 2)
        return;
    const QPointF a = Punkte[n - 2], b = Punkte[n - 1];
    const int32_t x1 = xPixelPos(a.x()), y1 = yPixelPos(a.y()), x2 = xPixelPos(b.x()), y2 = yPixelPos(b.y());
    if (!Erreichbar(x1, y1) || !Erreichbar(x2, y2))
        return;
    p.setPen(QPen(Farbe, 0));
    p.drawLine(x1, y1, x2, y2);
}

// Expects an unscaled painter and multiplies by f itself, so the curve uses the printer's full
// resolution: a raster 600 wide at f = 4 spreads over 2400 device pixels instead of 600 enlarged
// steps.
void TKurve::Print(QPainter& p, double f, double xoff, double yoff, bool sw) const
{
    if (Punkte.size() < 2)
        return;
    p.save();
    // Set before the translation, hence in page coordinates. Points beyond the window still have
    // valid pixels and would otherwise run across the axes and the margin.
    p.setClipRect(QRect(QPoint(int(std::trunc(f * xoff)), int(std::trunc(f * yoff))),
                        QPoint(int(std::trunc(f * (W + xoff))), int(std::trunc(f * (H + yoff))))));
    p.translate(std::nearbyint(f * xoff), std::nearbyint(f * yoff));
    // As thick as an enlarged screen pixel, but at least 1, since a small f would round to 0.
    p.setPen(QPen(sw ? QColor(Qt::black) : Farbe, std::max(1.0, std::nearbyint(f))));
    auto px = [&](double x) { return PrintPixel((x - xlinks) * (W * f) / (xrechts - xlinks)); };
    auto py = [&](double y) { return PrintPixel(H * f - (y - yunten) * (H * f) / (yoben - yunten)); };
    constexpr int32_t weg = 2147483647;
    for (qsizetype i = 1; i < Punkte.size(); ++i) {
        const int32_t x1 = px(Punkte[i - 1].x()), y1 = py(Punkte[i - 1].y());
        const int32_t x2 = px(Punkte[i].x()), y2 = py(Punkte[i].y());
        if (x1 == weg || y1 == weg || x2 == weg || y2 == weg)
            continue;
        p.drawLine(x1, y1, x2, y2);
    }
    p.restore();
}

TRaster::TRaster(QWidget* parent)
    : QWidget(parent)
{
    // The widget paints its whole area itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    DeleteTimer.setInterval(50);
    // KommentarDelete serves as both request and timer handler: the first call arms the timer, the
    // tick does the work.
    connect(&DeleteTimer, &QTimer::timeout, this, [this] { KommentarDelete(); });
}

TRaster::~TRaster() = default;

// A refused window leaves the old one standing. The spacings are renewed with the edges, as the
// painters step by them, and the labels move along because their places are kept in chart units.
// Nothing is repainted here; the mouse handlers leave that to OnChange.
void TRaster::setRange(double xl, double xr, double yu, double yo)
{
    const auto f = RasterFenster({xl, xr, yu, yo});
    if (!f)
        return;
    xlinks = f->xl;
    xrechts = f->xr;
    yunten = f->yu;
    yoben = f->yo;
    berechneRasterweiten();
    for (TKommentar* k : KommentarListe)
        k->move(xPixelPos(k->realLeft), yPixelPos(k->realTop));
}

void TRaster::berechneRasterweiten()
{
    xRasterweite = RasterXWeite(xlinks, xrechts, width(), TimeMode);
    yRasterWeite = RasterYWeite(yunten, yoben, height());
}

// The window stays, but spacings and label positions depend on the size as well.
void TRaster::resizeEvent(QResizeEvent*) { setRange(xlinks, xrechts, yunten, yoben); }

// Repaints the last column in layers: background, grid, then the black axes, so that an axis wins
// over a grid line at the same place.
void TRaster::ZeichneSpalte(QPainter& p, int sx) const
{
    const int W = width();
    p.setPen(palette().color(QPalette::Base));
    p.drawLine(sx, 0, sx, height() - 1);
    p.setPen(Silber);
    // A vertical grid line belongs here if the multiple nearest the right edge falls on column W -
    // 1.
    if (xPixelPos(std::nearbyint(xrechts / xRasterweite) * xRasterweite) + 1 == W)
        p.drawLine(sx, 0, sx, height() - 1);
    // Each horizontal grid line adds one dot to this column and so continues the line that was
    // shifted left.
    for (double v = std::nearbyint(yunten / yRasterWeite) * yRasterWeite; v < yoben; v += yRasterWeite)
        p.drawPoint(sx, yPixelPos(v));
    p.setPen(Qt::black);
    if (xPixelPos(0) + 1 == W)
        p.drawLine(sx, 0, sx, height() - 1);
    if (yunten <= 0 && 0 <= yoben)
        p.drawPoint(sx, yPixelPos(0));
}

void TRaster::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const int W = width(), H = height();
    LetzterBereich = e->rect();
    // The short way needs both the flag and a dirty area confined to the right edge. If more was
    // uncovered, for instance by another window, the full drawing below runs.
    if (NurNeuesteSpalte && e->rect().left() >= W - 3) {
        NurNeuesteSpalte = false;
        ZeichneSpalte(p, W - 1);
        if (Kurven)
            for (const TKurve* k : *Kurven)
                k->ScrollX(p);
        return;
    }
    // Cleared on the full path too, or a stale flag would shorten some later repaint.
    NurNeuesteSpalte = false;
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(Silber);
    for (double v = ErsterWert(xlinks, xRasterweite); v < xrechts; v += xRasterweite) {
        const int c = xPixelPos(v);
        p.drawLine(c, 0, c, H - 1);
    }
    const int cl = xPixelPos(xlinks), cr = xPixelPos(xrechts);
    for (double v = ErsterWert(yunten, yRasterWeite); v < yoben; v += yRasterWeite) {
        const int r = yPixelPos(v);
        p.drawLine(cl, r, cr, r);
    }
    p.setPen(Qt::black);
    if (xlinks <= 0 && 0 <= xrechts)
        p.drawLine(xPixelPos(0), yPixelPos(yoben), xPixelPos(0), yPixelPos(yunten));
    if (yunten <= 0 && 0 <= yoben)
        p.drawLine(cl, yPixelPos(0), cr, yPixelPos(0));
    // The line runs to the label's centre; the label, a child widget with a filled background,
    // covers the end of it.
    for (const TKommentar* k : KommentarListe)
        p.drawLine(xPixelPos(k->PunktX), yPixelPos(k->PunktY), xPixelPos(k->realLeft) + k->width() / 2,
                   yPixelPos(k->realTop) + k->height() / 2);
    if (Kurven)
        for (const TKurve* k : *Kurven)
            k->Paint(p);
    // Last, so the rubber band stays visible above the curves.
    if (Selector)
        Selector->Zeichne(p);
}

void TRaster::mousePressEvent(QMouseEvent* e)
{
    // While running, a click zooms the value axis at once and no rubber band is opened; the left
    // button narrows, any other widens.
    if (Running) {
        const double pWert = yRealPos(e->position().toPoint().y());
        const TFenster f = KlickZoom({xlinks, xrechts, yunten, yoben}, pWert, e->button() == Qt::LeftButton);
        setRange(f.xl, f.xr, f.yu, f.yo);
        if (OnChange)
            OnChange();
    } else if (!NoZoom && e->button() == Qt::LeftButton) {
        Selector = std::make_unique<TSelector>(this);
        Selector->BeginSelect(e->position().toPoint());
    }
}

void TRaster::mouseMoveEvent(QMouseEvent* e)
{
    if (!Running && !NoZoom && Selector)
        Selector->Update(e->position().toPoint());
}

void TRaster::mouseReleaseEvent(QMouseEvent* e)
{
    if (Running || NoZoom || e->button() != Qt::LeftButton || !Selector)
        return;
    Selector->EndSelect();
    // Copied before the reset frees the selector.
    const TRect r = Selector->DrawRect;
    Selector.reset();
    // Top yields the larger value yet is passed as the lower edge; RasterFenster puts the pair in
    // order. A band without width or height has an empty span and is refused, so the window stays.
    setRange(xRealPos(r.Left), xRealPos(r.Right), yRealPos(r.Top), yRealPos(r.Bottom));
    if (OnChange)
        OnChange();
}

void TRaster::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (Running)
        return;
    // The press of the double click opened a rubber band of no size: it must not zoom.
    Selector.reset();
    // The release that follows a double click finds no selector and returns without zooming.
    NeuerKommentar(e->position().toPoint().x(), e->position().toPoint().y());
}

void TRaster::NeuerKommentar(int px, int py)
{
    // The raster is the label's Qt parent, so labels still open are freed with it.
    auto* k = new TKommentar(KommentarText(xRealPos(px), yRealPos(py), TimeMode, xlinks, xrechts), this);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    k->setFont(f);
    k->setAutoFillBackground(true);
    QPalette pal = k->palette();
    pal.setColor(QPalette::Window, Qt::white);
    k->setPalette(pal);
    k->adjustSize();
    // The point marked stays fixed in chart units; realLeft and realTop hold the label's own
    // corner, which starts 10 pixels to the right and below and changes when it is moved.
    k->PunktX = xRealPos(px);
    k->PunktY = yRealPos(py);
    k->realLeft = xRealPos(px + 10);
    k->realTop = yRealPos(py + 10);
    // Placed by way of the chart units rather than at px + 10, so that it sits where later calls
    // of setRange will put it.
    k->move(xPixelPos(k->realLeft), yPixelPos(k->realTop));
    k->OnPosChange = [this](TKommentar* s) { KommentarPosChange(s); };
    k->OnDelete = [this](TKommentar*) { KommentarDelete(); };
    // A child added to a visible parent stays hidden until it is shown.
    k->show();
    KommentarListe.append(k);
    update();
}

void TRaster::KommentarPosChange(TKommentar* k)
{
    // Converted back to chart units, or the next zoom would return the label to its old place. The
    // repaint redraws the line to its point.
    k->realLeft = xRealPos(k->x());
    k->realTop = yRealPos(k->y());
    update();
}

void TRaster::KommentarDelete()
{
    // A label is never freed inside its own event: its call only arms the timer.
    if (!DeleteTimer.isActive()) {
        DeleteTimer.start();
        return;
    }
    DeleteTimer.stop();
    for (qsizetype i = 0; i < KommentarListe.size(); ++i)
        if (KommentarListe[i]->DeleteFlag) {
            // Taken out of the list before it is freed, so no later paint meets a dead pointer.
            // The loop ends here because the indices have shifted.
            delete KommentarListe.takeAt(i);
            update();
            return;
        }
}

// Expects a painter already scaled by f, so everything below is in screen pixels, offsets
// included.
void TRaster::print(QPainter& p, double f, double xoff, double yoff, bool sw) const
{
    p.save();
    p.translate(xoff, yoff);
    const int W = width(), H = height();
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(0, 0, W - 1, H - 1);
    p.setPen(QPen(sw ? QColor(Qt::black) : Silber, 0));
    // The start may lie left of the window, as it is the multiple nearest the edge; the test for c
    // > 0 drops such lines and any on the frame itself.
    for (double v = std::nearbyint(xlinks / xRasterweite) * xRasterweite; v < xrechts; v += xRasterweite) {
        const int c = xPixelPos(v);
        if (c > 0)
            p.drawLine(c, 0, c, H - 1);
    }
    const int cl = xPixelPos(xlinks), cr = xPixelPos(xrechts);
    for (double v = ErsterWert(yunten, yRasterWeite); v < yoben; v += yRasterWeite)
        p.drawLine(cl, yPixelPos(v), cr, yPixelPos(v));
    p.setPen(QPen(Qt::black, 0));
    if (xlinks <= 0 && 0 <= xrechts)
        p.drawLine(xPixelPos(0), 0, xPixelPos(0), H - 1);
    if (yunten <= 0 && 0 <= yoben)
        p.drawLine(cl, yPixelPos(0), cr, yPixelPos(0));
    // Paper has no widget border to cut a label that reaches over the edge.
    p.setClipRect(QRect(0, 0, W, H));
    for (const TKommentar* k : KommentarListe) {
        // A label is printed just when the point it marks lies strictly inside the window.
        if (!(k->PunktX > xlinks && k->PunktX < xrechts && k->PunktY > yunten && k->PunktY < yoben))
            continue;
        const QPoint oben(xPixelPos(k->realLeft), yPixelPos(k->realTop));
        p.setPen(QPen(Qt::black, 0));
        p.drawLine(QPoint(xPixelPos(k->PunktX), yPixelPos(k->PunktY)), oben + QPoint(k->width() / 2, k->height() / 2));
        // Hides the end of the connecting line, as the label's widget does on the screen.
        p.fillRect(QRect(oben, k->size()), Qt::white);
        p.setFont(k->font());
        p.drawText(QRect(oben, k->size()), Qt::AlignLeft | Qt::AlignVCenter, k->text());
    }
    p.restore();
    (void)f;
}

// The spacing depends on TimeMode and the width, so both must be set before this call.
void TXScale::setRange(double l, double r)
{
    xlinks = l;
    xrechts = r;
    xRasterweite = SkalaXWeite(l, r, width(), TimeMode);
}

void TXScale::Marke(QPainter& p, double v, bool druck) const
{
    const int c = xPixelPos(v);
    if (druck && c <= 0)
        return;
    p.drawLine(c, 0, c, height() - 1);
    const QString t = XSkalaText(v, TimeMode, xlinks, xrechts);
    const int w = p.fontMetrics().horizontalAdvance(t);
    // The text ends 3 pixels left of its tick and is left out when it would begin before column 0:
    // a text 30 wide at column 40 starts at 7, at column 30 just the line is drawn.
    if (c - w - 3 >= 0)
        p.drawText(c - w - 3, 2 + p.fontMetrics().ascent(), t);
}

void TXScale::Zeichne(QPainter& p, bool druck, bool sw) const
{
    p.setFont(Arial12());
    p.setPen(QPen(sw ? QColor(Qt::black) : druck ? Silber : QColor(Qt::gray), 0));
    // Includes the right edge, so a tick exactly on it still gets its label.
    for (double v = ErsterWert(xlinks, xRasterweite); v <= xrechts; v += xRasterweite)
        Marke(p, v, druck);
    p.setPen(QPen(Qt::black, 0));
    const int z = xPixelPos(0);
    if (!druck || z > 0)
        p.drawLine(z, 0, z, height() - 1);
}

void TXScale::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.fillRect(e->rect(), palette().color(QPalette::Button));
    // When TGraf::ScrollX has marked a wider strip for a new label, the dirty area begins further
    // left and the full drawing runs, giving the text its room.
    if (NurNeuesteSpalte && e->rect().left() >= width() - 1) {
        NurNeuesteSpalte = false;
        p.setFont(Arial12());
        p.setPen(Qt::gray);
        const double v = std::nearbyint(xrechts / xRasterweite) * xRasterweite;
        // Between ticks the uncovered column needs nothing beyond its background.
        if (xPixelPos(v) + 1 == width())
            Marke(p, v, false);
        return;
    }
    NurNeuesteSpalte = false;
    Zeichne(p, false, false);
}

void TXScale::Print(QPainter& p, double xoff, double yoff, bool sw) const
{
    p.save();
    p.translate(xoff, yoff);
    Zeichne(p, true, sw);
    p.restore();
}

void TYScale::setRange(double b, double t)
{
    yUnten = b;
    yOben = t;
    // Measured with the mapping that leaves 12 pixels free at both ends, the one the labels are
    // placed by.
    yRasterweite = SkalaYWeite(b, t, height());
}

void TYScale::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setFont(Arial12());
    p.setPen(Qt::black);
    for (double v = ErsterWert(yUnten, yRasterweite); v <= yOben; v += yRasterweite) {
        const int r = yPixelPos(v);
        // Leaves out labels above the visible area. The text box is 12 pixels high and its lower
        // edge lies 5 pixels above the value's row.
        if (r - 5 > -10)
            p.drawText(QRect(0, r - 5 - 12, width(), 12), Qt::AlignRight | Qt::AlignBottom,
                       YSkalaText(v, yUnten, yOben));
    }
}

// The last parameter has no name because these labels are black in either case.
void TYScale::Print(QPainter& p, double xoff, double yoff, bool) const
{
    p.save();
    p.translate(xoff, yoff);
    p.setFont(Arial12());
    p.setPen(Qt::black);
    for (double v = ErsterWert(yUnten, yRasterweite); v <= yOben; v += yRasterweite)
        p.drawText(QRect(0, yPixelPos(v) - 5 - 12, width(), 12), Qt::AlignRight | Qt::AlignBottom, NumberToText(v));
    p.restore();
}

TGraf::TGraf(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    Raster = new TRaster(this);
    // The raster sees curves added later without being told, since it holds the address of the
    // list and not a copy.
    Raster->Kurven = &KurvenListe;
    // The raster has already changed its own window when this runs; RasterChange brings the other
    // parts into line.
    Raster->OnChange = [this] { RasterChange(); };
    XPanel = new QWidget(this);
    XPanel->setEnabled(false);
    // A child of XPanel, so its position counts from there; that is why Print places it by
    // XPanel's coordinates.
    XScale = new TXScale(XPanel);
    YScale = new TYScale(this);
    YScale->setEnabled(false);
    // Paired by position with the strips below: 1 left, 2 right, 4 top, 3 bottom. AutoScroll and
    // both arrow drawings depend on these numbers.
    const int tags[4] = {1, 2, 4, 3};
    QWidget** strips[4] = {&LinksScroller, &RechtsScroller, &ObenScroller, &UntenScroller};
    for (int i = 0; i < 4; ++i) {
        *strips[i] = new QWidget(this);
        (*strips[i])->setProperty("Tag", tags[i]);
        (*strips[i])->setCursor(PfeilCursor(tags[i]));
        (*strips[i])->installEventFilter(this);
    }
    ScrollTimer.setInterval(50);
    connect(&ScrollTimer, &QTimer::timeout, this, [this] { AutoScroll(); });
    // Runs all the time; AutoScroll returns at once while no strip is pressed.
    ScrollTimer.start();
    auto einheit = [this](const QString& t) {
        auto* l = new QLabel(t, Raster);
        QFont f(QStringLiteral("Arial"));
        f.setBold(true);
        l->setFont(f);
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::gray);
        l->setPalette(pal);
        // The unit labels lie on the raster and must let clicks through to it, or zooming would
        // fail there.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return l;
    };
    xEinheit = einheit(QStringLiteral("t"));
    yEinheit = einheit(QStringLiteral("mAh"));
    resize(200, 100);
    SetTimeMode(true);
}

// Curves have no Qt parent and must be freed by hand; the widgets go with the frame.
TGraf::~TGraf() { qDeleteAll(KurvenListe); }

// If ChartFenster refuses, no part changes and OnZoomChanged is not called. Otherwise each part
// gets the clamped and ordered edges, not the ones passed in. Nothing is repainted: RasterChange
// and AutoScroll call alleNeuZeichnen afterwards.
void TGraf::setRange(double xl, double xr, double yu, double yo)
{
    const auto f = ChartFenster({xl, xr, yu, yo});
    if (!f)
        return;
    Raster->setRange(f->xl, f->xr, f->yu, f->yo);
    XScale->setRange(f->xl, f->xr);
    YScale->setRange(f->yu, f->yo);
    for (TKurve* k : KurvenListe)
        k->setRange(f->xl, f->xr, f->yu, f->yo);
    if (OnZoomChanged)
        OnZoomChanged();
}

// The curve gets window and size at once, as its mapping needs both before the next setRange or
// resize. The pointer returned stays owned by the chart.
TKurve* TGraf::neueKurve()
{
    auto* k = new TKurve;
    k->setRange(Raster->xlinks, Raster->xrechts, Raster->yunten, Raster->yoben);
    k->W = Raster->width();
    k->H = Raster->height();
    KurvenListe.append(k);
    return k;
}

void TGraf::alleNeuZeichnen()
{
    Raster->update();
    XScale->update();
    YScale->update();
}

void TGraf::RasterChange()
{
    // Sending the raster's own edges back through setRange also applies the chart's limits to it.
    setRange(Raster->xlinks, Raster->xrechts, Raster->yunten, Raster->yoben);
    alleNeuZeichnen();
}

// The shifted pixels agree with new ones only if the window has moved on by one column's worth.
// The paint events that follow find the flags set and fill in the uncovered edge.
void TGraf::ScrollX()
{
    // Qt moves a pending dirty region along with the pixels, so nothing needs flushing first.
    Raster->scroll(-1, 0, Raster->rect());
    Raster->NurNeuesteSpalte = true;
    XScale->scroll(-1, 0, XScale->rect());
    XScale->NurNeuesteSpalte = true;
    // The same multiple TXScale::paintEvent looks at. If its tick falls on the last column, 120
    // pixels are marked dirty to make room for the text.
    const double v = std::nearbyint(XScale->xrechts / XScale->xRasterweite) * XScale->xRasterweite;
    // A new label reaches left of its tick, beyond the uncovered column.
    if (XScale->xPixelPos(v) + 1 == XScale->width())
        XScale->update(XScale->rect().adjusted(XScale->width() - 120, 0, 0, 0));
}

void TGraf::AutoScroll()
{
    if (ScrollRichtung == 0)
        return;
    const TRaster& r = *Raster;
    // One step is one grid spacing, and both edges move together, so the span is kept.
    double xl = r.xlinks, xr = r.xrechts, yu = r.yunten, yo = r.yoben;
    switch (ScrollRichtung) {
    case 1:
        // The limit is tested before the step, so the last one may pass it: from 3 with xMin 0 and
        // a spacing of 10 the edge goes to -7.
        if (r.xlinks > xMin)
            xl -= r.xRasterweite, xr -= r.xRasterweite;
        break;
    case 2:
        if (r.xlinks < XMax)
            xl += r.xRasterweite, xr += r.xRasterweite;
        break;
    case 3:
        if (r.yunten > yMin)
            yu -= r.yRasterWeite, yo -= r.yRasterWeite;
        break;
    case 4:
        if (r.yoben < yMax)
            yu += r.yRasterWeite, yo += r.yRasterWeite;
        break;
    default:
        return;
    }
    setRange(xl, xr, yu, yo);
    alleNeuZeichnen();
}

// Just sets the flags; the spacings follow at the next setRange or resize.
void TGraf::SetTimeMode(bool on)
{
    TimeMode = on;
    XScale->TimeMode = on;
    Raster->TimeMode = on;
}

bool TGraf::eventFilter(QObject* o, QEvent* e)
{
    auto* w = qobject_cast<QWidget*>(o);
    // The Tag property marks the four strips; events of other objects take the normal way.
    if (!w || !w->property("Tag").isValid())
        return QFrame::eventFilter(o, e);
    if (e->type() == QEvent::MouseButtonPress) {
        // The press only notes the direction; the timer does the scrolling for as long as it is
        // set.
        ScrollRichtung = w->property("Tag").toInt();
        return true;
    }
    if (e->type() == QEvent::MouseButtonRelease) {
        // Qt sends the release to the strip that got the press even if the pointer has left it, so
        // the scrolling ends there too.
        ScrollRichtung = 0;
        AutoScroll();
        return true;
    }
    if (e->type() == QEvent::Paint) {
        // The strips lie over the axes' labels: only the arrow is drawn, the axes show through.
        QPainter p(w);
        p.setPen(Qt::NoPen);
        p.setBrush(w->isEnabled() ? Qt::darkGray : Qt::lightGray);
        const QPointF c = QRectF(w->rect()).center();
        // Points left around the origin and is turned by the same angles as the cursor, then moved
        // to the strip's centre.
        QPolygonF pfeil({{-5, 0}, {4, -6}, {4, 6}});
        QTransform t;
        t.translate(c.x(), c.y());
        const int tag = w->property("Tag").toInt();
        t.rotate(tag == 2 ? 180 : tag == 4 ? 90 : tag == 3 ? -90 : 0);
        p.drawPolygon(t.map(pfeil));
        return true;
    }
    return QFrame::eventFilter(o, e);
}

void TGraf::resizeEvent(QResizeEvent*)
{
    constexpr int bv = 6; // border 4 and two bevels of 1
    const int W = width(), H = height();
    // At 200 by 100 the raster gets 140 by 63 at (46, 11), and XPanel starts at row 74, just below
    // it. The lower bound of 1 keeps the mappings from dividing by a width or height of 0.
    Raster->setGeometry(bv + 40, bv + 5, std::max(1, W - 2 * bv - 48), std::max(1, H - 2 * bv - 25));
    XPanel->setGeometry(bv + 42, H - bv - 20, std::max(1, W - 2 * bv - 52), 15);
    XScale->setGeometry(0, 0, XPanel->width(), XPanel->height());
    YScale->setGeometry(bv, bv - 5, bv + 30, std::max(1, H - 2 * bv - 5));
    const QRect d = Raster->geometry();
    LinksScroller->setGeometry(d.left() - 20, d.top(), 20, d.height());
    RechtsScroller->setGeometry(d.left() + d.width(), d.top(), 20, d.height());
    ObenScroller->setGeometry(d.left(), d.top() - 20, d.width(), 20);
    UntenScroller->setGeometry(d.left(), d.top() + d.height(), d.width(), 20);
    // Curves are no widgets and learn the raster's size only from here; an old size would draw
    // them off the grid.
    for (TKurve* k : KurvenListe) {
        k->W = d.width();
        k->H = d.height();
    }
    // Calls the parts directly instead of TGraf::setRange, so a mere change of size does not
    // report a zoom.
    Raster->setRange(Raster->xlinks, Raster->xrechts, Raster->yunten, Raster->yoben);
    XScale->setRange(Raster->xlinks, Raster->xrechts);
    YScale->setRange(Raster->yunten, Raster->yoben);
    for (QLabel* l : {xEinheit, yEinheit}) {
        QFont f = l->font();
        // A height of 300 gives 19 pixels. Print derives the sizes of headline and comment lines
        // from this font too.
        f.setPixelSize(H / 30 + 9);
        l->setFont(f);
        l->adjustSize();
    }
    yEinheit->move(3, 3);
    xEinheit->move(d.width() - xEinheit->width() - 5, d.height() - xEinheit->height() - 5);
}

// Raster, scales and texts are drawn under the scaled painter, then the curves without it, and the
// unit labels last so that they cover the curves as they do on the screen.
void TGraf::Print(QPainter& p, double f, bool sw, bool clip)
{
    // The picture for the clipboard starts at its own corner, so an offset left by the preview
    // must not shift it. The member stays reset afterwards.
    if (clip)
        PrintOffset = QPoint(0, 0);
    const int fh = yEinheit->font().pixelSize();
    const QRect d = Raster->geometry();
    // In unscaled chart pixels, since both users apply f to it: the raster through the painter,
    // the curves by themselves.
    const double gx = d.left() + PrintOffset.x(), gy = d.top() + PrintOffset.y();
    p.save();
    p.scale(f, f);
    Raster->print(p, f, gx, gy, sw);
    XScale->Print(p, XPanel->x() + PrintOffset.x(), XPanel->y() + PrintOffset.y(), sw);
    YScale->Print(p, YScale->x() + PrintOffset.x(), YScale->y() + PrintOffset.y(), sw);
    p.translate(YScale->x() + PrintOffset.x(), YScale->y() + PrintOffset.y());
    p.setPen(Qt::black);
    QFont kopf(QStringLiteral("Arial"));
    kopf.setPixelSize(std::max(1, fh));
    kopf.setBold(true);
    p.setFont(kopf);
    int tw = p.fontMetrics().horizontalAdvance(Headline);
    if (tw > d.width()) {
        // Shrinks in proportion: 20 pixels for a text 800 wide over a raster of 600 become 15. The
        // width is then measured anew for the centring.
        kopf.setPixelSize(std::max(1, kopf.pixelSize() * d.width() / tw));
        p.setFont(kopf);
        tw = p.fontMetrics().horizontalAdvance(Headline);
    }
    p.drawText(d.left() + (d.width() - tw) / 2, -int(std::nearbyint(1.5 * kopf.pixelSize())) + p.fontMetrics().ascent(),
               Headline);
    QFont zeilen(QStringLiteral("Arial"));
    zeilen.setPixelSize(std::max(1, fh * 2 / 3));
    p.setFont(zeilen);
    // The size carries over from line to line, so after the loop all lines share one that suits
    // the widest.
    for (const QString& z : Kommentar) {
        const int w = p.fontMetrics().horizontalAdvance(z);
        if (w > d.width()) {
            zeilen.setPixelSize(std::max(1, zeilen.pixelSize() * d.width() / w));
            p.setFont(zeilen);
        }
    }
    for (int i = 0; i < Kommentar.size(); ++i)
        p.drawText(d.left(), d.height() + XPanel->height() + (i + 1) * zeilen.pixelSize(), Kommentar[i]);
    p.restore();
    // After the restore, because TKurve::Print multiplies by f itself and would otherwise be
    // scaled twice.
    for (const TKurve* k : KurvenListe)
        k->Print(p, f, gx, gy, sw);
    p.save();
    p.scale(f, f);
    p.translate(gx, gy);
    for (QLabel* l : {yEinheit, xEinheit}) {
        const QRect r(l->pos(), l->size());
        p.fillRect(r, Qt::white);
        p.setFont(l->font());
        p.setPen(sw ? QColor(Qt::black) : QColor(Qt::gray));
        p.drawText(r, Qt::AlignCenter, l->text());
    }
    p.restore();
}

double TGraf::DruckerFaktor(QSizeF seite) const
{
    const int fh = yEinheit->font().pixelSize();
    // Chart height plus headline plus two thirds of a font height per comment line: 300 high with
    // font 19 and three lines gives 357. It is used when the height is the tighter side, so the
    // texts fit on the page as well.
    const double T = (Kommentar.size() * fh * 2) / 3 + fh + height();
    if (seite.width() / width() >= seite.height() / height())
        return seite.height() / T * PrintZoom;
    return seite.width() / width() * PrintZoom;
}

double TGraf::VorschauFaktor(QSizeF box) const
{
    const int fh = yEinheit->font().pixelSize();
    const double T = (Kommentar.size() * fh * 2) / 3 + fh + height();
    // Chooses the tighter side as DruckerFaktor does, here for the preview's box.
    if (box.height() / height() > box.width() / width())
        return box.width() / width() * PrintZoom;
    return box.height() / T * PrintZoom;
}

void TGraf::Preview(QPrinter* printer)
{
    // Moves the chart down by one font height to make room for the headline, which is drawn above
    // it.
    PrintOffset = QPoint(0, yEinheit->font().pixelSize());
    TPreviewDlg dlg(printer, this);
    // The fields are filled before OnBeschriftungChange is set, so filling them cannot write a
    // half-filled state back.
    dlg.TextDlg->HeadlineEdit->setText(Headline);
    dlg.TextDlg->Memo1->setPlainText(Kommentar.join('\n'));
    dlg.Verschiebung = PrintOffset;
    dlg.OnPaint = [this, &dlg](QPainter& p, QSize box) {
        // Taken over at each paint, so the print-out below uses the position last shown.
        PrintOffset = dlg.Verschiebung;
        Print(p, VorschauFaktor(box), dlg.CB_SW->isChecked());
    };
    dlg.OnBeschriftungChange = [this, &dlg] {
        Headline = dlg.TextDlg->HeadlineEdit->text();
        Kommentar = dlg.TextDlg->Memo1->toPlainText().split('\n');
    };
    dlg.OnZoomChange = [this, &dlg] { PrintZoom = ZoomFaktor(dlg.ZoomScroller->value()); };
    // Each preview starts at full size; the zoom set in the dialog then also acts on the print-out
    // through DruckerFaktor.
    PrintZoom = 1.0;
    // Without a printer object the dialog is a preview only.
    if (dlg.exec() == QDialog::Accepted && printer) {
        QPainter p;
        // As every print-out of the suite: without a printer the user is told and may print to
        // a PDF file.
        if (DruckBeginnen(p, *printer, this)) {
            // The factor is worked out in the printer's device pixels at its current resolution.
            Print(p, DruckerFaktor(printer->pageLayout().paintRectPixels(printer->resolution()).size()),
                  dlg.CB_SW->isChecked());
            p.end();
        }
    }
    // The callbacks hold references to dlg and are dropped before it goes out of scope.
    dlg.OnPaint = nullptr;
    dlg.OnBeschriftungChange = nullptr;
}

QImage TGraf::ClipImage()
{
    QImage img(size(), QImage::Format_RGB32);
    img.fill(palette().color(QPalette::Window));
    QPainter p(&img);
    // Factor 1 in colour, so the image has the frame's own size and pixels.
    Print(p, 1.0, false, true);
    return img;
}

void TGraf::CopyToClipBoard() { QApplication::clipboard()->setImage(ClipImage()); }

} // namespace logger
