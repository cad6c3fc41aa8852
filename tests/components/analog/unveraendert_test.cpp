// Components that skip a pass whose inputs are unchanged must see any change at once, however
// long the inputs stood still: a twin that computes every pass (reset before each) must show the
// same outputs, bit for bit, after each step.

#include "components/analog/korrekturtabelle.h"
#include "components/analog/mathbauteile.h"

#include "../logic/schaltkreis_testhelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace {

bool unveraendertGleicheBits(long double a, long double b)
{
    return std::memcmp(&a, &b, 10) == 0;
}

struct UnveraendertArt {
    const char* Name;
    std::function<TIOBauteil&(Schaltkreis&)> Neu;
    std::vector<long double> Grundwerte; // one per input
};

TEST(UnveraenderteEingaenge, AChangeAfterManyStillPassesIsSeenAtOnce)
{
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const UnveraendertArt arten[] = {
        {"pol", [](Schaltkreis& s) -> TIOBauteil& { auto& m = s.Neu<TBTMath>(); m.setMathFunktion(mfPOL); return m; },
         {-1.0L, 0.0L}},
        {"x^y", [](Schaltkreis& s) -> TIOBauteil& { auto& m = s.Neu<TBTMath>(); m.setMathFunktion(mfPower); return m; },
         {2.0L, 0.5L}},
        {"signum", [](Schaltkreis& s) -> TIOBauteil& { auto& m = s.Neu<TBTMath>(); m.setMathFunktion(mfSGN); return m; },
         {0.0L}},
        {"correction table",
         [](Schaltkreis& s) -> TIOBauteil& {
             auto& k = s.Neu<TBTKorrekturtabelle>();
             k.Korrekturwerte.Hinzu(-1, 7);
             return k;
         },
         {0.0L}},
    };
    // What one input changes to: the other sign of a zero, a NaN, the next number, infinity, a
    // fault (the math component keeps its outputs) and back.
    const long double neue[] = {-0.0L, nan, -nan, std::nextafter(1.0L, 2.0L), INFINITY, -8, 0.0L, 1.0L};
    for (const UnveraendertArt& art : arten) {
        Schaltkreis s;
        const int32_t n = int32_t(art.Grundwerte.size());
        auto& q = s.Quelle(n);
        TIOBauteil& a = art.Neu(s);
        TIOBauteil& b = art.Neu(s);
        ASSERT_EQ(a.EingangsAnz(), n) << art.Name;
        for (int32_t i = 0; i < n; ++i) {
            Schaltkreis::Verbinde(q, i, a, i);
            Schaltkreis::Verbinde(q, i, b, i);
        }
        s.Start();
        const auto vergleiche = [&](const char* wann, int32_t i, long double x) {
            for (size_t k = 0; k < a.A_Pin.size(); ++k)
                EXPECT_TRUE(unveraendertGleicheBits(a.A_Pin[k]->Value, b.A_Pin[k]->Value))
                    << art.Name << " " << wann << " input " << i << " = " << double(x) << " output " << k << ": "
                    << double(a.A_Pin[k]->Value) << " against " << double(b.A_Pin[k]->Value);
        };
        const auto pass = [&] {
            b.Reset();
            s.Pass();
        };
        for (int32_t i = 0; i < n; ++i) {
            for (const long double x : neue) {
                for (int32_t j = 0; j < n; ++j)
                    q.SetzeWert(j, art.Grundwerte[size_t(j)]);
                for (int r = 0; r < 50; ++r)
                    pass();
                vergleiche("still", i, x);
                q.SetzeWert(i, x);
                pass();
                vergleiche("changed", i, x);
            }
            // An input turned inverted reads the other sign.
            a.E_Pin[size_t(i)]->Invertiert = b.E_Pin[size_t(i)]->Invertiert = true;
            pass();
            vergleiche("inverted", i, 0);
            a.E_Pin[size_t(i)]->Invertiert = b.E_Pin[size_t(i)]->Invertiert = false;
            pass();
            vergleiche("not inverted", i, 0);
        }
        s.Stop();
    }
}

// A reset starts over: a pass after it writes the output even with the inputs as they were.
TEST(UnveraenderteEingaenge, AResetForgetsTheLastInputs)
{
    Schaltkreis s;
    auto& q = s.Quelle(1);
    auto& k = s.Neu<TBTKorrekturtabelle>();
    Schaltkreis::Verbinde(q, 0, k, 0);
    q.SetzeWert(0, 0.5L);
    s.Start();
    s.Pass();
    EXPECT_EQ(k.A_Pin[0]->Value, 0.5L);
    k.Reset();
    EXPECT_EQ(k.A_Pin[0]->Value, 0.0L);
    s.Pass();
    EXPECT_EQ(k.A_Pin[0]->Value, 0.5L);

    auto& m = s.Neu<TBTMath>();
    m.setMathFunktion(mfABS);
    Schaltkreis::Verbinde(q, 0, m, 0);
    s.Pass();
    m.A_Pin[0]->Value = 9;
    s.Pass();
    EXPECT_EQ(m.A_Pin[0]->Value, 9.0L); // unchanged input: the pass wrote nothing
    m.Reset();
    s.Pass();
    EXPECT_EQ(m.A_Pin[0]->Value, 0.5L);
    s.Stop();
}

} // namespace
