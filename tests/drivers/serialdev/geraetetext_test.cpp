/*
 * Passes ZahlAusText raw bytes with a length, with no terminator counted in, and checks for each
 * table row both whether a number comes back and which one.
 */
#include "drivers/serialdev/geraetetext.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One syntax for the numbers devices send: the whole text is the number, or there is none.
TEST(GeraeteText, NumbersAreWholeOrNone)
{
    // Blanks, tabs and line ends around the number are allowed, so "\t7\r\n" is 7. A unit, a
    // decimal comma or a hex prefix refuses the whole text: "12.5V" gives no number rather than
    // 12.5.
    const struct {
        const char* text;
        std::optional<double> wert;
    } faelle[] = {
        {"23.5\r", 23.5},          {" -3 ", -3.0},           {"+2.25", 2.25},          {"1e3", 1000.0},
        {".5", 0.5},                {"\t7\r\n", 7.0},        {"2x.5", std::nullopt},   {"12.5V", std::nullopt},
        {"+2,25", std::nullopt},    {"4 end", std::nullopt},  {"abc", std::nullopt},    {"", std::nullopt},
        {" - ", std::nullopt},      {"T=1", std::nullopt},    {"inf", std::nullopt},    {"nan", std::nullopt},
        {"1.2.3", std::nullopt},    {"++1", std::nullopt},    {"0x10", std::nullopt},
    };
    for (const auto& f : faelle) {
        const std::string t = f.text;
        const auto v = ZahlAusText(reinterpret_cast<const uint8_t*>(t.data()), int(t.size()));
        EXPECT_EQ(v.has_value(), f.wert.has_value()) << f.text;
        if (v && f.wert)
            EXPECT_EQ(double(*v), *f.wert) << f.text;
    }
}

} // namespace
