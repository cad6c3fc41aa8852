/*
 * Converts between long double and the six-byte real by splitting off the binary exponent and
 * scaling the rest to a 39-bit integer.
 */
#include "base/real48.h"

#include <cmath>

namespace {
constexpr int real48Bias = 129;
constexpr int real48Bits = 39;
} // namespace

std::optional<TReal48> Real48Aus(long double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    TReal48 r{};
    if (x == 0)
        return r;
    const bool negativ = std::signbit(x);
    int e = 0;
    const long double m = std::frexp(std::fabs(x), &e); // |x| = m * 2^e, m in [0.5, 1)
    // For 10, m is 0.625 and e is 4: the fraction becomes 0.25 * 2^39 and the exponent 132.
    uint64_t bruch = uint64_t(std::nearbyint((2 * m - 1) * std::ldexp(1.0L, real48Bits)));
    int exponent = e - 1 + real48Bias;
    if (bruch >> real48Bits) { // rounded up to the next power of two
        bruch = 0;
        ++exponent;
    }
    // Tested after the carry, which can lift 255 to 256 or 0 to a valid 1.
    if (exponent > 255)
        return std::nullopt;
    if (exponent < 1)
        return r;
    r[0] = uint8_t(exponent);
    for (int i = 1; i <= 5; ++i)
        r[i] = uint8_t(bruch >> (8 * (i - 1)));
    // The fraction stays below 2^39, so this bit is still free.
    if (negativ)
        r[5] |= 0x80;
    return r;
}

long double Real48Wert(const TReal48& r)
{
    if (r[0] == 0)
        return 0;
    uint64_t bruch = 0;
    for (int i = 5; i >= 1; --i)
        bruch = (bruch << 8) | (i == 5 ? (r[i] & 0x7F) : r[i]);
    const long double v = std::ldexp(1 + std::ldexp((long double)bruch, -real48Bits), int(r[0]) - real48Bias);
    return (r[5] & 0x80) ? -v : v;
}
