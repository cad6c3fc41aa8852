/*
 * Reduces a formula to one number text by repeatedly cutting out an operation, computing it and
 * pasting its result back. TFormelLauf::Auswerten fixes the sequence: functions, then "^", "/" and
 * "*", then parentheses, subtraction and addition; operands pass through the same sequence
 * recursively. The steps edit one text in which exponent signs are hidden as "EP" and "EM", so
 * that searches for "+" and "-" hit operators, and a failure travels upward as "#". FormelRechne
 * does the arithmetic, and FormelRunde15 reproduces the rounding of the number texts. With a
 * TFormelAufnahme attached, the run also reports its computations as steps.
 */
#include "components/analog/formelauswerter.h"

#include "components/analog/formelprogramm.h"

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {

// strtod of the C locale: the program's locale may use "," as its decimal point.
locale_t formelCLocale()
{
    // Created on the first call and kept for the life of the program, so reading a number does not
    // build a locale each time.
    static const locale_t l = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return l;
}

// Into s (emptied first; it keeps its storage).
template <class F> void formelZahlTextIn(F v, std::string& s)
{
    s.clear();
    // The empty s marks infinity and NaN; Schreibe and Endwert turn it into "#".
    if (!std::isfinite(v))
        return;
    char buf[64];
    // 14 digits after the point make 15 significant ones. For -1234.5 this gives
    // "1.23450000000000e+03", and the finished text is "-1.23450000000000E+0003".
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const std::string_view t(buf, size_t(r.ptr - buf)); // d.ddddddddddddddde+XX
    const size_t e = t.find('e');
    // -0.0 is not below 0, so it gets the blank of a positive number.
    s += (v < 0) ? '-' : ' ';
    s.append(t.substr(0, e));
    s += 'E';
    s += t[e + 1];
    const std::string_view ziffern = t.substr(e + 2);
    // to_chars writes at least two exponent digits and a long double can need four; padding to
    // four fixes the length of the whole text at 23.
    for (size_t i = ziffern.size(); i < 4; ++i)
        s += '0';
    s.append(ziffern);
}

template <class F> std::string formelZahlTextVon(F v)
{
    std::string s;
    s.reserve(23);
    formelZahlTextIn(v, s);
    return s;
}

bool formelIstZiffer(char c) { return c >= '0' && c <= '9'; }

// Replaces every occurrence of pat, repeated until none is left.
void formelErsetzeAlle(std::string& s, std::string_view pat, std::string_view rep)
{
    size_t p = s.find(pat);
    while (p != std::string::npos) {
        std::string neu;
        neu.reserve(s.size());
        size_t von = 0;
        while (p != std::string::npos) {
            neu.append(s, von, p - von);
            neu.append(rep);
            von = p + pat.size();
            p = s.find(pat, von);
        }
        neu.append(s, von, std::string::npos);
        s.swap(neu);
        // Joining the pieces can form pat anew: "++++" becomes "++" and only then "+". The loop
        // ends because the callers pass a rep shorter than pat.
        p = s.find(pat);
    }
}

// A single pass: the search resumes behind the inserted rep, so inserted text is not matched
// again.
void formelErsetzeEinmal(std::string& s, std::string_view pat, std::string_view rep)
{
    size_t p = s.find(pat);
    while (p != std::string::npos) {
        s.replace(p, pat.size(), rep);
        p = s.find(pat, p + rep.size());
    }
}

// The first occurrence of pat becomes rep; false when there is none.
bool formelErsetzeErstes(std::string& s, std::string_view pat, std::string_view rep)
{
    const size_t p = s.find(pat);
    if (p == std::string::npos)
        return false;
    s.replace(p, pat.size(), rep);
    return true;
}

bool formelPunktOp(char op) { return op == '*' || op == '/' || op == '^'; }

// Deeper calls than this fail: a chain of powers recurses once per "^", a parenthesis once or
// twice; 200 nested parentheses stay well inside, and the stack is never at risk.
constexpr int formelMaxRekursion = 600;

// One run of the evaluator. Without a recorder numbers are texts of their values; with one they
// are its stand-ins, and every computation goes through it too.
class TFormelLauf {
public:
    explicit TFormelLauf(TFormelAufnahme* a) : fA(a) {}

    std::string Auswerten(std::string text);

private:
    // An operand in both its forms: v is the value to compute with, k the recorder's step that
    // produced it. k stays -1 without a recorder and for the missing second operand of a function.
    struct Zahl {
        double v = 0;
        int32_t k = -1;
    };

    // Reads an evaluated operand (an evaluator result); false ends the recording.
    bool Lies(const std::string& t, Zahl& z)
    {
        const std::string r = RestoreExponentSigns(t);
        if (!fA) {
            z.v = FormelZahlLesen(r);
            return true;
        }
        if (!fA->Lesen(r, z.k))
            return false;
        // With a recorder the text holds a step number instead of the value, so the value has to
        // come from the recorder.
        z.v = fA->Wert(z.k);
        return true;
    }

    // The text of a result; "#" when it is no finite number.
    std::string Schreibe(TFormelOp op, const Zahl& a, const Zahl& b, double r, bool ok)
    {
        if (!fA) {
            if (!ok)
                return "#";
            std::string t = FormelZahlText(r);
            return t.empty() ? std::string("#") : t;
        }
        // No number text is written on this path, so the rounding it would have caused is applied
        // here. A failed or non-finite result is recorded as an expected failure, which a replay
        // can then recognise.
        const double w = FormelRunde15(r);
        if (!ok || !std::isfinite(w)) {
            fA->Fehler(op, a.k, b.k);
            return "#";
        }
        return fA->Text(fA->Operation(op, a.k, b.k, w));
    }

    // Step 7: the text read as a number and written again.
    std::string Endwert(const std::string& t)
    {
        // Without a recorder, characters behind the leading number are dropped, and a text that
        // starts with no number, even an empty one, becomes zero.
        const std::string r = RestoreExponentSigns(t);
        if (!fA) {
            std::string s = FormelZahlText(FormelZahlLesen(r));
            return s.empty() ? std::string("#") : s;
        }
        int32_t k = -1;
        if (!fA->Lesen(r, k))
            return "#";
        if (!std::isfinite(fA->Wert(k)))
            return "#";
        return fA->Text(k);
    }

    // A value now stands bare in the text: with a recorder its sign is checked from now on,
    // unless the text is that value alone.
    void Bar(const std::string& text, const std::string& wert)
    {
        if (!fA)
            return;
        std::string_view t(text);
        std::string_view w(wert);
        while (!w.empty() && w.front() == ' ')
            w.remove_prefix(1);
        if (!t.empty() && (t.front() == 'M' || t.front() == '-'))
            t.remove_prefix(1);
        if (!w.empty() && w.front() == '-')
            w.remove_prefix(1);
        // A value that is the whole text has no neighbour its sign could merge with, so the course
        // of the rewriting does not depend on that sign here.
        if (t == w)
            return;
        int32_t k = -1;
        if (fA->Lesen(RestoreExponentSigns(std::string(wert)), k))
            fA->Wache(k);
    }

    bool Abbruch() const { return fA && fA->Abgebrochen; }

    std::string Funktionen(std::string& text);
    std::string Operatoren(std::string& text);
    std::string Klammern(std::string& text);
    std::string Strich(std::string& text, char op);

    TFormelAufnahme* fA;
    // The current nesting of Auswerten, limited by formelMaxRekursion.
    int fTiefe = 0;
};

// Entries with the same index here and in formelFunktionsOps belong together. The "(" is part of
// the name because FunctionArgument starts counting parentheses behind it.
constexpr const char* formelFunktionsNamen[] = {"SIN(", "COS(", "ABS(", "LOG(", "LN(", "INT("};
constexpr TFormelOp formelFunktionsOps[] = {TFormelOp::Sin, TFormelOp::Cos, TFormelOp::Abs,
                                            TFormelOp::Log, TFormelOp::Ln,  TFormelOp::Int};

// Replaces calls name by name in table order, the leftmost first. Like the other steps it changes
// text in place and returns an empty string on success or "#" on failure.
std::string TFormelLauf::Funktionen(std::string& text)
{
    for (size_t f = 0; f < std::size(formelFunktionsNamen); ++f) {
        const std::string_view name = formelFunktionsNamen[f];
        while (text.find(name) != std::string::npos) {
            std::string a = FunctionArgument(name, text);
            if (a.empty() == false && a[0] == '#')
                return "#";
            // Auswerten returns "#" or a number text, never an empty string, so v[0] can be read
            // without a check.
            const std::string v = Auswerten(a);
            if (v[0] == '#' || Abbruch())
                return "#";
            Zahl x;
            if (!Lies(v, x))
                return "#";
            double r = 0;
            const bool ok = FormelRechne(formelFunktionsOps[f], x.v, 0, r);
            std::string res = Schreibe(formelFunktionsOps[f], x, Zahl{}, r, ok);
            if (res[0] == '#')
                return "#";
            // The working text holds hidden exponent signs, so both the result and the search
            // pattern must have them hidden too, or the replacement below would find nothing.
            res = ProtectExponentSigns(res);
            a = ProtectExponentSigns(a);
            // The result stays in parentheses so that a negative one remains a single operand: in
            // "2*SIN(X)" the factor becomes "(-1.…)", and the "*" step takes it whole.
            if (!formelErsetzeErstes(text, std::string(name) + a + ")", "(" + res + ")"))
                return "#";
            text = NormaliseFormula(text);
        }
    }
    return {};
}

// All "^" go first, then all "/", then all "*", each from the left. So "6*4/2" divides first,
// 6*(2), and "8/4*2" gives (2)*2 = 4. Operators inside parentheses are handled here too, because
// the operand searches stop at an enclosing parenthesis.
std::string TFormelLauf::Operatoren(std::string& text)
{
    static constexpr char ops[] = {'^', '/', '*'};
    static constexpr TFormelOp opArt[] = {TFormelOp::Pot, TFormelOp::Div, TFormelOp::Mul};
    for (size_t o = 0; o < 3; ++o) {
        const char op = ops[o];
        while (text.find(op) != std::string::npos) {
            std::string L = LeftOperand(op, text);
            std::string R = RightOperand(op, text);
            if ((!L.empty() && L[0] == '#') || (!R.empty() && R[0] == '#'))
                return "#";
            const std::string lt = Auswerten(L);
            if (lt[0] == '#' || Abbruch())
                return "#";
            const std::string rt = Auswerten(R);
            if (rt[0] == '#' || Abbruch())
                return "#";
            Zahl l, r;
            if (!Lies(lt, l) || !Lies(rt, r))
                return "#";
            double e = 0;
            const bool ok = FormelRechne(opArt[o], l.v, r.v, e);
            std::string res;
            if (opArt[o] == TFormelOp::Pot && ok && l.v == 0 && !fA)
                res = "0";
            else
                res = Schreibe(opArt[o], l, r, e, ok);
            if (res[0] == '#')
                return "#";
            res = ProtectExponentSigns(res);
            // The operand searches for these operators return visible exponent signs; they are
            // hidden again so that L, op and R match the text character by character.
            L = ProtectExponentSigns(L);
            R = ProtectExponentSigns(R);
            // L holds no op and op is the first in the text, so the first match is the operation
            // just computed.
            if (!formelErsetzeErstes(text, L + op + R, "(" + res + ")"))
                return "#";
            text = NormaliseFormula(text);
        }
    }
    return {};
}

// Runs after functions, "^", "/" and "*" are gone, so only "+" and "-" can still act on the
// result. That is why it may go in without parentheses, and its sign then merges with the one
// before it: "5-(2-4)" becomes "5--2.…", then "5+2.…", which the last step adds to 7.
std::string TFormelLauf::Klammern(std::string& text)
{
    while (text.find('(') != std::string::npos) {
        std::string a = FunctionArgument("(", text);
        if (!a.empty() && a[0] == '#')
            return "#";
        std::string v = Auswerten(a);
        if (v[0] == '#' || Abbruch())
            return "#";
        v = ProtectExponentSigns(v);
        a = ProtectExponentSigns(a);
        if (!formelErsetzeErstes(text, "(" + a + ")", v))
            return "#";
        text = NormaliseFormula(text);
        // From here on the value's sign decides how the neighbouring operators merge, so a
        // recording has to pin it down.
        Bar(text, v);
    }
    return {};
}

// Step 5 (op "-", with the leading minus marked "M") and step 6 (op "+").
std::string TFormelLauf::Strich(std::string& text, char op)
{
    // The leading minus belongs to the first number and is no operator. Marked "M", it escapes the
    // search for "-": "-5-3" is searched as "M5-3", gives L = "-5" and R = "3", and becomes -8.
    const bool minus = op == '-';
    if (minus && !text.empty() && text[0] == '-')
        text[0] = 'M';
    for (;;) {
        const size_t p = text.find(op);
        // A sign at position 0 has no left operand. Without this exit the operand would be empty
        // and be read as 0.
        if (p == std::string::npos || p == 0)
            break;
        std::string L = LeftOperand(op, text);
        if (!L.empty() && L[0] == '#')
            return "#";
        if (minus && !L.empty() && L[0] == 'M')
            L[0] = '-';
        std::string R = RightOperand(op, text);
        if (!R.empty() && R[0] == '#')
            return "#";
        const std::string lt = Auswerten(L);
        if (lt[0] == '#' || Abbruch())
            return "#";
        const std::string rt = Auswerten(R);
        if (rt[0] == '#' || Abbruch())
            return "#";
        Zahl l, r;
        if (!Lies(lt, l) || !Lies(rt, r))
            return "#";
        double e = 0;
        const TFormelOp art = minus ? TFormelOp::Sub : TFormelOp::Add;
        const bool ok = FormelRechne(art, l.v, r.v, e);
        std::string res = Schreibe(art, l, r, e, ok);
        if (res[0] == '#')
            return "#";
        res = ProtectExponentSigns(res);
        L = ProtectExponentSigns(L);
        R = ProtectExponentSigns(R);
        // The marker must be gone before the replacement, because L was given its "-" back and
        // would not match "M".
        if (minus && !text.empty() && text[0] == 'M')
            text[0] = '-';
        if (!formelErsetzeErstes(text, L + op + R, res))
            return "#";
        // A negative result merges with the operator before it: "5+2-3" turns into "5+-1.…" and
        // then "5-1.…", and the loop subtracts again.
        text = NormaliseFormula(text);
        Bar(text, res);
        // The new text may start with a minus of its own, which has to be hidden before the next
        // search.
        if (minus && !text.empty() && text[0] == '-')
            text[0] = 'M';
    }
    if (minus && !text.empty() && text[0] == 'M')
        text[0] = '-';
    return {};
}

std::string TFormelLauf::Auswerten(std::string text)
{
    if (fTiefe >= formelMaxRekursion || Abbruch())
        return "#";
    ++fTiefe;
    // Counts the depth down again on every way out, including the early "#" returns.
    struct Tiefe {
        int& t;
        ~Tiefe() { --t; }
    } tiefe{fTiefe};

    // Must come before the steps: otherwise the "+" in "1.5E+0003" would be taken for an addition.
    // Endwert makes the signs visible again.
    text = ProtectExponentSigns(std::move(text));
    if (!Funktionen(text).empty())
        return "#";
    if (!Operatoren(text).empty())
        return "#";
    if (!Klammern(text).empty())
        return "#";
    if (!Strich(text, '-').empty())
        return "#";
    if (!Strich(text, '+').empty())
        return "#";
    return Endwert(text);
}

} // namespace

std::string FormelZahlText(double v) { return formelZahlTextVon(v); }
std::string FormelZahlText(long double v) { return formelZahlTextVon(v); }

double FormelZahlLesen(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    const size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t ziffern = 0;
    while (i < s.size() && formelIstZiffer(s[i]))
        ++i, ++ziffern;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && formelIstZiffer(s[i]))
            ++i, ++ziffern;
    }
    // A sign or point without any digit is no number.
    if (ziffern == 0)
        return 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        // The exponent counts only if it has a digit: "5E+" reads as 5.
        if (j < s.size() && formelIstZiffer(s[j])) {
            while (j < s.size() && formelIstZiffer(s[j]))
                ++j;
            i = j;
        }
    }
    // strtod_l needs a terminated string, and handing it only the scanned characters keeps it from
    // accepting other forms such as "inf" or hexadecimal. A number too large for a double, such as
    // "1E+0400", comes back as infinity.
    const std::string zahl(s.substr(start, i - start));
    return strtod_l(zahl.c_str(), nullptr, formelCLocale());
}

namespace {

// 10^k, exact in 80-bit precision up to k = 27.
constexpr long double formelZehnL[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                       1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                       1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
// 10^k, exact in double up to k = 22.
constexpr double formelZehn[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double formelRundeLangsam(double x)
{
    // Adding 0.0 turns a negative zero into a positive one. The empty text means x is not finite
    // and goes back unchanged.
    const std::string t = FormelZahlText(x);
    return t.empty() ? x : FormelZahlLesen(t) + 0.0;
}

} // namespace

double FormelRunde15(double x)
{
    if (x == 0)
        return 0.0;
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    int e2 = int((bits >> 52) & 0x7ff);
    // Infinity and NaN have no digits to round and pass through; callers test for them afterwards.
    if (e2 == 0x7ff)
        return x;
    if (e2 == 0)
        return formelRundeLangsam(x); // subnormal
    // The stored exponent has a bias of 1023; taking off 1022 gives the exclusive upper bound. For
    // 1234.5 it is 1033, so e2 is 11, and the estimate below is (10 * 78913) >> 18 = 3.
    e2 -= 1022;
    const double ax = std::fabs(x);
    // |x| lies in [2^(e2-1), 2^e2): its decimal exponent is about (e2-1) log10(2).
    int E = ((e2 - 1) * 78913) >> 18;
    // The estimate comes from the power of two alone and can miss by one. For 15 it is 0, y
    // becomes 1.5e15, and the second attempt with E = 1 gives 1.5e14, which has 15 digits before
    // the point.
    for (int versuch = 0; versuch < 3; ++versuch) {
        const int s = 14 - E;
        if (s > 27 || s < -27)
            return formelRundeLangsam(x);
        // One rounding to 64 bits: y is within 2^-14 of ax * 10^s.
        const long double y = s >= 0 ? (long double)ax * formelZehnL[s] : (long double)ax / formelZehnL[-s];
        if (y >= 1e15L) {
            ++E;
            continue;
        }
        if (y < 1e14L) {
            --E;
            continue;
        }
        // The nearest whole number: below 2^63 adding and taking away 2^63 leaves it.
        const long double summe = y + 0x1p63L;
        long double n = summe - 0x1p63L;
        const long double rest = y - n;
        // Too near a half: the exact decimal digits decide.
        if (std::fabs(std::fabs(rest) - 0.5L) < 0x1p-10L)
            return formelRundeLangsam(x);
        // Undoes the scaling: for 1234.5, n is 123450000000000 and k is -11, and dividing by 1e11
        // gives 1234.5 again.
        int k = E - 14;
        // Rounding up can add a 16th digit: 9.999999999999996 gives n = 1e15, which becomes 1e14
        // with k = -13, so the result is 10.
        if (n >= 1e15L) {
            n = 1e14L;
            ++k;
        }
        // n has at most 15 digits, so it and 10^|k| are exact doubles: one correctly rounded step.
        double r;
        if (k >= 0 && k <= 22)
            r = double(n) * formelZehn[k];
        else if (k < 0 && k >= -22)
            r = double(n) / formelZehn[-k];
        else
            return formelRundeLangsam(x);
        return x < 0 ? -r : r;
    }
    return formelRundeLangsam(x);
}

double FormelZahlMitZiffern(long double v, std::string_view Ziffern, std::string& Puffer)
{
    formelZahlTextIn(v, Puffer);
    if (Puffer.empty())
        return std::numeric_limits<double>::quiet_NaN();
    // The digits lengthen the exponent: 5 with "1" reads "5.00000000000000E+00001", which is 50,
    // and 50 with "1" has the exponent 11 and is 5e11. An overflow gives infinity.
    Puffer.append(Ziffern);
    // The whole text is one number: sign, mantissa, "E", sign and the exponent's digits.
    return FormelRunde15(strtod_l(Puffer.c_str(), nullptr, formelCLocale()));
}

double FormelRunde15(long double x)
{
    const double d = double(x);
    // Only a value that fits a double exactly takes the fast way. Any other goes straight to its
    // digits, since rounding it to double first could move it across a half and change the 15th
    // digit.
    if ((long double)d == x)
        return FormelRunde15(d);
    const std::string t = FormelZahlText(x);
    return t.empty() ? d : FormelZahlLesen(t) + 0.0;
}

namespace {

// The product of |r| factors l (r whole), by squaring; its reciprocal when r is negative.
double formelGanzePotenz(double l, double r)
{
    double n = std::fabs(r);
    double p = 1;
    // Keeps the conversion to uint64_t in range; an even exponent also makes the sign of l
    // irrelevant.
    if (n >= 0x1p62) {
        // Every double this large is even.
        const double al = std::fabs(l);
        p = al > 1 ? HUGE_VAL : (al == 1 ? 1.0 : 0.0);
    } else {
        uint64_t k = uint64_t(n);
        double b = l;
        // Each bit of k decides whether the current square is a factor. For -2 and -3: k = 3 gives
        // p = -2, then b = 4 gives p = -8, and the reciprocal is -0.125.
        while (k) {
            if (k & 1)
                p *= b;
            k >>= 1;
            if (k)
                b *= b;
        }
    }
    return r < 0 ? 1 / p : p;
}

} // namespace

// An overflow still returns true with an infinite r, so callers have to test the result for being
// finite as well.
bool FormelRechne(TFormelOp op, double a, double b, double& r)
{
    switch (op) {
    case TFormelOp::Sin: r = std::sin(a); return true;
    case TFormelOp::Cos: r = std::cos(a); return true;
    case TFormelOp::Abs: r = std::fabs(a); return true;
    case TFormelOp::Log:
        if (!(a > 0))
            return false;
        r = std::log(a) / std::log(10.0);
        return true;
    case TFormelOp::Ln:
        if (!(a > 0))
            return false;
        r = std::log(a);
        return true;
    // Rounds toward minus infinity: -1.5 gives -2.
    case TFormelOp::Int: r = std::floor(a); return true;
    case TFormelOp::Pot:
        // Tested before the logarithm below: a zero base gives 0 for every exponent, 0 and
        // negative ones included.
        if (a == 0) {
            r = 0;
            return true;
        }
        if (a > 0) {
            r = std::exp(std::log(a) * b);
            return true;
        }
        // Only a whole exponent gives a negative base a real result.
        if (b != std::floor(b))
            return false;
        r = formelGanzePotenz(a, b);
        return true;
    case TFormelOp::Div:
        if (b == 0)
            return false;
        r = a / b;
        return true;
    case TFormelOp::Mul: r = a * b; return true;
    case TFormelOp::Sub: r = a - b; return true;
    case TFormelOp::Add: r = a + b; return true;
    case TFormelOp::Neg: r = -a; return true;
    default: r = a; return true;
    }
}

// The order matters, because one merge prepares the next: "5-+-3" becomes "5--3" and then "5+3". A
// leading "+" goes last, since "--5" only then shows one, and Strich would stop at an operator in
// position 0.
std::string NormaliseFormula(std::string s)
{
    formelErsetzeAlle(s, " ", "");
    formelErsetzeAlle(s, "++", "+");
    formelErsetzeAlle(s, "+-", "-");
    formelErsetzeAlle(s, "-+", "-");
    formelErsetzeAlle(s, "--", "+");
    if (!s.empty() && s[0] == '+')
        s.erase(0, 1);
    return s;
}

// The replacement has the same length, so positions in the text do not move. RestoreExponentSigns
// is its inverse.
std::string ProtectExponentSigns(std::string s)
{
    formelErsetzeEinmal(s, "E+", "EP");
    formelErsetzeEinmal(s, "E-", "EM");
    return s;
}

std::string RestoreExponentSigns(std::string s)
{
    formelErsetzeEinmal(s, "EP", "E+");
    formelErsetzeEinmal(s, "EM", "E-");
    return s;
}

std::string FunctionArgument(std::string_view name, std::string_view text)
{
    const size_t p = text.find(name);
    if (p == std::string_view::npos)
        return "#";
    const size_t start = p + name.size();
    // name already contains the opening parenthesis, so counting starts at 1: for "SIN(" in
    // "SIN(2*(3+4))-1" the result is "2*(3+4)". A missing or unclosed name gives "#".
    int tiefe = 1;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] == '(')
            ++tiefe;
        else if (text[i] == ')' && --tiefe == 0)
            return std::string(text.substr(start, i - start));
    }
    return "#";
}

// Walks left from the first op to the operator or open parenthesis that ends its operand; whatever
// stands inside balanced parentheses is skipped.
std::string LeftOperand(char op, std::string_view text)
{
    std::string kopie(text);
    // For "+" and "-" the exponent signs must be hidden, or the search for op would stop inside a
    // number. The other operators cannot occur there and rely on the test for "E" below.
    kopie = formelPunktOp(op) ? RestoreExponentSigns(std::move(kopie)) : ProtectExponentSigns(std::move(kopie));
    kopie = NormaliseFormula(std::move(kopie));
    const size_t p = kopie.find(op);
    if (p == std::string::npos)
        return "#";
    const std::string_view kopf = std::string_view(kopie).substr(0, p);
    int tiefe = 0;
    for (size_t j = kopf.size(); j-- > 0;) {
        const char c = kopf[j];
        if (c == ')')
            ++tiefe;
        else if (c == '(')
            --tiefe;
        // More opened than closed means that the operation itself stands inside this parenthesis:
        // "(4*3" ends the operand behind "(".
        if (tiefe < 0)
            return std::string(kopf.substr(j + 1));
        if (tiefe != 0)
            continue;
        if (c == '*' || c == '/')
            return std::string(kopf.substr(j + 1));
        if (c == '+' || c == '-') {
            // A leading sign belongs to the operand of "+" or "-", but not to that of "*", "/" or
            // "^": "-2^2" takes only "2" and becomes "-(4.…)".
            if (j == 0)
                return std::string(formelPunktOp(op) ? kopf.substr(1) : kopf);
            if (kopf[j - 1] != 'E')
                return std::string(kopf.substr(j + 1));
        }
    }
    return tiefe == 0 ? std::string(kopf) : std::string("#");
}

std::string RightOperand(char op, std::string_view text)
{
    std::string kopie(text);
    kopie = formelPunktOp(op) ? RestoreExponentSigns(std::move(kopie)) : ProtectExponentSigns(std::move(kopie));
    const size_t p = kopie.find(op);
    if (p == std::string::npos)
        return "#";
    const std::string_view rest = std::string_view(kopie).substr(p + 1);
    int tiefe = 0;
    for (size_t j = 0; j < rest.size(); ++j) {
        const char c = rest[j];
        if (c == '(')
            ++tiefe;
        else if (c == ')')
            --tiefe;
        if (tiefe < 0)
            return std::string(rest.substr(0, j));
        if (tiefe != 0)
            continue;
        // "^" does not end the operand, so a chain of powers groups from the right: "2^3^2" takes
        // "3^2" whole and gives 2^9 = 512.
        if (c == '*' || c == '/')
            return std::string(rest.substr(0, j));
        // A sign at position 0 is the operand's own, as in "2*-3", and one behind "E" belongs to
        // an exponent.
        if ((c == '+' || c == '-') && j != 0 && rest[j - 1] != 'E')
            return std::string(rest.substr(0, j));
    }
    return tiefe == 0 ? std::string(rest) : std::string("#");
}

std::string EvaluateFormula(const std::string& text)
{
    TFormelLauf lauf(nullptr);
    return lauf.Auswerten(text);
}

std::string EvaluateFormulaAufnahme(const std::string& text, TFormelAufnahme& aufnahme)
{
    TFormelLauf lauf(&aufnahme);
    return lauf.Auswerten(text);
}
