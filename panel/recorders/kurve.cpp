/*
 * Turns a list of data points into clipped pixel lines for the screen, for a scroll strip or for a
 * printed page. The drawing methods choose the points and the mapping from value to pixel, collect
 * the segments in the shared fLinien and hand them to the painter in one call. Segments join
 * successive corners, so points are worked through in list order. Where many points share a pixel
 * column, the column is reduced to at most four corners, either after mapping or, on the screen,
 * by comparing raw values first.
 */
#include "panel/recorders/kurve.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <limits>

TKurve::TKurve(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setEnabled(false);
}

void TKurve::setRange(double xl, double xr, double yu, double yo)
{
    xlinks = xl;
    xrechts = xr;
    yunten = yu;
    yoben = yo;
}

// Hands out the same static record on each call, so it must not be deleted along with a list's own
// points. NaN is unequal to itself, so a break is found with std::isnan, not by comparing.
TKurvenpunkt* KurvenBruch()
{
    static TKurvenpunkt bruch{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    return &bruch;
}

bool SegmentKappen(TKurvenEcke a, TKurvenEcke b, QRect Clip, QLine& Linie)
{
    const auto innen = [&](const TKurvenEcke& e) {
        return e.x >= Clip.left() && e.x <= Clip.right() && e.y >= Clip.top() && e.y <= Clip.bottom();
    };
    if (innen(a) && innen(b)) {
        Linie = QLine(int(a.x), int(a.y), int(b.x), int(b.y));
        return true;
    }
    // Liang-Barsky: the part of the line that the mapping means, never coordinates the painter
    // cannot take.
    const double dx = double(b.x - a.x), dy = double(b.y - a.y);
    // t0 and t1 bound the visible part as fractions of the way from a to b. With Clip from 0 to 99
    // in x, a.x = -100 and b.x = 100, the left edge raises t0 to 100/200 = 0.5 and the right edge
    // lowers t1 to 199/200 = 0.995, which gives x from 0 to 99.
    double t0 = 0, t1 = 1;
    const auto rand = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        // A negative p means the line enters across this border, a positive p that it leaves. Once
        // the entry would lie after the exit, no part is visible.
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!rand(-dx, double(a.x - Clip.left())) || !rand(dx, double(Clip.right() - a.x)) ||
        !rand(-dy, double(a.y - Clip.top())) || !rand(dy, double(Clip.bottom() - a.y)))
        return false;
    Linie = QLine(int(std::nearbyint(double(a.x) + t0 * dx)), int(std::nearbyint(double(a.y) + t0 * dy)),
                  int(std::nearbyint(double(a.x) + t1 * dx)), int(std::nearbyint(double(a.y) + t1 * dy)));
    return true;
}

namespace {

// Segments through the mapped points [Von, Bis), per column when ProSpalte, each clipped to
// Clip; appended to Linien.
template <class Map>
void KurvenLinien(const std::vector<TKurvenpunkt*>& Punkte, size_t Von, size_t Bis, const Map& Abbildung,
                  QRect Clip, bool ProSpalte, std::vector<QLine>& Linien)
{
    TKurvenEcke vorige{0, 0, false};
    bool erste = true;
    const auto ecke = [&](const TKurvenEcke& e) {
        QLine l;
        if (!erste && vorige.ok && e.ok && SegmentKappen(vorige, e, Clip, l))
            Linien.push_back(l);
        // The corner is remembered even when it is not ok, so a lost point drops both the segment
        // to it and the one from it.
        vorige = e;
        erste = false;
    };
    if (!ProSpalte) {
        for (size_t i = Von; i < Bis; ++i)
            ecke(Abbildung(*Punkte[i]));
        return;
    }
    // The open column: its first, lowest, highest and last point, lowest and highest in the
    // order they came.
    bool offen = false;
    // tief holds the smallest pixel y, which is the upper end on the canvas. Rows 40, 10, 55, 70,
    // 30 in one column leave the corners 40, 10, 70, 30; row 55 is covered by the line from 10 to
    // 70.
    TKurvenEcke anfang{}, tief{}, hoch{}, ende{};
    size_t tiefNr = 0, hochNr = 0;
    const auto schliessen = [&] {
        if (!offen)
            return;
        ecke(anfang);
        if (tiefNr < hochNr) {
            ecke(tief);
            ecke(hoch);
        } else {
            ecke(hoch);
            ecke(tief);
        }
        ecke(ende);
        offen = false;
    };
    for (size_t i = Von; i < Bis; ++i) {
        const TKurvenEcke e = Abbildung(*Punkte[i]);
        if (!e.ok) {
            schliessen();
            ecke(e);
            continue;
        }
        if (offen && e.x == anfang.x) {
            if (e.y < tief.y) {
                tief = e;
                tiefNr = i;
            }
            if (e.y > hoch.y) {
                hoch = e;
                hochNr = i;
            }
            ende = e;
            continue;
        }
        schliessen();
        anfang = tief = hoch = ende = e;
        tiefNr = hochNr = i;
        offen = true;
    }
    schliessen();
}

// The screen's per-column drawing without mapping every y: within the range the y mapping
// only falls as the value rises, so each column's highest and lowest value give its topmost
// and bottommost pixel. A value the mapping cannot reach lands at the far bottom; the first
// such value of a column is that column's bottommost point.
void spaltenAmSchirm(const std::vector<TKurvenpunkt*>& P, size_t Von, size_t Bis, double xl, double xr, int W,
                     double yu, double yo, int H, QRect Clip, std::vector<QLine>& Linien)
{
    // One pixel stands for (yo - yu) / (H - 1), so this is the value span of 2e9 pixels, which
    // still fits a 32-bit coordinate. With yu = 0, yo = 10 and H = 101 a pixel is 0.1 and spanne
    // is 2e8.
    const double spanne = 2e9 * (yo - yu) / (H - 1);
    const double lo = yu - spanne, hi = yu + spanne;
    TKurvenEcke vorige{0, 0, false};
    bool erste = true;
    const auto ecke = [&](int32_t x, double y) {
        const TKurvenEcke e{x, RasterYPixel(y, yu, yo, H), true};
        QLine l;
        if (!erste && SegmentKappen(vorige, e, Clip, l))
            Linien.push_back(l);
        vorige = e;
        erste = false;
    };
    constexpr size_t keiner = size_t(-1);
    bool offen = false;
    int32_t spalte = 0;
    size_t anfang = 0, ende = 0, oben = 0, unten = 0, aussen = keiner;
    double vMax = 0, vMin = 0;
    const auto schliessen = [&] {
        if (!offen)
            return;
        const size_t u = aussen != keiner ? aussen : unten;
        ecke(spalte, P[anfang]->yValue);
        if (oben < u) {
            ecke(spalte, P[oben]->yValue);
            ecke(spalte, P[u]->yValue);
        } else {
            ecke(spalte, P[u]->yValue);
            ecke(spalte, P[oben]->yValue);
        }
        ecke(spalte, P[ende]->yValue);
    };
    for (size_t i = Von; i < Bis; ++i) {
        const TKurvenpunkt& p = *P[i];
        const double y = p.yValue;
        if (std::isnan(y)) {
            // A break: the line starts afresh after it.
            schliessen();
            offen = false;
            erste = true;
            continue;
        }
        const int32_t px = KurveXPixel(p.xValue, xl, xr, W);
        const bool erreichbar = y >= lo && y <= hi;
        if (!offen || px != spalte) {
            schliessen();
            offen = true;
            spalte = px;
            anfang = oben = unten = i;
            aussen = erreichbar ? keiner : i;
            // After an unreachable first point the limits start at infinity, so the first
            // reachable value of the column takes over oben. If none comes, oben and aussen both
            // stay on that first point.
            vMax = erreichbar ? y : -HUGE_VAL;
            vMin = erreichbar ? y : HUGE_VAL;
        } else if (!erreichbar) {
            if (aussen == keiner)
                aussen = i;
        } else {
            if (y > vMax) {
                vMax = y;
                oben = i;
            }
            if (y < vMin) {
                vMin = y;
                unten = i;
            }
        }
        ende = i;
    }
    schliessen();
}

QPen kurvenStift(const QColor& c, int breite)
{
    QPen pen(c, breite);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

} // namespace

void TKurve::Zeichne(QPainter& Canvas)
{
    if (PunktListe.size() >= 2)
        zeichneAb(Canvas, 0, ProSpalte);
}

void TKurve::ScrollX(QPainter& Canvas, int n)
{
    // n segments need n + 1 points: with 500 points and n = 3 drawing starts at index 496 and
    // joins 496 to 499. A shorter list draws nothing.
    const size_t anzahl = PunktListe.size();
    if (n > 0 && anzahl >= size_t(n) + 1)
        zeichneAb(Canvas, anzahl - size_t(n) - 1, false);
}

void TKurve::zeichneAb(QPainter& Canvas, size_t Von, bool Spaltenweise)
{
    const int W = width(), H = height();
    const double xl = xlinks, xr = xrechts, yu = yunten, yo = yoben;
    // The clip leaves a margin wider than the pen around the widget, so cut ends and their caps
    // lie outside the visible area.
    const int rand = Stiftbreite + 2;
    const QRect clip(-rand, -rand, W + 2 * rand, H + 2 * rand);
    fLinien.clear();
    // The per-column path divides by H - 1 and relies on rows falling as values rise; a reversed,
    // empty or non-finite range goes through the mapped points instead.
    if (Spaltenweise && H >= 2 && yo > yu && std::isfinite(yo - yu)) {
        spaltenAmSchirm(PunktListe, Von, PunktListe.size(), xl, xr, W, yu, yo, H, clip, fLinien);
    } else {
        const auto abb = [=](const TKurvenpunkt& p) {
            return TKurvenEcke{KurveXPixel(p.xValue, xl, xr, W), RasterYPixel(p.yValue, yu, yo, H), !std::isnan(p.yValue)};
        };
        KurvenLinien(PunktListe, Von, PunktListe.size(), abb, clip, Spaltenweise, fLinien);
    }
    Canvas.setPen(kurvenStift(Farbe, Stiftbreite));
    Canvas.drawLines(fLinien.data(), int(fLinien.size()));
}

void TKurve::Print(QPainter& Canvas, double xoff, bool SW, double yoff, double F)
{
    const size_t n = PunktListe.size();
    if (n < 2)
        return;
    const int W = width(), H = height();
    Canvas.save();
    Canvas.translate(std::nearbyint(xoff * F), std::nearbyint(yoff * F));
    const QRect flaeche(0, 0, int(W * F), int(H * F));
    Canvas.setClipRect(flaeche);
    const double xl = xlinks, xr = xrechts, yu = yunten, yo = yoben;
    const auto abb = [=](const TKurvenpunkt& p) {
        const int32_t x = DruckX(p.xValue, xl, xr, W, F);
        const int32_t y = DruckY(p.yValue, yu, yo, H, F);
        return TKurvenEcke{x, y, x != DruckAusserhalb && y != DruckAusserhalb};
    };
    // The mapping receives F itself and the painter is not scaled, so the pen width has to be
    // scaled here. Stiftbreite 0 at F = 8 gives a pen of 8, and the clip for the lines grows by 10
    // on each side.
    const int breite = int(std::nearbyint((Stiftbreite + 1) * F));
    fLinien.clear();
    KurvenLinien(PunktListe, 0, n, abb, flaeche.adjusted(-breite - 2, -breite - 2, breite + 2, breite + 2), ProSpalte,
                 fLinien);
    Canvas.setPen(kurvenStift(SW ? QColor(Qt::black) : Farbe, breite));
    Canvas.drawLines(fLinien.data(), int(fLinien.size()));
    Canvas.restore();
}

void TKurve::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Zeichne(p);
}
