/*
 * Draws the switch pictures with QPainter and hands them out by colour, kind and state, or by
 * picture number. The first request fills one cache: each combination goes through sbZeichne,
 * which picks the drawing routine for the kind and paints on a clear image at the size given in
 * SchalterArten. Transparent kinds are then laid on a key colour, the others become plain RGB.
 * After that the cache is only read, so callers share its images. The last two functions turn and
 * mask a picture for display and accept pictures from elsewhere too.
 */
#include "panel/elements/schalterbilder.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>
#include <array>
#include <atomic>
#include <cmath>

// Indexed by TSchalterTyp, so the rows must keep the order of the enum. The sizes are also the
// canvas sizes the drawing routines get.
const TSchalterArt SchalterArten[SchalterTypAnzahl] = {
    {"Kippschalter I", "Flip switch I", "Modèle à levier - 1", 20, 20, false, true},
    {"Druckschalter", "Button switch", "Modèle à poussoir carré", 20, 20, false, false},
    {"Wippschalter", "Bob switch", "Modèle à bascule", 25, 34, false, false},
    {"Drehschalter I", "Rotary switch I", "Modèle rotatif - 1", 40, 40, false, false},
    {"Kippschalter II", "Flip switch II", "Modèle à levier - 2", 27, 40, false, true},
    {"Wippschalter ein/aus", "Bob switch on/off", "Modèle à bascule on/off", 100, 144, true, false},
    {"Wippschalter einfach", "Bob switch simple", "Modèle à bascule simple", 102, 143, true, false},
    {"Wippschalter mit Beleuchtung I", "Bob switch with illumination I", "Modèle à bascule avec éclairage - 1", 102, 143,
     true, false},
    {"Wippschalter mit Beleuchtung II", "Bob switch with illumination II", "Modèle à bascule avec éclairage - 2", 65,
     104, true, false},
    {"Drehschalter II", "Rotary switch II", "Modèle rotatif - 2", 50, 50, false, false},
    {"Drucktaster", "Push button", "Modèle à poussoir rond", 33, 33, false, true},
};

// Indexed by TFarbe. SchalterBildNr works the colour out from the number itself, so each Basis
// must stay 12100 + 100 x colour.
const TSchalterFarbe SchalterFarben[FarbeAnzahl] = {
    {12100, "schwarz/weiß", "Black / White", "Noir / Blanc"},
    {12200, "grün", "Green", "Vert"},
    {12300, "gelb", "Yellow", "Jaune"},
    {12400, "rot", "Red", "Rouge"},
    {12500, "blau", "Blue", "Bleu"},
};

namespace {

// Colour of the cap or lever tip, dark (off) and lit (on).
struct SbFarbsatz {
    QRgb Aus, An;
};
// Same order as TFarbe. sbDreh recognises the black set by its off shade (40, 40, 40), so a change
// here needs one there.
constexpr SbFarbsatz sbFarben[FarbeAnzahl] = {
    {qRgb(40, 40, 40), qRgb(240, 240, 240)}, {qRgb(0, 96, 0), qRgb(70, 235, 70)},
    {qRgb(150, 135, 0), qRgb(255, 238, 40)}, {qRgb(128, 0, 0), qRgb(255, 45, 45)},
    {qRgb(0, 0, 120), qRgb(70, 120, 255)},
};

// Background of the transparent kinds; the drawing never uses it.
constexpr QRgb sbSchluessel = qRgb(255, 0, 255);
constexpr QRgb sbPlatte = qRgb(200, 200, 196);
constexpr QRgb sbRahmen = qRgb(60, 60, 60);

QColor sbC(QRgb c) { return QColor::fromRgb(c); }

// Runs from light at a to dark at b; the callers pass top left and bottom right, which puts the
// light at the top left.
QLinearGradient sbMetall(QPointF a, QPointF b)
{
    QLinearGradient g(a, b);
    g.setColorAt(0, QColor(245, 245, 245));
    g.setColorAt(0.5, QColor(175, 175, 178));
    g.setColorAt(1, QColor(110, 110, 115));
    return g;
}

// The transparent kinds are drawn smooth onto a clear image and then laid onto the key colour
// with a hard edge, so no blend of the key colour is left at their rim.
QImage sbAufSchluessel(const QImage& Klar)
{
    // Expects premultiplied ARGB input; the result has no alpha, and the key colour alone marks
    // what is clear.
    QImage out(Klar.size(), QImage::Format_RGB32);
    for (int y = 0; y < Klar.height(); ++y) {
        const auto* q = reinterpret_cast<const QRgb*>(Klar.constScanLine(y));
        auto* z = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < Klar.width(); ++x) {
            const QRgb p = q[x];
            const int a = qAlpha(p);
            // Less than half covered counts as background. The division below therefore has a at
            // 128 or more and never meets zero; for example red 100 at alpha 200 becomes 100 * 255
            // / 200 = 127.
            if (a < 128) {
                z[x] = sbSchluessel;
                continue;
            }
            // Un-premultiply; a colour that happens to equal the key moves by one step.
            QRgb c = qRgb(qRed(p) * 255 / a, qGreen(p) * 255 / a, qBlue(p) * 255 / a);
            // Otherwise SchalterBildMaskiert would punch a hole into the picture at this pixel.
            if (c == sbSchluessel)
                c = qRgb(254, 0, 255);
            z[x] = c;
        }
    }
    return out;
}

// Both sizes leave the corner pixels uncovered, so the top-left pixel ends up in the key colour,
// as masking needs.
void sbKipp(QPainter& p, int w, int h, bool gross, const SbFarbsatz& f, bool an)
{
    const QPointF m(w / 2.0, h / 2.0);
    if (gross) {
        // A rounded mounting plate with two screws.
        p.setPen(QPen(sbC(sbRahmen), 1));
        p.setBrush(sbMetall(QPointF(0, 0), QPointF(w, h)));
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 5, 5);
        p.setBrush(QColor(90, 90, 90));
        p.drawEllipse(QPointF(w / 2.0, 4.5), 2, 2);
        p.drawEllipse(QPointF(w / 2.0, h - 4.5), 2, 2);
    }
    const double r = gross ? 8 : 7.5;
    p.setPen(QPen(sbC(sbRahmen), 1));
    p.setBrush(sbMetall(m - QPointF(r, r), m + QPointF(r, r)));
    p.drawEllipse(m, r, r);
    p.setBrush(QColor(70, 70, 70));
    p.drawEllipse(m, r * 0.45, r * 0.45);
    // The lever points up when on.
    const double laenge = gross ? h * 0.42 : h * 0.45;
    // Y grows downwards, so up is negative. On the large kind (height 40) the lever is 16.8 long
    // and ends at y = 3.2 when on and 36.8 when off.
    const QPointF ende = m + QPointF(0, an ? -laenge : laenge);
    p.setPen(QPen(QColor(150, 150, 150), gross ? 4 : 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(m, ende);
    p.setPen(QPen(sbC(sbRahmen), 1));
    p.setBrush(sbC(an ? f.An : f.Aus));
    const double kopf = gross ? 3.5 : 2.5;
    p.drawEllipse(ende, kopf, kopf);
}

// The round form leaves its corners clear and is keyed; the square one fills its canvas to the
// edge and stays opaque.
void sbDruck(QPainter& p, int w, int h, bool rund, const SbFarbsatz& f, bool an)
{
    const QRectF aussen(0.5, 0.5, w - 1, h - 1);
    p.setPen(QPen(sbC(sbRahmen), 1));
    p.setBrush(sbMetall(QPointF(0, 0), QPointF(w, h)));
    if (rund)
        p.drawEllipse(aussen);
    else
        p.drawRect(aussen);
    // The cap sits lower and darker while pressed; its colour lights when on.
    const double rand = rund ? w * 0.16 : 3;
    // The square kind (20 x 20) gets a 13 x 13 cap inside its 3 pixel rim; the round one (33 x 33)
    // has a rim of 5.28 and a cap 21.44 wide.
    QRectF kappe = aussen.adjusted(rand, rand, -rand, -rand);
    if (an)
        kappe.translate(0.5, 0.5);
    // The bright spot lies a fifth of the cap up and left of its centre, matching the light on the
    // metal rim.
    QRadialGradient g(kappe.center() - QPointF(kappe.width() / 5, kappe.height() / 5), kappe.width() * 0.7);
    const QColor c = sbC(an ? f.An : f.Aus);
    g.setColorAt(0, an ? c.lighter(130) : c.lighter(170));
    g.setColorAt(1, an ? c : c.darker(130));
    p.setBrush(g);
    // A dark edge makes the cap look sunk, a light one raised.
    p.setPen(QPen(an ? QColor(30, 30, 30) : QColor(230, 230, 230), 1));
    if (rund)
        p.drawEllipse(kappe);
    else
        p.drawRect(kappe);
}

// Drawing variants of sbWippe, one for each rocker kind; sbZeichne maps the kinds to them.
enum class SbWippe { Klein, EinAus, Einfach, Licht1, Licht2 };

// Paints the frame over the whole canvas and then the two rocker halves, with the upper half
// pressed when on. Symbols or a lit window follow, depending on the variant.
void sbWippe(QPainter& p, int w, int h, SbWippe art, const SbFarbsatz& f, bool an)
{
    const double s = w / 100.0; // line widths and rounding follow the size
    p.setPen(Qt::NoPen);
    p.setBrush(sbC(sbRahmen));
    p.drawRect(0, 0, w, h);
    // At width 100 the frame is 8 wide; at width 25 the scaled value is exactly the lower limit of
    // 2.
    const double rand = std::max(2.0, 8 * s);
    const QRectF wippe(rand, rand, w - 2 * rand, h - 2 * rand);
    const QRectF oben(wippe.left(), wippe.top(), wippe.width(), wippe.height() / 2);
    const QRectF unten(wippe.left(), wippe.center().y(), wippe.width(), wippe.height() / 2);
    // The plain rockers take the dark shade of their colour, the lit ones light up in it.
    QColor grund = sbC(f.Aus);
    // Only Klein and Licht1 change their body colour with the state. EinAus, Einfach and Licht2
    // stay in the off shade and show the state by shadow or window.
    if (art == SbWippe::Klein || art == SbWippe::Licht1)
        grund = sbC(art == SbWippe::Licht1 ? (an ? f.An : f.Aus) : f.Aus);
    if (art == SbWippe::Klein && an)
        grund = sbC(f.An).darker(115);
    // The half pressed in lies in shadow, the other stands out with a light edge.
    const QRectF gedrueckt = an ? oben : unten;
    const QRectF erhaben = an ? unten : oben;
    QLinearGradient gd(gedrueckt.topLeft(), gedrueckt.bottomLeft());
    gd.setColorAt(0, grund.darker(160));
    gd.setColorAt(1, grund.darker(120));
    QLinearGradient ge(erhaben.topLeft(), erhaben.bottomLeft());
    // The bright end lies at the outer edge of the raised half: at the bottom when on, at the top
    // when off. The edge line below follows the same rule.
    ge.setColorAt(an ? 1 : 0, grund.lighter(150));
    ge.setColorAt(an ? 0 : 1, grund);
    p.setBrush(gd);
    p.drawRect(gedrueckt);
    p.setBrush(ge);
    p.drawRect(erhaben);
    p.setPen(QPen(grund.lighter(190), std::max(1.0, 2 * s)));
    p.drawLine(erhaben.topLeft() + QPointF(0, an ? erhaben.height() : 0),
               erhaben.topRight() + QPointF(0, an ? erhaben.height() : 0));
    // Licht1 lights its whole body, so its symbols are dark to stay readable.
    const QColor zeichen = art == SbWippe::Licht1 ? QColor(30, 30, 30) : QColor(225, 225, 225);
    p.setPen(QPen(zeichen, std::max(1.0, 5 * s), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    if (art == SbWippe::EinAus || art == SbWippe::Licht1 || art == SbWippe::Klein) {
        const QPointF mo = oben.center(), mu = unten.center();
        // Taken from the shorter side so the symbols fit the half. On the 100 x 144 kind a half is
        // 84 x 64, so l is 14.08 and the stroke 28.16 long.
        const double l = std::min(oben.width(), oben.height()) * 0.22;
        p.drawLine(mo - QPointF(0, l), mo + QPointF(0, l));
        p.drawEllipse(mu, l * 0.8, l);
    }
    if (art == SbWippe::Licht2) {
        // A lit window in the upper half.
        const QRectF fenster(oben.center().x() - oben.width() * 0.3, oben.top() + oben.height() * 0.3,
                             oben.width() * 0.6, oben.height() * 0.3);
        p.setPen(QPen(QColor(20, 20, 20), std::max(1.0, 2 * s)));
        // The window alone carries the lit colour here, as the body of Licht2 stays dark in both
        // states.
        QLinearGradient gl(fenster.topLeft(), fenster.bottomLeft());
        const QColor l = sbC(an ? f.An : f.Aus);
        gl.setColorAt(0, an ? l.lighter(140) : l);
        gl.setColorAt(1, an ? l : l.darker(150));
        p.setBrush(gl);
        p.drawRect(fenster);
    }
}

void sbDreh(QPainter& p, int w, int h, bool balken, const SbFarbsatz& f, bool an)
{
    p.setPen(Qt::NoPen);
    p.setBrush(sbC(sbPlatte));
    p.drawRect(0, 0, w, h);
    const QPointF m(w / 2.0, h / 2.0);
    const double r = w * 0.36;
    // Marks for off (left) and on (right).
    p.setPen(QPen(QColor(30, 30, 30), 1.2));
    for (int seite : {-1, 1}) {
        // With y downwards, -135 degrees points up left and -45 up right, the two directions the
        // pointer takes below.
        const double a = (seite < 0 ? -135 : -45) * M_PI / 180;
        p.drawLine(m + QPointF(std::cos(a), std::sin(a)) * (r + 1), m + QPointF(std::cos(a), std::sin(a)) * (w * 0.49));
    }
    // The pointer is drawn straight up and the canvas turned: a positive angle turns clockwise, so
    // on points up right.
    const double winkel = an ? 45 : -45;
    p.save();
    p.translate(m);
    p.rotate(winkel);
    QRadialGradient g(QPointF(-r / 3, -r / 3), r * 1.4);
    g.setColorAt(0, QColor(110, 110, 110));
    g.setColorAt(1, QColor(25, 25, 25));
    p.setPen(QPen(QColor(15, 15, 15), 1));
    p.setBrush(g);
    p.drawEllipse(QPointF(0, 0), r, r);
    // The off shade of black would vanish against the dark knob, so light grey replaces it; the
    // other colours use their own off shade.
    const QColor c = sbC(an ? f.An : f.Aus == qRgb(40, 40, 40) ? qRgb(200, 200, 200) : f.Aus);
    if (balken) {
        p.setBrush(c);
        p.setPen(QPen(QColor(15, 15, 15), 1));
        p.drawRoundedRect(QRectF(-r * 0.28, -r * 1.05, r * 0.56, r * 2.1), 3, 3);
        p.setPen(QPen(QColor(15, 15, 15), 2));
        // Marks which end of the bar points at the setting, as the bar itself looks the same from
        // both ends.
        p.drawLine(QPointF(0, -r * 0.95), QPointF(0, -r * 0.45));
    } else {
        p.setPen(QPen(c, std::max(2.0, w / 14.0), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -r * 0.2), QPointF(0, -r * 0.9));
    }
    p.restore();
}

// Indexes both tables unchecked, so colour and kind must be in range; the cache loop guarantees
// that.
QImage sbZeichne(TFarbe farbe, TSchalterTyp typ, bool an)
{
    const TSchalterArt& art = SchalterArten[typ];
    const SbFarbsatz& f = sbFarben[farbe];
    QImage bild(art.Breite, art.Hoehe, QImage::Format_ARGB32_Premultiplied);
    bild.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read for conversion.
        QPainter p(&bild);
        p.setRenderHint(QPainter::Antialiasing);
        switch (typ) {
        case Kippschalter:
        case Kippschalter2:
            sbKipp(p, art.Breite, art.Hoehe, typ == Kippschalter2, f, an);
            break;
        case Druckschalter:
        case Drucktaster:
            sbDruck(p, art.Breite, art.Hoehe, typ == Drucktaster, f, an);
            break;
        case Wippschalter:
            sbWippe(p, art.Breite, art.Hoehe, SbWippe::Klein, f, an);
            break;
        case Wippe1:
            sbWippe(p, art.Breite, art.Hoehe, SbWippe::EinAus, f, an);
            break;
        case Wippe2:
            sbWippe(p, art.Breite, art.Hoehe, SbWippe::Einfach, f, an);
            break;
        case Wippe3:
            sbWippe(p, art.Breite, art.Hoehe, SbWippe::Licht1, f, an);
            break;
        case Wippe4:
            sbWippe(p, art.Breite, art.Hoehe, SbWippe::Licht2, f, an);
            break;
        case Drehschalter:
        case Drehschalter2:
            sbDreh(p, art.Breite, art.Hoehe, typ == Drehschalter2, f, an);
            break;
        }
    }
    if (art.Transparent)
        return sbAufSchluessel(bild);
    return bild.convertToFormat(QImage::Format_RGB32);
}

using SbSatz = std::array<QImage, 2 * FarbeAnzahl * SchalterTypAnzahl>;
// Lets SchalterBilderBereit answer without starting the drawing itself.
std::atomic<bool> sbBereit{false};

// A function-local static, so the drawing runs once even when several threads ask first. A
// picture's index is (colour * 11 + kind) * 2 + state: red (3), Wippe1 (5), on gives (33 + 5) * 2
// + 1 = 77.
const SbSatz& sbBilder()
{
    static const SbSatz satz = [] {
        SbSatz s;
        for (uint8_t f = 0; f < FarbeAnzahl; ++f)
            for (uint8_t t = 0; t < SchalterTypAnzahl; ++t)
                for (int an = 0; an < 2; ++an)
                    s[(f * SchalterTypAnzahl + t) * 2 + an] = sbZeichne(TFarbe(f), TSchalterTyp(t), an != 0);
        sbBereit = true;
        return s;
    }();
    return satz;
}

} // namespace

const QImage& SchalterBild(TFarbe Farbe, TSchalterTyp Typ, bool An)
{
    // Static, so the reference returned for a value out of range stays valid.
    static const QImage leer;
    if (Farbe >= FarbeAnzahl || Typ >= SchalterTypAnzahl)
        return leer;
    return sbBilder()[(Farbe * SchalterTypAnzahl + Typ) * 2 + (An ? 1 : 0)];
}

QImage SchalterBildNr(int Nr)
{
    // For example 12407 gives colour 124 - 121 = 3 (red) and rest 7, which is kind 3
    // (Drehschalter), on. 12122 has rest 22 and names no picture.
    const int farbe = Nr / 100 - 121;
    const int rest = Nr % 100;
    if (Nr < 12100 || farbe < 0 || farbe >= FarbeAnzahl || rest >= 2 * SchalterTypAnzahl)
        return {};
    return SchalterBild(TFarbe(farbe), TSchalterTyp(rest / 2), rest % 2 != 0);
}

bool SchalterBilderBereit() { return sbBereit; }

QImage SchalterBildGedreht(const QImage& Bild, int Vierteldrehungen)
{
    // The remainder of a negative number is negative in C++; adding 4 brings it into 0..3, so -1
    // becomes 3.
    const int n = ((Vierteldrehungen % 4) + 4) % 4;
    if (n == 0 || Bild.isNull())
        return Bild;
    // Quarter turns swap width and height when n is odd.
    return Bild.transformed(QTransform().rotate(90.0 * n));
}

QImage SchalterBildMaskiert(const QImage& Bild, bool Transparent)
{
    if (!Transparent || Bild.isNull())
        return Bild;
    // The scanLine call below detaches the copy, so a shared cache picture passed in stays
    // unchanged.
    QImage out = Bild.convertToFormat(QImage::Format_ARGB32);
    // Read before the loop, which clears this very pixel. Alpha is forced on here and in the
    // comparison, so only the colour counts, and it must match exactly.
    const QRgb schluessel = out.pixel(0, 0) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* z = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((z[x] | 0xFF000000u) == schluessel)
                z[x] = 0;
    }
    return out;
}
