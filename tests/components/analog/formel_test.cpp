/*
 * Holds compiled formulas to the results of the older-style route of writing the input values into
 * the formula text and evaluating that text. TFormelProgramm takes a formula and an input count;
 * Art tells how it will be evaluated, and Auswerten computes the value for an input array.
 * formelReferenz produces the expected value from the text, and formelGleich compares the two bit
 * by bit. Tables of known results come first, then random formulas and random bytes. FormelAufbau
 * tests the same through a component, where a pass reads the inputs and writes the output.
 */
#include "components/analog/formel.h"

#include "../logic/schaltkreis_testhelper.h"
#include "components/analog/formelauswerter.h"
#include "components/analog/formelprogramm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A formula component fed by a source of as many outputs as it has inputs.
struct FormelAufbau {
    // Must stay the first member: q and f refer to objects created through s, and members are
    // initialised in the order of their declaration.
    Schaltkreis s;
    SkQuelle& q;
    TBTFormel& f;

    FormelAufbau(int32_t eingaenge, const char* formel) : q(s.Quelle(eingaenge)), f(s.Neu<TBTFormel>())
    {
        // The count is set before the wiring, because input i has to exist before source output i
        // can be connected to it.
        f.SetEingangsAnz(eingaenge);
        for (int32_t i = 0; i < eingaenge; ++i)
            Schaltkreis::Verbinde(q, i, f, i);
        f.SetFormel(QString::fromUtf8(formel));
        s.Start();
    }
    // Sets the first e.size() inputs, runs one pass and returns the output. Inputs beyond the list
    // keep their earlier values, so an empty list just runs another pass. The list must not be
    // longer than the source has outputs.
    long double Wert(std::vector<long double> e = {})
    {
        for (size_t i = 0; i < e.size(); ++i)
            q.SetzeWert(int32_t(i), e[i]);
        s.Pass();
        return f.A_Pin[0]->Value;
    }
};

// What the text evaluator gives for the formula with these inputs: the reference.
long double formelReferenz(const TFormelProgramm& p, const long double* e, int32_t n)
{
    // Inputs the formula does not use cannot spoil it. A used one that is infinite or not a number
    // after rounding to 15 digits gives the error value before any text is built.
    for (int32_t k = 0; k < n; ++k)
        if (p.Benutzt(k) && !std::isfinite(FormelRunde15(e[k])))
            return TFormelProgramm::FehlerWert;
    const std::string r = EvaluateFormula(p.Eingesetzt(e));
    // The evaluator reports an error as a text starting with "#"; it is mapped to the value the
    // compiled form returns for errors.
    return r[0] == '#' ? TFormelProgramm::FehlerWert : FormelZahlLesen(r);
}

// Compares the 10 bytes that carry an x87 long double; the bytes after them are padding with no
// defined content. Zeros of different sign differ in their bits but count as equal here.
bool formelGleich(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0 || (a == 0 && b == 0); }

TEST(Formel, ResultsAsTheTextRewritingGives)
{
    struct Fall {
        const char* formel;
        int32_t eingaenge;
        std::vector<long double> ein;
        long double aus;
    };
    const long double F = TFormelProgramm::FehlerWert;
    // Powers group from the right, 2^(3^2) = 512, and division from the left, (8/4)/2 = 1. INT
    // goes down, so -2.5 gives -3. 1/3*3 stays below 1 because the quotient is cut to 15 digits
    // first. With four inputs the E3 in 1.5E3 is input 3: its 7 makes the text 1.57, times 2 is
    // 3.14. In "E0 2-1" the blank vanishes and the 2 extends the exponent of 3E+0000 to 3E+00002,
    // giving 300 - 1 = 299.
    const Fall faelle[] = {
        {"2+3*4", 1, {}, 14},
        {"2^3^2", 1, {}, 512},
        {"8/4/2", 1, {}, 1},
        {"8/4*2", 1, {}, 4},
        {"-2^2", 1, {}, -4},
        {"(-2)^2", 1, {}, 4},
        {"(-2)^3", 1, {}, -8},
        {"(-2)^0", 1, {}, 1},
        {"(-8)^0.5", 1, {}, F},
        {"0^0", 1, {}, 0},
        {"0^-1", 1, {}, 0},
        {"int(-2.5)", 1, {}, -3},
        {"INT(2.5)", 1, {}, 2},
        {"INT(-3)", 1, {}, -3},
        {"LN(0)", 1, {}, F},
        {"LOG(-1)", 1, {}, F},
        {"1/0", 1, {}, F},
        {"SIN(1", 1, {}, F},
        {"(1+2", 1, {}, F},
        {"2*-3", 1, {}, -6},
        {"2--3", 1, {}, 5},
        {"1.5E+3*2", 1, {}, 3000},
        {"1.5E3*2", 1, {}, 3000},
        {"1/3*3", 1, {}, 0.999999999999999},
        {"1,5+E0", 1, {1}, 2.5L},
        {"sin(e0)", 1, {0}, 0},
        // A substituted value brings its sign into the text.
        {"E0^2", 1, {-2}, -4},
        {"E0^2", 1, {3}, 9},
        {"2-E0", 1, {-3}, 5},
        {"E1+E11", 12, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11}, 12},
        // An input name glued into a number: the text decides ("1.5" and the text of 7 read as 1.57).
        {"1.5E3*2", 4, {0, 0, 0, 7}, 3.14},
        // No input 5: the name reads 0.
        {"E5+1", 3, {1, 2, 3}, 1},
        {"1E300*1E300", 1, {}, F},
        // Digits after an input name lengthen the exponent of its number text: 2.5E+00001 is 25.
        {"E01+E01", 1, {2.5L}, 50},
        {"E01*2", 1, {-2.5L}, -50},
        {"E0 2-1", 1, {3}, 299},
        {"LOG(100)+ABS(-2)", 1, {}, 4},
        {"COS(0)*LN(1)", 1, {}, 0},
    };
    for (const Fall& c : faelle) {
        // Every row gets its own circuit, so no result kept from the row before can hide a missing
        // evaluation.
        FormelAufbau a(c.eingaenge, c.formel);
        EXPECT_EQ(a.Wert(c.ein), c.aus) << c.formel;
    }
}

TEST(Formel, EmptyFormulaKeepsTheResetValueAndTextIsStoredUpperCase)
{
    FormelAufbau a(1, "");
    a.f.A_Pin[0]->Value = 0;
    EXPECT_EQ(a.Wert({5}), 0.0L);
    a.f.SetFormel(QStringLiteral("abs(e0),5"));
    // Storing works on the characters alone: the comma becomes a point even here, where no number
    // stands before it.
    EXPECT_EQ(a.f.Formel(), QStringLiteral("ABS(E0).5"));
}

TEST(Formel, UnchangedInputsLeaveTheOutputUntouched)
{
    FormelAufbau a(2, "E0*E1");
    EXPECT_EQ(a.Wert({2, 3}), 6.0L);
    a.f.A_Pin[0]->Value = -1; // a marker the pass must not overwrite
    EXPECT_EQ(a.Wert({2, 3}), -1.0L);
    // A change below the 15th digit writes the same number text.
    EXPECT_EQ(a.Wert({2, 3 + 1e-17L}), -1.0L);
    // One input really differs now, so the marker is replaced by 2 * 4 = 8.
    EXPECT_EQ(a.Wert({2, 4}), 8.0L);
    // A reset evaluates again.
    a.s.Stop();
    a.s.Start();
    // The inputs are the same as in the last pass, so an 8 in place of this marker proves that the
    // restart dropped the remembered inputs.
    a.f.A_Pin[0]->Value = -1;
    EXPECT_EQ(a.Wert({2, 4}), 8.0L);
}

TEST(Formel, ProgramsPerSignPatternAreKept)
{
    // The sign of E0 changes the structure: -2 reads as -2^2 = -(2^2), while 3 is simply squared.
    // Inputs a and b therefore need two programs: -4 + 1 = -3 and 9 + 1 = 10. Input c has the
    // signs of a and reuses its program, -25 + 1 = -24, so the count stays at 2.
    TFormelProgramm p("E0^2+E1", 2);
    ASSERT_EQ(p.Art(), TFormelProgramm::TArt::Programm);
    const long double a[] = {-2, 1}, b[] = {3, 1}, c[] = {-5, 1};
    EXPECT_EQ(p.Auswerten(a), -3.0L);
    EXPECT_EQ(p.Auswerten(b), 10.0L);
    EXPECT_EQ(p.SpurenAnzahl(), 2u);
    EXPECT_EQ(p.Auswerten(c), -24.0L);
    EXPECT_EQ(p.SpurenAnzahl(), 2u);
}

TEST(Formel, WhichFormulasAreCompiled)
{
    using A = TFormelProgramm::TArt;
    struct Fall {
        std::string formel;
        int32_t eingaenge;
        A art;
    };
    // Whether a formula compiles depends on the input count too: 1.5E3 is a plain number with one
    // input, but contains the name E3 with four. The last rows mark the limits: 200 nested
    // parentheses compile, while 201 of them, or a text of 10001 characters, are locked.
    const Fall faelle[] = {
        {"", 1, A::Leer},
        {"2*E0+SIN(E1)", 2, A::Programm},
        {"1.5E3*2", 1, A::Programm},
        {"1.5E3*2", 4, A::Text},      // E3 touches "5"
        {"E0E1", 2, A::Text},         // two values glued
        {"E01+E01", 1, A::Programm},  // digits after a name: the input with its digits
        {"E0 12*E1", 2, A::Programm},
        {"E01.5", 1, A::Text},        // "." after them: the rest of the text is glued on
        {"E01E1", 2, A::Text},
        {"2 E0", 1, A::Text},         // the blank goes before evaluation
        {"E0X", 1, A::Text},
        {"99999*E0", 1, A::Text},     // digits the compiled form uses for itself
        {std::string(10001, '1'), 1, A::Gesperrt},
        {std::string(201, '(') + "1" + std::string(201, ')'), 1, A::Gesperrt},
        {std::string(200, '(') + "1" + std::string(200, ')'), 1, A::Programm},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(TFormelProgramm(f.formel, f.eingaenge).Art(), f.art) << f.formel.substr(0, 40);
}

TEST(Formel, RoundingAsTheNumberTextGives)
{
    std::mt19937_64 z(7);
    std::uniform_real_distribution<double> m(1, 10);
    // The exponents reach past both ends of the double range, so tiny, zero and infinite values
    // occur as well.
    std::uniform_int_distribution<int> e(-330, 310);
    for (int i = 0; i < 200000; ++i) {
        double x = m(z) * std::pow(10.0, e(z));
        // Every third number is moved to just below a short decimal. 2.5 becomes
        // 2.4999999999999996, which has to round back up to 2.5 at 15 digits.
        if (i % 3 == 0)
            x = std::nextafter(std::round(x * 1e6) / 1e6, 0.0);
        if (i % 2)
            x = -x;
        const std::string t = FormelZahlText(x);
        // When there is no number text, x itself must come back. Adding 0.0 turns -0 into +0,
        // which the bitwise comparison below then demands of the rounding.
        const double ref = t.empty() ? x : FormelZahlLesen(t) + 0.0;
        const double r = FormelRunde15(x);
        ASSERT_EQ(std::memcmp(&r, &ref, sizeof r), 0) << t;
    }
    // Exact halves of the 15th digit go by the exact digits.
    for (double x : {100000000000000.5, 100000000000001.5, 0.5, 2.5e-5, 1e22, 123456789012345.5})
        EXPECT_EQ(FormelRunde15(x), FormelZahlLesen(FormelZahlText(x))) << x;
    // The text has a fixed shape: a blank or minus sign, one digit, 14 decimals and a four-digit
    // exponent. Negative zero loses its sign, and 1E-4000 shows that the full long double range is
    // kept, where a double would already be 0.
    EXPECT_EQ(FormelZahlText(2.5), " 2.50000000000000E+0000");
    EXPECT_EQ(FormelZahlText(-0.0012), "-1.20000000000000E-0003");
    EXPECT_EQ(FormelZahlText(-0.0), " 0.00000000000000E+0000");
    EXPECT_EQ(FormelZahlText(1e-4000L), " 1.00000000000000E-4000");
}

// Random formulas of operators, functions and parentheses over 1 to 16 inputs.
class FormelGenerator {
public:
    // MitZiffern: input names are followed by digits now and then ("E01").
    explicit FormelGenerator(uint64_t saat, bool MitZiffern = false) : z(saat), mitZiffern(MitZiffern) {}

    std::string Formel(int32_t eingaenge, int tiefe = 0)
    {
        // Kept for Term, which draws its input names from E0 to E(n-1).
        n = eingaenge;
        return Ausdruck(tiefe);
    }
    long double Wert()
    {
        // Picks one of ten equally likely cases. Half of them aim at trouble: both zeros, values
        // near either end of the double range, and small integers that hit special cases such as
        // 0^0.
        switch (Zahl(0, 9)) {
        case 0: return 0;
        case 1: return -0.0L;
        case 2: return std::ldexp(1.0L + Zahl(0, 1000) / 997.0L, Zahl(-1060, -900)); // tiny
        case 3: return (Zahl(0, 1) ? 1 : -1) * std::ldexp(1.0L + Zahl(0, 1000) / 997.0L, Zahl(900, 1020)); // huge
        case 4: return Zahl(-5, 5);
        case 5: return (Zahl(0, 1) ? 1 : -1) * std::ldexp(1.0L + Zahl(0, 100000) / 99991.0L, Zahl(-40, 40));
        default: return std::uniform_real_distribution<double>(-10, 10)(z);
        }
    }
    int Zahl(int a, int b) { return std::uniform_int_distribution<int>(a, b)(z); }

private:
    std::string Ausdruck(int tiefe)
    {
        std::string s = Term(tiefe);
        // Up to three more terms follow the first, but at most one below depth 3; otherwise the
        // text would grow quickly with each level.
        const int k = Zahl(0, tiefe > 3 ? 1 : 3);
        for (int i = 0; i < k; ++i) {
            static const char* ops[] = {"+", "-", "*", "/", "^", "--", "*-", "+-", " - "};
            s += ops[Zahl(0, 8)];
            s += Term(tiefe);
        }
        return s;
    }
    std::string Term(int tiefe)
    {
        // From depth 5 on only 0 to 3 can be drawn, which are names and numbers. This ends the
        // recursion.
        const int w = Zahl(0, tiefe > 4 ? 3 : 9);
        std::string vor = Zahl(0, 6) == 0 ? "-" : "";
        if (w <= 1) {
            std::string name = vor + "E" + std::to_string(Zahl(0, n - 1));
            // One name in three gets digits, and one in four of those has a blank between: "E357"
            // or "E3 57".
            if (mitZiffern && Zahl(0, 2) == 0)
                name += (Zahl(0, 3) == 0 ? " " : "") + std::to_string(Zahl(0, 120));
            return name;
        }
        if (w == 2) {
            // 1.5E3 contains an input name once there are four inputs; 1E300 and 1E-300 push
            // products over or under the double range.
            static const char* zahlen[] = {"2", "0", "1", "3.5", "0.001", "1.5E3", "2.5E-3", "1E300", "100", "7", "0.1", "1E-300"};
            return vor + zahlen[Zahl(0, 11)];
        }
        if (w == 3)
            return vor + std::to_string(Zahl(0, 20));
        if (w <= 6) {
            static const char* fn[] = {"SIN(", "COS(", "ABS(", "LOG(", "LN(", "INT("};
            return vor + fn[Zahl(0, 5)] + Ausdruck(tiefe + 1) + ")";
        }
        return vor + "(" + Ausdruck(tiefe + 1) + ")";
    }

    std::mt19937_64 z;
    bool mitZiffern;
    int32_t n = 1;
};

// Formeln random formulas, each with several input sets (kept programs, sign changes and new
// recordings), against the text evaluator. Counts the compiled ones, and those among them that
// read inputs with digits after their names.
struct FormelZaehlung {
    int programme = 0;
    int mitAnschluss = 0;
};

FormelZaehlung formelVergleichen(FormelGenerator& g, int Formeln)
{
    FormelZaehlung z;
    for (int i = 0; i < Formeln; ++i) {
        // 16 is also the size of the array e below.
        const int32_t n = g.Zahl(1, 16);
        const std::string formel = g.Formel(n);
        TFormelProgramm p(formel, n);
        const bool programm = p.Art() == TFormelProgramm::TArt::Programm;
        z.programme += programm;
        z.mitAnschluss += programm && p.Anschluesse() > 0;
        for (int r = 0; r < 3; ++r) {
            long double e[16];
            for (int32_t k = 0; k < n; ++k)
                e[k] = g.Wert();
            const long double ref = formelReferenz(p, e, n);
            const long double ist = p.Auswerten(e);
            EXPECT_TRUE(formelGleich(ist, ref)) << formel << " run " << r << ": " << double(ist) << " vs " << double(ref)
                                                << "\n" << p.Eingesetzt(e);
            // Stops at the first difference, so one fault does not print a message for each
            // remaining formula. The counts then cover only the formulas tried so far.
            if (!formelGleich(ist, ref))
                return z;
        }
    }
    return z;
}

TEST(Formel, CompiledFormAgreesWithTheTextEvaluator)
{
    // The lower bound matters: formulas that are not compiled add little to a comparison with the
    // text evaluator.
    FormelGenerator g(20261213);
    // Literals such as 1.5E3 hold input names once there are enough inputs: those stay text.
    EXPECT_GT(formelVergleichen(g, 100000).programme, 50000);
}

TEST(Formel, InputNamesFollowedByDigitsAreCompiledWithTheTextsResults)
{
    FormelGenerator g(76, true);
    EXPECT_GT(formelVergleichen(g, 10000).mitAnschluss, 3000);
    // A long chain of them (bench/analog_bench.cpp times it).
    std::string lang = "E01";
    // Ends at 3 + 500 * 4 = 2003 characters, that is 501 terms, well under the length at which a
    // formula is locked.
    while (lang.size() < 2000)
        lang += "+E01";
    TFormelProgramm p(lang, 1);
    EXPECT_EQ(p.Art(), TFormelProgramm::TArt::Programm);
    for (long double x : {2.5L, -1.25L, 3e-5L, 7.0L}) {
        const long double e[16] = {x};
        EXPECT_TRUE(formelGleich(p.Auswerten(e), formelReferenz(p, e, 1))) << double(x);
    }
}

TEST(Formel, HostileTextsEndInTheErrorValue)
{
    const long double e[16] = {1, -2, 3};
    // Deep nesting and long operator chains, which would strain an evaluator that recurses without
    // a bound. Either the error value or a finite number is accepted.
    const std::vector<std::string> texte = {
        std::string(100000, '('),
        std::string(100000, ')'),
        "2" + std::string(3000, '^') + "2",
        [] {
            std::string s = "2";
            for (int i = 0; i < 1500; ++i)
                s += "^2";
            return s;
        }(),
        [] {
            std::string s;
            for (int i = 0; i < 150; ++i)
                s += "SIN(";
            return s + "1" + std::string(150, ')');
        }(),
    };
    for (const std::string& t : texte) {
        TFormelProgramm p(t, 3);
        const long double w = p.Auswerten(e);
        EXPECT_TRUE(w == TFormelProgramm::FehlerWert || std::isfinite(w)) << t.substr(0, 20);
    }
    EXPECT_EQ(TFormelProgramm(std::string(100000, '('), 1).Auswerten(e), TFormelProgramm::FehlerWert);

    // Random bytes: no crash, and the compiled form still agrees with the text.
    std::mt19937_64 z(99);
    for (int i = 0; i < 3000; ++i) {
        std::string t(size_t(z() % 60), ' ');
        // E is repeated to make input names and exponents more frequent; two bytes outside
        // printable ASCII are mixed in.
        static const char zeichen[] = "0123456789.E+-*/^()SINCOABLGT ,EEE\x01\xff";
        // The -1 leaves out the terminating zero of the literal.
        for (char& c : t)
            c = zeichen[z() % (sizeof zeichen - 1)];
        TFormelProgramm p(t, 3);
        const long double ist = p.Auswerten(e);
        ASSERT_TRUE(formelGleich(ist, formelReferenz(p, e, 3))) << t;
    }
}

TEST(Formel, RecordAndDialog)
{
    SkSprache sprache;
    TBTFormel a;
    a.SetEingangsAnz(3);
    a.SetFormel(QStringLiteral("E0+E2"));
    TBTFormel b;
    ASSERT_TRUE(SkLese(b, SkSchreibe(a)));
    EXPECT_EQ(b.Formel(), QStringLiteral("E0+E2"));
    EXPECT_EQ(b.EingangsAnz(), 3);
    EXPECT_TRUE(b.HintText().endsWith(QStringLiteral("\rE0+E2")));

    TBTFormel kaputt;
    kaputt.SetEingangsAnz(17);
    EXPECT_THROW(SkLese(b, SkSchreibe(kaputt)), EReadError);

    SkriptDialog d;
    // Both rows change in one dialog: E11 is the twelfth input and exists only with the new count.
    d.Skript([](TPropSheet& sh) {
        SkriptDialog::Zeile<TSpinProp>(sh, QStringLiteral("Eingänge"))->SetValue(12);
        SkriptDialog::Zeile<TEditProp>(sh, QStringLiteral("Formel"))->SetText(QStringLiteral("e11*2,5"));
    }, true);
    EXPECT_EQ(a.ShowDlg(), 1);
    EXPECT_EQ(d.helpContext, 18500);
    EXPECT_EQ(a.EingangsAnz(), 12);
    EXPECT_EQ(a.E_Pin[11]->Text.str(), QStringLiteral("E11"));
    EXPECT_EQ(a.Formel(), QStringLiteral("E11*2.5"));
    // The program is already there after the dialog, without a pass.
    EXPECT_EQ(a.Programm()->Art(), TFormelProgramm::TArt::Programm);
    d.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TEditProp>(sh, QStringLiteral("Formel"))->SetText(QStringLiteral("1")); }, false);
    a.ShowDlg();
    EXPECT_EQ(a.Formel(), QStringLiteral("E11*2.5")) << "cancelled";
}

} // namespace
