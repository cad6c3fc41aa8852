/*
 * Draws a chart's plot area and turns mouse input on it into zooming, cursor read-outs and comment
 * labels. One value range maps pixels to values and back, so setRange also recomputes the grid
 * steps and moves the labels along. While the chart scrolls, ScrollX shifts the pixels on screen
 * and adds up the uncovered width; the next paintEvent draws that strip and repaints whatever else
 * is due through a clip. With Running set, a press, move or double click does nothing. Labels
 * marked for deletion are removed later, from a timer.
 */
#include "panel/recorders/raster.h"

#include "core/ui/selector.h"
#include "panel/recorders/kommentar.h"
#include "panel/recorders/kurve.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace {

// Grid loops stop here whatever the step: the steps keep 20 pixels or more apart.
constexpr int kMaxLinien = 20000;

// A line in pixels, clipped to the area around Clip first: mappings reach far beyond what the
// painter draws reliably.
void linie(QPainter& p, int64_t x1, int64_t y1, int64_t x2, int64_t y2, QRect Clip)
{
    // The two extra pixels on each side put a cut end outside the visible area, where it cannot be
    // seen. If SegmentKappen reports false, nothing is drawn.
    QLine l;
    if (SegmentKappen({x1, y1, true}, {x2, y2, true}, Clip.adjusted(-2, -2, 2, 2), l))
        p.drawLine(l);
}

} // namespace

TRaster::TRaster(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    // Qt no longer clears the background with this attribute, so painting has to cover every pixel
    // of the requested region itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    DeleteTimer.setInterval(50);
    DeleteTimer.setSingleShot(false);
    connect(&DeleteTimer, &QTimer::timeout, this, [this] { markierteKommentareEntfernen(); });
}

// Defined here because the header only declares TSelector, and the unique_ptr needs the complete
// type to delete it.
TRaster::~TRaster() = default;

QColor TRaster::elternFarbe() const
{
    const QWidget* e = parentWidget() ? parentWidget() : this;
    return e->palette().color(QPalette::Window);
}

// Accepts the ends in either order, but keeps the old range when a span is below 1e-15 or above
// 1e15; a rubber band without width or height therefore changes nothing. A span under a thousandth
// of its lower end is widened: 5000 to 5001 becomes 5000 to 5005.
void TRaster::setRange(long double xl, long double xr, long double yu, long double yo)
{
    if (xl > xr)
        std::swap(xl, xr);
    if (yu > yo)
        std::swap(yu, yo);
    const long double bx = xr - xl, by = yo - yu;
    if (bx < 1e-15L || by < 1e-15L || bx > 1e15L || by > 1e15L)
        return;
    xlinks = xl;
    xrechts = xr;
    yunten = yu;
    yoben = yo;
    if (xrechts < xlinks + std::fabs(xlinks / 1000))
        xrechts = xlinks + std::fabs(xlinks / 1000);
    if (yoben < yunten + std::fabs(yunten / 1000))
        yoben = yunten + std::fabs(yunten / 1000);
    berechneRasterweiten();
    for (TKommentar* k : KommentarListe)
        k->move(xPixelPos(k->realLeft), yPixelPos(k->realTop));
}

void TRaster::berechneRasterweiten()
{
    // A widget this small keeps its previous steps.
    if (width() < 2 || height() < 2)
        return;
    xRasterweite = RasterXWeite(xlinks, xrechts, width(), TimeMode);
    yRasterWeite = RasterYWeite(yunten, yoben, height());
}

void TRaster::Zeichne(QPainter& p)
{
    const int W = width(), H = height();
    const QRect flaeche = rect();
    p.setPen(QPen(Farbe, 0));
    p.setBrush(elternFarbe());
    // The outline adds one pixel to the right and below, so W - 1 by H - 1 fills exactly W by H.
    p.drawRect(0, 0, W - 1, H - 1);
    p.setBrush(Qt::NoBrush);
    if (xRasterweite > 0) {
        long double t = ErsterRasterwert(xlinks, xRasterweite);
        for (int i = 0; i < kMaxLinien && t < xrechts; ++i, t += xRasterweite) {
            const int32_t px = xPixelPos(t);
            linie(p, px, 0, px, H, flaeche);
        }
    }
    const int32_t links = xPixelPos(xlinks), rechts = xPixelPos(xrechts);
    if (yRasterWeite > 0) {
        long double t = ErsterRasterwert(yunten, yRasterWeite);
        for (int i = 0; i < kMaxLinien && t < yoben; ++i, t += yRasterWeite) {
            const int32_t py = yPixelPos(t);
            linie(p, links, py, rechts, py, flaeche);
        }
    }
    p.setPen(QPen(NullFarbe, 0));
    linie(p, xPixelPos(0), yPixelPos(yoben), xPixelPos(0), yPixelPos(yunten), flaeche);
    linie(p, links, yPixelPos(0), rechts, yPixelPos(0), flaeche);
    // The leader runs to the middle of the label, whose widget covers the inner end. Half the size
    // is added in 64 bits because a mapped pixel may already lie near the limit of 32.
    for (const TKommentar* k : KommentarListe)
        linie(p, xPixelPos(k->PunktX), yPixelPos(k->PunktY), int64_t(xPixelPos(k->realLeft)) + k->width() / 2,
              int64_t(yPixelPos(k->realTop)) + k->height() / 2, flaeche);
    if (Kurven)
        for (TKurve* k : *Kurven)
            k->Zeichne(p);
}

// Repaints the last n + 1 columns. With W = 400 and n = 5, S is 394 and the strip covers columns
// 394 to 399, the last one being the frame.
void TRaster::ZeichneStreifen(QPainter& p, int n)
{
    const int W = width(), H = height();
    const int S = W - n - 1;
    const QRect flaeche = rect();
    p.fillRect(QRect(S, 0, W - S, H), elternFarbe());
    p.setPen(QPen(Farbe, 0));
    p.drawLine(S, 0, W, 0);
    p.drawLine(S, H - 1, W, H - 1);
    p.drawLine(W - 1, 0, W - 1, H);
    if (xRasterweite > 0) {
        long double t = ErsterRasterwert(xlinks, xRasterweite);
        for (int i = 0; i < kMaxLinien && t <= xrechts; ++i, t += xRasterweite) {
            const int32_t px = xPixelPos(t);
            // Column W - 1 belongs to the frame, so a grid line there is left out.
            if (px >= S && px < W - 1)
                p.drawLine(px, 0, px, H + 1);
        }
    }
    if (yRasterWeite > 0) {
        // Rounding to the nearest step may start below yunten; the clipping in linie drops such a
        // line.
        long double t = std::nearbyint(yunten / yRasterWeite) * yRasterWeite;
        for (int i = 0; i < kMaxLinien && t < yoben; ++i, t += yRasterWeite)
            linie(p, S, yPixelPos(t), W, yPixelPos(t), flaeche);
    }
    p.setPen(QPen(NullFarbe, 0));
    if (int64_t(W) == int64_t(xPixelPos(0)) + 2)
        p.drawLine(W - 2, 0, W - 2, H);
    linie(p, S, yPixelPos(0), W, yPixelPos(0), flaeche);
    if (Kurven)
        for (TKurve* k : *Kurven)
            if (k->PunktListe.size() > 1)
                k->ScrollX(p, n);
}

// Several calls may come before one paint: after 3 and then 4 pixels the open strip is 7 wide. It
// is capped at the widget's width.
void TRaster::ScrollX(int n)
{
    const int W = width(), H = height();
    if (n <= 0 || W <= 0)
        return;
    OffenerStreifen = std::min(W, OffenerStreifen + n);
    // The frame stays where it is; what lies inside it moves. Captions and labels on the plot
    // area keep their place: the shift took their pixels along, so they paint again.
    scroll(-n, 0, QRect(1, 1, W - 2, H - 2));
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible())
            w->update();
    // The old right edge moved in by n: the strip starts one pixel left of the uncovered part.
    update(QRect(W - OffenerStreifen - 1, 0, OffenerStreifen + 1, H));
}

void TRaster::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // The open width is taken and reset before drawing, so the next scroll starts counting from
    // zero.
    const int n = OffenerStreifen;
    OffenerStreifen = 0;
    LetzterStreifen = 0;
    QRegion rest = event->region();
    if (n > 0) {
        const QRect streifen(width() - n - 1, 0, n + 1, height());
        ZeichneStreifen(p, n);
        LetzterStreifen = n;
        rest -= streifen;
        // Opaque captions and labels on the plot area paint themselves.
        for (const QObject* o : children())
            if (const auto* w = qobject_cast<const QWidget*>(o); w && w->isVisible() && w->autoFillBackground())
                rest -= w->geometry();
    }
    // Whatever else is asked for (the whole area, or what the captions over it uncovered).
    if (!rest.isEmpty()) {
        // Zeichne paints the whole picture; the clip keeps it off the strip just drawn, and
        // restoring it lets the rubber band below draw unclipped.
        p.save();
        p.setClipRegion(rest);
        Zeichne(p);
        p.restore();
    }
    if (Selector)
        Selector->Zeichne(p);
}

void TRaster::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!Running)
        NeuerKommentar(event->position().toPoint().x(), event->position().toPoint().y());
}

void TRaster::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || Running || NoZoom)
        return;
    Selector = std::make_unique<TSelector>(this);
    Selector->BeginSelect(event->position().toPoint());
}

void TRaster::mouseMoveEvent(QMouseEvent* event)
{
    if (Running)
        return;
    const QPoint pos = event->position().toPoint();
    // Mouse tracking is on, so the read-out follows the cursor without a pressed button.
    xPosString = CursorXText(double(xRealPos(pos.x())), TimeMode, double(xlinks), double(xrechts), StartZeit);
    yPosString = CursorYText(double(yRealPos(pos.y())));
    if (OnCursorMove)
        OnCursorMove();
    if (Selector)
        Selector->Update(pos);
}

void TRaster::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !Selector)
        return;
    Selector->Update(event->position().toPoint());
    // The rectangle is copied because the selector is destroyed before its corners are converted
    // to values.
    const TRect r = Selector->DrawRect;
    Selector->EndSelect();
    Selector.reset();
    setRange(xRealPos(r.Left), xRealPos(r.Right), yRealPos(r.Bottom), yRealPos(r.Top));
    // Runs after every finished rubber band, even if setRange kept the old range.
    if (fOnChange)
        fOnChange();
    update();
}

// Places the label 10 pixels right of and below the clicked point. Point and label position are
// both kept as values, which lets setRange find their pixels again in another range. The plot area
// is the label's Qt parent and owns it; the list just refers to it.
void TRaster::NeuerKommentar(int px, int py)
{
    // On the plot area itself, so that a scroll does not have to work around it.
    auto* k = new TKommentar(this);
    k->setText(KommentarText(double(xRealPos(px)), double(yRealPos(py)), TimeMode, double(xlinks), double(xrechts),
                             StartZeit));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    k->setFont(f);
    k->adjustSize();
    k->move(xPixelPos(xRealPos(px + 10)), yPixelPos(yRealPos(py + 10)));
    k->PunktX = xRealPos(px);
    k->PunktY = yRealPos(py);
    k->realLeft = xRealPos(px + 10);
    k->realTop = yRealPos(py + 10);
    // Set after the move above, so placing the label does not report a position change.
    k->fOnPosChange = [this](TKommentar* s) { KommentarPosChange(s); };
    k->fOnDelete = [this](TKommentar* s) { KommentarDelete(s); };
    k->show();
    k->raise();
    KommentarListe.append(k);
    update();
}

// Stores the dragged position as values; without this the next setRange would put the label back.
void TRaster::KommentarPosChange(TKommentar* Sender)
{
    Sender->realTop = yRealPos(Sender->y());
    Sender->realLeft = xRealPos(Sender->x());
    update();
}

void TRaster::KommentarDelete(TKommentar*)
{
    // Never inside the label's own event: the timer removes it.
    if (!DeleteTimer.isActive())
        DeleteTimer.start();
}

// Runs backwards because takeAt shifts the entries behind the removed one. The timer repeats every
// 50 ms until it is stopped here.
void TRaster::markierteKommentareEntfernen()
{
    // Every marked label goes in one run, so a second mark while the timer ran is not lost.
    for (qsizetype i = KommentarListe.size() - 1; i >= 0; --i)
        if (KommentarListe[i]->DeleteFlag)
            delete KommentarListe.takeAt(i);
    DeleteTimer.stop();
    update();
}
