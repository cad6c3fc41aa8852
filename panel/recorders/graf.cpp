/*
 * Builds the chart from child widgets and keeps one visible range in step across plot area, scales
 * and curves. The plot area holds the current range; zooming and axis drags read it there, compute
 * new limits and pass them to setRange, which clamps them and hands the result to all parts.
 * Curves are hidden widgets in KurvenListe, which the plot area shares by pointer. Mouse events of
 * the scales arrive through an event filter and become pans or stretches.
 */
#include "panel/recorders/graf.h"

#include "panel/recorders/kurve.h"
#include "panel/recorders/raster.h"
#include "panel/recorders/skalen.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

// The children have Qt parents, which delete them, so the destructor has nothing to do. PlayCursor
// is created after the plot area under the same parent and therefore lies above it.
TGraf::TGraf(QWidget* owner) : QWidget(owner), TDruckEinstellungen(100, 1.0L, false)
{
    setGeometry(5, 5, 200, 100);
    Display = new QWidget(this);
    Display->setAutoFillBackground(true);
    Raster = new TRaster(Display);
    Raster->Kurven = &KurvenListe;
    Raster->fOnChange = [this] { RasterChange(); };
    YScale = new TYScale(this);
    XPanel = new QWidget(Display);
    XScale = new TXScale(XPanel);
    // The captions lie on the plot area, which moves its pixels under them while it scrolls.
    const auto einheit = [this](const QString& text) {
        auto* l = new QLabel(text, Raster);
        QFont f(QStringLiteral("Arial"));
        f.setBold(true);
        l->setFont(f);
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::gray);
        l->setPalette(pal);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return l;
    };
    xEinheit = einheit(QStringLiteral("t"));
    yEinheit = einheit(QStringLiteral("mAh"));
    PlayCursor = new QWidget(Display);
    PlayCursor->setAutoFillBackground(true);
    QPalette gruen = PlayCursor->palette();
    gruen.setColor(QPalette::Window, Qt::green);
    PlayCursor->setPalette(gruen);
    PlayCursor->hide();
    // eventFilter sees the scales' events before they do. Mouse tracking also delivers moves
    // without a pressed button, which achseMaus needs to set the cursor shape.
    YScale->installEventFilter(this);
    XScale->installEventFilter(this);
    XScale->setMouseTracking(true);
    YScale->setMouseTracking(true);
    anordnen();
}

TGraf::~TGraf() = default;

// The value axis takes 30 pixels at the left, the time axis the lowest 25 of the rest. At 200 by
// 100 the inside is 188 by 88 and the plot area 158 by 63. The limits at 0 keep a tiny window from
// giving negative sizes.
void TGraf::anordnen()
{
    const QRect innen = rect().adjusted(Rand, Rand, -Rand, -Rand);
    YScale->setGeometry(innen.x(), innen.y(), 30, innen.height());
    Display->setGeometry(innen.x() + 30, innen.y(), std::max(innen.width() - 30, 0), innen.height());
    const int dw = Display->width(), dh = Display->height();
    XPanel->setGeometry(0, std::max(dh - 25, 0), dw, 25);
    XScale->setGeometry(0, 0, dw, 25);
    const QRect plot(0, 0, dw, std::max(dh - 25, 0));
    Raster->setGeometry(plot);
    for (TKurve* k : KurvenListe)
        k->setGeometry(plot);
    PlayCursor->setGeometry(PlayCursor->x(), 0, 1, plot.height());
}

void TGraf::paintEvent(QPaintEvent*)
{
    // Raised outer and lowered inner bevel around a four-pixel border.
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect a = rect().adjusted(0, 0, -1, -1);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(a.topLeft(), a.topRight());
    p.drawLine(a.topLeft(), a.bottomLeft());
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(a.bottomLeft(), a.bottomRight());
    p.drawLine(a.topRight(), a.bottomRight());
    const QRect i = a.adjusted(Rand - 1, Rand - 1, 1 - Rand, 1 - Rand);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(i.topLeft(), i.topRight());
    p.drawLine(i.topLeft(), i.bottomLeft());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(i.bottomLeft(), i.bottomRight());
    p.drawLine(i.topRight(), i.bottomRight());
}

void TGraf::SetStartZeit(double Wert)
{
    fStartZeit = Wert;
    XScale->StartZeit = Wert;
    Raster->StartZeit = Wert;
}

void TGraf::SetTimeMode(TTimeMode Wert)
{
    fTimeMode = Wert;
    XScale->TimeMode = Wert;
    Raster->TimeMode = Wert;
}

// Reversed limits are accepted and swapped after clamping. Nothing is passed on before the width
// check, so a refused range leaves the old one in place and fOnZoomChanged is not called.
void TGraf::setRange(double xl, double xr, double yu, double yo)
{
    yo = std::min(yo, yMax);
    yu = std::max(yu, yMin);
    xr = std::min(xr, XMax);
    xl = std::max(xl, xMin);
    if (xl > xr)
        std::swap(xl, xr);
    if (yu > yo)
        std::swap(yu, yo);
    const double bx = std::fabs(xl - xr), by = std::fabs(yo - yu);
    // Negated so that NaN, for which these comparisons are false, is refused along with widths
    // outside 1e-15 to 1e15.
    if (!(bx >= 1e-15 && bx <= 1e15 && by >= 1e-15 && by <= 1e15))
        return;
    // The width is at least a ten-thousandth of the lower limit's magnitude: 10000 to 10000.5
    // becomes 10000 to 10001.
    if (xr < xl + std::fabs(xl / 10000))
        xr = xl + std::fabs(xl / 10000);
    if (yo < yu + std::fabs(yu / 10000))
        yo = yu + std::fabs(yu / 10000);
    Raster->setRange(xl, xr, yu, yo);
    YScale->setRange(yu, yo);
    XScale->setRange(xl, xr);
    for (TKurve* k : KurvenListe)
        k->setRange(xl, xr, yu, yo);
    if (fOnZoomChanged)
        fOnZoomChanged();
}

// The curve starts with the plot area's geometry and range; later changes reach it through
// KurvenListe. Display owns it.
TKurve* TGraf::neueKurve()
{
    auto* k = new TKurve(Display);
    k->setGeometry(Raster->geometry());
    k->setRange(double(Raster->xlinks), double(Raster->xrechts), double(Raster->yunten), double(Raster->yoben));
    // The plot area paints the curves over its grid; the widget only keeps their size.
    k->hide();
    KurvenListe.append(k);
    Raster->update();
    return k;
}

// Moves each limit by Faktor times its distance from the centre. From 0 to 10, -0.5 gives 2.5 to
// 7.5 and 0.5 gives -2.5 to 12.5, so one step out does not cancel one step in.
void TGraf::zoom(double Faktor, bool X)
{
    const auto neu = [Faktor](double lo, double hi, double& nlo, double& nhi) {
        const double c = (hi + lo) / 2;
        nhi = hi + Faktor * (hi - c);
        nlo = lo + Faktor * (lo - c);
    };
    double xl = double(Raster->xlinks), xr = double(Raster->xrechts);
    double yu = double(Raster->yunten), yo = double(Raster->yoben);
    if (X)
        neu(double(Raster->xlinks), double(Raster->xrechts), xl, xr);
    else
        neu(double(Raster->yunten), double(Raster->yoben), yu, yo);
    setRange(xl, xr, yu, yo);
    Display->update();
    Raster->update();
    if (X)
        XScale->update();
    else
        YScale->update();
}

void TGraf::ZoomPlus() { zoom(-0.5, false); }
void TGraf::ZoomMinus() { zoom(0.5, false); }
void TGraf::ZoomXPlus() { zoom(-0.5, true); }
void TGraf::ZoomXMinus() { zoom(0.5, true); }

void TGraf::ScrollX(int ScrollPixels)
{
    if (!SoftScroll) {
        Raster->update();
        XScale->update();
        return;
    }
    Raster->ScrollX(ScrollPixels);
    XScale->update();
}

// The plot area calls this through fOnChange; passing its range through setRange makes scales and
// curves follow.
void TGraf::RasterChange()
{
    setRange(double(Raster->xlinks), double(Raster->xrechts), double(Raster->yunten), double(Raster->yoben));
    Raster->update();
    XScale->update();
    YScale->update();
}

void TGraf::resizeEvent(QResizeEvent*)
{
    anordnen();
    Raster->setRange(Raster->xlinks, Raster->xrechts, Raster->yunten, Raster->yoben);
    XScale->setRange(XScale->xlinks, XScale->xrechts);
    YScale->setRange(YScale->yUnten, YScale->yOben);
    // A height of 300 gives 19 pixels. adjustSize must precede the moves below, since the time
    // unit is placed by its own size.
    const int hoehe = height() / 30 + 9;
    for (QLabel* l : {xEinheit, yEinheit}) {
        QFont f = l->font();
        f.setPixelSize(hoehe);
        l->setFont(f);
        l->adjustSize();
    }
    yEinheit->move(3, 3);
    xEinheit->move(Raster->width() - xEinheit->width() - 5, Raster->height() - xEinheit->height() - 5);
}

bool TGraf::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == YScale || watched == XScale)
        return achseMaus(event, watched == XScale);
    return QWidget::eventFilter(watched, event);
}

// Returning true keeps the event from the scale; anything but press, move and release goes on to
// it.
bool TGraf::achseMaus(QEvent* event, bool X)
{
    const auto* m = dynamic_cast<QMouseEvent*>(event);
    if (!m)
        return false;
    QWidget* achse = X ? static_cast<QWidget*>(XScale) : static_cast<QWidget*>(YScale);
    bool& zieht = X ? MoveX : MoveY;
    // The time axis stays put while running; the value axis only when the owner zooms too.
    const bool gesperrt = X ? Running : Running && AutoRange;
    const QPoint pos = m->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (gesperrt)
            return true;
        MausPos = pos;
        if (m->button() == Qt::LeftButton)
            zieht = true;
        return true;
    case QEvent::MouseMove: {
        achse->setCursor(gesperrt ? Qt::ArrowCursor : X ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        if (!zieht)
            return true;
        const bool shift = m->modifiers() & Qt::ShiftModifier;
        const double xl = double(Raster->xlinks), xr = double(Raster->xrechts);
        const double yu = double(Raster->yunten), yo = double(Raster->yoben);
        if (X) {
            const int breite = std::max(Raster->width(), 1);
            // With 400 pixels showing 0 to 10, a drag of 40 to the right gives d = 1. Without
            // Shift the range becomes -1 to 9, so the picture follows the mouse; with Shift it
            // narrows to 1 to 9, unless the units per pixel would leave 1e-6 to 1e6.
            const double d = (pos.x() - MausPos.x()) * (xr - xl) / breite;
            if (!shift) {
                setRange(xl - d, xr - d, yu, yo);
            } else if (const double mass = std::fabs((xr - d) - (xl + d)) / breite; mass > 1e-6 && mass < 1e6) {
                setRange(xl + d, xr - d, yu, yo);
            }
        } else {
            // Screen y grows downwards, so a downward drag raises both limits and the picture
            // follows; with Shift it widens the range instead.
            const double a = (pos.y() - MausPos.y()) * (yo - yu) / std::max(Raster->height(), 1);
            setRange(xl, xr, shift ? yu - a : yu + a, yo + a);
        }
        Raster->update();
        achse->update();
        // Each move counts from the previous one, because the current limits already contain the
        // earlier steps.
        MausPos = pos;
        return true;
    }
    case QEvent::MouseButtonRelease: zieht = false; return true;
    default: return false;
    }
}

// Both captions take the palette of yEinheit; the scales get the colour without a repaint being
// requested here.
void TGraf::TextFarbeSetzen(QRgb Farbe)
{
    QPalette p = yEinheit->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(Farbe));
    yEinheit->setPalette(p);
    xEinheit->setPalette(p);
    XScale->Farbe = QColor::fromRgb(Farbe);
    YScale->Farbe = QColor::fromRgb(Farbe);
}
