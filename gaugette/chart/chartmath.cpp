/*
 * Turns chart values into pixels and back, chooses readable grid and label spacings, formats axis
 * texts and checks a window before use. The spacings share one scheme: a power of 10 or 60 near
 * the span is stepped until its measured pixel distance falls within a band, then divided into
 * finer steps. They measure through the same mappings that place points, so a spacing fits the
 * control's real size. No function keeps state.
 */
#include "gaugette/chart/chartmath.h"

#include "base/format.h"

#include <cmath>
#include <utility>

namespace logger {

namespace {

// 1000 below the largest int32_t, so the rounded result fits and a small addition to it still
// does.
constexpr double Grenze = 2147482647.0;

int32_t Pixel(double v)
{
    if (!(v < Grenze && v > -Grenze))
        return Ausserhalb; // also NaN
    return int32_t(std::nearbyint(v)); // halves to even
}

// s := 1, then powers of Faktor until it brackets the span.
double Klammer(double span, double Faktor)
{
    // For a span above 1 the result is the first power beyond it (250 gives 1000), below 1 the
    // first power under it (0.03 gives 0.01). Zero and NaN leave 1.
    double s = 1;
    if (span > 1) {
        while (s <= span)
            s *= Faktor;
    } else if (span > 0) {
        while (s >= span)
            s /= Faktor;
    }
    return s;
}

// At most 21 steps by Faktor until one spacing measures lo .. hi pixels; the last measure.
template <class Mass>
int Einpendeln(double& s, Mass mass, int lo, int hi, double Faktor)
{
    int d = 0;
    for (int i = 0; i < 21; ++i) {
        // A step whose end no pixel can show measures as a huge distance and is therefore divided
        // down like any other that is too wide.
        d = mass(s);
        if (d < lo)
            s *= Faktor;
        if (d > hi)
            s /= Faktor;
        if (d >= lo && d <= hi)
            break;
    }
    return d;
}

// With W = 601 and a span of 250, 1000 measures 2400 pixels and 100 measures 240, which is in the
// band. The grid's limit of 50 then gives 20 (48 pixels), and RasterXWeite halves that to 10.
template <class Mass>
double Dezimal(double span, Mass mass, int Teilgrenze)
{
    double s = Klammer(span, 10);
    if (Einpendeln(s, mass, 50, 500, 10) > Teilgrenze)
        s /= 5;
    return s;
}

// For -3600..0 at W = 601 the band is met at 3600 (600 pixels). The grid divides to 360, then to
// 120 at 20 pixels; the labels take 1200, which SkalaXWeite halves to 600.
template <class Mass>
double Minuten(double span, Mass mass, bool Raster)
{
    double s = Klammer(span, 60);
    const int d = Einpendeln(s, mass, 30, 1800, 60);
    if (Raster) {
        if (d > 300)
            s /= 10;
        if (mass(s) > 50)
            s /= 3;
    } else if (d > 250) {
        s /= 3;
    }
    return s;
}

template <class Mass>
double YWeite(double span, Mass mass)
{
    double s = Klammer(span, 10);
    int d = mass(s);
    for (int i = 0; i < 21; ++i) {
        if (d < 20)
            s *= 10;
        if (d > 200)
            s /= 10;
        // Measured again after the step, so the d tested below the loop belongs to the final s.
        d = mass(s);
        if (d >= 21 && d <= 199)
            break;
    }
    if (d > 100)
        s /= 5;
    if (mass(s) > 40)
        s /= 2;
    return s;
}

bool Innen(double v) { return v > -60 && v < 60; }

} // namespace

int32_t XPixel(double x, double l, double r, int W) { return Pixel((x - l) * (W - 1) / (r - l)); }

// Rows count downwards: b lands on H - 1 and t on 0.
int32_t YPixel(double y, double b, double t, int H)
{
    return Pixel((H - 1) - (y - b) * (H - 1) / (t - b));
}

int32_t YSkalaPixel(double y, double b, double t, int H)
{
    return Pixel((H - 24) - (y - b) * (H - 24) / (t - b) + 12);
}

// Divides by W where XPixel scales by W - 1, so the last column reads slightly less than r.
double XReal(int column, double l, double r, int W) { return l + (r - l) * column / W; }

double YReal(int row, double b, double t, int H) { return b - (t - b) * (row - H) / H; }

bool MinutenSystem(bool TimeMode, double xl, double xr) { return TimeMode && !Innen(xl) && Innen(xr); }

bool ZahlenBeschriftung(bool TimeMode, double xl, double xr) { return !TimeMode || (Innen(xl) && Innen(xr)); }

double RasterXWeite(double xl, double xr, int W, bool TimeMode)
{
    auto mass = [&](double s) { return XPixel(xl + s, xl, xr, W) - XPixel(xl, xl, xr, W); };
    const double span = std::fabs(xr - xl);
    double s = MinutenSystem(TimeMode, xl, xr) ? Minuten(span, mass, true) : Dezimal(span, mass, 50);
    if (mass(s) > 20)
        s /= 2;
    return s;
}

double SkalaXWeite(double xl, double xr, int W, bool TimeMode)
{
    auto mass = [&](double s) { return XPixel(xl + s, xl, xr, W) - XPixel(xl, xl, xr, W); };
    const double span = std::fabs(xr - xl);
    double s = MinutenSystem(TimeMode, xl, xr) ? Minuten(span, mass, false) : Dezimal(span, mass, 250);
    if (mass(s) > 100)
        s /= 2;
    return s;
}

double RasterYWeite(double yu, double yo, int H)
{
    return YWeite(std::fabs(yo - yu), [&](double s) {
        return std::abs(YPixel(yu + s, yu, yo, H) - YPixel(yu, yu, yo, H));
    });
}

double SkalaYWeite(double yu, double yo, int H)
{
    return YWeite(std::fabs(yo - yu), [&](double s) {
        return std::abs(YSkalaPixel(yu + s, yu, yo, H) - YSkalaPixel(yu, yu, yo, H));
    });
}

QString GetTimeString(double r)
{
    const double t = std::trunc(r);
    // Beyond this no clock text means anything; keep the integer fields defined.
    long long n = std::fabs(t) < 9e18 ? std::llabs((long long)t) : 0;
    QString s;
    if (n >= 3600) {
        s += QString::number(n / 3600) + ':';
        n %= 3600;
    }
    // Once hours are written the minutes follow, or 1:00:05 would read as 1:05.
    if (n >= 60 || !s.isEmpty()) {
        const long long m = n / 60;
        if (!s.isEmpty() && m < 10)
            s += '0';
        s += QString::number(m) + ':';
        n %= 60;
    }
    if (!s.isEmpty() && n < 10)
        s += '0';
    s += QString::number(n);
    if (r < 0)
        s.prepend('-');
    // Rounded before the test, so 0.0004 adds nothing; 3605.25 becomes 1:00:05.250.
    const QString f = QString::number(std::fabs(r - t), 'f', 3);
    if (f.toDouble() != 0)
        s += f.mid(1);
    return s;
}

QString Zahl4(double v) { return GeneralNumberText(v, 4, 4); }

QString YSkalaText(double v, double yu, double yo)
{
    if (std::fabs(v) < (yo - yu) / 100000)
        v = 0;
    return Zahl4(v);
}

QString XSkalaText(double v, bool TimeMode, double xl, double xr)
{
    return ZahlenBeschriftung(TimeMode, xl, xr) ? NumberToText(v) : GetTimeString(v);
}

QString KommentarText(double x, double y, bool TimeMode, double xl, double xr)
{
    const QString xs = ZahlenBeschriftung(TimeMode, xl, xr) ? "x=" + Zahl4(x) : GetTimeString(x);
    return xs + " ; y=" + Zahl4(y);
}

std::optional<TFenster> RasterFenster(TFenster f)
{
    if (f.xl > f.xr)
        std::swap(f.xl, f.xr);
    if (f.yu > f.yo)
        std::swap(f.yu, f.yo);
    // Written so that a NaN span is refused too.
    auto gut = [](double a) { return !(a < 1e-15) && a <= 1e15; };
    if (!gut(std::fabs(f.xl - f.xr)) || !gut(std::fabs(f.yo - f.yu)))
        return std::nullopt;
    // A window from 1000 to 1005 is widened to 1010.
    if (f.xr < f.xl + std::fabs(f.xl / 100))
        f.xr = f.xl + std::fabs(f.xl / 100);
    if (f.yo < f.yu + std::fabs(f.yu / 100))
        f.yo = f.yu + std::fabs(f.yu / 100);
    return f;
}

std::optional<TFenster> ChartFenster(TFenster f)
{
    if (f.yo > 1e20)
        f.yo = 1e20;
    // The negated test also catches NaN; a NaN upper edge passes here and is refused by
    // RasterFenster.
    if (!(f.yu >= -1e20))
        f.yu = -1e20;
    if (f.xr > 1e33)
        f.xr = 1e33;
    if (!(f.xl >= -1e33))
        f.xl = -1e33;
    return RasterFenster(f);
}

// The clicked value keeps its relative height: 0..100 clicked at 20 becomes 10..60 with the left
// button, otherwise -10..140.
TFenster KlickZoom(TFenster f, double p, bool links)
{
    if (links) {
        f.yo = f.yo - (f.yo - p) / 2;
        f.yu = f.yu - (f.yu - p) / 2;
    } else {
        f.yo = f.yo + (f.yo - p) / 2;
        f.yu = f.yu + (f.yu - p) / 2;
    }
    return f;
}

} // namespace logger
