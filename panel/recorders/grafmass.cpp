/*
 * Turns value ranges and pixel sizes into print positions, grid steps and label texts, without
 * drawing anything. The step functions hand a pixel-distance function to xWeite or yWeite, which
 * start from a power of ten or one second and scale the step until its distance falls into a
 * readable band. ErsterRasterwert then places the first line, and the text functions format the
 * values by time mode. No state is kept between calls, so results depend on the arguments alone,
 * apart from what the imported text helpers use.
 */
#include "panel/recorders/grafmass.h"

#include "base/format.h"
#include "core/timetext.h"

namespace {

// NaN fails both comparisons and so ends at DruckAusserhalb too, as does the infinity or NaN that
// an empty value range produces.
int32_t druckGanz(double v)
{
    return v > -2147483647.0 && v < 2147483647.0 ? int32_t(v) : DruckAusserhalb; // truncates
}

// Guards the decade searches against spans no range check let through.
constexpr int kMaxDekaden = 400;

// w is the step, d(w) its pixel distance.
template <class F, class D>
F xWeite(F r, TTimeMode Modus, bool Plot, const D& d)
{
    F w = 1;
    // Moves the step by decades until it spans 50 to 500 pixels. The limit of 21 rounds ends the
    // search when no decade fits, for instance when the mapping keeps returning its out-of-reach
    // value.
    const auto passes = [&] {
        for (int i = 0; i < 21; ++i) {
            if (d(w) < 50)
                w *= 10;
            if (d(w) > 500)
                w /= 10;
            const auto p = d(w);
            if (p >= 50 && p <= 500)
                break;
        }
    };
    // Example: a range of 7 over 701 pixels starts with w = 10 (1000 px), passes() makes it 1 (100
    // px), and the last halving gives 0.5 (50 px).
    if (Modus == tmNone) {
        if (r > w)
            for (int i = 0; i < kMaxDekaden && !(w > r); ++i)
                w *= 10;
        else
            for (int i = 0; i < kMaxDekaden && !(w < r); ++i)
                w /= 10;
        passes();
        if (d(w) > 200)
            w /= 5;
        if (d(w) > 80)
            w /= 2;
        return w;
    }
    if (r > 1) {
        if (d(w) > 500)
            w /= 10;
        if (d(w) > 250)
            w /= 5;
        if (d(w) > 100)
            w /= 2;
        static constexpr double leiter[] = {2,       5,       10,       30,       60,       120,      300,
                                            600,     1800,    3600,     7200,     21600,    43200,    86400,
                                            172800,  432000,  864000,   1728000,  2592000,  4320000,  8640000,
                                            17280000, 43200000, 86400000, 172800000};
        // Once a rung reaches 50 pixels the condition stays false, so the smallest sufficient rung
        // wins. At one pixel per second the ladder stops at 60; the plot grid then halves that to
        // 30.
        for (double v : leiter)
            if (d(w) < 50)
                w = F(v);
        if (Plot && d(w) > 40)
            w /= 2;
        return w;
    }
    for (int i = 0; i < kMaxDekaden && !(w < r); ++i)
        w /= 10;
    passes();
    if (d(w) > 250)
        w /= 5;
    if (d(w) > 100)
        w /= 2;
    return w;
}

// Seeks a step between 20 and 200 pixels, then divides by 5 above 100 and by 2 above 40. Example:
// a range of 10 over H = 401 goes 100, 10, 1 and stays at 1, which is 40 pixels. A distance of
// exactly 20 or 200 changes nothing and just uses up the rounds.
template <class F, class B>
F yWeite(F r, const B& b)
{
    F w = 1;
    if (w >= r)
        for (int i = 0; i < kMaxDekaden && w >= r; ++i)
            w /= 10;
    else
        for (int i = 0; i < kMaxDekaden && w <= r; ++i)
            w *= 10;
    auto a = b(w);
    for (int i = 0; i < 21; ++i) {
        if (a < 20)
            w *= 10;
        if (a > 200)
            w /= 10;
        a = b(w);
        if (!(a <= 20 || a >= 200))
            break;
    }
    if (a > 100)
        w /= 5;
    if (b(w) > 40)
        w /= 2;
    return w;
}

bool imMinutenFenster(double xl, double xr) { return xl > -60 && xl < 60 && xr > -60 && xr < 60; }

// Clock time with the milliseconds' trailing zeros dropped.
QString uhrzeit(double StartZeit, double t) { return SecondsToTimeText(true, StartZeit, t); }

} // namespace

int32_t DruckX(double x, double xl, double xr, int W, double F) { return druckGanz((x - xl) * (W * F / (xr - xl))); }

int32_t DruckY(double y, double yu, double yo, int H, double F)
{
    return druckGanz(H * F - (y - yu) * (H * F / (yo - yu)));
}

int32_t DruckYSkala(double y, double yu, double yo, int H, double F)
{
    return druckGanz((H - 25) * F - (y - yu) * ((H - 25) * F / (yo - yu)));
}

long double RasterXWeite(long double xl, long double xr, int W, TTimeMode Modus)
{
    // Widened to 64 bits because the out-of-reach value minus a negative pixel would overflow
    // int32_t.
    const auto d = [&](long double w) {
        return int64_t(RasterXPixel(xl + w, xl, xr, W)) - RasterXPixel(xl, xl, xr, W);
    };
    return xWeite<long double>(std::fabs(xr - xl), Modus, true, d);
}

double SkalaXWeite(double xl, double xr, int W, TTimeMode Modus)
{
    const auto d = [&](double w) { return int64_t(KurveXPixel(xl + w, xl, xr, W)) - KurveXPixel(xl, xl, xr, W); };
    return xWeite<double>(std::fabs(xr - xl), Modus, false, d);
}

long double RasterYWeite(long double yu, long double yo, int H)
{
    const auto b = [&](long double w) {
        return std::llabs(int64_t(RasterYPixel(yu + w, yu, yo, H)) - RasterYPixel(yu, yu, yo, H));
    };
    return yWeite<long double>(std::fabs(yo - yu), b);
}

double SkalaYWeite(double yu, double yo, int H)
{
    const auto b = [&](double w) {
        return std::llabs(int64_t(YSkalaPixel(yu + w, yu, yo, H)) - YSkalaPixel(yu, yu, yo, H));
    };
    return yWeite<double>(std::fabs(yo - yu), b);
}

long double ErsterRasterwert(long double low, long double w)
{
    // Rounding to the nearest multiple can land below low, hence the extra step: low 12 with w 5
    // gives 10, then 15, while low 13 gives 15 at once.
    long double t = std::nearbyint(low / w) * w;
    if (t < low)
        t += w;
    return t;
}

QString ZahlText4(double v, int ExpDigits) { return GeneralNumberText(v, 4, ExpDigits); }

QString XSkalaText(double t, TTimeMode Modus, double xl, double xr, double StartZeit)
{
    switch (Modus) {
    case tmNone: return ZahlText4(t, 2);
    case tmZeit: return imMinutenFenster(xl, xr) ? ZahlText4(t, 2) : SecondsToDurationText(t);
    case tmUhrzeit: return uhrzeit(StartZeit, t);
    }
    return QString();
}

QString XSkalaDatum(double t, double StartZeit) { return t < 0 ? QString() : SecondsToDateText(StartZeit, t); }

QString YSkalaText(double t, double yu, double yo)
{
    // Repeated adding may leave something like 1e-17 where the zero line is; with a range of -1 to
    // 1, anything under 0.00002 is shown as 0.
    if (std::fabs(t) < (yo - yu) / 100000)
        t = 0; // the grid sum's rounding rest
    return ZahlText4(t);
}

QString CursorXText(double x, TTimeMode Modus, double xl, double xr, double StartZeit)
{
    switch (Modus) {
    case tmNone: return QStringLiteral("x = ") + ZahlText4(x);
    case tmZeit:
        return QStringLiteral("t = ") + (imMinutenFenster(xl, xr) ? ZahlText4(x) : SecondsToDurationText(x));
    case tmUhrzeit: return QStringLiteral("t = ") + uhrzeit(StartZeit, x);
    }
    return QString();
}

QString CursorYText(double y) { return QStringLiteral("y = ") + ZahlText4(y); }

QString KommentarText(double vx, double vy, TTimeMode Modus, double xl, double xr, double StartZeit)
{
    // The time forms carry no "x=" in front; only plain numbers do.
    const QString y = QStringLiteral(" ; y=") + ZahlText4(vy);
    if (Modus == tmUhrzeit)
        return uhrzeit(StartZeit, vx) + y;
    if (Modus == tmZeit && !imMinutenFenster(xl, xr))
        return SecondsToDurationText(vx) + y;
    return QStringLiteral("x=") + ZahlText4(vx) + y;
}
