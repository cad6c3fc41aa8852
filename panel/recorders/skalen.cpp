/*
 * Draws and prints the two axes of a chart: time below the plot area, values on its left. setRange
 * stores the ends and derives the step between captions from the axis's size in pixels; painting
 * then walks from the first step value to the end of the range. The paint methods use the stored
 * step as it is, so berechneRasterweite has to run again after a change of size or time mode.
 * Print uses the same step at factor F, which gives the paper the divisions of the screen.
 */
#include "panel/recorders/skalen.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// Bounds the caption loops: a step too small to change t in double precision would otherwise keep
// them running forever.
constexpr int kMaxMarken = 20000;

} // namespace

QFont SkalenSchrift(int Hoehe)
{
    QFont f(QStringLiteral("Arial"));
    // Qt rejects a pixel size of 0 or less, which a small print factor could round to.
    f.setPixelSize(std::max(1, Hoehe));
    return f;
}

// Measures on the target device, since widths differ between screen and printer. A 20 pixel font
// whose text is 200 wide goes to 15 for a Breite of 150. A font sized in points reports pixel size
// -1 and stays as it is.
QFont PassendeSchrift(QFont f, const QString& Text, double Breite, const QPaintDevice* Geraet)
{
    const int b = QFontMetrics(f, const_cast<QPaintDevice*>(Geraet)).horizontalAdvance(Text);
    if (b > Breite && b > 0 && f.pixelSize() > 0)
        f.setPixelSize(std::max(1, int(f.pixelSize() * Breite / b)));
    return f;
}

TXScale::TXScale(QWidget* parent) : QWidget(parent) { setCursor(Qt::SizeHorCursor); }

void TXScale::setRange(double xl, double xr)
{
    xlinks = xl;
    xrechts = xr;
    berechneRasterweite();
}

void TXScale::berechneRasterweite()
{
    // Below 2 pixels the previous step remains.
    if (width() >= 2)
        xRasterweite = SkalaXWeite(xlinks, xrechts, width(), TimeMode);
}

void TXScale::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(SkalenSchrift(12));
    p.setPen(QPen(Farbe, 0));
    const QFontMetrics fm = p.fontMetrics();
    if (xRasterweite <= 0)
        return;
    double t = double(ErsterRasterwert(xlinks, xRasterweite));
    for (int i = 0; i < kMaxMarken && t <= xrechts; ++i, t += xRasterweite) {
        const int32_t x = xPixelPos(t);
        if (x > width() + 2)
            continue;
        p.drawLine(x, 0, x, 2);
        const QString text = XSkalaText(t, TimeMode, xlinks, xrechts, StartZeit);
        const int links = x - fm.horizontalAdvance(text) / 2;
        // A caption that would be cut at the left edge is dropped, but its tick stays: 30 pixels
        // wide at x = 10 it would start at -5.
        if (links < 0)
            continue;
        p.drawText(links, 2 + fm.ascent(), text);
        // In clock mode the date goes on a second line, 10 pixels lower.
        if (TimeMode == tmUhrzeit && t > 0)
            p.drawText(x - fm.horizontalAdvance(XSkalaDatum(t, StartZeit)) / 2, 12 + fm.ascent(),
                       XSkalaDatum(t, StartZeit));
    }
}

// Offsets and sizes are in screen pixels and are multiplied by F. The ends of the range come from
// the screen width W, so the printed axis matches the visible one.
void TXScale::Print(QPainter& Canvas, double xoff, bool BK, bool SW, double yoff, double F)
{
    const int W = width(), H = height();
    Canvas.save();
    Canvas.translate(std::nearbyint(xoff * F), std::nearbyint(yoff * F));
    Canvas.setPen(QPen(SW ? QColor(Qt::black) : Farbe, 0));
    Canvas.setFont(SkalenSchrift(int(std::nearbyint(11 * F))));
    const QFontMetrics fm(Canvas.font(), Canvas.device());
    const auto px = [&](double x) { return DruckX(x, xlinks, xrechts, W, F); };
    if (BK && !SW && parentWidget())
        Canvas.fillRect(QRect(QPoint(px(xlinks), 0), QPoint(px(xrechts), int(H * F))),
                        parentWidget()->palette().color(QPalette::Window));
    if (xRasterweite > 0) {
        double t = double(ErsterRasterwert(xlinks, xRasterweite));
        for (int i = 0; i < kMaxMarken && t <= xrechts; ++i, t += xRasterweite) {
            const int32_t x = px(t);
            if (x == DruckAusserhalb)
                continue;
            Canvas.drawLine(QLineF(x, 0, x, 2 * F));
            const auto text = [&](const QString& s, double y) {
                const int halb = fm.horizontalAdvance(s) / 2;
                // A caption has to fit on both sides. With W = 300 and F = 4, one 100 wide at x =
                // 1180 would reach 1230, beyond 1200, and just its tick is printed.
                if (x - halb >= 0 && x + halb <= F * W)
                    Canvas.drawText(QPointF(x - halb, y + fm.ascent()), s);
            };
            text(XSkalaText(t, TimeMode, xlinks, xrechts, StartZeit), 2 * F);
            if (TimeMode == tmUhrzeit)
                text(XSkalaDatum(t, StartZeit), 15 * F);
        }
    }
    Canvas.restore();
}

TYScale::TYScale(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::SizeVerCursor);
    setFont(SkalenSchrift(12));
    // Qt fills the background before paintEvent, which itself draws nothing but text.
    setAutoFillBackground(true);
}

void TYScale::setRange(double yu, double yo)
{
    yUnten = yu;
    yOben = yo;
    berechneRasterweite();
}

void TYScale::berechneRasterweite()
{
    // A lower axis keeps the step it had.
    if (height() > 26)
        yRasterweite = SkalaYWeite(yUnten, yOben, height());
}

void TYScale::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(SkalenSchrift(12));
    p.setPen(Farbe);
    const QFontMetrics fm = p.fontMetrics();
    if (yRasterweite <= 0)
        return;
    double t = double(ErsterRasterwert(yUnten, yRasterweite));
    for (int i = 0; i < kMaxMarken && t <= yOben; ++i, t += yRasterweite) {
        const int32_t y = yPixelPos(t);
        // The text's top lies 10 pixels above y, so a caption at y = 8 would begin at -2 and be
        // cut.
        if (y <= 8 || y > height())
            continue;
        const QString text = YSkalaText(t, yUnten, yOben);
        p.drawText(width() - fm.horizontalAdvance(text) - 1, y - 10 + fm.ascent(), text);
    }
}

void TYScale::Print(QPainter& Canvas, double xoff, bool BK, bool SW, double yoff, double F)
{
    const int W = width(), H = height();
    Canvas.save();
    Canvas.translate(std::nearbyint(xoff * F), std::nearbyint(yoff * F));
    const auto py = [&](double y) { return DruckYSkala(y, yUnten, yOben, H, F); };
    if (BK && !SW)
        Canvas.fillRect(QRect(QPoint(0, py(yOben)), QPoint(int(W * F), int(std::nearbyint(H * F)))), BKFarbe);
    Canvas.setFont(SkalenSchrift(int(std::nearbyint(10 * F))));
    Canvas.setPen(SW ? QColor(Qt::black) : Farbe);
    const QFontMetrics fm(Canvas.font(), Canvas.device());
    if (yRasterweite > 0) {
        double t = double(ErsterRasterwert(yUnten, yRasterweite));
        for (int i = 0; i < kMaxMarken && t <= yOben; ++i, t += yRasterweite) {
            const int32_t y = py(t);
            if (y <= 8 || y == DruckAusserhalb)
                continue;
            const QString text = ZahlText4(t);
            // Right-aligned, with a gap of one screen pixel scaled by F.
            Canvas.drawText(QPointF(W * F - fm.horizontalAdvance(text) - std::nearbyint(F),
                                    y - std::nearbyint(4 * F) + fm.ascent()),
                            text);
        }
    }
    Canvas.restore();
}
