#pragma once
// The logger chart's arithmetic, apart from any widget: value-to-pixel mappings, grid and label
// spacings, the window rules of the chart and the texts of its axes and labels. Pixels round
// halves to even.

#include <QString>
#include <cstdint>
#include <optional>

namespace logger {

// Where a value lands that no mapping can reach.
inline constexpr int32_t Ausserhalb = 2147482647;

// Grid and curves (W, H: the control's size).
int32_t XPixel(double x, double l, double r, int W);
int32_t YPixel(double y, double b, double t, int H);
// The value axis keeps 12 pixels free at top and bottom.
int32_t YSkalaPixel(double y, double b, double t, int H);
double XReal(int column, double l, double r, int W);
double YReal(int row, double b, double t, int H);

// True when the x spacing is chosen in minutes rather than in powers of ten.
bool MinutenSystem(bool TimeMode, double xl, double xr);
// True when x labels are plain numbers rather than time texts.
bool ZahlenBeschriftung(bool TimeMode, double xl, double xr);

double RasterXWeite(double xl, double xr, int W, bool TimeMode);
double RasterYWeite(double yu, double yo, int H);
double SkalaXWeite(double xl, double xr, int W, bool TimeMode);
double SkalaYWeite(double yu, double yo, int H);

// "h:mm:ss.fff" with the leading fields and the fraction only where needed.
QString GetTimeString(double r);
// General form, 4 significant digits, exponent at least 4 digits.
QString Zahl4(double v);
// A value-axis label: 0 when tiny against the window.
QString YSkalaText(double v, double yu, double yo);
// A time-axis label.
QString XSkalaText(double v, bool TimeMode, double xl, double xr);
// The default text of a comment label for the point (x, y).
QString KommentarText(double x, double y, bool TimeMode, double xl, double xr);

struct TFenster {
    double xl, xr, yu, yo;
};
// The chart's window rule: clamp to the limits, order, refuse a span that is empty or too wide
// (no value), widen to 1 % of the lower edge.
std::optional<TFenster> ChartFenster(TFenster f);
// The grid's rule: the same without the limits.
std::optional<TFenster> RasterFenster(TFenster f);

// Zoom about the clicked value p while recording: halve with the left button, else grow by half.
TFenster KlickZoom(TFenster f, double p, bool links);

} // namespace logger
