/*
 * Renders a lamp as two pictures, lit and dark, and keeps window size, outlines and pictures in
 * step. Setters that alter the shape run UpdateBounds, which sizes the window from body, margin
 * and angle and has BuildPolygons make the outlines; colour and texture setters just mark the
 * pictures stale. A size given from outside goes the other way: WMSize derives the body from the
 * window, and fEigeneGroesse keeps the two directions from triggering each other. paintEvent has
 * stale pictures drawn first, then picks one by FLedOn. The glow is a sibling widget that
 * haloAnpassen creates, places and hides.
 */
#include "panel/elements/iagaloled.h"

#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A vertex of a shape and the way it moves when a ring of width d is put around it.
struct IagaloEcke {
    QPointF p;
    // Not a unit vector for corners: (1, 1) moves a right angle by the full ring width along both
    // axes, so the ring is equally wide on both sides.
    double ux = 0; // x offset per unit of ring width
    double uy = 0;
    bool halbX = false; // the trapezium's top corners move by d div 2 sideways
};

// Gives the unturned body inside a box with margin M on all sides. The vertices run clockwise on
// screen; IsShadedEdge relies on that, because the direction of an edge decides whether it is lit.
std::vector<IagaloEcke> iagaloKoerper(TIALedClass k, int M, int W, int H)
{
    std::vector<IagaloEcke> e;
    const double m = M;
    switch (k) {
    case ialcRound: {
        // The vertex count grows with the larger side, so big lamps stay smooth. The 1 keeps the
        // division by b valid for a body without size.
        const int b = std::max({W, H, 1});
        for (int i = 0; i < 2 * b; ++i) {
            const double t = i * std::numbers::pi / b;
            e.push_back({QPointF(m + W / 2.0 + std::sin(t) * W / 2.0, m + H / 2.0 - std::cos(t) * H / 2.0), std::sin(t),
                         -std::cos(t)});
        }
        break;
    }
    case ialcRomb:
        // W / 2 and H / 2 are integer divisions, so the tips sit on whole pixels: a width of 23
        // puts the top tip at m + 11.
        e = {{QPointF(m + W / 2, m), 0, -1},
             {QPointF(m + W, m + H / 2), 1, 0},
             {QPointF(m + W / 2, m + H), 0, 1},
             {QPointF(m, m + H / 2), -1, 0}};
        break;
    case ialcHalfCircle: {
        const int h = std::max({W, H, 1});
        const int n = 2 * h;
        for (int i = 0; i < n; ++i) {
            // Dividing by n - 1 makes the arc include both ends, t = 0 at the top and t = pi at
            // the bottom. n is at least 2, so the divisor is never zero.
            const double t = i * std::numbers::pi / (n - 1);
            e.push_back({QPointF(m + std::sin(t) * W, m + H / 2.0 - std::cos(t) * H / 2.0), std::sin(t), -std::cos(t)});
        }
        // The ends of the flat side repeat the ends of the arc at the same place but with diagonal
        // offsets. The arc's own end points move straight up or down, so without these two the
        // rings would lack square corners on the left.
        e.push_back({QPointF(m, m + H), -1, 1});
        e.push_back({QPointF(m, m), -1, -1});
        break;
    }
    case ialcTriangle:
        e = {{QPointF(m + W / 2, m), 0, -1}, {QPointF(m + W, m + H), 1, 1}, {QPointF(m, m + H), -1, 1}};
        break;
    case ialcTrapezium:
        e = {{QPointF(m + W / 4, m), -1, -1, true},
             {QPointF(m + 3 * W / 4, m), 1, -1, true},
             {QPointF(m + W, m + H), 1, 1},
             {QPointF(m, m + H), -1, 1}};
        break;
    case ialcRect:
    default:
        e = {{QPointF(m, m), -1, -1}, {QPointF(m + W, m), 1, -1}, {QPointF(m + W, m + H), 1, 1}, {QPointF(m, m + H), -1, 1}};
        break;
    }
    return e;
}

// Works on its own copy and keeps count and order of the vertices, so vertex i of the result
// belongs to vertex i of the input.
std::vector<IagaloEcke> iagaloVerschoben(std::vector<IagaloEcke> e, int d)
{
    for (IagaloEcke& v : e) {
        // d / 2 drops the fraction: a ring of width 3 moves a trapezium's top corner 3 up but 1
        // sideways.
        const double dx = v.halbX ? v.ux * (d / 2) : v.ux * d;
        v.p += QPointF(dx, v.uy * d);
    }
    return e;
}

// Edge heading in tenths of a degree with the y axis up; false for an edge without length.
bool iagaloRichtung(QPointF a, QPointF b, int& V)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    // Edges narrower than about half a pixel count as vertical. Screen y grows downwards, hence
    // the minus signs: an edge running down the screen gives -900, one running to the right gives
    // 0.
    if (std::nearbyint(dx) == 0) {
        if (std::nearbyint(dy) == 0)
            return false;
        V = -dy > 0 ? 900 : -900;
        return true;
    }
    V = int(std::nearbyint(std::atan2(-dy, dx) * 1800.0 / std::numbers::pi));
    return true;
}

int iagaloKanal(int v) { return std::clamp(v, 0, 255); }

// The grain: any sequence will do, the same for the on and the off picture.
struct IagaloKorn {
    // Must not start at zero: shifts and xors of zero stay zero, and the grain would vanish.
    uint32_t s = 0x2545F491u;
    uint32_t naechste()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

// Paints the part of flaeche that lies in r. flaeche is the whole picture, so a stretched or tiled
// texture runs on from one ring segment to the next instead of starting anew in each. farbe counts
// only when there is no texture.
void iagaloFuellen(QPainter& p, const QRegion& r, const QImage& textur, TIAglSubstanceMode modus, QRgb farbe,
                   const QRect& flaeche)
{
    if (r.isEmpty())
        return;
    // Saving and restoring keeps this clip from limiting the next fill.
    p.save();
    p.setClipRegion(r);
    if (textur.isNull())
        p.fillRect(flaeche, QColor::fromRgb(farbe));
    else if (modus == iasmStretch)
        p.drawImage(flaeche, textur);
    else
        p.fillRect(flaeche, QBrush(textur));
    p.restore();
}

} // namespace

QRgb LightenColor(QRgb C)
{
    return qRgb(iagaloKanal(qRed(C) + 32), iagaloKanal(qGreen(C) + 32), iagaloKanal(qBlue(C) + 32));
}

QRgb DarkenColor(QRgb C)
{
    return qRgb(iagaloKanal(qRed(C) - 32), iagaloKanal(qGreen(C) - 32), iagaloKanal(qBlue(C) - 32));
}

// Works in place; a negative Betrag darkens, which is how DarkenBitmap uses it.
void LightenBitmap(QImage& Bild, int Betrag)
{
    if (Bild.isNull())
        return;
    // The loop reads the rows as QRgb, which needs 32 bits per pixel.
    Bild = Bild.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < Bild.height(); ++y) {
        auto* z = reinterpret_cast<QRgb*>(Bild.scanLine(y));
        for (int x = 0; x < Bild.width(); ++x)
            z[x] = qRgb(iagaloKanal(qRed(z[x]) + Betrag), iagaloKanal(qGreen(z[x]) + Betrag),
                        iagaloKanal(qBlue(z[x]) + Betrag));
    }
}

void DarkenBitmap(QImage& Bild, int Betrag) { LightenBitmap(Bild, -Betrag); }

bool IsShadedEdge(int V)
{
    // Any V will do, since sine and cosine repeat; the caller may add 1800 without wrapping. With
    // clockwise outlines the top edge (0) and the left edge (900) come out lit, the right edge
    // (-900) and the bottom edge (1800) shaded, as if the light came from the upper left.
    const double a = V * std::numbers::pi / 1800.0;
    const double s = std::sin(a), c = std::cos(a);
    const double w = 1.0 / std::numbers::sqrt2;
    return (s > 0 && c <= -w) || (s <= 0 && c <= w);
}

// The glow around a lit lamp: a circle of the plastic colour added onto what the parent shows,
// brightest in the middle and gone at the edge.
class TIAgaloHalo : public QWidget {
public:
    // A child of the lamp's parent, not of the lamp: a child would be cut off at the lamp's edges,
    // and the glow has to reach beyond them.
    explicit TIAgaloHalo(TIAgaloLED* led) : QWidget(led->parentWidget()), fLed(led)
    {
        // The glow lies over neighbouring parts of the parent, so clicks must pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!fLed)
            return;
        const int w = width(), h = height();
        if (w <= 0 || h <= 0)
            return;
        QImage bild(w, h, QImage::Format_RGB32);
        const QRgb c = fLed->FLedPlasticColor;
        const double staerke = fLed->FGaloIntensity / 10.0;
        for (int y = 0; y < h; ++y) {
            auto* z = reinterpret_cast<QRgb*>(bild.scanLine(y));
            // Maps the rows to -1..1, as xn does for the columns, so the distance from the centre
            // is 1 at the rim whatever the size.
            const double yn = 2.0 * y / h - 1;
            for (int x = 0; x < w; ++x) {
                const double xn = 2.0 * x / w - 1;
                // With intensity 5 the centre gets 255 * 0.5, rounded to 128, and a point halfway
                // out gets 64. Beyond the rim the value turns negative and is clamped to 0, which
                // adds nothing to the background.
                const int v = iagaloKanal(int(std::nearbyint((255 - 255 * std::sqrt(xn * xn + yn * yn)) * staerke)));
                z[x] = qRgb(qRed(c) * v / 255, qGreen(c) * v / 255, qBlue(c) * v / 255);
            }
        }
        QPainter p(this);
        // Adding keeps the look of the glow: each channel gains, limited to 255.
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        p.drawImage(0, 0, bild);
    }

private:
    // Becomes null when the lamp is destroyed, so a late paint finds no dangling pointer.
    QPointer<TIAgaloLED> fLed;
};

TIAgaloLED::TIAgaloLED(QWidget* AOwner)
    : QWidget(AOwner), FBorderColor(qRgb(0x80, 0x80, 0x80)), FLedPlasticColor(qRgb(0xFF, 0, 0)),
      FGapColor(qRgb(0x80, 0x80, 0x80))
{
    // paintEvent covers the whole widget with a picture, so Qt need not erase it first; this
    // avoids flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    fEigeneGroesse = true;
    resize(24, 14);
    fEigeneGroesse = false;
    BuildPolygons();
    GetPaintBitmap();
}

TIAgaloLED::~TIAgaloLED()
{
    // The parent owns the halo, so it would outlive the lamp. If the parent has already deleted
    // it, the QPointer is null and the delete does nothing.
    delete fHalo.data();
}

// FAngle is in tenths of a degree, so this holds for 0, 900, -900 and 1800.
bool TIAgaloLED::rechterWinkel() const { return FAngle % 900 == 0; }

int TIAgaloLED::Margin() const
{
    int m = FGap;
    if (FInnerBorderStyle != iablsNone)
        m += FInnerBorderDepth;
    if (FOuterBorderStyle != iablsNone)
        m += FOuterBorderDepth;
    return m;
}

// For changes that affect size or outline. UpdateBounds comes first because the pictures take
// their size from the window.
void TIAgaloLED::geometrieGeaendert()
{
    UpdateBounds();
    GetPaintBitmap();
    update();
}

// W is the outer width, margin included; WMSize takes the margin off again. A turned lamp ignores
// the call, as its outer width depends on both body sides.
void TIAgaloLED::SetWidth(int W)
{
    if (!rechterWinkel())
        return;
    FLastWidth = W;
    SetBounds(x(), y(), W, height());
}

void TIAgaloLED::SetHeight(int H)
{
    if (!rechterWinkel())
        return;
    FLastHeight = H;
    SetBounds(x(), y(), width(), H);
}

void TIAgaloLED::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Without a change of size Qt sends no resize event even to a visible widget, so that case has
    // to call WMSize itself.
    const bool gleich = QSize(AWidth, AHeight) == size();
    setGeometry(ALeft, ATop, AWidth, AHeight);
    // A shown widget got its size message already; a hidden one gets it only when shown.
    if (!isVisible() || gleich)
        WMSize();
}

void TIAgaloLED::SetLedClass(TIALedClass V)
{
    if (V == FLedClass)
        return;
    FLedClass = V;
    geometrieGeaendert();
}

void TIAgaloLED::SetAngle(int V)
{
    // Brings any angle into -1799..1800: 2700 becomes -900 and -1800 becomes 1800. The second
    // modulo handles the negative remainder of C++, and 64 bits keep the addition from
    // overflowing.
    const int64_t w = ((int64_t(V) + 1799) % 3600 + 3600) % 3600 - 1799;
    if (w == FAngle)
        return;
    FAngle = int(w);
    geometrieGeaendert();
}

void TIAgaloLED::SetInnerBorderStyle(TIABorderLedStyle V)
{
    if (V == FInnerBorderStyle)
        return;
    FInnerBorderStyle = V;
    geometrieGeaendert();
}

void TIAgaloLED::SetOuterBorderStyle(TIABorderLedStyle V)
{
    if (V == FOuterBorderStyle)
        return;
    FOuterBorderStyle = V;
    geometrieGeaendert();
}

void TIAgaloLED::SetGap(int V)
{
    if (V < 0 || V == FGap)
        return;
    FGap = V;
    geometrieGeaendert();
}

void TIAgaloLED::SetInnerBorderDepth(int V)
{
    if (V < 0 || V == FInnerBorderDepth)
        return;
    FInnerBorderDepth = V;
    geometrieGeaendert();
}

void TIAgaloLED::SetOuterBorderDepth(int V)
{
    if (V < 0 || V == FOuterBorderDepth)
        return;
    FOuterBorderDepth = V;
    geometrieGeaendert();
}

void TIAgaloLED::SetLedWidth(int V)
{
    if (V < 0 || V == FLedWidth)
        return;
    FLedWidth = V;
    geometrieGeaendert();
}

void TIAgaloLED::SetLedHeight(int V)
{
    if (V < 0 || V == FLedHeight)
        return;
    FLedHeight = V;
    geometrieGeaendert();
}

void TIAgaloLED::SetBorderColor(QRgb V)
{
    if (V == FBorderColor)
        return;
    FBorderColor = V;
    GetPaintBitmap();
    update();
}

void TIAgaloLED::SetGapColor(QRgb V)
{
    if (V == FGapColor)
        return;
    FGapColor = V;
    GetPaintBitmap();
    update();
}

void TIAgaloLED::SetLedPlasticColor(QRgb V)
{
    if (V == FLedPlasticColor)
        return;
    FLedPlasticColor = V;
    GetPaintBitmap();
    update();
    // The halo mixes its glow from the plastic colour and does not use the pictures, so it needs
    // its own repaint.
    if (fHalo)
        fHalo->update();
}

void TIAgaloLED::SetLedOn(bool V)
{
    if (V == FLedOn)
        return;
    FLedOn = V;
    // Both pictures are ready; switching only picks the other one.
    update();
    haloAnpassen();
}

void TIAgaloLED::SetLedPlasticSubsMode(TIAglSubstanceMode V)
{
    if (V == FLedPlasticSubsMode)
        return;
    FLedPlasticSubsMode = V;
    GetPaintBitmap();
    update();
}

void TIAgaloLED::SetBorderSubsMode(TIAglSubstanceMode V)
{
    if (V == FBorderSubsMode)
        return;
    FBorderSubsMode = V;
    GetPaintBitmap();
    update();
}

void TIAgaloLED::SetLedPlasticDepth(int V)
{
    // The lower limit matters: bildRendern takes a remainder by 3 * FLedPlasticDepth, which must
    // not be zero.
    if (V < 1 || V > 10 || V == FLedPlasticDepth)
        return;
    FLedPlasticDepth = V;
    GetPaintBitmap();
    update();
}

void TIAgaloLED::SetGaloON(bool V)
{
    if (V == FGaloON)
        return;
    FGaloONwas = FGaloON && !V;
    FGaloON = V;
    haloAnpassen();
    update();
}

void TIAgaloLED::SetGaloSize(int V)
{
    // The size is the number of pixels the glow reaches beyond the lamp on each side; 0 means no
    // glow.
    if (V < 0 || V > 49 || V == FGaloSize)
        return;
    FGaloSize = V;
    haloAnpassen();
    update();
}

void TIAgaloLED::SetGaloIntensity(int V)
{
    if (V < 1 || V > 10 || V == FGaloIntensity)
        return;
    FGaloIntensity = V;
    if (fHalo)
        fHalo->update();
    update();
}

void TIAgaloLED::SetBorderSubstance(const QImage& Bild)
{
    if (!Bild.isNull() && Bild.width() > 0 && Bild.height() > 0) {
        FBorderSubstance = Bild.convertToFormat(QImage::Format_RGB32);
        // The lit and shaded versions are made once here, so drawing the bevels needs no pixel
        // work on the texture. An empty picture clears all three, and the bevels go back to
        // FBorderColor.
        FBorderL = FBorderSubstance.copy();
        FBorderD = FBorderSubstance.copy();
        LightenBitmap(FBorderL, 64);
        DarkenBitmap(FBorderD, 64);
    } else {
        FBorderSubstance = FBorderL = FBorderD = QImage();
    }
    GetPaintBitmap();
    update();
}

void TIAgaloLED::SetLedPlasticSubstance(const QImage& Bild)
{
    if (!Bild.isNull() && Bild.width() > 0 && Bild.height() > 0)
        FLedPlasticSubstance = Bild.convertToFormat(QImage::Format_RGB32);
    else
        FLedPlasticSubstance = QImage();
    GetPaintBitmap();
    update();
}

void TIAgaloLED::Loaded()
{
    if (FBorderSubstance.isNull())
        return;
    FBorderL = FBorderSubstance.copy();
    FBorderD = FBorderSubstance.copy();
    LightenBitmap(FBorderL, 64);
    DarkenBitmap(FBorderD, 64);
}

void TIAgaloLED::UpdateBounds()
{
    // The window is the bounding box of the turned outer box. A body of 22 x 12 with margin 2
    // gives 26 x 16 at angle 0, 16 x 26 at 900 and 30 x 30 at 450.
    const double a = FAngle * std::numbers::pi / 1800.0;
    const double c = std::cos(a), s = std::sin(a);
    const double A = 2.0 * Margin() + FLedWidth;
    const double D = 2.0 * Margin() + FLedHeight;
    FLastWidth = int(std::nearbyint(std::abs(c * A) + std::abs(s * D)));
    FLastHeight = int(std::nearbyint(std::abs(s * A) + std::abs(c * D)));
    // Keeps WMSize from reading this resize as a new size from outside and recomputing the body
    // from it.
    fEigeneGroesse = true;
    resize(FLastWidth, FLastHeight);
    fEigeneGroesse = false;
    // Has to follow the resize, because BuildPolygons centres the outlines on the current width
    // and height.
    BuildPolygons();
    haloAnpassen();
}

void TIAgaloLED::BuildPolygons()
{
    // Builds the outlines from the inside out, each by pushing the previous one outwards. They
    // share vertex count and order, which lets bildRendern join edge i of one to edge i of the
    // next.
    const int M = Margin();
    const int W = FLedWidth, H = FLedHeight;
    const std::vector<IagaloEcke> koerper = iagaloKoerper(FLedClass, M, W, H);
    const std::vector<IagaloEcke> spalt = iagaloVerschoben(koerper, FGap);
    // A ring with style iablsNone takes over the outline inside it, whatever its depth says;
    // Margin leaves it out in the same way.
    const std::vector<IagaloEcke> innen =
        FInnerBorderStyle == iablsNone ? spalt : iagaloVerschoben(spalt, FInnerBorderDepth);
    const std::vector<IagaloEcke> aussen =
        FOuterBorderStyle == iablsNone ? innen : iagaloVerschoben(innen, FOuterBorderDepth);

    const double a = FAngle * std::numbers::pi / 1800.0;
    const double c = std::cos(a), s = std::sin(a);
    const double B = 2.0 * M;
    // The centre of the unturned box lands on the widget's centre.
    const double x0 = width() / 2.0 - (c * (B + W) / 2 + s * (B + H) / 2);
    const double y0 = height() / 2.0 - (-s * (B + W) / 2 + c * (B + H) / 2);
    const auto drehen = [&](const std::vector<IagaloEcke>& e, TIAxyPoly& xy, TIAglPoly& gl) {
        xy.clear();
        gl.clear();
        for (const IagaloEcke& v : e) {
            // Positive angles turn counter-clockwise on screen: at 900 the body's right-hand
            // direction points up.
            const QPointF q(x0 + c * v.p.x() + s * v.p.y(), y0 - s * v.p.x() + c * v.p.y());
            xy.push_back(q);
            // The rounded points serve filling and the mask. The exact ones are kept for the edge
            // headings, which rounding would distort badly on the short edges of a circle.
            gl << QPoint(int(std::nearbyint(q.x())), int(std::nearbyint(q.y())));
        }
    };
    drehen(koerper, FLedPointsxy, FLedPoints);
    drehen(spalt, FGapPointsxy, FGapPoints);
    drehen(innen, FInnerPointsxy, FInnerPoints);
    drehen(aussen, FOuterPointsxy, FOuterPoints);

    const QRegion form(FOuterPoints, Qt::OddEvenFill);
    if (form.isEmpty())
        clearMask();
    else
        setMask(form);
}

// Only marks the pictures as stale, so several property changes in a row cost a single rendering.
void TIAgaloLED::GetPaintBitmap() { fBilderVeraltet = true; }

void TIAgaloLED::bilderBereitstellen()
{
    if (!fBilderVeraltet)
        return;
    fBilderVeraltet = false;
    bildRendern(FPaintBitmapOFF, false);
    bildRendern(FPaintBitmap, true);
}

const QImage& TIAgaloLED::PaintBitmap()
{
    bilderBereitstellen();
    return FPaintBitmap;
}

const QImage& TIAgaloLED::PaintBitmapOFF()
{
    bilderBereitstellen();
    return FPaintBitmapOFF;
}

void TIAgaloLED::bildRendern(QImage& Bild, bool An)
{
    // Covers a bezel texture whose lit or shaded version is missing.
    if (!FBorderSubstance.isNull() && (FBorderL.isNull() || FBorderD.isNull()))
        Loaded();
    const int Wp = width(), Hp = height();
    if (Wp <= 0 || Hp <= 0) {
        Bild = QImage();
        return;
    }
    Bild = QImage(Wp, Hp, QImage::Format_RGB32);
    if (Bild.isNull())
        return; // no memory for a picture this large: nothing is drawn
    Bild.fill(Qt::black);
    QPainter p(&Bild);
    if (!TransparentBitmap.isNull())
        p.drawImage(0, 0, TransparentBitmap);

    // The plastic: brightest in the centre, falling off with the sum of the distances.
    const int f = An ? 2 : 1;
    const int M = Margin();
    const bool textur = !FLedPlasticSubstance.isNull();
    if (textur) {
        if (FLedPlasticSubsMode == iasmStretch)
            p.drawImage(Bild.rect(), FLedPlasticSubstance);
        else
            p.fillRect(Bild.rect(), QBrush(FLedPlasticSubstance));
    }
    // The loop below writes pixels directly, so the painter is closed meanwhile and begun again
    // for the rings.
    p.end();
    const double hw = Wp / 2.0, hh = Hp / 2.0;
    // The fall-off distance for the body. For a 26 x 16 window with margin 2 and depth 5, R is 6,
    // O is 1.5 and nenner is 14, so without a texture brightness drops from 255 in the centre to
    // 165 at a summed distance of 14. More depth shrinks nenner and steepens the fall.
    const double R = std::min(hw - M, hh - M);
    const double O = FLedPlasticDepth / 20.0 * R;
    const double nenner = hw + hh - 2.0 * M - 2.0 * O;
    const double k = textur ? 127 : 90;
    const int streuung = 3 * FLedPlasticDepth;
    // Starts from the same seed on each call and advances once per pixel, so the grain stays put
    // when the lamp switches.
    IagaloKorn korn;
    const QRgb plastik = FLedPlasticColor;
    for (int y = 0; y < Hp; ++y) {
        auto* z = reinterpret_cast<QRgb*>(Bild.scanLine(y));
        for (int x = 0; x < Wp; ++x) {
            int L = 0;
            const double q = 255 - k * (std::abs(x - hw) + std::abs(y - hh)) / nenner;
            // A body without size can make nenner 0; L then stays 0. The clamp keeps the value
            // within what an int can hold.
            if (nenner != 0 && std::isfinite(q))
                L = int(std::clamp(std::nearbyint(q), -1e6, 1e6));
            // Depth 5 adds 1..15 to the brightness, depth 10 adds -14..15: a deeper plastic looks
            // coarser.
            L = iagaloKanal(L + 15 - int(korn.naechste() % uint32_t(streuung)));
            const QRgb quelle = textur ? z[x] : plastik;
            // f / 2 keeps the full colour in the lit picture and halves it in the dark one: a red
            // of 255 stays 255 or becomes 127 before L is applied.
            z[x] = qRgb((qRed(quelle) * f / 2) * L / 255, (qGreen(quelle) * f / 2) * L / 255,
                        (qBlue(quelle) * f / 2) * L / 255);
        }
    }

    p.begin(&Bild);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect flaeche = Bild.rect();
    // The four-sided piece between edge i of two outlines; the remainder joins the last vertex to
    // the first.
    const auto ring = [](const TIAglPoly& a, const TIAglPoly& b, int i) {
        const int n = int(a.size());
        const int j = (i + 1) % n;
        return QRegion(QPolygon({a[i], b[i], b[j], a[j]}), Qt::OddEvenFill);
    };
    const int n = int(FLedPoints.size());
    if (FGap != 0 && n > 1) {
        QRegion r;
        for (int i = 0; i < n; ++i)
            r += ring(FLedPoints, FGapPoints, i);
        iagaloFuellen(p, r, FBorderSubstance, FBorderSubsMode, FGapColor, flaeche);
    }
    // A bevel ring: lit and shaded edges by their heading; a sunken ring turns every heading round.
    const auto bevel = [&](const TIAglPoly& innen, const TIAglPoly& aussen, const TIAxyPoly& richtung,
                           TIABorderLedStyle stil) {
        QRegion hell, dunkel;
        for (int i = 0; i < n; ++i) {
            int V = 0;
            // Edges without length, such as the doubled ends of the half circle, have no heading
            // and are left out.
            if (!iagaloRichtung(richtung[size_t(i)], richtung[size_t((i + 1) % n)], V))
                continue;
            // Half a turn swaps lit and shaded: the top edge goes from 0 to 1800 and becomes dark,
            // so the ring looks sunken.
            if (stil == iablsDown)
                V += 1800;
            (IsShadedEdge(V) ? dunkel : hell) += ring(innen, aussen, i);
        }
        if (FBorderSubstance.isNull()) {
            iagaloFuellen(p, hell, QImage(), FBorderSubsMode, LightenColor(FBorderColor), flaeche);
            iagaloFuellen(p, dunkel, QImage(), FBorderSubsMode, DarkenColor(FBorderColor), flaeche);
        } else {
            iagaloFuellen(p, hell, FBorderL, FBorderSubsMode, 0, flaeche);
            iagaloFuellen(p, dunkel, FBorderD, FBorderSubsMode, 0, flaeche);
        }
    };
    if (n > 1 && FOuterBorderStyle != iablsNone)
        bevel(FInnerPoints, FOuterPoints, FOuterPointsxy, FOuterBorderStyle);
    if (n > 1 && FInnerBorderStyle != iablsNone)
        bevel(FGapPoints, FInnerPoints, FInnerPointsxy, FInnerBorderStyle);
}

void TIAgaloLED::WMSize()
{
    // The resize came from UpdateBounds or from the snap-back below, and the body already fits it.
    if (fEigeneGroesse)
        return;
    const int w = width(), h = height();
    if (rechterWinkel() || (w == FLastWidth && h == FLastHeight)) {
        if (rechterWinkel()) {
            const int M = Margin();
            int bw = std::max(w - 2 * M, 0);
            int bh = std::max(h - 2 * M, 0);
            // At a quarter turn the window's width shows the body's height. A 40 x 20 window with
            // margin 2 leaves 36 x 16, which is stored as width 16 and height 36.
            if (FAngle == 900 || FAngle == -900)
                std::swap(bw, bh);
            FLedWidth = bw;
            FLedHeight = bh;
        }
        // Also corrects a window smaller than its margins: the body becomes 0 and the window grows
        // back to twice the margin.
        UpdateBounds();
        GetPaintBitmap();
        update();
    } else {
        // A turned lamp cannot be sized by dragging.
        fEigeneGroesse = true;
        resize(FLastWidth, FLastHeight);
        fEigeneGroesse = false;
        BuildPolygons();
    }
}

void TIAgaloLED::haloAnpassen()
{
    const bool noetig = FGaloON && FLedOn && FGaloSize > 0 && parentWidget() && isVisible();
    if (!noetig) {
        if (fHalo)
            fHalo->hide(); // the parent repaints there, which erases the glow
        FGaloONwas = false;
        return;
    }
    // A lamp that was given a new parent needs a new halo, since stackUnder works only between
    // siblings.
    if (!fHalo || fHalo->parentWidget() != parentWidget()) {
        delete fHalo.data();
        fHalo = new TIAgaloHalo(this);
    }
    // A 26 x 16 lamp with size 10 gets a 46 x 36 halo around the same centre.
    fHalo->setGeometry(geometry().adjusted(-FGaloSize, -FGaloSize, FGaloSize, FGaloSize));
    fHalo->stackUnder(this);
    fHalo->show();
    fHalo->update();
}

void TIAgaloLED::paintEvent(QPaintEvent*)
{
    bilderBereitstellen();
    QPainter p(this);
    p.drawImage(0, 0, FLedOn ? FPaintBitmap : FPaintBitmapOFF);
    // The lamp hides its owner's surface, so it shows the owner's focus itself, as a small red
    // triangle in the upper left corner.
    if (parentWidget() && parentWidget()->hasFocus()) {
        p.setPen(QPen(Qt::red, 0));
        p.setBrush(Qt::red);
        const QPoint ecken[3] = {QPoint(3, 0), QPoint(5, 5), QPoint(0, 3)};
        p.drawPolygon(ecken, 3);
    }
}

void TIAgaloLED::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // WMSize may change the size once more, so the halo is placed after it.
    WMSize();
    haloAnpassen();
}

void TIAgaloLED::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // As a sibling, the halo does not move along with the lamp; for the same reason showing and
    // hiding are passed on as well.
    haloAnpassen();
}

void TIAgaloLED::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    haloAnpassen();
}

void TIAgaloLED::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    haloAnpassen();
}
