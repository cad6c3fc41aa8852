/*
 * Converts numbers to the six-byte real format and back, checking exact bytes, range limits and
 * precision.
 */
#include "base/real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Real48, Table)
{
    const struct {
        long double Wert;
        // Byte 0 is the exponent plus 129, and the top bit of byte 5 is the sign. So 10 = 1.25 *
        // 2^3 gives 0x84, with the fraction .25 as 0x20.
        TReal48 Bytes;
    } faelle[] = {
        {0, {0, 0, 0, 0, 0, 0}},
        {1, {0x81, 0, 0, 0, 0, 0}},
        {-1, {0x81, 0, 0, 0, 0, 0x80}},
        {10, {0x84, 0, 0, 0, 0, 0x20}},
        {-10, {0x84, 0, 0, 0, 0, 0xA0}},
        {0.1L, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
        {0.5L, {0x80, 0, 0, 0, 0, 0}},
    };
    for (const auto& f : faelle) {
        const auto r = Real48Aus(f.Wert);
        ASSERT_TRUE(r) << double(f.Wert);
        EXPECT_EQ(*r, f.Bytes) << double(f.Wert);
        // For 0 the tolerance is 0 too, so it must match exactly.
        EXPECT_NEAR(double(Real48Wert(f.Bytes)), double(f.Wert), std::fabs(double(f.Wert)) * 1e-11);
    }
    // Exponent byte 0 is 0 whatever the other bytes hold.
    EXPECT_EQ(Real48Wert({0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 0);
}

TEST(Real48, OutOfRangeIsRefused)
{
    for (long double x : {std::numeric_limits<long double>::infinity(), -std::numeric_limits<long double>::infinity(),
                          std::numeric_limits<long double>::quiet_NaN(), 1e39L, -1e39L, std::ldexp(1.0L, 127)})
        EXPECT_FALSE(Real48Aus(x)) << double(x);
    // The largest exponent: 126 + 129 = 255, while 2^127 above would need 256.
    const auto groesste = Real48Aus(std::ldexp(1.0L, 126) * 1.5L);
    ASSERT_TRUE(groesste);
    EXPECT_EQ((*groesste)[0], 255);
    // Too small a value becomes zero instead of being refused.
    EXPECT_EQ(*Real48Aus(1e-40L), (TReal48{}));
}

TEST(Real48, RoundTripKeepsElevenDigits)
{
    for (long double x : {0.001L, 0.002L, 1800.0L, -12345.678L, 3.14159265358979L, 1e30L, -2.5e-30L}) {
        const auto r = Real48Aus(x);
        ASSERT_TRUE(r);
        EXPECT_NEAR(double(Real48Wert(*r) / x), 1.0, 1e-11) << double(x);
        // A value already rounded once must convert without further change.
        EXPECT_EQ(Real48Aus(Real48Wert(*r)), r);
    }
}

} // namespace
