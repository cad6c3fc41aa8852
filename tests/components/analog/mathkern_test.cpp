#include "components/analog/mathkern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// The distance of ist from soll in units of the last place of soll; 0 for two NaNs and for two
// zeros of one sign, infinite for zeros of different signs.
long double kernUlps(long double ist, long double soll)
{
    if (std::isnan(soll) || std::isnan(ist))
        return std::isnan(soll) && std::isnan(ist) ? 0 : INFINITY;
    if (ist == soll)
        return std::signbit(ist) == std::signbit(soll) ? 0 : INFINITY;
    if (std::isinf(soll) || std::isinf(ist))
        return INFINITY;
    int e = 0;
    std::frexp(soll, &e);
    const long double einheit = std::ldexp(1.0L, std::max(e, std::numeric_limits<long double>::min_exponent) - 64);
    return std::fabs(ist - soll) / einheit;
}

constexpr long double kernGrenze = 1; // units in the last place
constexpr long double kMax = std::numeric_limits<long double>::max();
constexpr long double kKlein = std::numeric_limits<long double>::denorm_min();
constexpr long double kPiViertel = 0xc90fdaa22168c235p-64L;

// The angle the library gives, moved into [0, 2 pi] as the math component shows it: below the
// x axis also when it rounds to -0.
long double kernWinkelSoll(long double x, long double y)
{
    const long double w = std::atan2(y, x);
    if (w < 0 || (w == 0 && y < 0))
        return (4 * 0xc90fdaa22168c235p-63L + w) + 4 * -0xece675d1fc8f8cbbp-129L;
    return w + 0.0L;
}

TEST(MathKern, SinAndCosAgreeWithTheLibrary)
{
    std::vector<long double> xs = {0.0L, -0.0L, kKlein, -kKlein, 1e-4000L, 1e-10L, 0.5L, -0.5L, kPiViertel,
                                   std::nextafter(kPiViertel, 1.0L), -std::nextafter(kPiViertel, 1.0L), 1, 2, 3,
                                   -3.14159265358979323846L, 10, 100.25L, -1000, 0x1p16L, std::nextafter(0x1p16L, 1e9L),
                                   1e6L, 1e22L, -1e300L, 1e4000L, kMax, INFINITY, -INFINITY, NAN};
    // The numbers nearest the multiples of pi/2 (and their neighbours) hold the least of their
    // argument after the reduction: every multiple up to 2^16.
    for (long double k = 1; k * 1.5707963267948966192L <= 0x1p16L; ++k) {
        const long double x = k * 0xc90fdaa22168c235p-63L;
        for (const long double v : {x, std::nextafter(x, 0.0L), std::nextafter(x, 1e9L)})
            xs.push_back(v);
    }
    std::mt19937_64 z(7);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < 20000; ++i)
        xs.push_back(std::ldexp((long double)u(z) + (long double)u(z) * 0x1p-40L, int(u(z) * 18)));
    long double schlimmstS = 0, schlimmstC = 0;
    for (const long double x : xs) {
        const long double s = kernUlps(KernSin(x), std::sin(x));
        const long double c = kernUlps(KernCos(x), std::cos(x));
        EXPECT_LE(s, kernGrenze) << "sin " << double(x);
        EXPECT_LE(c, kernGrenze) << "cos " << double(x);
        schlimmstS = std::max(schlimmstS, s);
        schlimmstC = std::max(schlimmstC, c);
    }
    RecordProperty("worst_sin_ulps", std::to_string(double(schlimmstS)));
    RecordProperty("worst_cos_ulps", std::to_string(double(schlimmstC)));
}

TEST(MathKern, MagnitudeAndAngleAgreeWithTheLibrary)
{
    const long double werte[] = {0.0L, -0.0L, kKlein, -kKlein, 1e-4940L, 1e-2470L, 1e-20L, 0.75L, -1, 1,
                                 3, -4, 1e20L, 1e2466L, -1e2470L, 1e4900L, kMax, -kMax};
    std::vector<std::pair<long double, long double>> paare;
    for (const long double x : werte)
        for (const long double y : werte)
            paare.emplace_back(x, y);
    std::mt19937_64 z(11);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < 20000; ++i)
        paare.emplace_back(std::ldexp((long double)u(z), int(u(z) * 60)), std::ldexp((long double)u(z), int(u(z) * 60)));
    for (const auto& [x, y] : paare) {
        EXPECT_LE(kernUlps(KernBetrag(x, y), std::hypot(x, y)), kernGrenze) << double(x) << ", " << double(y);
        // The sign of a zero counts as none: (1, -0) lies at 0, not just below 2 pi.
        const long double ys = y == 0 ? 0.0L : y;
        const long double xs = x == 0 ? 0.0L : x;
        EXPECT_LE(kernUlps(KernWinkel(x, y), kernWinkelSoll(xs, ys)), kernGrenze) << double(x) << ", " << double(y);
    }
    EXPECT_TRUE(std::isinf(KernBetrag(INFINITY, 1)));
    EXPECT_TRUE(std::isnan(KernWinkel(NAN, 1)));
    EXPECT_TRUE(std::isnan(KernWinkel(1, NAN)));
}

} // namespace
