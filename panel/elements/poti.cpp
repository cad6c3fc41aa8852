/*
 * Implements a turning knob whose state is one integer step, fStellung, between 0 and fAufloesung.
 * berechneWerte derives the output value from the step, the two end values and the curve, so it
 * has to run after a change to any of them. Mouse, wheel, keys, hotkeys and web actions change the
 * step and end in DoPunkt, which recomputes the value and repaints just the old and the new place
 * of the dot. Paint keeps the rest, called the ground, as an image and draws the dot over it.
 * PunktPosAlt links the two: it holds where the dot was last drawn.
 */
#include "panel/elements/poti.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "base/publics.h"
#include "panel/elements/rohfeld.h"
#include "panel/fpshared.h"
#include "panel/storedcolor.h"
#include "platform/inifile.h"
#include "platform/virtualkeys.h"

#include <QConicalGradient>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>

namespace {


const QRgb potiSilber = qRgb(0xC0, 0xC0, 0xC0);
const QRgb potiGrau = qRgb(0x80, 0x80, 0x80);

EReadError potiFehler(const QString& Text) { return EReadError(QStringLiteral("TPoti: ") + Text); }

// Metall chooses which of the two drawing functions makes the knob; Farbe is the base tint that it
// lightens and darkens.
struct TPotiKnopfArt {
    bool Metall;
    QRgb Farbe;
};

// "POTI0" metallic silver; 1..5 plastic grey, blue, green, red, yellow; 6..9 metallic blue,
// green, red, yellow.
const TPotiKnopfArt potiKnopfArten[10] = {
    {true, qRgb(0xC8, 0xC8, 0xCC)},  {false, qRgb(0x70, 0x70, 0x70)}, {false, qRgb(0x20, 0x40, 0xB0)},
    {false, qRgb(0x20, 0x90, 0x30)}, {false, qRgb(0xC0, 0x20, 0x20)}, {false, qRgb(0xE0, 0xC0, 0x10)},
    {true, qRgb(0x40, 0x60, 0xC0)},  {true, qRgb(0x40, 0xA0, 0x50)},  {true, qRgb(0xC0, 0x40, 0x40)},
    {true, qRgb(0xD8, 0xC0, 0x40)},
};

// Brushed metal: a conical sheen around the centre, a darker rim, a smooth cap.
QImage potiMetallKnopf(QRgb Farbe)
{
    // Side of the master picture in pixels; grundMalen scales it to the size of the element.
    constexpr int g = 155;
    QImage b(g, g, QImage::Format_ARGB32_Premultiplied);
    b.fill(Qt::transparent);
    QPainter p(&b);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor f = QColor::fromRgb(Farbe);
    const QPointF m(g / 2.0, g / 2.0);
    p.setPen(Qt::NoPen);
    // A dark full-size disc. The sheen painted over it is smaller by about 6 pixels all round, and
    // what stays visible is the rim.
    p.setBrush(f.darker(190));
    p.drawEllipse(m, g / 2.0 - 0.5, g / 2.0 - 0.5);
    // Nine stops alternate light and dark. The first and the last are both light, so no seam shows
    // where the gradient closes.
    QConicalGradient glanz(m, 45);
    for (int i = 0; i <= 8; ++i)
        glanz.setColorAt(i / 8.0, i % 2 ? f.darker(135) : f.lighter(150));
    p.setBrush(glanz);
    p.drawEllipse(m, g / 2.0 - 6, g / 2.0 - 6);
    // The centre of the gradient is shifted up and left, so the cap seems lit from there.
    QRadialGradient kappe(m - QPointF(12, 12), g / 3.0);
    kappe.setColorAt(0, f.lighter(170));
    kappe.setColorAt(1, f.darker(115));
    p.setBrush(kappe);
    p.setPen(QPen(f.darker(170), 1.5));
    p.drawEllipse(m, g / 3.2, g / 3.2);
    return b;
}

// Moulded plastic: a shaded body with grip ribs around the edge and a flat top.
QImage potiPlastikKnopf(QRgb Farbe)
{
    constexpr int g = 100;
    QImage b(g, g, QImage::Format_ARGB32_Premultiplied);
    b.fill(Qt::transparent);
    QPainter p(&b);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor f = QColor::fromRgb(Farbe);
    const QPointF m(g / 2.0, g / 2.0);
    QRadialGradient koerper(m - QPointF(15, 15), g * 0.75);
    koerper.setColorAt(0, f.lighter(140));
    koerper.setColorAt(1, f.darker(170));
    p.setPen(Qt::NoPen);
    p.setBrush(koerper);
    p.drawEllipse(m, g / 2.0 - 0.5, g / 2.0 - 0.5);
    p.setPen(QPen(f.darker(200), 2));
    // 36 ribs stand 10 degrees apart and run from radius 44 to 49. The flat top drawn afterwards
    // has radius 41 and leaves them uncovered.
    for (int i = 0; i < 36; ++i) {
        const double a = i * M_PI / 18;
        p.drawLine(m + QPointF(std::cos(a), std::sin(a)) * (g / 2.0 - 6), m + QPointF(std::cos(a), std::sin(a)) * (g / 2.0 - 1));
    }
    QRadialGradient oben(m - QPointF(8, 8), g / 2.5);
    oben.setColorAt(0, f.lighter(125));
    oben.setColorAt(1, f);
    p.setBrush(oben);
    p.setPen(QPen(f.darker(140), 1));
    p.drawEllipse(m, g / 2.0 - 9, g / 2.0 - 9);
    return b;
}

double potiZehnHoch(double x) { return std::exp(std::log(10.0) * x); }

} // namespace

// Each picture is drawn at its first request and kept until the program ends, so the reference
// stays valid. An ID outside 0..9 gets a null image. The filling takes no lock, so calls belong in
// one thread.
const QImage& PotiKnopfBild(int32_t KnopfID)
{
    static std::array<QImage, 10> bilder;
    static const QImage leer;
    if (KnopfID < 0 || KnopfID > 9)
        return leer;
    QImage& b = bilder[size_t(KnopfID)];
    if (b.isNull()) {
        const TPotiKnopfArt& a = potiKnopfArten[KnopfID];
        b = a.Metall ? potiMetallKnopf(a.Farbe) : potiPlastikKnopf(a.Farbe);
    }
    return b;
}

// --- TPoti ---

TPoti::TPoti(QWidget* AOwner) : TFP_Element(AOwner), PColor(potiSilber), SkalenFarbe(potiGrau)
{
    BevelOuter = bvNone;
    BevelWidth = 1;
    BorderWidth = 2;
    TFP_Element::SetBounds(x(), y(), 48, 48);
    setMinimumSize(30, 30);
    HintergrundWieFrontplatte = true;
    setCursor(Qt::PointingHandCursor);
    SetHint(SprachText("Potentiometer", "Potentiometer", "Potentiomètre"));
    setFocusPolicy(Qt::StrongFocus);
    // All ten hotkeys share one handler, which looks only at the Action of the sender. The lambda
    // holds this, so the hotkeys must not outlive the knob.
    for (int i = 0; i < 10; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) { HotKey(k); };
        HotKeyList.push_back(std::move(h));
    }
    // The index in this list is the action number that HotKey switches on: 1 is MIN, 4 is RST, 6
    // is DEC. Reordering one means changing the other.
    HotKeyActions = std::make_unique<QStringList>(
        QStringList{QStringLiteral(" ---"), QStringLiteral("= MIN"), QStringLiteral("= MAX"), QStringLiteral("= CTR"),
                    QStringLiteral("= RST"), QStringLiteral("= INC"), QStringLiteral("= DEC")});
    SetBisteDigital(false);
    berechneWerte();
}

// With 255 steps over 0..255 and the linear curve, the step is the value itself: step 128 gives
// 128.
TDPoti::TDPoti(QWidget* AOwner) : TPoti(AOwner) { SetBisteDigital(true); }

// All three curves meet at the ends, 0 at step 0 and A at step A, and differ between. For A = 100
// and step 50, 10^0.5 - 1 = 2.162, so rechtslog is 24.03 and linkslog its mirror, 75.97. Over a
// range of 0..10 the knob then gives 2.40, 7.60 or, if linear, 5. A is a divisor and must not be
// 0; setAufloesung keeps it at 10 or more.
void TPoti::berechneWerte()
{
    const double A = fAufloesung;
    const double s = fStellung;
    rechtslog = (potiZehnHoch(s / A) - 1) * A / 9;
    linkslog = A - (potiZehnHoch((A - s) / A) - 1) * A / 9;
    const double p = fPotiTyp == psRechtsLog ? rechtslog : fPotiTyp == psLinksLog ? linkslog : s;
    fWert = fLEndwert + (FRendwert - fLEndwert) / A * p;
}

// Finds the step by walking from the current one, as this works for each curve without inverting
// it. The first loop goes until the value reaches or passes x, the second comes back until it is
// no longer above x. With 0..10 in 100 linear steps, 3.14 climbs to step 32 (3.2) and falls back
// to 31 (3.1).
void TPoti::setWert(double x)
{
    const double L = fLEndwert, R = FRendwert;
    // With both ends practically equal no step is better than another, so the knob stays where it
    // is.
    if (std::fabs(L - R) < 1E-6)
        return;
    berechneWerte();
    if (L < R) {
        x = std::clamp(x, L, R);
        // The limit on the step ends the loop when rounding leaves the value of the last step a
        // trace below x.
        while (fWert < x && fStellung < fAufloesung) {
            ++fStellung;
            berechneWerte();
        }
        while (fWert > x && fStellung > 0) {
            --fStellung;
            berechneWerte();
        }
    } else {
        // With a falling range a higher step means a lower value, so the directions are swapped.
        // For 10..0 in 100 steps, 3.14 ends at step 69 (3.1).
        x = std::clamp(x, R, L);
        while (fWert < x && fStellung > 0) {
            --fStellung;
            berechneWerte();
        }
        while (fWert > x && fStellung < fAufloesung) {
            ++fStellung;
            berechneWerte();
        }
    }
    DoPunkt();
}

// A left end equal to the right one is refused and the old one kept. Otherwise the step stays, and
// the value it stands for moves with the new range.
void TPoti::setLendwert(double v)
{
    if (std::fabs(v - FRendwert) < 1E-16)
        return;
    fLEndwert = v;
    berechneWerte();
    update();
}

void TPoti::setRendwert(double v)
{
    if (std::fabs(v - fLEndwert) < 1E-16)
        return;
    FRendwert = v;
    berechneWerte();
    update();
}

// The step is kept as a number, not as a proportion: step 80 of 100 stays 80 when the knob gets
// 1000 steps. It is lowered only if it exceeds the new limit.
void TPoti::setAufloesung(int32_t n)
{
    fAufloesung = int16_t(std::clamp(n, 10, 1000));
    fStellung = std::min(fStellung, fAufloesung);
    berechneWerte();
    update();
}

// The position of the dot depends on the step alone, so a new curve changes the value but needs no
// repaint.
void TPoti::setTyp(TPotiTyp t)
{
    fPotiTyp = t;
    berechneWerte();
}

// Switching it off only clears the flag; range and resolution stay as they are.
void TPoti::SetBisteDigital(bool b)
{
    fBisteDigital = b;
    if (b) {
        setLendwert(0);
        setRendwert(255);
        setAufloesung(255);
    }
}

void TPoti::SetStellung(int32_t s)
{
    fStellung = int16_t(std::clamp<int32_t>(s, 0, fAufloesung));
    DoPunkt();
}

void TPoti::SetKnopfID(int32_t id)
{
    KnopfID = std::clamp(id, 0, 9);
    // No picture has the ID -1, so the next grundMalen that keeps a scaled knob scales it anew.
    fKnopfSkaliertID = -1;
    grundVerwerfen();
    update();
}

void TPoti::SetDefault() { setWert(Default); }

// The angle runs from -4.0 at step 0 over -1.6 in the middle to 0.8 at the last step. As y grows
// downwards, that is lower left, top and lower right, a sweep of 4.8 rad or 275 degrees. If width
// less Rand() is 45, the dot runs 9 pixels from the centre.
QPoint TPoti::PunktPos() const
{
    const double A = fAufloesung;
    const double theta = (fStellung - A / 2) / (A / 2) * 2.4 - 1.6;
    const int rand = Rand();
    return {steller::Runde(std::cos(theta) * (width() - rand) / 5 + width() / 2.0),
            steller::Runde(std::sin(theta) * (height() - rand) / 5 + height() / 2.0)};
}

// Integer division: an inner width of 44 gives 1 + 2 = 3 pixels.
int32_t TPoti::PunktRadius() const { return (width() - 2 * Rand()) / 30 + 2; }

QRect TPoti::punktRect(QPoint p) const
{
    // The disc with its outline and antialiasing fringe.
    const int r = PunktRadius() + 2;
    return QRect(p.x() - r, p.y() - r, 2 * r + 1, 2 * r + 1);
}

// Value first, picture second: the value must follow the step even when the dot does not move.
void TPoti::DoPunkt()
{
    berechneWerte();
    const QPoint neu = PunktPos();
    // With many steps on a small knob several share one pixel. At radius 9 the whole sweep is
    // about 43 pixels long, so 1000 steps mostly need no repaint.
    if (neu == PunktPosAlt)
        return;
    // A negative x means there is no old dot to erase; ShowDlg and ReadFromStream set it and
    // repaint the whole element instead.
    if (PunktPosAlt.x() >= 0)
        update(punktRect(PunktPosAlt));
    update(punktRect(neu));
    PunktPosAlt = neu;
}

void TPoti::focusInEvent(QFocusEvent* event)
{
    // The ground contains the focus frame and the thicker ring, so it has to be drawn again when
    // the focus changes.
    grundVerwerfen();
    TFP_Element::focusInEvent(event);
    update();
}

void TPoti::focusOutEvent(QFocusEvent* event)
{
    grundVerwerfen();
    TFP_Element::focusOutEvent(event);
    update();
}

// --- Painting ---

void TPoti::skaleMalen(QPainter& p)
{
    if (SkalenTyp == steller::stKeine)
        return;
    p.setPen(QPen(QColor::fromRgb(SkalenFarbe), 1));
    const int rand = Rand();
    // Inner radius of the ticks. With an inner height of 80 the tick length is 10 and d is 30, so
    // long ticks end at 40 and short ones at 35.
    const int d = steller::Runde((height() - 2 * rand) / 2.0 - fSkalenLaenge);
    // Each line starts at the centre; the knob painted later covers all but its outer end. Angle 0
    // points down, as sine gives x and cosine y, so falling angles run clockwise.
    const auto strich = [&](double a, bool lang) {
        const int len = d + (lang ? fSkalenLaenge : fSkalenLaenge / 2);
        p.drawLine(Achse, Achse + QPoint(steller::Runde(std::sin(a) * len), steller::Runde(std::cos(a) * len)));
    };
    strich(5.5415926535897935, fGrossStrich == 1);
    // Without divisions only the start tick remains, and the division by N below is avoided.
    const int32_t N = fSkalenteile;
    if (N <= 0)
        return;
    int32_t zaehler = 0;
    for (int32_t k = 0; k <= N; ++k) {
        const double t = double(k) / N;
        double a;
        // The linear scale goes from 5.54 (lower left) to 0.74 (lower right), with t = 0.5 at
        // 3.14, straight up. stLogAuf puts t = 0.5 at 1.99, so its ticks crowd towards the right
        // end. stLogAb counts from the right, and its ticks crowd at the left.
        switch (SkalenTyp) {
        case steller::stLogAuf: a = (0.7415926535897932 + 4.8) - 4.8 * std::log10(9 * t + 1); break;
        case steller::stLogAb: a = 0.7415926535897932 + 4.8 * std::log10(9 * t + 1); break;
        default: a = (0.7415926535897932 + 4.8) - 4.8 * t; break;
        }
        strich(a, steller::LangerStrich(k, zaehler, fGrossStrich, fGrossSchritt));
    }
}

// Draws everything but the dot, either into the kept image or straight to the screen.
// fSkalenLaenge and Achse must be set before skaleMalen, which reads both, and the scale must come
// before the knob that covers its inner part.
void TPoti::grundMalen(QPainter& p)
{
    TFP_Element::Paint(p);
    const int rand = Rand();
    fSkalenLaenge = int16_t((height() - 2 * rand) / 8);
    // Right and bottom exclusive, as the knob area's corners are given.
    const QRect knopf(rand + fSkalenLaenge + 2, rand + fSkalenLaenge + 2,
                      width() - 2 * rand - 2 * fSkalenLaenge - 3, height() - 2 * rand - 2 * fSkalenLaenge - 3);
    Achse = QPoint(width() / 2, height() / 2);
    skaleMalen(p);
    if (knopf.width() > 0 && knopf.height() > 0 && ElementBildZuGross(knopf.size())) {
        // Scaled as it is drawn, only where the painter reaches.
        fKnopfSkaliert = QImage();
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(knopf, PotiKnopfBild(KnopfID));
        p.restore();
    } else if (knopf.width() > 0 && knopf.height() > 0) {
        // Smooth scaling is costly, so the result is kept and survives a redraw of the ground, for
        // instance on a change of focus. An image emptied by the branch above fails the size test
        // and is made again.
        if (fKnopfSkaliertID != KnopfID || fKnopfSkaliert.size() != knopf.size()) {
            fKnopfSkaliert = PotiKnopfBild(KnopfID).scaled(knopf.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            fKnopfSkaliertID = KnopfID;
        }
        p.drawImage(knopf.topLeft(), fKnopfSkaliert);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgb(potiSilber), hasFocus() ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(knopf.left(), knopf.top(), knopf.width() - 1, knopf.height() - 1));
    p.setRenderHint(QPainter::Antialiasing, false);
    if (hasFocus())
        DrawFocus(p);
}

void TPoti::zeichnePunkt(QPainter& p, QPoint pos) const
{
    const int r = PunktRadius();
    const QRectF kreis(pos.x() - r, pos.y() - r, 2 * r, 2 * r);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor::fromRgb(PColor));
    p.setBrush(QColor::fromRgb(PColor));
    p.drawEllipse(kreis);
    // Light on the lower right, dark on the upper left: the dot looks pressed in.
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor::fromRgb(KnopfLicht));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. From -135
    // over 180 degrees passes the lower right; the dark arc from 45 passes the upper left.
    p.drawArc(kreis, -135 * 16, 180 * 16);
    p.setPen(Qt::black);
    p.drawArc(kreis, 45 * 16, 180 * 16);
}

// The properties the ground is drawn from, as bytes to compare. A new property that changes the
// ground belongs here too, or Paint goes on showing the old image. Step and dot colour are left
// out because the dot is not part of it. With int32_t throughout there are no padding bytes to
// upset the comparison.
QByteArray TPoti::grundSchluessel() const
{
    const int32_t werte[] = {width(), height(), hasFocus(), GetTransparent(), parentWidget() == HiddenPanel,
                             int32_t(FrontplattenFarbe), int32_t(fHintergrundfarbe), int32_t(Color), BevelOuter,
                             BevelInner, BevelWidth, BorderWidth, RahmenWieFrontplatte, HintergrundWieFrontplatte,
                             int32_t(SkalenFarbe), SkalenTyp, fSkalenteile, fGrossStrich, fGrossSchritt, KnopfID};
    return QByteArray(reinterpret_cast<const char*>(werte), sizeof(werte));
}

void TPoti::Paint(QPainter& Canvas)
{
    const qreal dpr = Canvas.device() ? Canvas.device()->devicePixelRatioF() : 1.0;
    if (ElementBildZuGross(size() * dpr)) {
        // Too large to keep: the knob's ground is drawn at every paint, only where the painter reaches.
        fGrund = QImage();
        fGrundGueltig = false;
        Canvas.save();
        grundMalen(Canvas);
        Canvas.restore();
    } else {
        const QByteArray schluessel = grundSchluessel();
        // Sizes are compared in device pixels: a 48 x 48 knob at ratio 2 needs an image of 96 x
        // 96, so moving to another screen also triggers a redraw.
        if (!fGrundGueltig || fGrund.size() != size() * dpr || schluessel != fGrundSchluessel) {
            fGrundSchluessel = schluessel;
            fGrund = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
            // Set before the painter is opened, so grundMalen can go on working in the element's
            // own coordinates.
            fGrund.setDevicePixelRatio(dpr);
            fGrund.fill(Qt::transparent);
            QPainter g(&fGrund);
            grundMalen(g);
            fGrundGueltig = true;
        }
        Canvas.drawImage(QPoint(0, 0), fGrund);
    }
    berechneWerte();
    const QPoint pos = PunktPos();
    zeichnePunkt(Canvas, pos);
    // The next DoPunkt erases the dot at this place, so it must be where the dot was really
    // painted.
    PunktPosAlt = pos;
}

// --- Operator input ---

void TPoti::mousePressEvent(QMouseEvent* event)
{
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    event->accept();
    // Set at the end of ShowDlg: the first press after the dialog, with whatever button, is
    // swallowed and does not start a turn.
    if (DlgFlag) {
        DlgFlag = false;
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    xAlt = int16_t(event->position().toPoint().x());
    yAlt = int16_t(event->position().toPoint().y());
    // The hint would pop up during the turn; the old setting is kept for the release.
    AltHint = ShowHint;
    ShowHint = false;
    aktiv = true;
    AltCursorPos = QCursor::pos();
    // The pointer is hidden while the knob turns and comes back where it was.
    setCursor(Qt::BlankCursor);
    RastCount = 0;
}

void TPoti::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!aktiv)
        return;
    const QPoint p = event->position().toPoint();
    // Moves are swallowed after the centre stop has caught. The reference point still follows the
    // pointer, so the knob does not jump once the count has run out.
    if (RastCount > 0) {
        --RastCount;
        xAlt = int16_t(p.x());
        yAlt = int16_t(p.y());
        return;
    }
    const int32_t A = fAufloesung;
    // Right and up both turn up, one step per pixel: 3 to the right and 2 up take step 50 to 55.
    int32_t n = std::clamp<int32_t>(fStellung + (yAlt - p.y()) + (p.x() - xAlt), 0, A);
    if (WillsteMittelRaste) {
        const int32_t c = A / 2;
        // Catches a move that reaches or crosses the centre from either side: with A = 100, going
        // from 47 to 53 stops at 50. From the centre itself neither condition holds, so the next
        // turn gets away.
        if ((n >= c && fStellung < c) || (n <= c && fStellung > c)) {
            n = c;
            RastCount = 15;
        }
    }
    fStellung = int16_t(n);
    xAlt = int16_t(p.x());
    yAlt = int16_t(p.y());
    DoPunkt();
}

void TPoti::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    // A press swallowed after the dialog never set aktiv, so AltHint and AltCursorPos hold nothing
    // that belongs to it and must not be restored.
    if (event->button() != Qt::LeftButton || !aktiv)
        return;
    ShowHint = AltHint;
    aktiv = false;
    setCursor(Qt::PointingHandCursor);
    // Only X11 lets a program move the pointer; elsewhere this does nothing.
    QCursor::setPos(AltCursorPos);
    xAlt = 0;
    yAlt = 0;
}

void TPoti::wheelEvent(QWheelEvent* event)
{
    // Only the sign counts: each event moves one step however large the delta, and a purely
    // horizontal one moves none.
    const int d = event->angleDelta().y();
    if (d > 0)
        fStellung = int16_t(std::min<int32_t>(fStellung + 1, fAufloesung));
    else if (d < 0)
        fStellung = int16_t(std::max(fStellung - 1, 0));
    DoPunkt();
    event->accept();
}

void TPoti::keyPressEvent(QKeyEvent* event)
{
    namespace vk = platform::vk;
    switch (steller::StellTaste(*event)) {
    case vk::Prior: fStellung = int16_t(std::min<int32_t>(fStellung + 1, fAufloesung)); break;
    case vk::Next: fStellung = int16_t(std::max(fStellung - 1, 0)); break;
    case vk::End: fStellung = fAufloesung; break;
    case vk::Home: fStellung = 0; break;
    // Other keys go on to the base and are not accepted here.
    default: TFP_Element::keyPressEvent(event); return;
    }
    DoPunkt();
    event->accept();
}

// The action numbers are the indices of HotKeyActions; 0 and unknown ones leave the step alone.
// MIN and MAX mean the first and the last step, which with a falling range are the highest and the
// lowest value.
void TPoti::HotKey(THotkey* Sender)
{
    switch (Sender->Action) {
    case 1: fStellung = 0; break;
    case 2: fStellung = fAufloesung; break;
    case 3: fStellung = int16_t(fAufloesung / 2); break;
    case 4: setWert(Default); break;
    case 5: fStellung = int16_t(std::min<int32_t>(fStellung + 1, fAufloesung)); break;
    case 6: fStellung = int16_t(std::max(fStellung - 1, 0)); break;
    default: break;
    }
    DoPunkt();
}

// --- Dialog ---

int32_t TPoti::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = fBisteDigital ? 18110 : 18150;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // The rows edit copies, as text or 32-bit numbers, and these are taken over after ShowModal
    // whatever it returned. Colours of dot and scale and the centre stop are edited in place.
    QString von = RealToStr(fLEndwert), bis = RealToStr(FRendwert), vorgabe = RealToStr(Default);
    int32_t aufloesung = fAufloesung, typ = fPotiTyp, knopf = KnopfID, skalenTyp = SkalenTyp;
    int32_t teile = fSkalenteile, abstand = fGrossSchritt, start = fGrossStrich;
    QString hinweis = Hint();
    QRgb grund = fHintergrundfarbe;
    const auto tr = [](const char* t) { return Translate(QString::fromUtf8(t)); };
    const auto paar = [&](const char* a, const char* b) { return tr(a) + QLatin1Char(' ') + tr(b); };
    // Range and resolution of the digital knob are fixed by SetBisteDigital, so it gets no rows
    // for them.
    if (!fBisteDigital)
        s.AddRangeProp(tr("Bereich"), &von, &bis, 20);
    s.AddEditProp(tr("Vorgabe"), &vorgabe, 0, 64);
    if (!fBisteDigital)
        s.AddSpinProp(tr("Auflösung"), &aufloesung, 10, 1000, 64);
    s.AddComboProp(tr("Charakteristik"), &typ,
                   {tr("Linear"), paar("Logarithmisch", "Rechts"), paar("Logarithmisch", "Links")}, 0);
    s.AddCaptionProp(tr("Knopf"));
    s.AddComboProp(tr("Knopf"), &knopf,
                   {paar("Metallisch", "Silber"), paar("Plastik", "Grau"), paar("Plastik", "Blau"),
                    paar("Plastik", "Grün"), paar("Plastik", "Rot"), paar("Plastik", "Gelb"),
                    paar("Metallisch", "Blau"), paar("Metallisch", "Grün"), paar("Metallisch", "Rot"),
                    paar("Metallisch", "Gelb")},
                   0);
    s.AddColorProp(tr("Zeiger"), &PColor);
    s.AddCheckProp(tr("Mittelstellung einrastend"), &WillsteMittelRaste);
    s.AddCaptionProp(tr("Skale"));
    s.AddColorProp(tr("Farbe"), &SkalenFarbe);
    s.AddSpinProp(tr("Teilungen"), &teile, 1, 100, 64);
    s.AddSpinProp(tr("Abstand"), &abstand, 1, 100, 64);
    s.AddSpinProp(tr("Start"), &start, 1, 100, 64);
    s.AddComboProp(tr("Charakteristik"), &skalenTyp,
                   {tr("Keine"), tr("Linear"), paar("Logarithmisch", "Auf"), paar("Logarithmisch", "Ab")}, 0);
    steller::EndZeilen(*this, s, &hinweis, &grund);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    SetHint(hinweis);
    SetHintergrundfarbe(grund);
    setLendwert(StrToReal(von));
    setRendwert(StrToReal(bis));
    Default = double(StrToReal(vorgabe));
    fAufloesung = int16_t(std::clamp(aufloesung, 10, 1000));
    fStellung = std::min(fStellung, fAufloesung);
    // Comes after the new resolution and the limited step, because setTyp recomputes the value
    // from both. The clamp keeps an index such as -1 out of the enum.
    setTyp(TPotiTyp(std::clamp(typ, 0, 2)));
    SkalenTyp = steller::TSkalenTyp(std::clamp(skalenTyp, 0, steller::SkalenTypAnzahl - 1));
    fSkalenteile = int16_t(teile);
    fGrossSchritt = int16_t(abstand);
    fGrossStrich = int16_t(start);
    SetKnopfID(knopf);
    // With FUserEdit set the knob goes to the new Default; otherwise it keeps its step within the
    // new resolution.
    if (FUserEdit)
        SetDefault();
    PunktPosAlt = QPoint(-1, -1);
    grundVerwerfen();
    update();
    aktiv = false;
    DlgFlag = true;
    DoPunkt();
    return ergebnis;
}

// --- Settings, web, record ---

void TPoti::SaveSetting(platform::IniFile& f, const QString& S)
{
    // The value is stored, not the step, so it can still be placed after the resolution or the
    // curve has changed.
    f.writeFloat(S + QLatin1Char('.') + Bezeichner, QStringLiteral("Value"), GetWert());
}

bool TPoti::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString abschnitt = S + QLatin1Char('.') + Bezeichner;
    // A test only asks whether an entry exists and leaves the knob untouched.
    if (TestOnly)
        return f.valueExists(abschnitt, QStringLiteral("Value"));
    // A missing entry gives Default.
    setWert(f.readFloat(abschnitt, QStringLiteral("Value"), Default));
    return true;
}

void TPoti::GetDetailedContent(QStringList& WebContent) { steller::DetailSeite(*this, WebContent); }

void TPoti::GetWebStatus(QStringList& WebContent) { GetWebActions(WebContent); }

// Lays eleven triangles from the centre to neighbouring points on the border, clockwise from the
// lower left, as clickable areas for 0 % to 100 %. Twelve points in percent of the size make
// eleven pairs: k = 5 lies between (40,0) and (60,0) at the top and stands for 50 %. The wedge at
// the bottom, where the knob has no travel, gets no action.
void TPoti::GetWebActions(QStringList& WebContent)
{
    steller::KarteAnfang(*this, WebContent);
    static const QPoint rand[12] = {{20, 100}, {0, 70},  {0, 50},  {0, 30},   {10, 0},   {40, 0},
                                    {60, 0},   {90, 0},  {100, 30}, {100, 50}, {100, 70}, {80, 100}};
    const auto punkt = [this](QPoint prozent) {
        return QPoint(steller::Runde(prozent.x() * width() / 100.0), steller::Runde(prozent.y() * height() / 100.0));
    };
    for (int k = 0; k <= 10; ++k) {
        const QPoint ecken[3] = {punkt({50, 50}), punkt(rand[k]), punkt(rand[k + 1])};
        WebContent << GetWebAreaPoly(100 + k, ecken, QString::number(10 * k) + QLatin1Char('%'));
    }
    steller::KarteEnde(WebContent);
}

void TPoti::OnWebAction(int32_t Action)
{
    if (Action < 100 || Action > 110) {
        TFP_Element::OnWebAction(Action);
        return;
    }
    // Undoes the numbering of GetWebActions: 105 gives 50 percent, which is step 100 of 200.
    SetStellung(steller::Runde(double(fAufloesung) * (10 * Action - 1000) / 100));
}

// Field order and the choice of raw or typed writing must match ReadFromStream. The current step
// is not part of the record; after loading the knob stands at Default.
void TPoti::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohInt32Schreiben(w, ColorToStored(PColor));
    RohDoubleSchreiben(w, fLEndwert);
    RohDoubleSchreiben(w, FRendwert);
    RohInt16Schreiben(w, fAufloesung);
    RohByteSchreiben(w, fPotiTyp);
    RohDoubleSchreiben(w, Default);
    w.WriteInteger(KnopfID);
    RohInt32Schreiben(w, ColorToStored(SkalenFarbe));
    w.WriteInteger(int32_t(SkalenTyp));
    w.WriteInteger(int32_t(fSkalenteile));
    w.WriteInteger(int32_t(fGrossStrich));
    w.WriteInteger(int32_t(fGrossSchritt));
    w.WriteInteger(int32_t(width()));
    w.WriteInteger(int32_t(height()));
    w.WriteBoolean(WillsteMittelRaste);
}

void TPoti::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const QRgb punkt = ColorFromStored(RohInt32Lesen(r));
    const double links = RohDoubleLesen(r);
    const double rechts = RohDoubleLesen(r);
    const int16_t aufloesung = RohInt16Lesen(r);
    const uint8_t typ = RohByteLesen(r);
    // Checked while the values are still in locals, so an unknown curve throws before any of the
    // knob's own fields has changed.
    if (typ > psLinksLog)
        throw potiFehler(QStringLiteral("Charakteristik %1 unbekannt").arg(typ));
    const double vorgabe = RohDoubleLesen(r);
    PColor = punkt;
    setLendwert(links);
    setRendwert(rechts);
    setAufloesung(aufloesung);
    setTyp(TPotiTyp(typ));
    Default = vorgabe;
    // Older records end here; they have no scale and no size of their own and get 40 x 40.
    if (Version >= 3) {
        const QString klasse = QStringLiteral("TPoti");
        const int32_t knopf = steller::TypedOrdinalLesen(r, 9, klasse, "Knopf");
        const QRgb skalenFarbe = ColorFromStored(RohInt32Lesen(r));
        const int32_t skalenTyp = steller::TypedOrdinalLesen(r, steller::SkalenTypAnzahl - 1, klasse, "Skale");
        const int32_t teile = r.ReadInteger();
        // More ticks than a scale can show would only keep the paint busy.
        if (teile > 1000)
            throw potiFehler(QStringLiteral("%1 Teilungen").arg(teile));
        const int32_t grossStrich = r.ReadInteger();
        const int32_t grossSchritt = r.ReadInteger();
        const int breite = steller::TypedGroesseLesen(r, klasse);
        const int hoehe = steller::TypedGroesseLesen(r, klasse);
        WillsteMittelRaste = r.ReadBoolean();
        SkalenFarbe = skalenFarbe;
        SkalenTyp = steller::TSkalenTyp(skalenTyp);
        fSkalenteile = int16_t(teile);
        // Limited before the narrowing: 40000 becomes 32767 instead of wrapping to a negative
        // number.
        fGrossStrich = int16_t(std::clamp(grossStrich, -32768, 32767));
        fGrossSchritt = int16_t(std::clamp(grossSchritt, -32768, 32767));
        SetKnopfID(knopf);
        TFP_Element::SetBounds(x(), y(), breite, hoehe);
    } else {
        TFP_Element::SetBounds(x(), y(), 40, 40);
    }
    grundVerwerfen();
    PunktPosAlt = QPoint(-1, -1);
    // Has to come after range, resolution and curve, because setWert searches the step with them.
    SetDefault();
    update();
}
