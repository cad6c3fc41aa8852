/*
 * Drives the time-dependent analog components with a fake clock and compares their outputs with
 * closed-form results. The ZeitAufbau bench wires one component to a source, starts the run and
 * then advances time in passes of chosen width, so a test sets input levels, steps the clock and
 * reads the first output pin. Index 0 stands for continuous operation and higher indices for a
 * sampling grid, and several tests run both because the two follow different rules for stalls and
 * limits. The remaining tests cover old records, retained state, class registration and the
 * settings dialog.
 */
#include "components/analog/zeitglieder.h"

#include "../logic/schaltkreis_testhelper.h"
#include "components/analog/analogregister.h"
#include "core/klassenregister.h"
#include "platform/inifile.h"
#include "base/real48.h"

#include <QtEndian>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace {

constexpr int64_t ms = 1'000'000; // ns

// A record as files of older versions hold it: one output, no pin flags below version 3, no
// name below 40; then the time-base part and, when given, a filter record.
QByteArray zeitAltDatensatz(int32_t ein, uint8_t version, long double periode, int16_t index, const TFilter* filter)
{
    // The layout must follow the reader's order field by field, because the format carries no
    // names: a missing or extra field for the given version would shift all that follows.
    QByteArray d;
    QBuffer buf(&d);
    buf.open(QIODevice::WriteOnly);
    {
        TWriter w(buf);
        w.WriteInteger(int32_t(0));
        w.WriteInteger(int32_t(100));
        w.WriteInteger(int32_t(100));
        w.WriteInteger(ein);
        w.WriteInteger(int32_t(1));
        w.WriteBoolean(false);
        // One flag per pin, inputs plus the single output: a record with four inputs carries five
        // of them.
        if (version >= 3)
            for (int32_t i = 0; i < ein + 1; ++i)
                w.WriteBoolean(false);
        if (version >= 40) {
            w.WriteBoolean(false);
            w.WriteString(QString());
        }
        // The period is stored as a 48-bit real. A value that cannot be converted becomes zero
        // instead of stopping the test.
        const TReal48 tb = Real48Aus(periode).value_or(TReal48{});
        w.Write(tb.data(), 6);
        // Written as two raw bytes, so the byte order is fixed here and does not depend on the
        // host.
        const int16_t le = qToLittleEndian(index);
        w.Write(&le, 2);
        if (filter)
            filter->WriteToStream(w);
        w.WriteInteger(int32_t(4711));
    }
    return d;
}

// Old lists began at "100 ms", which is index 7 today, so a stored 3 becomes 3 + 7 = 10 in version
// 2 and stays 3 in version 3. The period is not recomputed from the shifted index: it still equals
// the value for entry 3, so index and period may disagree after loading an old file.
TEST(Zeitglieder, OldRecords)
{
    // Below version 3 the stored index counts from "100 ms"; the period is taken as stored.
    TBTPT1 p;
    ASSERT_TRUE(SkLese(p, zeitAltDatensatz(4, 2, ZeitbasisWert(3), 3, nullptr), 2));
    EXPECT_EQ(p.CBTimebaseIndex, 10);
    EXPECT_EQ(p.Timebase, ZeitbasisWert(3));
    TBTPT1 p3;
    ASSERT_TRUE(SkLese(p3, zeitAltDatensatz(4, 3, ZeitbasisWert(3), 3, nullptr), 3));
    EXPECT_EQ(p3.CBTimebaseIndex, 3);

    // The differentiator's filter from version 40 on, the DT1's from 45 on.
    TFilter f;
    f.Aktiv = true;
    f.wGrenz = 3;
    TBTDifferenzierer d39;
    // A record without a filter part must leave the filter off with a corner of 2 * pi * 10 =
    // 62.83 rad/s, that is 10 Hz. The record written with f then shows that stored values replace
    // these.
    ASSERT_TRUE(SkLese(d39, zeitAltDatensatz(2, 39, -1, 0, nullptr), 39));
    EXPECT_FALSE(d39.Filter.Aktiv);
    EXPECT_NEAR(double(d39.Filter.wGrenz), 62.83185307179586, 1e-12);
    TBTDifferenzierer d40;
    ASSERT_TRUE(SkLese(d40, zeitAltDatensatz(2, 40, -1, 0, &f), 40));
    EXPECT_TRUE(d40.Filter.Aktiv);
    EXPECT_EQ(d40.Filter.wGrenz, 3);
    TBTDT1 t44;
    ASSERT_TRUE(SkLese(t44, zeitAltDatensatz(3, 44, -1, 0, nullptr), 44));
    EXPECT_FALSE(t44.TheFilter.Aktiv);
    TBTDT1 t45;
    ASSERT_TRUE(SkLese(t45, zeitAltDatensatz(3, 45, -1, 0, &f), 45));
    EXPECT_TRUE(t45.TheFilter.Aktiv);
}

// One component wired input for input to a source; the run is started.
template <class T> struct ZeitAufbau {
    // The circuit has to be declared before q and b: members are initialised in declaration order,
    // and both references are obtained from s.
    Schaltkreis s;
    SkQuelle& q;
    T& b;
    explicit ZeitAufbau(int16_t index = 0) : q(s.Quelle(6)), b(s.Neu<T>())
    {
        // Index and period are separate fields, so both are set, and this happens before Start so
        // that the run begins with the wanted grid.
        b.CBTimebaseIndex = index;
        b.Timebase = ZeitbasisWert(index);
        for (int32_t i = 0; i < b.EingangsAnz(); ++i)
            Schaltkreis::Verbinde(q, i, b, i);
        s.Start();
    }
    // Fills the source from output 0 upwards. Outputs beyond the end of the list keep their
    // earlier level, so a short list changes only the first inputs. The source has six outputs,
    // which bounds the length of the list.
    void Setze(std::initializer_list<long double> ein)
    {
        int32_t i = 0;
        for (long double x : ein)
            q.SetzeWert(i++, x);
    }
    long double Y() const { return b.A_Pin[0]->Value; }
    // Passes of hNs until the fake time since start reaches tNs.
    void Bis(int64_t tNs, int64_t hNs)
    {
        // The target is a time since the start, not a duration: Bis(200 ms) followed by Bis(1200
        // ms) runs 1000 ms more. A pass that would overshoot is not taken, so a remainder smaller
        // than hNs is left over. hNs must be positive, or the loop never ends.
        while (s.ZeitNs() + hNs <= tNs)
            s.Schritt(hNs);
    }
};

TEST(Integrierer, ContinuousAndSampledWithStall)
{
    // Input 2 held for 1.5 s integrates to 3.0 whatever the pass width, which shows that the
    // elapsed time is used and not the number of passes. The 5 on the second input keeps /RST
    // high.
    for (int64_t h : {1 * ms, 50 * ms}) {
        ZeitAufbau<TBTIntegrierer> a;
        a.Setze({2, 5});
        a.Bis(1500 * ms, h);
        EXPECT_NEAR(double(a.Y()), 3.0, 1e-9) << h;
    }
    ZeitAufbau<TBTIntegrierer> a(10); // "1 s"
    a.Setze({1, 5});
    // Only the grid points at 1, 2 and 3 s have passed at 3.5 s, each adding 1 * 1 s, so the sum
    // is exactly 3.
    a.Bis(3500 * ms, 50 * ms);
    EXPECT_EQ(a.Y(), 3);
    // After a stall of 5 s each of the next passes takes one period.
    a.s.Schritt(5000 * ms);
    EXPECT_EQ(a.Y(), 4);
    // The stall moved the clock from 3.5 to 8.5 s, so grid points 4 to 8 are due. The long pass
    // takes the first and each short pass one more, until the sum is 8 at 8.7 s. The pass at 8.75
    // s adds nothing because the next point is 9 s.
    for (int k = 5; k <= 8; ++k) {
        a.s.Schritt(50 * ms);
        EXPECT_EQ(a.Y(), k);
    }
    a.s.Schritt(50 * ms);
    EXPECT_EQ(a.Y(), 8) << "caught up with the grid";
}

TEST(Integrierer, ResetInputHoldsZeroAndMovesTheMark)
{
    ZeitAufbau<TBTIntegrierer> a;
    a.b.E_Pin[1]->ConnectedTo = nullptr; // open: runs
    a.Setze({1});
    a.Bis(200 * ms, 10 * ms);
    EXPECT_NEAR(double(a.Y()), 0.2, 1e-12);
    Schaltkreis::Verbinde(a.q, 1, a.b, 1);
    a.Setze({1, 0});
    a.Bis(1200 * ms, 10 * ms);
    EXPECT_EQ(a.Y(), 0);
    // The integrator was held from 0.2 to 1.2 s. Had the time mark stayed at 0.2 s, this pass
    // would add 1.01 and not 0.01.
    a.Setze({1, 5});
    a.s.Schritt(10 * ms);
    EXPECT_NEAR(double(a.Y()), 0.01, 1e-12) << "only the time since the release counts";
}

TEST(Differenzierer, SampledRampKeepsItsGridOverThousandsOfSamples)
{
    // The input rises by 3 per second, so every sampled slope should be 3. A change of Loop is
    // taken as the sign that a sample happened, since the output itself hardly moves between
    // samples.
    ZeitAufbau<TBTDifferenzierer> a(7); // "100 ms"
    int64_t proben = 0;
    int32_t loop = a.b.Loop;
    // Runs 10 ms past the 2500th grid point, leaving room for a last sample that falls just behind
    // its mark.
    for (int64_t t = 1; t <= 250'010; ++t) {
        a.Setze({3.0L * t / 1000, 5});
        a.s.Schritt(ms);
        if (a.b.Loop != loop) {
            ++proben;
            loop = a.b.Loop;
            // The 48-bit period lies a little above 100 ms, so the first sample comes at 101 ms
            // and sees 0.303; later ones span exactly one grid step.
            ASSERT_NEAR(double(a.Y()), 3.0, proben == 1 ? 0.05 : 1e-6) << t;
            ASSERT_LT(t % 100, 2) << "a sample between grid points, at " << t << " ms";
        }
        if (t == 150) {
            EXPECT_EQ(proben, 1);
        }
    }
    EXPECT_EQ(proben, 2500) << "no sample lost when the mark moves on";
}

// Slopes are the input change over the elapsed time: 0.5 / 0.01 s = 50. The pass without elapsed
// time must neither divide by zero nor take over the new input. Because 0.5 is still the
// remembered value, the next pass gives (7 - 0.5) / 0.01 s = 650; had 7 been stored, it would give
// 0.
TEST(Differenzierer, ContinuousSlopeAndPassWithoutTime)
{
    ZeitAufbau<TBTDifferenzierer> a;
    a.Setze({0, 5});
    a.s.Schritt(10 * ms);
    a.Setze({0.5L, 5});
    a.s.Schritt(10 * ms);
    EXPECT_NEAR(double(a.Y()), 50.0, 1e-9);
    a.Setze({7, 5});
    a.s.Pass(); // no time has passed
    EXPECT_NEAR(double(a.Y()), 50.0, 1e-9);
    a.s.Schritt(10 * ms);
    EXPECT_NEAR(double(a.Y()), 650.0, 1e-6);
    a.Setze({7, 0});
    a.s.Schritt(10 * ms);
    EXPECT_EQ(a.Y(), 0);
    // The reset clears the remembered input as well as the output, so the next slope is measured
    // from 0.
    EXPECT_EQ(a.b.AlterWert, 0);
}

TEST(Differenzierer, FilteredStepAndRecordVersions)
{
    ZeitAufbau<TBTDifferenzierer> a;
    a.b.Filter.Aktiv = true;
    a.b.Filter.wGrenz = 2 * 3.14159265358979323846L; // 1 Hz
    // The bench has already started the run with the old filter settings, so the component is
    // reset once more after they change.
    a.b.Reset();
    a.Setze({1, 5});
    a.Bis(3000 * ms, ms);
    const long double xf = a.b.AlterWert;
    const long double wt = a.b.Filter.wGrenz * 3;
    // Step response of four equal first-order low-passes in series. At 3 s and 1 Hz, wt is about
    // 18.85 and the result still lies about 8.5e-6 below 1, far more than the tolerance, so the
    // comparison does check the filter and not just its final value.
    const long double soll = 1 - std::exp(-wt) * (1 + wt + wt * wt / 2 + wt * wt * wt / 6);
    EXPECT_NEAR(double(xf), double(soll), 1e-12);

    // A slow pass with the filter on: the slope stays that of a signal within 0..1.
    ZeitAufbau<TBTDifferenzierer> b;
    b.b.Filter.Aktiv = true;
    b.b.Reset();
    b.Setze({1, 5});
    // If the filtered value stays within 0..1, it can change by at most 1 in a 0.5 s pass, hence
    // the slope limit of 1 / 0.5 = 2. An unstable filter step would leave these bounds.
    for (int i = 0; i < 6; ++i) {
        b.s.Schritt(500 * ms);
        EXPECT_GE(b.b.AlterWert, 0);
        EXPECT_LE(b.b.AlterWert, 1);
        EXPECT_LE(std::fabs(double(b.Y())), 2.0);
    }

}

TEST(PT1, StepResponseAgainstClosedForm)
{
    // With X = 1, P = 2 and 1/T1 = 1 the expected output is 2 * (1 - exp(-t)), for example 0.787
    // after 0.5 s. Wider steps approximate the curve more coarsely, so each row has its own
    // tolerance; in the sampled row the grid sets the step, and 1 ms passes do not refine it.
    const struct {
        int16_t index;
        int64_t h;
        double toleranz;
    } zeilen[] = {{0, 1 * ms, 2e-3}, {0, 50 * ms, 3e-2}, {6, 1 * ms, 6e-2}};
    for (const auto& z : zeilen) {
        ZeitAufbau<TBTPT1> a(z.index);
        a.Setze({1, 2, 1, 5});
        for (int64_t t : {500, 1000, 3000}) {
            a.Bis(t * ms, z.h);
            EXPECT_NEAR(double(a.Y()), 2 * (1 - std::exp(-t / 1000.0)), z.toleranz) << z.index << " " << z.h << " " << t;
        }
    }
    // The continuous state stops at 1e12; sampled it does not.
    ZeitAufbau<TBTPT1> c;
    c.Setze({1e15L, 2, 1, 5});
    c.s.Schritt(1000 * ms);
    // The limit applies to the state before the gain, so with P = 2 the output pin may show 2e12.
    EXPECT_EQ(c.b.Ausgang, 1e12L);
    EXPECT_EQ(c.Y(), 2e12L);
    ZeitAufbau<TBTPT1> s(10);
    s.Setze({1e15L, 2, 1, 5});
    s.s.Schritt(1000 * ms);
    // One period of 1 s with 1/T1 = 1 covers the whole distance to the input in a single step, so
    // the state lands on 1e15 itself.
    EXPECT_NEAR(double(s.b.Ausgang), 1e15, 1e3);
    s.Setze({1e15L, 2, 1, 0});
    s.s.Schritt(1000 * ms);
    EXPECT_EQ(s.Y(), 0);
}

// Closed form of the unit step for natural frequency w and damping D, with gain 1. The overdamped
// branch starts correctly at 0: for t = 0 it gives 1 + (s2 - s1) / (s1 - s2) = 0.
long double pt2Sprung(long double w, long double D, long double t)
{
    if (D < 1) {
        const long double r = std::sqrt(1 - D * D), wd = w * r;
        return 1 - std::exp(-D * w * t) * (std::cos(wd * t) + D / r * std::sin(wd * t));
    }
    // Needs its own branch, because r would be 0 in both other formulas and they divide by it. The
    // exact comparison works since the callers pass the literal 1.0L.
    if (D == 1)
        return 1 - std::exp(-w * t) * (1 + w * t);
    const long double r = std::sqrt(D * D - 1), s1 = -w * (D - r), s2 = -w * (D + r);
    return 1 + (s2 * std::exp(s1 * t) - s1 * std::exp(s2 * t)) / (s1 - s2);
}

TEST(PT2, UnderCriticallyAndOverDampedSteps)
{
    // Each damping gets a fresh bench, so no state carries over. The inputs are X, P, 1/T, D and
    // /RST in pin order.
    for (long double D : {0.1L, 0.5L, 1.0L, 2.0L}) {
        ZeitAufbau<TBTPT2> a;
        a.Setze({1, 1, 10, D, 5});
        long double spitze = 0;
        for (int64_t t = 1; t <= 2000; ++t) {
            a.s.Schritt(ms);
            spitze = std::max(spitze, a.Y());
            if (t % 50 == 0) {
                ASSERT_NEAR(double(a.Y()), double(pt2Sprung(10, D, t / 1000.0L)), 2e-2) << double(D) << " at " << t;
            }
        }
        // The first overshoot of a weakly damped step is 1 + exp(-pi * D / sqrt(1 - D * D)), which
        // gives 1.73 for D = 0.1.
        if (D == 0.1L) {
            EXPECT_NEAR(double(spitze), 1.73, 0.02);
        }
        if (D >= 1) {
            EXPECT_LE(spitze, 1.0L) << double(D);
        }
    }
    // Sampled, a runaway (negative damping) stops at the limit; continuous it does not.
    ZeitAufbau<TBTPT2> s(1);
    s.Setze({1, 1, 10, -5, 5});
    s.Bis(20000 * ms, 10 * ms);
    EXPECT_LE(std::fabs(s.b.Int1Ausgang), TBTPT2::Grenze);
    EXPECT_LE(std::fabs(s.b.Int2Ausgang), TBTPT2::Grenze);
    // Equality proves that the runaway really reached the limit; the two upper bounds above would
    // also hold for a state that never grew.
    EXPECT_EQ(std::fabs(s.b.Int2Ausgang), TBTPT2::Grenze);
}

TEST(DT1, JumpThenDecayAndStepsItCannotTake)
{
    ZeitAufbau<TBTDT1> a;
    a.Setze({0, 1, 0.5L});
    a.s.Schritt(ms);
    EXPECT_EQ(a.Y(), 0);
    a.Setze({1, 1, 0.5L});
    a.s.Schritt(ms);
    // The first step after a jump divides by T1 plus the pass width: 1 / 0.501 is about 1.996, not
    // the ideal 2. The decay is then measured relative to this value and falls with T1 = 500 ms.
    const long double sprung = 1 / (0.5L + 0.001L);
    EXPECT_NEAR(double(a.Y()), double(sprung), 1e-9);
    for (int64_t t = 1; t <= 1500; ++t) {
        a.s.Schritt(ms);
        if (t % 100 == 0) {
            ASSERT_NEAR(double(a.Y() / sprung), std::exp(-t / 500.0), 3e-3) << t;
        }
    }
    const long double vorher = a.Y();
    a.Setze({2, 1, 0.5L});
    a.s.Pass(); // no time passed
    EXPECT_EQ(a.Y(), vorher);
    // The negative T1 cancels the 1 ms pass, so the divisor vanishes. As with a pass without time,
    // the output must keep its last value and not become infinite.
    a.Setze({2, 1, -0.001L}); // T1 + dt = 0
    a.s.Schritt(ms);
    EXPECT_EQ(a.Y(), vorher);
    EXPECT_TRUE(std::isfinite(double(a.Y())));
}

TEST(DT1, FilterStartsFreshWithEveryRun)
{
    ZeitAufbau<TBTDT1> a;
    a.b.TheFilter.Aktiv = true;
    a.Setze({1, 1, 0.5L});
    // Two seconds with input 1 charge the filter, so anything left over from this run would show
    // up in the next one.
    a.Bis(2000 * ms, ms);
    a.s.Stop();
    EXPECT_EQ(a.Y(), 0);
    // A long pause, then a run whose input stays 0: without a fresh filter its first step would
    // measure the whole pause and drive the output from the old state.
    a.s.uhr.clock.advanceMs(100'000);
    a.Setze({0, 1, 0.5L});
    a.s.Start();
    a.s.Schritt(ms);
    EXPECT_NEAR(double(a.b.TheFilter.FilterOut[3]), 0.0, 1e-12);
    EXPECT_LT(std::fabs(double(a.Y())), 1e-6);
}

TEST(Zeitglieder, RetainedState)
{
    QTemporaryDir dir;
    platform::IniFile f(dir.filePath(QStringLiteral("x_Default.set")));
    Schaltkreis s;
    auto& i = s.Neu<TBTIntegrierer>();
    auto& p1 = s.Neu<TBTPT1>();
    auto& p2 = s.Neu<TBTPT2>();
    auto& d1 = s.Neu<TBTDT1>();
    // Each state gets a different value, so that a swapped section or key, such as the two PT2
    // integrators, is noticed.
    i.Ausgang = 1.5L;
    p1.Ausgang = 2.5L;
    p2.Int1Ausgang = -3;
    p2.Int2Ausgang = 4;
    d1.Ausgang = 0.25L;
    for (auto& b : s.teile)
        b->SaveStandby(f, QStringLiteral("P"));
    EXPECT_EQ(f.readFloat(QStringLiteral("P.INT1"), QStringLiteral("Value"), 0), 1.5);
    EXPECT_EQ(f.readFloat(QStringLiteral("P.PT2-1"), QStringLiteral("Value1"), 0), -3);
    s.Start();
    // Loading comes after Start, and the output pins show the loaded state at once, with no pass
    // in between.
    for (auto& b : s.teile)
        EXPECT_TRUE(b->LoadStandby(f, QStringLiteral("P"), false));
    EXPECT_EQ(i.A_Pin[0]->Value, 1.5L);
    EXPECT_EQ(p1.A_Pin[0]->Value, 2.5L) << "the state, before the gain";
    EXPECT_EQ(p2.Int1Ausgang, -3);
    EXPECT_EQ(p2.A_Pin[0]->Value, 4);
    EXPECT_EQ(d1.A_Pin[0]->Value, 0.25L);
    // Nothing is stored under this prefix: loading still reports success and the state is zero.
    TBTPT2 leer;
    EXPECT_TRUE(leer.LoadStandby(f, QStringLiteral("Q"), false));
    EXPECT_EQ(leer.Int2Ausgang, 0);
}

TEST(Zeitglieder, ClassesPinsRecordsAndDialog)
{
    // The classes must be registered before the factory below can create them by name.
    RegisterAnalogBauteile();
    SkSprache sprache;
    struct Fall {
        const char* klasse;
        const char* praefix;
        const char* bibo;
        int32_t hilfe;
        std::vector<const char*> ein;
        const char* aus;
    };
    const Fall faelle[] = {
        {"TBTIntegrierer", "INT", "Integrierer", 18485, {"E", "/RST"}, "A"},
        {"TBTDifferenzierer", "DIF", "Differenzierer", 18490, {"X", "/RST"}, "Y"},
        {"TBTPT1", "PT1-", "PT1", 18838, {"X", "P", "1/T1", "/RST"}, "Y"},
        {"TBTPT2", "PT2-", "PT2", 18841, {"X", "P", "1/T", "D", "/RST"}, "Y"},
        {"TBTDT1", "DT1-", "DT1", 18842, {"X", "KD", "T1"}, "Y"},
    };
    for (const Fall& f : faelle) {
        std::unique_ptr<TBauteil> b(BauteilKlassen().Create(QString::fromLatin1(f.klasse)));
        auto* z = dynamic_cast<TBTZeitBT*>(b.get());
        ASSERT_NE(z, nullptr) << f.klasse;
        EXPECT_EQ(z->Praefix, QString::fromLatin1(f.praefix));
        EXPECT_EQ(z->BiboName(), QString::fromUtf8(f.bibo));
        EXPECT_EQ(z->HelpContext, f.hilfe);
        EXPECT_TRUE(z->HasteDialog);
        EXPECT_EQ(z->Timebase, -1);
        ASSERT_EQ(z->EingangsAnz(), int32_t(f.ein.size())) << f.klasse;
        ASSERT_EQ(z->AusgangsAnz(), 1);
        for (size_t i = 0; i < f.ein.size(); ++i)
            EXPECT_EQ(z->E_Pin[i]->Text.str(), QString::fromLatin1(f.ein[i])) << f.klasse;
        EXPECT_EQ(z->A_Pin[0]->Text.str(), QString::fromLatin1(f.aus));
        // Entry 12 means 5 s. A second object of the same class reads the record back, so index
        // and period both have to survive the trip.
        z->CBTimebaseIndex = 12;
        z->Timebase = ZeitbasisWert(12);
        std::unique_ptr<TBauteil> c(BauteilKlassen().Create(QString::fromLatin1(f.klasse)));
        ASSERT_TRUE(SkLese(*c, SkSchreibe(*b))) << f.klasse;
        EXPECT_EQ(dynamic_cast<TBTZeitBT*>(c.get())->CBTimebaseIndex, 12);
        EXPECT_EQ(dynamic_cast<TBTZeitBT*>(c.get())->Timebase, 5);
        // A record whose pin count does not fit the class must be refused with an exception and
        // not be read with shifted pins.
        z->SetEingangsAnz(z->EingangsAnz() + 1);
        EXPECT_THROW(SkLese(*c, SkSchreibe(*b)), EReadError) << f.klasse;
    }
    sprache.Setze(1);
    EXPECT_EQ(TBTIntegrierer().BiboName(), QStringLiteral("Integral"));
    sprache.Setze(2);
    EXPECT_EQ(TBTDifferenzierer().BiboName(), QStringLiteral("Différentiel"));
    sprache.Setze(0);

    // The dialog: the chosen entry sets the period; every close takes the corner frequency
    // from its text.
    TBTDifferenzierer dif;
    SkriptDialog dlg;
    dlg.Skript([](TPropSheet& sh) {
        SkriptDialog::Zeile<TComboProp>(sh, QStringLiteral("Abtastrate"))->SetItemIndex(9);
        SkriptDialog::Zeile<TCheckProp>(sh, QStringLiteral("Aktivieren"))->SetChecked(true);
        SkriptDialog::Zeile<TEditProp>(sh, QStringLiteral("Filter fo [Hz]"))->SetText(QStringLiteral("2"));
    }, true);
    EXPECT_EQ(dif.ShowDlg(), 1);
    EXPECT_EQ(dif.CBTimebaseIndex, 9);
    EXPECT_EQ(dif.Timebase, 0.5L);
    EXPECT_TRUE(dif.Filter.Aktiv);
    // The dialog takes hertz but the filter holds radians per second: 2 Hz becomes 2 * pi * 2 = 4
    // * pi.
    EXPECT_NEAR(double(dif.Filter.wGrenz), 4 * 3.141592653589793, 1e-12);
    // This close is not confirmed, so the choice of entry 3 is dropped and both index and period
    // keep the values of entry 9.
    dlg.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TComboProp>(sh, QStringLiteral("Abtastrate"))->SetItemIndex(3); }, false);
    EXPECT_EQ(dif.ShowDlg(), 2);
    EXPECT_EQ(dif.CBTimebaseIndex, 9);
    EXPECT_EQ(dif.Timebase, 0.5L);
}

} // namespace
