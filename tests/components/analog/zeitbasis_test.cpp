/*
 * Checks the list of time bases as text, value and six stored bytes, and the filter that smooths
 * analog signals. Each list entry is also written into a TBTIntegrierer record and read back. The
 * step test runs on a fake clock: it advances the time, calls CalcOutput and compares the result
 * with the closed formula in filterSprung. The global QPCFrequenz has to match that clock
 * meanwhile and is set to 0 at the end. The last test sends filter settings through a record and
 * checks the order that arrives.
 */
#include "components/analog/zeitbasis.h"

#include "../logic/schaltkreis_testhelper.h"
#include "base/real48.h"
#include "components/analog/zeitglieder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Zeitbasis, ListValuesAndTheirBytes)
{
    const struct {
        const char* text;
        long double wert;
        TReal48 bytes;
    } liste[ZeitbasisAnzahl] = {
        {"Max", -1, {0x81, 0, 0, 0, 0, 0x80}},
        {"1 ms", 0.001L, {0x77, 0x8D, 0x97, 0x6E, 0x12, 0x03}},
        {"2 ms", 0.002L, {0x78, 0x8D, 0x97, 0x6E, 0x12, 0x03}},
        {"5 ms", 0.005L, {0x79, 0x71, 0x3D, 0x0A, 0xD7, 0x23}},
        {"10 ms", 0.01L, {0x7A, 0x71, 0x3D, 0x0A, 0xD7, 0x23}},
        {"20 ms", 0.02L, {0x7B, 0x71, 0x3D, 0x0A, 0xD7, 0x23}},
        {"50 ms", 0.05L, {0x7C, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
        {"100 ms", 0.1L, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
        {"200 ms", 0.2L, {0x7E, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
        {"500 ms", 0.5L, {0x80, 0, 0, 0, 0, 0}},
        {"1 s", 1, {0x81, 0, 0, 0, 0, 0}},
        {"2 s", 2, {0x82, 0, 0, 0, 0, 0}},
        {"5 s", 5, {0x83, 0, 0, 0, 0, 0x20}},
        {"10 s", 10, {0x84, 0, 0, 0, 0, 0x20}},
        {"30 s", 30, {0x85, 0, 0, 0, 0, 0x70}},
        {"1 min", 60, {0x86, 0, 0, 0, 0, 0x70}},
        {"2 min", 120, {0x87, 0, 0, 0, 0, 0x70}},
        {"5 min", 300, {0x89, 0, 0, 0, 0, 0x16}},
        {"10 min", 600, {0x8A, 0, 0, 0, 0, 0x16}},
        {"20 min", 1200, {0x8B, 0, 0, 0, 0, 0x16}},
        {"30 min", 1800, {0x8B, 0, 0, 0, 0, 0x61}},
    };
    const QStringList texte = ZeitbasisTexte();
    // Ends the test on a mismatch, since the loop indexes texte up to ZeitbasisAnzahl.
    ASSERT_EQ(texte.size(), ZeitbasisAnzahl);
    for (int32_t i = 0; i < ZeitbasisAnzahl; ++i) {
        EXPECT_EQ(texte[i], QString::fromLatin1(liste[i].text));
        const long double w = ZeitbasisWert(i);
        // Value and bytes must agree exactly in both directions, so that loading and saving a
        // record leaves its bytes as they were.
        EXPECT_EQ(w, Real48Wert(liste[i].bytes)) << liste[i].text;
        EXPECT_EQ(Real48Aus(w), liste[i].bytes) << liste[i].text;
        // Only this comparison has a tolerance, relative to the value: a Real48 has a 40-bit
        // mantissa and misses a number like 0.001 by up to about 1e-12 of its size.
        EXPECT_NEAR(double(w), double(liste[i].wert), double(std::fabs(liste[i].wert)) * 1e-11) << liste[i].text;

        // The record carries the same six bytes and the index as two little-endian bytes.
        TBTIntegrierer b;
        b.CBTimebaseIndex = int16_t(i);
        b.Timebase = w;
        const QByteArray d = SkSchreibe(b);
        // The time base and the index fill the eight bytes before the last three: the base starts
        // at size - 11, the index at size - 5.
        EXPECT_EQ(d.mid(d.size() - 3 - 8, 6), QByteArray(reinterpret_cast<const char*>(liste[i].bytes.data()), 6));
        QByteArray index(2, '\0');
        index[0] = char(i);
        EXPECT_EQ(d.mid(d.size() - 3 - 2, 2), index);
        TBTIntegrierer c;
        ASSERT_TRUE(SkLese(c, d));
        EXPECT_EQ(c.Timebase, w);
        EXPECT_EQ(c.CBTimebaseIndex, i);
    }
    // An index just outside either end gives -1, the same value as the "Max" entry.
    EXPECT_EQ(ZeitbasisWert(-1), -1);
    EXPECT_EQ(ZeitbasisWert(ZeitbasisAnzahl), -1);
}

// The unit step through four equal first-order stages.
long double filterSprung(long double w, long double t)
{
    const long double wt = w * t;
    // Adds up 1 + wt + wt^2/2 + wt^3/6. Each term comes from the one before by a factor wt / (n +
    // 1), which spares powers and factorials. At t = 0 the sum is 1 and the result 0.
    long double summe = 0, glied = 1;
    for (int n = 0; n < 4; ++n) {
        summe += glied;
        glied *= wt / (n + 1);
    }
    return 1 - std::exp(-wt) * summe;
}

TEST(Filter, StepResponseFollowsFourStagesAndStaysBoundedOnSlowPasses)
{
    platform::ScopedFakeClock uhr;
    // The filter measures time in clock ticks, so the frequency used to turn them into seconds
    // must be that of the fake clock.
    QPCFrequenz = uhr.clock.frequency();
    const struct {
        long double fo;  // Hz
        int64_t hMs;
        double toleranz;
    } zeilen[] = {{10, 1, 1e-12}, {1, 1, 1e-12}, {1, 50, 1e-12}, {10, 50, 1e-12}};
    for (const auto& z : zeilen) {
        TFilter f;
        f.Aktiv = true;
        f.wGrenz = z.fo * 2 * 3.14159265358979323846L;
        // Called before the first advance, so that the filter starts where the formula has t = 0.
        f.Reset();
        for (int64_t t = z.hMs; t <= 2000; t += z.hMs) {
            uhr.clock.advanceMs(z.hMs);
            const long double y = f.CalcOutput(1);
            // Compares at multiples of 50 ms, which the 1 ms and the 50 ms passes both reach.
            if (t % 50 == 0) {
                ASSERT_NEAR(double(y), double(filterSprung(f.wGrenz, t / 1000.0L)), z.toleranz) << z.fo << " Hz, h " << z.hMs << ", t " << t;
            }
        }
    }
    // Passes of 500 ms at 10 Hz (k about 31): every stage stays between input and start.
    TFilter f;
    f.Aktiv = true;
    f.Reset();
    long double alt = 0;
    for (int i = 0; i < 10; ++i) {
        uhr.clock.advanceMs(500);
        const long double y = f.CalcOutput(1);
        // With k about 31, a plain step y += k * (x - y) would shoot far past the input. A rising
        // output that stays at or below 1 rules that out.
        EXPECT_GE(y, alt);
        EXPECT_LE(y, 1.0L);
        alt = y;
    }
    EXPECT_NEAR(double(alt), 1.0, 1e-9);

    // Inactive: the input passes and the mark stays.
    TFilter aus;
    aus.Filter_T = 7;
    EXPECT_EQ(aus.CalcOutput(3.25L), 3.25L);
    EXPECT_EQ(aus.Filter_T, 7);
    QPCFrequenz = 0;
}

TEST(Filter, RecordAndOrderFromRecordsAreKeptInRange)
{
    const struct {
        int32_t gespeichert, gelesen;
    } faelle[] = {{4, 4}, {8, 8}, {1000, 8}, {-5, 0}};
    for (const auto& f : faelle) {
        TBTDifferenzierer a;
        a.Filter.Aktiv = true;
        a.Filter.wGrenz = 12.5L;
        a.Filter.Ordnung = f.gespeichert;
        TBTDifferenzierer b;
        ASSERT_TRUE(SkLese(b, SkSchreibe(a)));
        EXPECT_TRUE(b.Filter.Aktiv);
        EXPECT_EQ(b.Filter.wGrenz, 12.5L);
        EXPECT_EQ(b.Filter.Ordnung, f.gelesen);
        // Filling the stages with 1 shows which ones Reset clears. With order 4, stages 0 to 3
        // turn to 0 and 4 to 7 keep the 1; with order 0 none changes.
        for (long double& s : b.Filter.FilterOut)
            s = 1;
        b.Filter.Reset();
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(b.Filter.FilterOut[i], i < f.gelesen ? 0 : 1);
    }
}

} // namespace
