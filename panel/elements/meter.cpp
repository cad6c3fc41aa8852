/*
 * Draws an analogue pointer instrument in eight forms and turns a measured value into a needle
 * position. TMeter keeps the range, the settings, the stream format and the dialog; its child
 * tmesswerk paints the dial and the needle. setMesswert clamps the value and stores its angle in
 * WertWinkel, and ZeigerPunkt turns an angle into the needle tip. Without damping BildAuffrischen
 * moves the needle straight there; with damping a shared 50 ms timer draws AktWinkel towards
 * WertWinkel. The dial is kept as an image until SkalaNeu marks it stale, so a needle move only
 * invalidates the old and new needle areas.
 */
#include "panel/elements/meter.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteil.h"
#include "core/gradient.h"
#include "panel/elements/rohfeld.h"
#include "panel/storedcolor.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QLine>
#include <QLocale>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Angles are used as x = sin(a), y = cos(a) with y growing downwards, so pi points straight up and
// larger angles lie further left. The whole scale spans a quarter turn, pi / 2.
constexpr double mPi = 3.14159265358979323846;
constexpr double mLinks = 5 * mPi / 4;  // left end of every scale
constexpr double mRechts = 3 * mPi / 4; // right end

// nearbyint rounds halves to the even number in the default rounding mode (2.5 gives 2, 3.5 gives
// 4), while mTrunc cuts towards zero (-2.7 gives -2). Swapping them shifts points by a pixel.
int mNint(double x) { return int(std::nearbyint(x)); }
int mTrunc(double x) { return int(std::trunc(x)); }

QString meterKlasse() { return QStringLiteral("TMeter"); }

QFont meterSchrift(int hoehe)
{
    // Heights are negative character heights; a box too small for text still gets a font.
    QFont f = SchriftMitHoehe(QStringLiteral("Arial"), std::min(hoehe, -1));
    f.setBold(true);
    return f;
}

// For these two types the scale runs vertically along one side, so the width takes the part that
// the height plays in the other types.
bool meterQuer(TMesswerkType t) { return t == mwGeradeRechts || t == mwGeradeLinks; }

// The two one-pixel lines of the needle from axis A to tip P in a box of W x H.
std::array<QLine, 2> meterZeigerLinien(TMesswerkType t, QPoint A, QPoint P, int W, int H)
{
    // The second line lies one pixel beside the first and makes the needle thicker. ZeigerRect and
    // zeichneZeiger both take their lines from here, so the repainted area always fits what is
    // drawn. The three straight types start at an edge of the box and ignore the axis.
    switch (t) {
    case mwRund: return {QLine(A, P), QLine(A.x() + 1, A.y(), P.x() + 1, P.y())};
    case mwGerade: return {QLine(P.x(), H - 1, P.x(), P.y()), QLine(P.x() + 1, H - 1, P.x() + 1, P.y())};
    case mwGeradeRechts: return {QLine(1, P.y(), P.x(), P.y()), QLine(1, P.y() + 1, P.x(), P.y() + 1)};
    case mwGeradeLinks: return {QLine(W, P.y(), P.x(), P.y()), QLine(W, P.y() + 1, P.x(), P.y() + 1)};
    case mwAchseRechtsUnten:
    case mwAchseLinksOben: return {QLine(A, P), QLine(A.x() + 1, A.y() - 1, P.x() + 1, P.y() - 1)};
    default: return {QLine(A, P), QLine(A.x() + 1, A.y() + 1, P.x() + 1, P.y() + 1)};
    }
}

} // namespace

// --- tmesswerk ---

tmesswerk::tmesswerk(TMeter* Owner)
    : QWidget(Owner), WertWinkel(mLinks), AktWinkel(mLinks), clText(qRgb(0, 0, 0)), clZeiger(qRgb(0xFF, 0, 0)),
      clSpiegel(qRgb(0xF0, 0xF0, 0xF0)), Color(qRgb(0xFF, 0xFF, 0xFF)), fMeter(Owner)
{
    // The element takes the mouse (double click opens its dialog).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (TMeterLabel* l : {&Einheit, &EndwertLinks, &EndwertRechts, &Beschriftung})
        l->Font = meterSchrift(-8);
    // Each movement hangs on the same timer. Qt drops the connection when the movement is
    // destroyed.
    connect(&SlewrateTimer(), &QTimer::timeout, this, &tmesswerk::DoSlewRate);
}

QTimer& tmesswerk::SlewrateTimer()
{
    // Owned by the application object, so it goes before the event loop does.
    static QPointer<QTimer> takt;
    // QPointer turns null when the application object deletes the timer, so a later call creates a
    // new one instead of using a dangling pointer.
    if (!takt) {
        takt = new QTimer(QCoreApplication::instance());
        takt->setInterval(50);
        takt->start();
    }
    return *takt;
}

QPoint tmesswerk::getAchsenPunkt() const
{
    // For the round and straight types the axis lies outside the box: H = 100 puts the round axis
    // at y = 150, half a height below the bottom edge. Only the four corner types have it inside.
    const int W = width(), H = height();
    switch (Typ) {
    case mwRund:
    case mwGerade: return {W / 2, H / 2 + H};
    case mwGeradeRechts: return {-(W / 2), H / 2};
    case mwGeradeLinks: return {W / 2 + W, H / 2};
    case mwAchseLinksUnten: return {mNint(W / 10.0), mNint(H - 1.25 * H / 10)};
    case mwAchseRechtsUnten: return {mNint(W - W / 10.0), mNint(H - 1.25 * H / 10)};
    case mwAchseLinksOben: return {mNint(W / 10.0), mNint(1.25 * H / 10)};
    case mwAchseRechtsOben: return {mNint(W - W / 10.0), mNint(1.25 * H / 10)};
    }
    return {};
}

QPoint tmesswerk::SkalenPunkt(double r, double a) const
{
    const int W = width(), H = height();
    // Achse is set by Paint before the dial is drawn, so this gives stale points when called
    // earlier. ZeigerPunkt works out the axis itself because it also runs between paints.
    const QPoint A = Achse;
    // f runs from 0.5 at the left end to -0.5 at the right end and spreads the straight scales
    // over 80 percent of the box: W = 100 gives x = 10 to 90. b turns the quarter circle to run
    // from pi to pi / 2, which for the axis at the bottom left means from straight up to straight
    // right.
    const double f = (a - mPi) / (mPi / 2), b = a - mPi / 4, q = 6 * r / 10;
    switch (Typ) {
    case mwRund: return {A.x() + mTrunc(r * std::sin(a)), A.y() + mTrunc(r * std::cos(a))};
    // A larger r moves the point up by three pixels per unit, and the constant brings the line
    // back into the box: H = 80 with r = 90 gives 120 - 270 + 200 = 50.
    case mwGerade: return {A.x() - mNint(f * 8 * W / 10), A.y() - mTrunc(3 * r) + mNint(20.0 * H / 8)};
    case mwGeradeRechts: return {A.x() + mTrunc(3 * r) - mNint(20.0 * W / 8), A.y() - mNint(f * 8 * H / 10)};
    case mwGeradeLinks: return {A.x() - mTrunc(3 * r) + mNint(20.0 * W / 8), A.y() - mNint(f * 8 * H / 10)};
    case mwAchseLinksUnten: return {A.x() + mTrunc(q * std::sin(b)), A.y() + mTrunc(q * std::cos(b))};
    case mwAchseRechtsUnten: return {A.x() - mTrunc(q * std::sin(b)), A.y() + mTrunc(q * std::cos(b))};
    case mwAchseLinksOben: return {A.x() + mTrunc(q * std::sin(b)), A.y() - mTrunc(q * std::cos(b))};
    case mwAchseRechtsOben: return {A.x() - mTrunc(q * std::sin(b)), A.y() - mTrunc(q * std::cos(b))};
    }
    return {};
}

QPoint tmesswerk::ZeigerPunkt(double a) const
{
    const int W = width(), H = height();
    const QPoint A = getAchsenPunkt();
    const double f = (a - mPi) / (mPi / 2), b = a - mPi / 4;
    const int N = mNint(8.0 * H / 10);
    switch (Typ) {
    case mwRund: {
        // The needle length counts from the axis below the box, so it has to exceed H: H = 56
        // gives M = 66, of which 28 pixels lie below the bottom edge.
        const double M = H + H / 5.6;
        return {A.x() + mTrunc(M * std::sin(a)), A.y() + mTrunc(M * std::cos(a))};
    }
    case mwGerade: return {A.x() - mNint(f * 8 * W / 10), mNint(H / 3.0)};
    case mwGeradeRechts: return {mNint(2.0 * W / 3), A.y() + mNint(f * 8 * H / 10)};
    case mwGeradeLinks: return {mNint(W - 2.0 * W / 3), A.y() + mNint(f * 8 * H / 10)};
    // With the axis at the bottom the left end of the range lies horizontally and the right end
    // points straight up, so sine and cosine swap against SkalenPunkt. The labels placed in Resize
    // follow the needle's direction.
    case mwAchseLinksUnten: return {A.x() - mTrunc(N * std::cos(b)), A.y() - mTrunc(N * std::sin(b))};
    case mwAchseRechtsUnten: return {A.x() + mTrunc(N * std::cos(b)), A.y() - mTrunc(N * std::sin(b))};
    case mwAchseLinksOben: return {A.x() + mTrunc(N * std::sin(b)), A.y() - mTrunc(N * std::cos(b))};
    case mwAchseRechtsOben: return {A.x() - mTrunc(N * std::sin(b)), A.y() - mTrunc(N * std::cos(b))};
    }
    return {};
}

std::vector<tmesswerk::TStrich> tmesswerk::SkalenStriche() const
{
    std::vector<TStrich> striche;
    const int n = fSkalenteile;
    if (n < 1)
        return striche; // no division, no tick layout
    // For these types SkalenPunkt runs in the same direction as ZeigerPunkt. For the other four it
    // runs the opposite way, so a logarithmic division is mirrored to keep its ticks in line with
    // the needle.
    const bool vorwaerts = Typ == mwRund || Typ == mwGerade || Typ == mwAchseLinksOben || Typ == mwAchseRechtsOben;
    int k = 0;
    for (int j = 0; j <= n; ++j) {
        ++k;
        double a = mLinks - j * (mPi / 2) / n;
        if (SkalenTyp == stLogAuf || SkalenTyp == stLogAb) {
            // g goes from 0 to 1 as j goes from 0 to n. With n = 10 the first tick after the start
            // stands at log10(1.9) = 0.28 of the scale instead of 0.1. setMesswert uses the same
            // formula for the needle.
            const double g = std::log10(9.0 * j / n + 1);
            const bool vor = (SkalenTyp == stLogAuf) == vorwaerts;
            a = vor ? mLinks - g * mPi / 2 : mRechts + g * mPi / 2;
        }
        // fGrossStrich is the number of the first long tick, counted from 1, and fGrossSchritt the
        // distance to the next. Start 1 and step 5 with n = 10 make ticks 1, 6 and 11 long, as k
        // restarts at each long one. A start of 0 or less gives no long ticks.
        const bool lang = fGrossStrich > 0 && (j + 1 == fGrossStrich || (k == fGrossSchritt && j + 1 > fGrossStrich));
        if (lang)
            k = 0;
        striche.push_back({a, lang});
    }
    return striche;
}

void tmesswerk::DoSkale(QPainter& Canvas)
{
    if (SkalenTyp == stOhne)
        return;
    const int s = meterQuer(Typ) ? width() : height();
    const int R = s + s / 8;
    Canvas.setPen(QPen(QColor::fromRgb(clText), 1));
    // The scale line is drawn as 100 short straight pieces, so one loop serves both the arcs and
    // the straight scales.
    QPoint p = SkalenPunkt(R, mRechts);
    for (int i = 1; i <= 100; ++i) {
        const QPoint q = SkalenPunkt(R, mRechts + i * (mPi / 2) / 100);
        Canvas.drawLine(p, q);
        p = q;
    }
    // SkalenPunkt multiplies the radius by 3 on straight scales, so the step is smaller there: s =
    // 100 gives 4 * 3 = 12 pixels, against 10 on the round scale.
    const int rs = R - (meterQuer(Typ) || Typ == mwGerade ? s / 25 : s / 10);
    Canvas.setPen(QPen(QColor::fromRgb(clSpiegel), 2));
    p = SkalenPunkt(rs, mRechts);
    for (int i = 1; i <= 50; ++i) {
        const QPoint q = SkalenPunkt(rs, mRechts + i * (mPi / 2) / 50);
        Canvas.drawLine(p, q);
        p = q;
    }
    Canvas.setPen(QPen(QColor::fromRgb(clText), 1));
    const std::vector<TStrich> striche = SkalenStriche();
    if (striche.empty())
        return;
    const auto strich = [&](double a, bool lang) {
        Canvas.drawLine(SkalenPunkt(R, a), SkalenPunkt(R + (lang ? s / 7 : s / 12), a));
    };
    strich(mLinks, fGrossStrich == 1);
    for (const TStrich& t : striche)
        strich(t.Winkel, t.Lang);
}

// Works out the fonts and positions of the four labels from the box size and their texts, so the
// texts must be set before the call. It has to run again after any change of text, type or size,
// and ends by marking the dial stale.
void tmesswerk::Resize()
{
    const int W = width(), H = height();
    // Each label: font height first, then its place from its size.
    const auto setze = [](TMeterLabel& l, int schrift, auto lage) {
        l.Font = meterSchrift(schrift);
        const QFontMetrics fm(l.Font);
        const int w = fm.horizontalAdvance(l.Text), h = fm.height();
        l.Pos = lage(w, h);
    };
    switch (Typ) {
    case mwRund:
        setze(Einheit, -(H / 6), [&](int w, int) { return QPoint(W / 2 - w / 2, (12 * H) / 20); });
        setze(EndwertLinks, -(H / 10), [&](int, int) { return QPoint(W / 13, (12 * H) / 14); });
        setze(EndwertRechts, -(H / 10), [&](int w, int) { return QPoint(W - W / 13 - w, (12 * H) / 14); });
        setze(Beschriftung, -(H / 9), [&](int w, int) { return QPoint(W / 2 - w / 2, H / 9); });
        break;
    case mwGerade:
        setze(Einheit, -(H / 6), [&](int w, int) { return QPoint(W / 2 - w / 2, mNint(16.0 * H / 20)); });
        setze(EndwertLinks, mNint(-H / 8.0), [&](int, int) { return QPoint(W / 13, mNint(H / 20.0)); });
        setze(EndwertRechts, mNint(-H / 8.0), [&](int w, int) { return QPoint(W - W / 13 - w, mNint(H / 20.0)); });
        setze(Beschriftung, mNint(-H / 8.0), [&](int w, int) { return QPoint(W / 2 - w / 2, mNint(H / 20.0)); });
        break;
    case mwGeradeRechts:
    case mwGeradeLinks: {
        // The fonts grow slowly with the height here: H = 90 gives -7 and H = 300 gives -14.
        const int klein = mNint(-H / 30.0 - 4);
        setze(Einheit, (-H) / 30 - 4, [&](int, int h) { return QPoint(mNint(16.0 * W / 20), H / 2 - h / 2); });
        setze(EndwertLinks, klein, [&](int, int h) { return QPoint(mNint(W / 4.0), H - h); });
        setze(EndwertRechts, klein, [&](int, int) { return QPoint(mNint(W / 4.0), 0); });
        setze(Beschriftung, klein, [&](int, int h) { return QPoint(mNint(W / 20.0), H / 2 - h / 2); });
        break;
    }
    default: {
        // Per quarter circle: where the unit stands (thirds), and for the left end, the right
        // end and the caption whether they stand at the right edge (with its margin) and at
        // the bottom.
        struct TViertel {
            double ux, uy;
            bool linksRechts, rechtsRechts, capRechts, capUnten;
            int rand;
        };
        static const TViertel viertel[4] = {
            {1 / 3.0, 2 / 3.0, true, false, true, false, 2},  // axis bottom left
            {2 / 3.0, 2 / 3.0, false, true, false, false, 2}, // axis bottom right
            {1 / 3.0, 1 / 3.0, false, true, true, true, 3},   // axis top left
            {2 / 3.0, 1 / 3.0, true, false, false, true, 3},  // axis top right
        };
        // The index needs the four corner types to follow one another in the enum in the order of
        // this table.
        const TViertel& v = viertel[Typ - mwAchseLinksUnten];
        const auto x = [&](bool rechts, int w) { return rechts ? W - w - v.rand : 2; };
        setze(Einheit, -(H / 6), [&](int w, int h) { return QPoint(mNint(v.ux * W - w / 2.0), mNint(v.uy * H - h / 2.0)); });
        setze(EndwertLinks, -(H / 12), [&](int w, int h) { return QPoint(x(v.linksRechts, w), H - h); });
        setze(EndwertRechts, -(H / 12), [&](int w, int) { return QPoint(x(v.rechtsRechts, w), 2); });
        setze(Beschriftung, -(H / 9), [&](int w, int h) { return QPoint(x(v.capRechts, w), v.capUnten ? H - h : 2); });
        break;
    }
    }
    SkalaNeu();
}

void tmesswerk::SkalaNeu()
{
    // Any change to something SkalaMalen draws has to end here; otherwise Paint goes on copying
    // the old image.
    fSkalaGueltig = false;
    // An opaque dial covers what lies behind it: a needle move repaints the movement alone.
    setAttribute(Qt::WA_OpaquePaintEvent, !MesswerkTransparent);
    update();
}

void tmesswerk::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Resize();
}

QRect tmesswerk::ZeigerRect(QPoint A, QPoint P) const
{
    const auto l = meterZeigerLinien(Typ, A, P, width(), height());
    QRect r;
    // The tip can lie left of or above the axis, so each line's rectangle is normalized before it
    // joins the union. The extra pixel on each side leaves room for the drawn edge.
    for (const QLine& z : l)
        r |= QRect(z.p1(), z.p2()).normalized();
    return r.adjusted(-1, -1, 1, 1);
}

void tmesswerk::zeichneZeiger(QPainter& Canvas, QPoint A, QPoint P) const
{
    Canvas.setPen(QPen(QColor::fromRgb(clZeiger), 1));
    for (const QLine& z : meterZeigerLinien(Typ, A, P, width(), height()))
        Canvas.drawLine(z);
}

void tmesswerk::DoZeiger(QPoint P)
{
    // A needle that stays on the same pixel causes no repaint, which matters because the timer
    // calls this on every tick while damping is on.
    if (P == AktZeiger && HasteZeiger)
        return;
    const bool alt = HasteZeiger;
    DisableSlew = true;
    AktZeiger = P;
    // AltZeiger is no real rectangle: its top left holds the axis and its bottom right the tip, in
    // whatever order they lie. The old area must be requested before setCoords overwrites it, or
    // the old needle would stay on screen.
    if (alt)
        update(ZeigerRect(AltZeiger.topLeft(), AltZeiger.bottomRight()));
    const QPoint A = getAchsenPunkt();
    AltZeiger.setCoords(A.x(), A.y(), P.x(), P.y());
    update(ZeigerRect(A, P));
    HasteZeiger = true;
    DisableSlew = false;
}

void tmesswerk::Zeigeraus()
{
    if (!HasteZeiger)
        return;
    update(ZeigerRect(AltZeiger.topLeft(), AltZeiger.bottomRight()));
    HasteZeiger = false;
}

void tmesswerk::DoSlewRate()
{
    // fSlewrate is the divisor below, so 0 must not get past here. It stands for no damping, where
    // BildAuffrischen moves the needle.
    if (DisableSlew || fSlewrate == 0)
        return;
    const double S = fSlewrate;
    // d is taken once per tick, so all five steps have the same length. With S = 10 a tick covers
    // 5 / 60, about 8 percent, of a large distance, and twice that, about 17 percent, once less
    // than 0.6 remains.
    const double d = WertWinkel - AktWinkel;
    const auto klemmen = [this] { AktWinkel = std::clamp(AktWinkel, mRechts, mLinks); };
    for (int i = 0; i < 5; ++i) {
        if (std::fabs(d) < 0.6) {
            // A small S can carry the needle past its target: S = 1 moves it by 5/3 of the
            // distance. Clamping then holds it at the ends of the scale.
            AktWinkel += d / (S / 2) / 6;
            klemmen();
        } else {
            klemmen();
            AktWinkel += d / S / 6;
        }
    }
    // No paint comes between the five steps: the needle is drawn where the last one ends.
    DoZeiger(ZeigerPunkt(AktWinkel));
}

void tmesswerk::SkalaMalen(QPainter& p)
{
    // A transparent dial gets no background, so whatever lies behind the element shows through.
    if (!MesswerkTransparent) {
        const QColor c = QColor::fromRgb(Color);
        GradientFillRect(p, TRect{0, 0, width(), height()}, c, ScaleColor(c, 1.08), true, true);
    }
    DoSkale(p);
    p.setPen(QColor::fromRgb(clText));
    const auto text = [&](const TMeterLabel& l, const QString& t) {
        p.setFont(l.Font);
        // Pos is the top left corner of the label, but drawText expects the baseline, hence the
        // added ascent.
        p.drawText(l.Pos.x(), l.Pos.y() + QFontMetrics(l.Font).ascent(), t);
    };
    // The two sideways types have little room: the unit is appended to both end values, and
    // neither it nor the caption is drawn on its own.
    if (meterQuer(Typ)) {
        text(EndwertLinks, EndwertLinks.Text + u' ' + Einheit.Text);
        text(EndwertRechts, EndwertRechts.Text + u' ' + Einheit.Text);
    } else {
        for (const TMeterLabel* l : {&Einheit, &Beschriftung, &EndwertLinks, &EndwertRechts})
            text(*l, l->Text);
    }
}

void tmesswerk::Paint(QPainter& Canvas)
{
    DisableSlew = true;
    // Must come before SkalaMalen, which places the scale through Achse.
    Achse = getAchsenPunkt();
    if (ElementBildZuGross(size())) {
        // Too large to keep: the dial is drawn at every paint, only where the painter reaches.
        fSkala = QImage();
        fSkalaGueltig = false;
        setAttribute(Qt::WA_OpaquePaintEvent, !MesswerkTransparent);
        Canvas.save();
        SkalaMalen(Canvas);
        Canvas.restore();
        ++SkalenBilder;
    } else {
        // The image is rebuilt after SkalaNeu or when its size no longer fits. It holds only the
        // dial; the needle is painted over the copy each time and never gets into it.
        if (!fSkalaGueltig || fSkala.size() != size()) {
            setAttribute(Qt::WA_OpaquePaintEvent, !MesswerkTransparent);
            // An opaque dial needs no alpha: it is copied, not blended.
            fSkala = QImage(size().expandedTo(QSize(1, 1)),
                            MesswerkTransparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
            fSkala.fill(MesswerkTransparent ? QColor(Qt::transparent) : QColor::fromRgb(Color));
            QPainter p(&fSkala);
            SkalaMalen(p);
            fSkalaGueltig = true;
            ++SkalenBilder;
        }
        Canvas.drawImage(0, 0, fSkala);
    }
    // With damping the needle is drawn where it has got to, otherwise at the target. The position
    // is noted below so that the next DoZeiger knows which area to clear.
    const QPoint P = ZeigerPunkt(fSlewrate != 0 ? AktWinkel : WertWinkel);
    AktZeiger = P;
    AltZeiger.setCoords(Achse.x(), Achse.y(), P.x(), P.y());
    HasteZeiger = true;
    zeichneZeiger(Canvas, Achse, P);
    DisableSlew = false;
}

void tmesswerk::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Paint(p);
}

// --- TMeter ---

TMeter::TMeter(QWidget* AOwner) : TFP_Element(AOwner)
{
    SetKlassenName(QStringLiteral("TMeter"));
    BevelInner = bvLowered;
    BevelOuter = bvRaised;
    BevelWidth = 1;
    BorderWidth = 0;
    fHintergrundfarbe = qRgb(0xFF, 0xFF, 0xFF);
    // Has to exist before the size is set, because einpassen uses it without a check. As a child
    // widget it is deleted by Qt together with the element.
    Skale = new tmesswerk(this);
    TFP_Element::SetBounds(x(), y(), 160, 96);
    einpassen();
    setFarbStil(TFarbStil::weiss);
    Resize();
    SetHint(SprachText("Zeigerinstrument", "Meter", "Vumètre"));
    setMinimumSize(20, 20);
    setMesswert(0);
}

void TMeter::einpassen()
{
    const int r = Rand();
    Skale->setGeometry(r, r, std::max(width() - 2 * r, 0), std::max(height() - 2 * r, 0));
}

void TMeter::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    einpassen();
}

void TMeter::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TFP_Element::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Qt holds back resize events for hidden widgets, so the movement is fitted at once instead of
    // waiting for resizeEvent.
    einpassen();
}

// Returns width divided by height for the types with a fixed shape, and -1 for those that may take
// any shape; callers test for a value above 0.
double TMeter::WidthHeightRatio() const
{
    switch (Skale->Typ) {
    case mwRund: return 5.0 / 3;
    case mwGerade:
    case mwGeradeRechts:
    case mwGeradeLinks: return -1;
    default: return 1;
    }
}

void TMeter::setMesswert(double v)
{
    if (std::isnan(v))
        return;
    Skale->MesswerkTransparent = GetTransparent() || HintergrundWieFrontplatte;
    // Stored before the range is checked, so the value survives while both ends coincide. Further
    // down it is replaced by the clamped value, and that is what the setters pass in again later.
    fRealmesswert = v;
    const double L = fLEndwert, R = fRendwert;
    if (std::fabs(L - R) < 1e-6)
        return;
    double a;
    if (L < R) {
        v = std::clamp(v, L, R);
        // x is the share of the range from the left end. For 0 to 100 and v = 25 the linear case
        // gives 5 * pi / 4 - pi / 8 = 9 * pi / 8, a quarter of the way along the scale;
        // logarithmically rising it is log10(3.25) = 0.51 of the way.
        const double x = (v - L) / (R - L);
        switch (MeterTyp) {
        case mtLogAuf: a = mLinks - std::log10(9 * x + 1) * mPi / 2; break;
        case mtLogAb: a = mRechts + std::log10(9 * (R - v) / (R - L) + 1) * mPi / 2; break;
        default: a = mLinks - (v - L) * (mPi / 2) / (R - L); break;
        }
    } else {
        v = std::clamp(v, R, L);
        // A reversed range counts from the right end and is always linear, whatever MeterTyp says:
        // 100 to 0 with v = 25 gives 3 * pi / 4 + pi / 8, a quarter of the scale away from the
        // right.
        a = mRechts + (v - R) / (L - R) * mPi / 2;
    }
    fRealmesswert = v;
    Skale->WertWinkel = a;
    // Without damping the needle jumps to the value, at the screen's next frame.
    if (Skale->fSlewrate == 0)
        BildAnfordern();
}

void TMeter::BildAuffrischen()
{
    // With damping the timer moves the needle, and a jump here would skip the slow approach.
    if (Skale->fSlewrate == 0)
        Skale->DoZeiger(Skale->ZeigerPunkt(Skale->WertWinkel));
}

void TMeter::setLendwert(double v)
{
    // An end equal to the other one is refused, as a range without width gives no angle. NaN is
    // refused as well.
    if (std::fabs(v - fRendwert) < 1e-16 || std::isnan(v))
        return;
    fLEndwert = v;
    Resize();
    // The old value is clamped to the new range and its angle worked out again.
    setMesswert(fRealmesswert);
    Skale->SkalaNeu();
}

void TMeter::setRendwert(double v)
{
    if (std::fabs(v - fLEndwert) < 1e-16 || std::isnan(v))
        return;
    fRendwert = v;
    Resize();
    setMesswert(fRealmesswert);
    Skale->SkalaNeu();
}

void TMeter::setTeilung(int32_t n)
{
    // Only the upper end is limited; with a value below 1 SkalenStriche returns no ticks.
    Skale->fSkalenteile = int16_t(std::min(n, 100));
    Skale->SkalaNeu();
}

void TMeter::setGrossStart(int32_t n)
{
    Skale->fGrossStrich = int16_t(std::min(n, 100));
    Skale->SkalaNeu();
}

void TMeter::setGrossSchritt(int32_t n)
{
    Skale->fGrossSchritt = int16_t(std::min(n, 100));
    Skale->SkalaNeu();
}

void TMeter::setTraegheit(int32_t n)
{
    // A negative divisor would drive the needle away from its target.
    Skale->fSlewrate = int16_t(std::clamp(n, 0, 100));
    // At 0 the timer stops moving the needle, so setting the value again requests the direct jump
    // to it.
    setMesswert(fRealmesswert);
}

void TMeter::setEinheit(const QString& s)
{
    fEinheit = s.left(255);
    Resize();
}

void TMeter::setCaption(const QString& s)
{
    Skale->Beschriftung.Text = s;
    Skale->Resize();
}

void TMeter::setTyp(TMesswerkType t)
{
    Skale->Typ = t;
    Skale->Resize();
    setMesswert(fRealmesswert);
    if (Skale->fSlewrate != 0)
        Skale->update();
}

void TMeter::Resize()
{
    const QLocale l;
    Skale->Einheit.Text = fEinheit;
    // Up to 15 significant digits in the notation of the default locale, without trailing zeros.
    // The texts are set first because Skale->Resize measures them to place the labels.
    Skale->EndwertLinks.Text = l.toString(fLEndwert, 'g', 15);
    Skale->EndwertRechts.Text = l.toString(fRendwert, 'g', 15);
    Skale->Resize();
}

// Sets the background, needle and text colours of a style but leaves clSpiegel as it is. Colours
// chosen individually are overwritten, so they have to be set after this call.
void TMeter::setFarbStil(TFarbStil s)
{
    fFarbStil = s;
    switch (s) {
    case TFarbStil::schwarz:
        Skale->Color = qRgb(0, 0, 0);
        Skale->clZeiger = qRgb(0, 0x80, 0x80);
        Skale->clText = qRgb(0xFF, 0xFF, 0xFF);
        break;
    case TFarbStil::weiss:
        Skale->Color = qRgb(0xFF, 0xFF, 0xFF);
        Skale->clZeiger = qRgb(0xFF, 0, 0);
        Skale->clText = qRgb(0, 0, 0);
        break;
    case TFarbStil::gelb:
        Skale->Color = qRgb(0xFF, 0xFF, 0xE1);
        Skale->clZeiger = qRgb(0xFF, 0, 0);
        Skale->clText = qRgb(0, 0x80, 0x80);
        break;
    }
    Skale->SkalaNeu();
}

void TMeter::SetTransparent(bool B)
{
    TFP_Element::SetTransparent(B);
    Skale->MesswerkTransparent = B || HintergrundWieFrontplatte;
    Skale->SkalaNeu();
}

void TMeter::SetHintergrundfarbe(QRgb C)
{
    Skale->MesswerkTransparent = GetTransparent() || HintergrundWieFrontplatte;
    if (Skale->Color != C) {
        Skale->Color = C;
        Skale->SkalaNeu();
    }
    TFP_Element::SetHintergrundfarbe(C);
}

void TMeter::WriteToStream(TWriter& w)
{
    // The order and widths of the fields are the file format, and ReadFromStream must follow them
    // exactly. The part from the colours onwards is read only for Version 3 and above.
    TFP_Element::WriteToStream(w);
    RohDoubleSchreiben(w, fLEndwert);
    RohDoubleSchreiben(w, fRendwert);
    RohShortStringSchreiben(w, fEinheit, 255);
    RohShortStringSchreiben(w, getCaption(), 20);
    RohInt16Schreiben(w, Skale->fSlewrate);
    RohInt16Schreiben(w, Skale->fSkalenteile);
    RohInt16Schreiben(w, Skale->fGrossStrich);
    RohInt16Schreiben(w, Skale->fGrossSchritt);
    RohByteSchreiben(w, uint8_t(fFarbStil));
    RohInt16Schreiben(w, int16_t(width()));
    for (QRgb c : {Skale->clText, Skale->clZeiger, Skale->clSpiegel, Skale->Color})
        RohInt32Schreiben(w, ColorToStored(c));
    w.WriteInteger(int32_t(height()));
    w.WriteInteger(int32_t(Skale->Typ));
    w.WriteInteger(int32_t(MeterTyp));
    w.WriteInteger(int32_t(Skale->SkalenTyp));
}

void TMeter::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    // Everything is read into locals and checked before this class changes its own members, so a
    // bad style or type throws without leaving the meter half loaded.
    const double links = RohDoubleLesen(r);
    const double rechts = RohDoubleLesen(r);
    const QString einheit = RohShortStringLesen(r, 255, meterKlasse());
    const QString caption = RohShortStringLesen(r, 20, meterKlasse());
    const int16_t traegheit = RohInt16Lesen(r);
    const int16_t teilung = RohInt16Lesen(r);
    const int16_t start = RohInt16Lesen(r);
    const int16_t schritt = RohInt16Lesen(r);
    const uint8_t stil = RohByteLesen(r);
    const int breite = RohGroesseLesen(r, meterKlasse());
    const auto falsch = [](const char* was, int wert) {
        return EReadError(QStringLiteral("%1: %2 %3 ungültig").arg(meterKlasse(), QLatin1String(was)).arg(wert));
    };
    if (stil > uint8_t(TFarbStil::gelb))
        throw falsch("Farbstil", stil);
    // Data below Version 3 lacks these fields, so the current settings serve as defaults.
    QRgb farben[4] = {Skale->clText, Skale->clZeiger, Skale->clSpiegel, Skale->Color};
    bool mitFarben = false;
    int hoehe = height();
    int32_t typ = Skale->Typ, kennlinie = MeterTyp, skala = Skale->SkalenTyp;
    if (Version >= 3) {
        for (QRgb& c : farben)
            c = ColorFromStored(RohInt32Lesen(r));
        mitFarben = true;
        const int32_t h = r.ReadInteger();
        if (h < 0)
            throw falsch("Höhe", h);
        hoehe = ElementGroesse(h);
        typ = r.ReadInteger();
        kennlinie = r.ReadInteger();
        skala = r.ReadInteger();
        if (typ < 0 || typ > mwAchseRechtsOben)
            throw falsch("Messwerk", typ);
        if (kennlinie < 0 || kennlinie > mtLogAb)
            throw falsch("Charakteristik", kennlinie);
        if (skala < 0 || skala > stOhne)
            throw falsch("Skalentyp", skala);
    }
    // The style comes first because it sets three of the colours; those from the stream then
    // replace them.
    setFarbStil(TFarbStil(stil));
    if (mitFarben) {
        Skale->clText = farben[0];
        Skale->clZeiger = farben[1];
        Skale->clSpiegel = farben[2];
        Skale->Color = farben[3];
    }
    Skale->Typ = TMesswerkType(typ);
    MeterTyp = TMeterTyp(kennlinie);
    Skale->SkalenTyp = TSkalenTyp(skala);
    TFP_Element::SetBounds(x(), y(), width(), hoehe);
    // Both ends at once: one after the other would refuse a reversed range whose left end
    // equals the right end held before.
    if (!std::isnan(links) && !std::isnan(rechts) && std::fabs(links - rechts) >= 1e-16) {
        fLEndwert = links;
        fRendwert = rechts;
    }
    fEinheit = einheit;
    Skale->Beschriftung.Text = caption;
    setTraegheit(traegheit);
    setTeilung(teilung);
    setGrossSchritt(schritt);
    setGrossStart(start);
    const double ratio = WidthHeightRatio();
    // For types with a fixed shape the height follows from the stored width, and the stored height
    // has no effect: a round meter 160 wide becomes 96 high. The others keep the height set above.
    TFP_Element::SetBounds(x(), y(), breite, ratio > 0 ? ElementGroesse(std::llround(breite / ratio)) : height());
    einpassen();
    Resize();
    setMesswert(fRealmesswert);
}

int32_t TMeter::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18055;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    const auto t = [](const char* x) { return Translate(QString::fromUtf8(x)); };
    s.AddCaptionProp(t("Farbe"));
    QRgb text = Skale->clText, zeiger = Skale->clZeiger, spiegel = Skale->clSpiegel, grund = fHintergrundfarbe;
    s.AddColorProp(t("Skale"), &text);
    s.AddColorProp(t("Zeiger"), &zeiger);
    s.AddColorProp(t("Spiegel"), &spiegel);
    if (!GetTransparent() && !HintergrundWieFrontplatte)
        s.AddColorProp(t("Hintergrund"), &grund);
    s.AddCaptionProp(t("Messwerk"));
    QString von = RealToStr(fLEndwert), bis = RealToStr(fRendwert);
    s.AddRangeProp(t("Bereich"), &von, &bis, 20);
    QString einheit = fEinheit;
    s.AddEditProp(t("Einheit"), &einheit, 255, 64);
    const QStringList kennlinien{t("Linear"), t("Logarithmisch") + u' ' + t("Auf"),
                                 t("Logarithmisch") + u' ' + t("Ab")};
    int32_t kennlinie = MeterTyp;
    s.AddComboProp(t("Charakteristik"), &kennlinie, kennlinien, 120);
    int32_t traegheit = Skale->fSlewrate;
    s.AddSpinProp(t("Trägheit"), &traegheit, 0, 10, 64);
    // The pictures of the eight movements, drawn by a small movement of each type.
    QList<QImage> bilder;
    QStringList leer;
    {
        TMeter muster;
        // Without damping Paint uses WertWinkel. With it the sample needles would be drawn at
        // AktWinkel, which only the timer moves.
        muster.setTraegheit(0);
        muster.setMesswert(60);
        for (int i = 0; i <= mwAchseRechtsOben; ++i) {
            muster.Skale->Typ = TMesswerkType(i);
            muster.Skale->resize(i == mwRund ? 40 : 32, i == mwRund ? 24 : 32);
            muster.setMesswert(40);
            QImage b(muster.Skale->size(), QImage::Format_ARGB32_Premultiplied);
            b.fill(Qt::white);
            QPainter p(&b);
            muster.Skale->Paint(p);
            bilder << b;
            leer << QString();
        }
    }
    int32_t typ = Skale->Typ;
    s.AddImageComboProp(t("Typ"), &typ, leer, 50, bilder);
    s.AddCaptionProp(t("Skale"));
    int32_t skala = Skale->SkalenTyp;
    // The chosen index is cast straight to TSkalenTyp after the dialog, so the entries must keep
    // the order of the enum, with the one for no scale last.
    s.AddComboProp(t("Skale"), &skala, kennlinien + QStringList{t("Keine")}, 120);
    int32_t teilung = Skale->fSkalenteile, schritt = Skale->fGrossSchritt, start = Skale->fGrossStrich;
    s.AddSpinProp(t("Teilungen"), &teilung, 1, 100, 64);
    s.AddSpinProp(t("Abstand"), &schritt, 1, 100, 64);
    s.AddSpinProp(t("Start"), &start, 1, 100, 64);
    s.AddCaptionProp(t("Optionen"));
    QString hinweis = Hint();
    s.AddEditProp(t("Hinweistext"), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(t("Zur Laufzeit einstellbar"), &RunTimeEditable);
    // The rows above work on local copies, which are written back whatever the result is; the
    // result itself only goes to the caller.
    const int32_t ergebnis = Default_Dlg->ShowModal();
    SetHint(hinweis);
    Skale->clText = text;
    Skale->clZeiger = zeiger;
    Skale->clSpiegel = spiegel;
    // Without a background row grund still holds the colour from before, so this call then leaves
    // it unchanged.
    SetHintergrundfarbe(grund);
    setTeilung(teilung);
    setGrossSchritt(schritt);
    setGrossStart(start);
    // Clamping keeps the casts inside the enums, so an index of -1 becomes the first entry. The
    // types are set before the range because setLendwert and setRendwert work out the needle angle
    // and the labels from them.
    Skale->SkalenTyp = TSkalenTyp(std::clamp(skala, 0, int(stOhne)));
    Skale->Typ = TMesswerkType(std::clamp(typ, 0, int(mwAchseRechtsOben)));
    MeterTyp = TMeterTyp(std::clamp(kennlinie, 0, int(mtLogAb)));
    setLendwert(double(StrToReal(von)));
    setRendwert(double(StrToReal(bis)));
    setEinheit(einheit);
    setTraegheit(traegheit);
    const double ratio = WidthHeightRatio();
    if (ratio > 0) {
        // A wide element keeps its height and the others keep their width: for the round type 200
        // x 96 becomes 160 x 96, and 60 x 100 becomes 60 x 36.
        if (height() < width())
            SetBounds(x(), y(), int(std::nearbyint(ratio * height())), height());
        else
            SetBounds(x(), y(), width(), int(std::nearbyint(width() / ratio)));
    }
    // The type was assigned directly, without setTyp, so layout, needle angle and dial image are
    // renewed here.
    Skale->Resize();
    setMesswert(fRealmesswert);
    Skale->SkalaNeu();
    return ergebnis;
}
