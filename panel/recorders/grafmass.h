#pragma once
// The chart's arithmetic, apart from any widget: value-to-pixel mappings of the layers, grid
// steps, the first grid value and the texts of axes, cursor and labels. Pixels round halves to
// even; print mappings truncate.

#include <QString>
#include <cmath>
#include <cstdint>

// Chart points: whoever fills a curve owns them.
struct TKurvenpunkt {
    double xValue;
    double yValue;
};

enum TTimeMode : uint8_t { tmNone, tmZeit, tmUhrzeit };

// Where a value lands that no screen mapping can reach: off the control on the right or bottom.
inline constexpr int32_t XAusserhalb = 2147482646;
inline constexpr int32_t YAusserhalb = 2147482647;
// The same for the print mappings; a curve segment with such an end is not printed.
inline constexpr int32_t DruckAusserhalb = 2147483647;

namespace grafmass {

template <class F>
inline bool Erreichbar(F v)
{
    return v > F(-2147482647) && v < F(2147482647); // false for NaN
}

template <class F>
inline int32_t Runden(F v)
{
    return int32_t(std::nearbyint(v)); // halves to even
}

// The curves map millions of points: adding and taking away 1.5 * 2^52 rounds a double that
// fits in 32 bits to the nearest integer, halves to even, without a library call.
inline int32_t Runden(double v)
{
    constexpr double k = 6755399441055744.0;
    return int32_t((v + k) - k);
}

} // namespace grafmass

// The plot area's mappings (W, H: its size).
template <class F>
inline int32_t RasterXPixel(F x, F xl, F xr, int W)
{
    const F v = (x - xl) * F(W - 1) / (xr - xl) + 1;
    return grafmass::Erreichbar(v) ? grafmass::Runden(v) - 1 : XAusserhalb;
}

template <class F>
inline int32_t RasterYPixel(F y, F yu, F yo, int H)
{
    const F v = F(H - 1) - (y - yu) * F(H - 1) / (yo - yu);
    return grafmass::Erreichbar(v) ? grafmass::Runden(v) : YAusserhalb;
}

template <class F>
inline F RasterXReal(int px, F xl, F xr, int W)
{
    return xl + (xr - xl) * F(px + 1) / F(W - 1);
}

template <class F>
inline F RasterYReal(int py, F yu, F yo, int H)
{
    return yu - (yo - yu) * F(py - H) / F(H);
}

// Curves and the time axis: one pixel left of the plot area's x.
template <class F>
inline int32_t KurveXPixel(F x, F xl, F xr, int W)
{
    const F v = (x - xl) * F(W - 1) / (xr - xl);
    return grafmass::Erreichbar(v) ? grafmass::Runden(v) - 1 : XAusserhalb;
}

// The value axis spans the chart's full height while the plot ends above the time axis.
template <class F>
inline int32_t YSkalaPixel(F y, F yu, F yo, int H)
{
    const F v = F(H - 25) - (y - yu) * F(H - 25) / (yo - yu) + 5;
    return grafmass::Erreichbar(v) ? grafmass::Runden(v) : YAusserhalb;
}

// Print mappings at scale F of a layer W x H pixels on screen.
int32_t DruckX(double x, double xl, double xr, int W, double F);
int32_t DruckY(double y, double yu, double yo, int H, double F);
// The value axis in print: its plot part ends 25 pixels above its bottom.
int32_t DruckYSkala(double y, double yu, double yo, int H, double F);

// Grid steps. Plot: the plot area's x grid (halved once more when wide); otherwise the time
// axis's labels. Both measure with their own mapping.
long double RasterXWeite(long double xl, long double xr, int W, TTimeMode Modus);
double SkalaXWeite(double xl, double xr, int W, TTimeMode Modus);
long double RasterYWeite(long double yu, long double yo, int H);
double SkalaYWeite(double yu, double yo, int H);
// The first grid line at or above low.
long double ErsterRasterwert(long double low, long double w);

// Texts. StartZeit is the chart's start date-time (days).
QString XSkalaText(double t, TTimeMode Modus, double xl, double xr, double StartZeit);
QString XSkalaDatum(double t, double StartZeit);
QString YSkalaText(double t, double yu, double yo);
// "x = ..." or "t = ..." and "y = ..." of the cursor read-out.
QString CursorXText(double x, TTimeMode Modus, double xl, double xr, double StartZeit);
QString CursorYText(double y);
// A new comment label's text for the point (vx, vy).
QString KommentarText(double vx, double vy, TTimeMode Modus, double xl, double xr, double StartZeit);
// The general number form of the labels (4 significant digits).
QString ZahlText4(double v, int ExpDigits = 4);
