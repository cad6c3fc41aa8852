#pragma once
// The one reading of a number a device sends as text, for serial instruments and USB meters
// alike. Nothing here allocates: it runs in the pass.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

// The numbers devices send as text, for every driver that reads them: a decimal number with a
// point (and an exponent), blanks and line ends around it allowed. Nothing for an empty text, a
// comma, any other character ("2x.5" is no 2, "12.5V" no 12.5), an infinity or NaN: such an
// answer is dropped and counted, never taken in part.
inline std::optional<long double> ZahlAusText(std::string_view t)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!t.empty() && blank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && blank(t.back()))
        t.remove_suffix(1);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    if (t.empty() || t.front() == '+')
        return std::nullopt;
    double v = 0;
    const auto [ende, fehler] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (fehler != std::errc() || ende != t.data() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return (long double)v;
}
inline std::optional<long double> ZahlAusText(const uint8_t* text, int anzahl)
{
    return ZahlAusText(std::string_view(reinterpret_cast<const char*>(text), size_t(anzahl > 0 ? anzahl : 0)));
}
