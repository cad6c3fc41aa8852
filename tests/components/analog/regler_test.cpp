/*
 * Drives the analog controllers (P, PI, PD, PID and two-position) inside a simulated circuit and
 * compares their output with values worked out by hand. One source feeds the controller inputs; a
 * test sets them, then either moves the simulated clock on with Schritt or repeats a pass at the
 * same time with Pass, and reads the first output pin. The order matters: an error set before a
 * step counts for the whole of that step. Further tests cover the state kept across stop and
 * reload, the class registry, the stream record and the dialog.
 */
#include "components/analog/regler.h"

#include "../logic/schaltkreis_testhelper.h"
#include "components/analog/analogregister.h"
#include "core/klassenregister.h"
#include "platform/inifile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <memory>

namespace {

constexpr int64_t msR = 1'000'000; // ns

// The circuit is declared before the two references because they are bound to parts it creates in
// the initialiser list.
template <class T> struct ReglerAufbau {
    Schaltkreis s;
    SkQuelle& q;
    T& b;
    explicit ReglerAufbau(int16_t index = 0) : q(s.Quelle(6)), b(s.Neu<T>())
    {
        b.CBTimebaseIndex = index;
        // The index and its period are set as a pair, and before Start, so that the first interval
        // already runs on the chosen base.
        b.Timebase = ZeitbasisWert(index);
        for (int32_t i = 0; i < b.EingangsAnz(); ++i)
            Schaltkreis::Verbinde(q, i, b, i);
        s.Start();
    }
    // Fills the inputs from index 0 upward; inputs beyond the list keep their last value, so a
    // one-element list changes just the first input.
    void Setze(std::initializer_list<long double> ein)
    {
        int32_t i = 0;
        for (long double x : ein)
            q.SetzeWert(i++, x);
    }
    long double Y() const { return b.A_Pin[0]->Value; }
};

TEST(Regler, ProportionalInSamePass)
{
    ReglerAufbau<TBT_P_Regler> a;
    // The inputs are set point, actual value and gain: (5 - 3) * 2 = 4, reached without any time
    // passing.
    a.Setze({5, 3, 2});
    a.s.Pass();
    EXPECT_EQ(a.Y(), 4);
}

TEST(Regler, PiWindsUpToTheLimitAndFallsAtOnce)
{
    ReglerAufbau<TBT_PI_Regler> a;
    a.b.IntMax = 3;
    // With KP 0 and KI 1 the error 2 integrates to 2 after 1000 steps of 1 ms; a second second
    // would give 4 but for the limit of 3.
    a.Setze({2, 0, 0, 1, 5});
    for (int t = 1; t <= 1000; ++t)
        a.s.Schritt(msR);
    EXPECT_NEAR(double(a.Y()), 2.0, 1e-9);
    for (int t = 1; t <= 1000; ++t)
        a.s.Schritt(msR);
    EXPECT_EQ(a.Y(), 3) << "held at IntMax";
    // The error turns to -2, so 10 ms take 0.02 off. Had the integral run on to 4 internally, the
    // output would still stand at 3.
    a.Setze({0, 2, 0, 1, 5});
    a.s.Schritt(10 * msR);
    EXPECT_NEAR(double(a.Y()), 3 - 0.02, 1e-9) << "no integral beyond the limit to unwind";

    // "/RST" low: KP e + IntDefault in every pass on "Max"; a fixed base holds the output.
    a.b.IntMax = 10;
    a.b.IntDefault = 0.5L;
    // The error is 4 - 2 = 2, so the proportional part is 1.5 * 2 = 3, to which IntDefault adds
    // 0.5.
    a.Setze({4, 2, 1.5L, 1, 0});
    a.s.Schritt(10 * msR);
    EXPECT_NEAR(double(a.Y()), 3.0 + 0.5, 1e-12);
    ReglerAufbau<TBT_PI_Regler> f(10);
    f.Setze({1, 0, 0, 1, 5});
    const long double T = f.b.Timebase;
    ASSERT_GT(T, 0);
    // One and a half periods pass, yet only the whole one is integrated: 1 * T. The half left over
    // counts towards the next period.
    f.s.Schritt(int64_t(1.5L * T * 1000) * msR);
    EXPECT_NEAR(double(f.Y()), double(T), 1e-9) << "a computation counts one period";
    // A stall of three periods is caught up one period a pass: three periods' worth in all.
    f.s.Schritt(int64_t(3 * T * 1000) * msR);
    f.s.Pass();
    f.s.Pass();
    f.s.Pass();
    EXPECT_NEAR(double(f.Y()), double(4 * T), 1e-9);
    // A gain of 7 would show at once if the fixed base let the reset value through.
    f.Setze({1, 0, 7, 1, 0});
    f.s.Schritt(int64_t(2 * T * 1000) * msR);
    EXPECT_NEAR(double(f.Y()), double(4 * T), 1e-9) << "held while /RST is low";
}

TEST(Regler, PdAndPidDerivativeStepAndPassesWithoutTime)
{
    ReglerAufbau<TBT_PD_Regler> a;
    a.Setze({0, 0, 2, 1});
    a.s.Schritt(10 * msR);
    // The error jumps by 1 within 10 ms: 2 * 1 + 1 * (1 / 0.01) = 102. In the next step it no
    // longer changes, so the derivative vanishes and 2 remains.
    a.Setze({1, 0, 2, 1});
    a.s.Schritt(10 * msR);
    EXPECT_NEAR(double(a.Y()), 2 + 1 / 0.01, 1e-9);
    a.s.Schritt(10 * msR);
    EXPECT_NEAR(double(a.Y()), 2.0, 1e-9);
    // A derivative over zero elapsed time would divide by zero, so the output has to stay at 2
    // although the error is now 3.
    a.Setze({3, 0, 2, 1});
    a.s.Pass(); // no time has passed: kept
    EXPECT_NEAR(double(a.Y()), 2.0, 1e-9);

    ReglerAufbau<TBT_PID_Regler> p;
    p.b.IntMax = 1e6L;
    p.Setze({0, 0, 2, 0, 1, 5});
    p.s.Schritt(10 * msR);
    // KI is 0 here, which leaves the same sum as for the PD controller, 102.
    p.Setze({1, 0, 2, 0, 1, 5});
    p.s.Schritt(10 * msR);
    EXPECT_NEAR(double(p.Y()), 2 + 1 / 0.01, 1e-9);
    p.s.Pass();
    EXPECT_NEAR(double(p.Y()), 2 + 1 / 0.01, 1e-9);
    EXPECT_TRUE(std::isfinite(double(p.Y())));

    // Limits: IntMin wins when they cross.
    p.b.IntMax = -1;
    p.b.IntMin = 1;
    p.s.Schritt(10 * msR);
    EXPECT_EQ(p.Y(), 1);
}

TEST(Regler, PidMarkStartsWithTheRun)
{
    ReglerAufbau<TBT_PID_Regler> p;
    p.s.Stop();
    p.b.IntMax = 1e6L;
    // The clock moves on by 100 s while the circuit is stopped. If the time mark dated from before
    // the stop, the integral would come to about 100 instead of 0.01.
    p.s.uhr.clock.advanceMs(100'000);
    p.Setze({1, 0, 0, 1, 0, 5});
    p.s.Start();
    p.s.Schritt(10 * msR);
    EXPECT_NEAR(double(p.Y()), 0.01, 1e-9) << "the first interval counts from the start";
}

TEST(Regler, TwoPointHysteresisAndRetainedState)
{
    ReglerAufbau<TBT_2_Punkt_Regler> a;
    // Set point 20 and hysteresis 2 give thresholds of 19 and 21. Both comparisons are strict:
    // exactly 19 does not switch on, exactly 21 does not switch off, and 19.5 keeps the previous
    // state.
    const struct {
        long double x;
        bool ein;
    } schritte[] = {{20, false}, {19, false}, {18.99L, true}, {21, true}, {21.01L, false}, {19.5L, false}};
    for (const auto& s : schritte) {
        a.Setze({20, s.x, 2});
        a.s.Pass();
        EXPECT_EQ(a.b.EIN, s.ein) << double(s.x);
        EXPECT_EQ(Schaltkreis::Pegel(a.b, 0), s.ein) << double(s.x);
    }
    // Switches on first, since the off state of a fresh component could not prove that anything
    // was retained.
    a.Setze({20, 18, 2});
    a.s.Pass();
    a.s.Stop();
    a.s.Start();
    EXPECT_TRUE(a.b.EIN);
    EXPECT_TRUE(Schaltkreis::Pegel(a.b, 0));
    QTemporaryDir dir;
    platform::IniFile f(dir.filePath(QStringLiteral("x_Default.set")));
    a.b.SaveStandby(f, QStringLiteral("P"));
    TBT_2_Punkt_Regler neu;
    // The new component gets the same PRIndex and section name but no state, so EIN and the pin
    // level can only come from the file.
    neu.setPRIndex(a.b.PRIndex());
    EXPECT_TRUE(neu.LoadStandby(f, QStringLiteral("P"), false));
    EXPECT_TRUE(neu.EIN);
    EXPECT_TRUE(Schaltkreis::Pegel(neu, 0));
}

TEST(Regler, ClassesRecordsAndDialog)
{
    // Create looks the classes up by name, so they have to be registered first.
    RegisterAnalogBauteile();
    SkSprache sprache;
    const struct {
        const char* klasse;
        const char* praefix;
        int32_t hilfe;
        int32_t ein;
        bool dialog;
    } faelle[] = {
        {"TBT_P_Regler", "P-", 18844, 3, false},
        {"TBT_PI_Regler", "PI-", 18847, 5, true},
        {"TBT_PD_Regler", "PD-", 18850, 4, true},
        {"TBT_PID_Regler", "PID-", 18853, 6, true},
        {"TBT_2_Punkt_Regler", "2HYS-", 18856, 3, false},
    };
    for (const auto& f : faelle) {
        std::unique_ptr<TBauteil> b(BauteilKlassen().Create(QString::fromLatin1(f.klasse)));
        auto* z = dynamic_cast<TBTZeitBT*>(b.get());
        ASSERT_NE(z, nullptr) << f.klasse;
        EXPECT_EQ(z->Praefix, QString::fromLatin1(f.praefix));
        EXPECT_EQ(z->HelpContext, f.hilfe);
        EXPECT_EQ(z->EingangsAnz(), f.ein);
        EXPECT_EQ(z->HasteDialog, f.dialog);
        if (auto* r = dynamic_cast<TBTReglerBasis*>(z)) {
            // The values are written into one object and read back into a second, fresh one, so a
            // field missing from the record would show up as its default.
            r->IntMin = -7;
            r->IntMax = 9;
            r->CBTimebaseIndex = 4;
            r->Timebase = ZeitbasisWert(4);
        }
        std::unique_ptr<TBauteil> c(BauteilKlassen().Create(QString::fromLatin1(f.klasse)));
        ASSERT_TRUE(SkLese(*c, SkSchreibe(*b))) << f.klasse;
        if (auto* r = dynamic_cast<TBTReglerBasis*>(c.get())) {
            EXPECT_EQ(r->IntMin, -7);
            EXPECT_EQ(r->IntMax, 9);
            EXPECT_EQ(r->CBTimebaseIndex, 4);
        }
    }
    EXPECT_EQ(TBT_2_Punkt_Regler().A_Pin[0]->Text.str(), QStringLiteral("ON"));
    sprache.Setze(1);
    EXPECT_EQ(TBT_2_Punkt_Regler().BiboName(), QStringLiteral("Two-position\rcontroller"));
    // The dialog rows further down are looked up by their German names.
    sprache.Setze(0);

    TBT_PID_Regler pid;
    pid.IntDefault = 0.25L;
    pid.Filter.Aktiv = true;
    TBT_PID_Regler pid2;
    ASSERT_TRUE(SkLese(pid2, SkSchreibe(pid)));
    EXPECT_EQ(pid2.IntDefault, 0.25L);
    EXPECT_TRUE(pid2.Filter.Aktiv);

    SkriptDialog dlg;
    dlg.Skript([](TPropSheet& sh) {
        // Index 10 stands for a period of 1 s, as the check of Timebase below shows. IntMax is not
        // touched by the script and must keep its default.
        SkriptDialog::Zeile<TComboProp>(sh, QStringLiteral("Abtastrate"))->SetItemIndex(10);
        SkriptDialog::Zeile<TEditProp>(sh, QStringLiteral("Init"))->SetText(QStringLiteral("3"));
    }, true);
    TBT_PI_Regler pi;
    EXPECT_EQ(pi.ShowDlg(), 1);
    EXPECT_EQ(pi.Timebase, 1);
    EXPECT_EQ(pi.IntDefault, 3);
    EXPECT_EQ(pi.IntMax, 1e12L);
    EXPECT_TRUE(dlg.namen.contains(QStringLiteral("Integration")));
}

// The integral path of the PID (KP and KD 0) against its closed form: the integral of KI e,
// held within the limits at every step, so it turns at once when the error changes sign; on a
// fixed base it moves only at whole periods.
TEST(Regler, PidIntegralPathAgainstClosedForm)
{
    struct Fall {
        int64_t hMs;
        int16_t index; // time base
        long double ki, e1, e2, wechsel; // e2 from the time wechsel (s) on
        long double init, lo, hi;
        std::vector<double> zeiten;
    };
    const Fall faelle[] = {
        {1, 0, 1, 2, -2, 2, 0, -1e12L, 3, {0.5, 1, 1.5, 2, 2.25, 3}},
        {50, 0, 1, 2, -2, 2, 0, -1e12L, 3, {0.5, 1, 1.5, 2, 2.25, 3}},
        {1, 9, 0.5L, 4, 4, 99, 1, -1e12L, 1e12L, {0.5, 1, 1.7}},
        {50, 9, 0.5L, 4, 4, 99, 1, -1e12L, 1e12L, {0.5, 1, 1.7}},
        {50, 10, 1, 1, 1, 99, 0, -1e12L, 1e12L, {1, 1.5, 2}},
        {1, 0, 1, -2, 3, 1, 0, -1, 1e12L, {0.25, 0.5, 1, 1.2, 2}},
    };
    for (const Fall& f : faelle) {
        const long double periode = f.index == 0 ? 0 : ZeitbasisWert(f.index);
        // Expected integral at time t. Each leg is clamped separately, since a single clamp at the
        // end would miss the saturation: with error 2 up to 2 s and limit 3, the value at 2.25 s
        // is 3 - 0.5 = 2.5, not 3.5 clamped to 3.
        auto soll = [&](double t) {
            // On a fixed base t is rounded down to whole periods, 1.5 s at a period of 1 s to 1 s.
            // The small addend keeps a quotient just under a whole number from losing a period.
            if (periode > 0)
                t = std::floor(t / double(periode) + 1e-9) * double(periode);
            const long double bisWechsel = std::min<long double>(t, f.wechsel);
            long double i = std::clamp(f.init + f.ki * f.e1 * bisWechsel, f.lo, f.hi);
            if (t > f.wechsel)
                i = std::clamp(i + f.ki * f.e2 * (t - f.wechsel), f.lo, f.hi);
            return i;
        };
        ReglerAufbau<TBT_PID_Regler> a(f.index);
        // The setup has already started the circuit; it is stopped so that the new start takes the
        // integral from this IntDefault.
        a.s.Stop();
        a.b.IntDefault = f.init;
        a.b.IntMin = f.lo;
        a.b.IntMax = f.hi;
        a.Setze({f.e1, 0, 0, f.ki, 0, 5});
        a.s.Start();
        for (double t : f.zeiten) {
            while (a.s.ZeitNs() < int64_t(std::llround(t * 1e9))) {
                a.s.Schritt(f.hMs * msR);
                // The error changes after the step that reaches the switching time, so e1 covers
                // exactly the time before it and e2 the next step. Setting it again later has no
                // effect.
                if (a.s.ZeitNs() >= int64_t(std::llround(double(f.wechsel) * 1e9)))
                    a.Setze({f.e2});
            }
            EXPECT_NEAR(double(a.Y()), double(soll(t)), 1e-9) << "h " << f.hMs << " ms, base " << f.index << ", t " << t;
        }
    }
}

} // namespace
