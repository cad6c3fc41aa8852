/*
 * Runs the math, polynomial and constant-value components in small simulated circuits and compares
 * their output pins with tables of expected numbers. A source component feeds the inputs, one pass
 * computes, and the results are read back from the pins. For the math function the outputs are
 * filled with a marker beforehand, so a fault shows as an unchanged pin. The components are also
 * written to records, read back, refused when damaged, and set through a scripted property dialog.
 * The last test keeps one math component running through many steps and compares it with a new one
 * at each step.
 */
#include "components/analog/mathbauteile.h"

#include "../logic/schaltkreis_testhelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

namespace {

constexpr long double mPi = std::numbers::pi_v<long double>;
constexpr long double mBleibt = -777; // the output before the pass: a fault leaves it

// Runs one pass of the math function on x (and y); the outputs top first.
std::vector<long double> mathPass(TMathFkt f, std::vector<long double> ein)
{
    Schaltkreis s;
    auto& q = s.Quelle(2);
    auto& m = s.Neu<TBTMath>();
    m.setMathFunktion(f);
    // The function is set first because it decides how many inputs exist. Values beyond that
    // number are dropped, so {3, 11} given to mfSIN uses just the 3.
    for (size_t i = 0; i < ein.size() && int32_t(i) < m.EingangsAnz(); ++i) {
        q.SetzeWert(int32_t(i), ein[i]);
        Schaltkreis::Verbinde(q, int32_t(i), m, int32_t(i));
    }
    for (TBauteilPin* p : m.A_Pin)
        p->Value = mBleibt;
    s.Pass();
    std::vector<long double> aus;
    // A_Pin holds the bottom output first, so the walk starts at the back. The condition compares
    // k before decrementing it, which ends the loop at zero without using a wrapped unsigned
    // index.
    for (size_t k = m.A_Pin.size(); k-- > 0;)
        aus.push_back(m.A_Pin[k]->Value);
    return aus;
}

TEST(MathFunktion, ResultsAndFaults)
{
    struct Fall {
        TMathFkt f;
        std::vector<long double> ein;
        std::vector<long double> aus; // top output first
        // Zero asks for exact equality; any other value is the difference allowed after both sides
        // are narrowed to double.
        long double toleranz = 0;
    };
    // A negative base takes the exponent 3 but faults on 1/3, and 0 to the power 0 gives 1. mfINT
    // rounds down while mfFRAC keeps the sign, so -2.5 gives -3 and -0.5, which do not add up to
    // the input. The angle of mfPOL is not negative: (1, -1) lies at -pi/4 and is shown as 2 pi -
    // pi/4 = 7 pi/4.
    const Fall faelle[] = {
        {mfPower, {-8, 3}, {-512}},
        {mfPower, {-8, 1.0L / 3}, {mBleibt}},
        {mfPower, {0, 0}, {1}},
        {mfPower, {0, 2.5L}, {0}},
        {mfPower, {2, -2}, {0.25L}},
        {mfRT, {8, 3}, {2}, 1e-15L},
        {mfRT, {8, 0}, {mBleibt}},
        {mfRT, {-8, 3}, {mBleibt}},
        {mfINT, {-2.5L}, {-3}},
        {mfFRAC, {-2.5L}, {-0.5L}},
        {mfPOL, {0, 0}, {0, 0}},
        {mfPOL, {-1, 0}, {1, mPi}},
        {mfPOL, {1, -1}, {std::sqrt(2.0L), 7 * mPi / 4}, 1e-15L},
        {mfPOL, {0, -2}, {2, 3 * mPi / 2}},
        {mfCRT, {2, mPi / 2}, {0, 2}, 1e-15L},
        {mfCOMP, {3, 3}, {3, 3}},
        {mfCOMP, {-1, 4}, {4, -1}},
        {mfSGN, {-0.0L}, {0}},
        {mfSGN, {-3}, {-1}},
        {mfLN, {0}, {mBleibt}},
        {mfLN, {-1}, {mBleibt}},
        {mfLG10, {1000}, {3}, 1e-15L},
        {mfLG2, {8}, {3}},
        {mfRT2, {-1}, {mBleibt}},
        {mfRT2, {9}, {3}},
        {mfARCSIN, {2}, {mBleibt}},
        {mfARCCOS, {-1}, {mPi}, 1e-15L},
        {mfARCTANH, {1}, {mBleibt}},
        {mfARCCOSH, {0.5L}, {mBleibt}},
        {mfHyp, {0}, {mBleibt}},
        {mfHyp, {4}, {0.25L}},
        {mfCOTAN, {0}, {mBleibt}},
        {mfEXP, {1e6L}, {mBleibt}}, // overflow
        {mfSINH, {1e6L}, {mBleibt}},
        {mfExp10, {3}, {1000}},
        {mfEXP2, {-1}, {0.5L}},
        {mfEuler, {}, {std::exp(1.0L)}},
        {mf2PI, {}, {2 * mPi}},
        {mfDEG, {mPi}, {180}, 1e-15L},
        {mfRAD, {180}, {mPi}, 1e-15L},
    };
    for (const Fall& c : faelle) {
        const std::vector<long double> ist = mathPass(c.f, c.ein);
        // Has to stop the test on a mismatch, because the loop below indexes c.aus by the size of
        // ist.
        ASSERT_EQ(ist.size(), c.aus.size()) << TBTMath::FktString(c.f).toStdString();
        for (size_t k = 0; k < ist.size(); ++k) {
            if (c.toleranz == 0)
                EXPECT_EQ(ist[k], c.aus[k]) << TBTMath::FktString(c.f).toStdString() << " output " << k;
            else
                EXPECT_NEAR(double(ist[k]), double(c.aus[k]), double(c.toleranz)) << TBTMath::FktString(c.f).toStdString();
        }
    }
}

// Numbers whose squares lie beyond the 80-bit range still have a magnitude within it; sin and
// cos of a large argument are those of its remainder modulo 2 pi.
TEST(MathFunktion, LargeArguments)
{
    // A 3-4-5 triangle: the squares would be near 1e6001, while the result 5e3000 still fits. The
    // quotient is formed in long double because 5e3000 narrowed to double would be infinite.
    const std::vector<long double> pol = mathPass(mfPOL, {3e3000L, -4e3000L});
    EXPECT_NEAR(double(pol[0] / 5e3000L), 1.0, 1e-18);
    // Positive x and negative y put the point in the fourth quadrant, so the angle is a full turn
    // less atan(4/3), about 5.356.
    EXPECT_NEAR(double(pol[1]), double(2 * mPi - std::atan(4.0L / 3)), 1e-15);
    EXPECT_EQ(mathPass(mfSIN, {1e6L})[0], std::sin(1e6L));
    EXPECT_EQ(mathPass(mfCOS, {-1e22L})[0], std::cos(-1e22L));
    // 1000 pi is 500 full turns, so radius 2 must land at x = 2, y = 0.
    const std::vector<long double> kart = mathPass(mfCRT, {2, 1000 * mPi});
    EXPECT_NEAR(double(kart[0]), 2.0, 1e-15);
    EXPECT_NEAR(double(kart[1]), 0.0, 1e-15);
}

TEST(MathFunktion, PinsFollowTheFunction)
{
    struct Fall {
        TMathFkt f;
        std::vector<const char*> ein, aus; // top to bottom
    };
    const Fall faelle[] = {
        {mfSIN, {"x"}, {"y"}},      {mfPI, {}, {"y"}},           {mfPower, {"x", "y"}, {"y"}},
        {mfRT, {"x", "y"}, {"y"}},  {mfPOL, {"x", "y"}, {"r", "w"}}, {mfCRT, {"r", "w"}, {"x", "y"}},
        {mfCOMP, {"x", "y"}, {"H", "L"}},
    };
    // One component goes through the whole table, so the pins must shrink as well as grow: mfPI
    // leaves no input and mfPower then needs two.
    TBTMath m;
    for (const Fall& c : faelle) {
        m.setMathFunktion(c.f);
        ASSERT_EQ(m.EingangsAnz(), int32_t(c.ein.size()));
        ASSERT_EQ(m.AusgangsAnz(), int32_t(c.aus.size()));
        for (size_t i = 0; i < c.ein.size(); ++i)
            EXPECT_EQ(m.E_Pin[i]->Text.str(), QString::fromLatin1(c.ein[i]));
        // The table runs top to bottom and A_Pin bottom to top. For mfPOL the label "r" (k = 0) is
        // therefore found at A_Pin[2 - 1 - 0], the last pin.
        for (size_t k = 0; k < c.aus.size(); ++k)
            EXPECT_EQ(m.A_Pin[c.aus.size() - 1 - k]->Text.str(), QString::fromLatin1(c.aus[k]));
    }
    EXPECT_EQ(TBTMath::FktString(35), QStringLiteral("signum"));
    EXPECT_TRUE(TBTMath::FktString(36).isEmpty());
}

TEST(MathFunktion, RecordDialogAndDamagedRecords)
{
    SkSprache sprache;
    TBTMath a;
    a.setMathFunktion(mfPOL);
    TBTMath b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(a)));
    EXPECT_EQ(b.MathFunktion(), mfPOL);
    EXPECT_EQ(b.A_Pin[1]->Text.str(), QStringLiteral("r"));

    // A function whose pins the record does not bring, and an ordinal beyond the table.
    TBTMath pins;
    pins.setMathFunktion(mfSIN);
    QByteArray daten = SkSchreibe(pins);
    TBTMath c;
    c.setMathFunktion(mfPOL);
    QByteArray pol = SkSchreibe(c);
    TBTMath ziel;
    // The intact sin record is accepted, so the refusals below come from the altered byte and not
    // from mfSIN as such.
    ASSERT_TRUE(SkLese(ziel, daten));
    // The pol record with its ordinal swapped for sin's: two inputs for a one-input function.
    // The ordinal is the last value before the sentinel (a one-byte integer, then 3 sentinel bytes).
    const qsizetype pos = pol.size() - 4;
    // Guards the computed position: if the record's layout changes, the test ends here and does
    // not go on to alter some other byte.
    ASSERT_EQ(pol[pos], char(mfPOL));
    QByteArray falsch = pol;
    falsch[pos] = char(mfSIN);
    EXPECT_THROW(SkLese(ziel, falsch), EReadError);
    falsch[pos] = char(36);
    EXPECT_THROW(SkLese(ziel, falsch), EReadError);

    SkriptDialog d;
    d.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TComboProp>(sh, QStringLiteral("Funktion"))->SetItemIndex(mfCOMP); }, true);
    EXPECT_EQ(a.ShowDlg(), 1);
    EXPECT_EQ(d.helpContext, 18495);
    EXPECT_EQ(a.MathFunktion(), mfCOMP);
    EXPECT_TRUE(a.HintText().endsWith(QStringLiteral("\rcomp")));
}

TEST(Polynom, SumOfCoefficientsAndFault)
{
    struct Fall {
        int32_t grad;
        long double x;
        std::vector<long double> c;
        long double y;
    };
    // The coefficients start with the constant term: for x = 2 and {1, 0, 3} the sum is 1 + 0 * 2
    // + 3 * 4 = 13. In the last case 1e400 to the 15th power would be 1e6000, so the output must
    // show FehlerWert.
    const Fall faelle[] = {
        {2, 2, {1, 0, 3}, 13},
        {2, 0, {1, 5, 3}, 1},
        {0, 7, {4}, 4},
        {3, -1, {0, 1, 1, 1}, -1},
        {15, 1e400L, std::vector<long double>(16, 1.0L), TBTPolynom::FehlerWert}, // beyond 80-bit range
    };
    for (const Fall& f : faelle) {
        Schaltkreis s;
        // The highest degree in the table, 15, needs X and 16 coefficients, hence 17 outputs. In
        // general the component has degree + 2 inputs.
        auto& q = s.Quelle(17);
        auto& p = s.Neu<TBTPolynom>();
        p.SetEingangsAnz(f.grad + 2);
        q.SetzeWert(0, f.x);
        Schaltkreis::Verbinde(q, 0, p, 0);
        for (size_t j = 0; j < f.c.size(); ++j) {
            q.SetzeWert(int32_t(j + 1), f.c[j]);
            Schaltkreis::Verbinde(q, int32_t(j + 1), p, int32_t(j + 1));
        }
        s.Pass();
        EXPECT_EQ(p.A_Pin[0]->Value, f.y) << f.grad << " " << double(f.x);
    }
    TBTPolynom p;
    EXPECT_EQ(p.EingangsAnz(), 3);
    EXPECT_EQ(p.E_Pin[0]->Text.str(), QStringLiteral("X"));
    EXPECT_EQ(p.E_Pin[2]->Text.str(), QStringLiteral("C1"));
    SkriptDialog d;
    d.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TSpinProp>(sh, QStringLiteral("n-Polynom"))->SetValue(15); }, true);
    p.ShowDlg();
    EXPECT_EQ(p.EingangsAnz(), 17);
    EXPECT_EQ(p.E_Pin[16]->Text.str(), QStringLiteral("C15"));
    TBTPolynom kaputt;
    // One input would be X without a coefficient, and reading such a record must fail.
    kaputt.SetEingangsAnz(1);
    EXPECT_THROW(SkLese(p, SkSchreibe(kaputt)), EReadError);
}

TEST(Festwert, RawRecordResetAndDialog)
{
    SkSprache sprache;
    TBTFest a;
    EXPECT_EQ(a.Praefix, QStringLiteral("FW"));
    a.Wert = -1.25e-300L;
    const QByteArray daten = SkSchreibe(a);
    // The value's ten bytes follow the component record without a tag, before the sentinel.
    unsigned char b[10];
    ExtendedToBytes(a.Wert, b);
    EXPECT_EQ(daten.mid(daten.size() - 3 - 10, 10), QByteArray(reinterpret_cast<const char*>(b), 10));
    TBTFest c;
    ASSERT_TRUE(SkLese(c, daten));
    EXPECT_EQ(c.Wert, a.Wert);

    Schaltkreis s;
    auto& f = s.Neu<TBTFest>();
    f.Wert = 4.5L;
    s.Start();
    EXPECT_EQ(f.A_Pin[0]->Value, 4.5L);
    s.Pass();
    EXPECT_EQ(f.A_Pin[0]->Value, 4.5L);
    // Set in the dialog during the run, it goes out at once.
    {
        // SimLaeuft is shared by the whole program, so the old value is kept and put back before
        // the block ends. Otherwise later steps would still see a running simulation.
        const bool war = std::exchange(SimLaeuft, true);
        SkriptDialog d;
        d.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TEditProp>(sh, QStringLiteral("Wert"))->SetText(QStringLiteral("8")); }, true);
        f.ShowDlg();
        SimLaeuft = war;
    }
    // No pass lies between the dialog and this check, so the new value must have reached the pin
    // through the dialog itself.
    EXPECT_EQ(f.A_Pin[0]->Value, 8.0L);
    s.Pass();
    EXPECT_EQ(f.A_Pin[0]->Value, 8.0L);
    s.Stop();
    EXPECT_EQ(f.A_Pin[0]->Value, 8.0L);

    SkriptDialog d;
    d.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TEditProp>(sh, QStringLiteral("Wert"))->SetText(QStringLiteral("2,5")); }, true);
    f.ShowDlg();
    EXPECT_EQ(f.Wert, 2.5L);
    // Either decimal separator is accepted, because the hint may be written with a comma or a
    // point.
    EXPECT_TRUE(f.HintText().endsWith(QStringLiteral("= 2,5")) || f.HintText().endsWith(QStringLiteral("= 2.5")));
    sprache.Setze(1);
    EXPECT_EQ(TBTFest().Praefix, QStringLiteral("FV"));
}

} // namespace

TEST(MathFunktion, ALongRunMatchesAFreshComponentAtEveryStep)
{
    // One component fed a sequence with repeats, signed zeros and function changes must show
    // what a new component computes from the same inputs.
    struct Schritt {
        TMathFkt f;
        long double x, y;
    };
    // Steps that fault do not belong in this table: a new component would keep mBleibt, but the
    // running one would still show its previous result.
    const Schritt folge[] = {
        {mfSIN, 0, 0},        {mfSIN, 0, 0},         {mfSIN, -0.0L, 0},   {mfSIN, 0, 0},
               {mfSIN, mPi / 2, 0}, {mfSIN, mPi / 2, 0},
        {mfCOS, mPi / 2, 0},  {mfCOS, 1, 0},         {mfPOL, -1, 0},      {mfPOL, -1, -0.0L},
        {mfPOL, -1, 0},       {mfPOL, 3, 4},         {mfCRT, 3, 4},       {mfCRT, 3, 4},
        {mfSGN, 0, 0},        {mfSGN, -0.0L, 0},     {mfPower, 2, 10},    {mfPower, 2, 10},
        {mfPower, 2, 11},     {mfPower, 3, 11},      {mfSIN, 3, 11},
    };
    Schaltkreis s;
    auto& q = s.Quelle(2);
    auto& m = s.Neu<TBTMath>();
    for (const Schritt& st : folge) {
        // Set on a change and skipped on a repeat, so that a repeated step meets the component
        // with all it kept from the step before.
        if (m.MathFunktion() != st.f)
            m.setMathFunktion(st.f);
        // Wired anew at each step because a function change can change the inputs: going from
        // mfCOS to mfPOL adds a second one, which no earlier step has connected.
        for (int32_t i = 0; i < m.EingangsAnz(); ++i)
            Schaltkreis::Verbinde(q, i, m, i);
        q.SetzeWert(0, st.x);
        q.SetzeWert(1, st.y);
        s.Pass();
        std::vector<long double> ist;
        for (size_t k = m.A_Pin.size(); k-- > 0;)
            ist.push_back(m.A_Pin[k]->Value);
        const std::vector<long double> frisch = mathPass(st.f, {st.x, st.y});
        ASSERT_EQ(ist.size(), frisch.size());
        for (size_t k = 0; k < ist.size(); ++k) {
            EXPECT_EQ(ist[k], frisch[k]) << TBTMath::FktString(st.f).toStdString() << " " << double(st.x) << ", "
                                         << double(st.y) << " output " << k;
            // EXPECT_EQ takes 0 and -0 as equal, so the sign is compared separately. It matters
            // for steps such as mfSIN of -0 straight after mfSIN of 0.
            EXPECT_EQ(std::signbit(ist[k]), std::signbit(frisch[k])) << TBTMath::FktString(st.f).toStdString();
        }
    }
}
