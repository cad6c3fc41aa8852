#pragma once
// The 48-bit real of older records: byte 0 the exponent biased by 129 (0 means the value 0),
// bytes 1 to 5 the 39 fraction bits below an implied leading 1, least significant byte first,
// the top bit of byte 5 the sign.

#include <array>
#include <cstdint>
#include <optional>

using TReal48 = std::array<uint8_t, 6>;

// Rounds to the nearest 48-bit real; magnitudes below its smallest normal value become 0.
// Empty for NaN, infinities and magnitudes beyond its largest value.
std::optional<TReal48> Real48Aus(long double x);
long double Real48Wert(const TReal48& r);
