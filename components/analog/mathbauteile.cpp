/*
 * Provides three components that compute with long double numbers: a selectable mathematical
 * function, a polynomial and a fixed value. For the first, one table indexed by the function's
 * ordinal gives the pin counts, the name shown and the inputs a pass reads, so a change of
 * function or a loaded record has to keep pins, pin names and the remembered inputs in step with
 * it. Its pass writes the outputs only when the results are finite. The polynomial computes afresh
 * in each pass, while the fixed value goes out on reset or when it is edited during a run. Loading
 * checks the pin counts because the passes address pins by index.
 */
#include "components/analog/mathbauteile.h"

#include "components/analog/mathkern.h"

#include "base/format.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"

#include <QPainter>
#include <QStringList>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {


struct TMathZeile {
    const char* Name;
    int8_t Eingaenge;
    int8_t Ausgaenge;
};

// Indexed by TMathFkt, so the rows must stand in the order of the enumeration; a function added
// there needs its row at the same place here and a higher MathFktAnzahl.
constexpr TMathZeile mathZeilen[MathFktAnzahl] = {
    {"sin", 1, 1},    {"cos", 1, 1},     {"tan", 1, 1},     {"cotan", 1, 1},   {"pi", 0, 1},
    {"2*pi", 0, 1},   {"pi/2", 0, 1},    {"deg", 1, 1},     {"rad", 1, 1},     {"arcsin", 1, 1},
    {"arccos", 1, 1}, {"arctan", 1, 1},  {"sinh", 1, 1},    {"cosh", 1, 1},    {"tanh", 1, 1},
    {"arcsinh", 1, 1}, {"arccosh", 1, 1}, {"arctanh", 1, 1}, {"ln", 1, 1},     {"lg10", 1, 1},
    {"lg2", 1, 1},    {"exp", 1, 1},     {"exp10", 1, 1},   {"exp2", 1, 1},    {"x^y", 2, 1},
    {"e", 0, 1},      {"1/x", 1, 1},     {"rt2", 1, 1},     {"rt", 2, 1},      {"abs", 1, 1},
    {"int", 1, 1},    {"frac", 1, 1},    {"pol", 2, 2},     {"cart", 2, 2},    {"comp", 2, 2},
    {"signum", 1, 1},
};

constexpr long double mathPi = std::numbers::pi_v<long double>;
constexpr long double mathRunder = 0x1.8p63L;

} // namespace

// Works on |y| and takes the reciprocal at the end. Callers must expect infinity or NaN;
// TBTMath::Simuliere filters both before it writes an output.
long double ReellePotenz(long double x, long double y)
{
    if (std::isnan(x) || std::isnan(y))
        return NAN;
    // Below 2^62 adding 1.5 * 2^63 rounds to a whole number, which then stands in the low
    // mantissa bits: a whole-number test and conversion without switching the x87 rounding mode
    // (which floor and a cast to an integer do, at many times the cost).
    const long double n = std::fabs(y);
    const bool klein = n < 0x1p62L;
    const long double gerundet = klein ? (n + mathRunder) - mathRunder : std::floor(n);
    if (n == gerundet) {
        long double p = 1;
        // An exponent this large does not go through the squaring loop: its result is infinity, 0
        // or 1, depending on whether |x| is above, below or equal to 1. An infinite exponent also
        // lands here, as floor leaves it equal to itself.
        if (n >= 0x1p63L) {
            const long double ax = std::fabs(x);
            if (ax > 1 || std::isinf(n))
                p = ax == 1 ? 1 : (ax > 1 ? HUGE_VALL : 0.0L);
            else
                p = ax == 1 ? 1 : 0.0L;
            // Odd whole numbers still exist between 2^63 and 2^64, so the sign of a negative base
            // has to be looked at. For an infinite n fmod gives NaN, the comparison fails and the
            // result stays positive.
            if (x < 0 && std::fmod(n, 2.0L) == 1)
                p = -p;
        } else {
            uint64_t k;
            if (klein) {
                // Adding 2^63 shifts the whole number into the low bits of the 64-bit mantissa,
                // which are the first eight bytes in memory. For n = 5 they read
                // 0x8000000000000005, and taking off the top bit leaves k = 5. This relies on the
                // 80-bit format.
                const long double t = n + 0x1p63L;
                std::memcpy(&k, &t, sizeof k);
                k -= uint64_t(1) << 63;
            } else {
                k = uint64_t(n);
            }
            long double b = x;
            // Each set bit of k multiplies in the matching power of x. For k = 5 (binary 101) p
            // becomes x, b goes through x^2 to x^4, and p ends as x^5. For k = 0 the loop does not
            // run and p stays 1, also for x = 0.
            while (k) {
                if (k & 1)
                    p *= b;
                k >>= 1;
                if (k)
                    b *= b;
            }
        }
        // 2 to the power -3 gives 1/8; a zero base with a negative whole exponent gives an
        // infinity.
        return y < 0 ? 1 / p : p;
    }
    if (x == 0)
        return 0;
    // The logarithm below needs a positive base; a negative one with a fractional exponent has no
    // real result.
    if (x < 0)
        return NAN;
    return std::exp(y * std::log(x));
}

// ---------------------------------------------------------------------------------------------

TBTMath::TBTMath()
{
    SetKlassenName(QStringLiteral("TBTMath"));
    Praefix = QStringLiteral("MATH");
    HasteDialog = true;
    HelpContext = 18495;
    setMathFunktion(mfSIN);
}

QString TBTMath::FktString(int32_t ordinal)
{
    if (ordinal < 0 || ordinal >= MathFktAnzahl)
        return {};
    return QString::fromLatin1(mathZeilen[ordinal].Name);
}

QString TBTMath::BiboName() const { return QStringLiteral("Math"); }

// f indexes the table unchecked, so callers pass valid ordinals only. The remembered inputs are
// dropped because the same inputs now give another result. The names come last, as they are
// written to the pins that exist after the counts are set.
void TBTMath::setMathFunktion(TMathFkt f)
{
    fMathFunktion = f;
    fGerechnet = false;
    SetEingangsAnz(mathZeilen[f].Eingaenge);
    SetAusgangsAnz(mathZeilen[f].Ausgaenge);
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

void TBTMath::ErsetzeEingangsnamen()
{
    const bool rw = fMathFunktion == mfCRT;
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = i == 0 ? QString::fromLatin1(rw ? "r" : "x") : QString::fromLatin1(rw ? "w" : "y");
}

void TBTMath::ErsetzeAusgangsnamen()
{
    if (A_Pin.size() == 2) {
        // Output 1 is the top one.
        const char* oben = fMathFunktion == mfPOL ? "r" : fMathFunktion == mfCRT ? "x" : "H";
        const char* unten = fMathFunktion == mfPOL ? "w" : fMathFunktion == mfCRT ? "y" : "L";
        A_Pin[1]->Text = QString::fromLatin1(oben);
        A_Pin[0]->Text = QString::fromLatin1(unten);
    } else {
        for (TBauteilPin* p : A_Pin)
            p->Text = QStringLiteral("y");
    }
}

// Reads only the inputs the function has, since a function such as pi has no pin 0 to read. The
// result a goes to the single or top output, b to the bottom one.
void TBTMath::Simuliere()
{
    const TMathZeile& z = mathZeilen[fMathFunktion];
    TEingangsBits bx, by;
    if (z.Eingaenge >= 1)
        bx = EingangsBits(*this, 0);
    if (z.Eingaenge >= 2)
        by = EingangsBits(*this, 1);
    // Compares the inputs before any number is computed. Reset, a new function and a loaded record
    // clear fGerechnet, which forces the next pass to compute.
    if (fGerechnet && bx == fLetztesX && by == fLetztesY)
        return;
    // Set before the result is known, so inputs outside the domain are remembered as well and are
    // not computed again while they stay the same.
    fGerechnet = true;
    fLetztesX = bx;
    fLetztesY = by;
    const long double x = z.Eingaenge >= 1 ? GetExtended(0) : 0;
    const long double y = z.Eingaenge >= 2 ? GetExtended(1) : 0;
    long double a = 0, b = 0;
    switch (fMathFunktion) {
    case mfSIN: a = KernSin(x); break;
    case mfCOS: a = KernCos(x); break;
    case mfTAN: a = std::tan(x); break;
    // A tangent of 0 gives an infinity here, which the finiteness check below turns into unchanged
    // outputs.
    case mfCOTAN: a = 1 / std::tan(x); break;
    case mfPI: a = mathPi; break;
    case mf2PI: a = 2 * mathPi; break;
    case mfPI2: a = mathPi / 2; break;
    case mfDEG: a = x * 57.295779513082320877L; break;
    case mfRAD: a = x * 0.017453292519943295769L; break;
    case mfARCSIN: a = (x >= -1 && x <= 1) ? std::asin(x) : NAN; break;
    // The angle comes from its sine, sqrt(1 - x^2), and its cosine x. The product (1 + x) * (1 -
    // x) keeps the digits that 1 - x * x would lose near 1 and -1. For x = 0 this is atan2(1, 0) =
    // pi/2, for x = -1 it is atan2(0, -1) = pi.
    case mfARCCOS: a = (x >= -1 && x <= 1) ? std::atan2(std::sqrt((1 + x) * (1 - x)), x) : NAN; break;
    case mfARCTAN: a = std::atan(x); break;
    case mfSINH: a = std::sinh(x); break;
    case mfCOSH: a = std::cosh(x); break;
    case mfTANH: a = std::tanh(x); break;
    case mfARCSINH: a = std::asinh(x); break;
    case mfARCCOSH: a = x >= 1 ? std::acosh(x) : NAN; break;
    case mfARCTANH: a = (x > -1 && x < 1) ? std::atanh(x) : NAN; break;
    case mfLN: a = x > 0 ? std::log(x) : NAN; break;
    case mfLG10: a = x > 0 ? std::log10(x) : NAN; break;
    case mfLG2: a = x > 0 ? std::log2(x) : NAN; break;
    case mfEXP: a = std::exp(x); break;
    case mfExp10: a = ReellePotenz(10, x); break;
    case mfEXP2: a = ReellePotenz(2, x); break;
    case mfPower: a = ReellePotenz(x, y); break;
    case mfEuler: a = std::exp(1.0L); break;
    case mfHyp: a = x != 0 ? 1 / x : NAN; break;
    case mfRT2: a = x >= 0 ? std::sqrt(x) : NAN; break;
    // The root is a power with the reciprocal exponent: x = 9 and y = 2 give 9^0.5 = 3. A negative
    // x works only when 1 / y is whole, for example y = 0.5; otherwise the power is NaN.
    case mfRT: a = y != 0 ? ReellePotenz(x, 1 / y) : NAN; break;
    case mfABS: a = std::fabs(x); break;
    // Rounds down, so -1.5 gives -2, whereas the fraction below is taken from the number cut
    // toward zero and keeps its sign: -0.5.
    case mfINT: a = std::floor(x); break;
    case mfFRAC: a = x - std::trunc(x); break;
    // Magnitude and angle, the angle counted from 0 up to a full turn rather than from -pi to pi:
    // x = 0 and y = -1 give 1 and 3/2 pi. mfCRT turns the pair back.
    case mfPOL:
        a = KernBetrag(x, y);
        b = KernWinkel(x, y);
        break;
    case mfCRT:
        a = x * KernCos(y);
        b = x * KernSin(y);
        break;
    case mfCOMP:
        a = x > y ? x : y;
        b = x > y ? y : x;
        // Comparisons with NaN are false, so the choice above means nothing then; a NaN in a makes
        // the check below keep both outputs.
        if (std::isnan(x) || std::isnan(y))
            a = NAN;
        break;
    case mfSGN: a = std::isnan(x) ? NAN : (x > 0 ? 1 : (x < 0 ? -1 : 0)); break;
    }
    // A value outside the domain or an overflow leaves the outputs as they were.
    if (!std::isfinite(a) || !std::isfinite(b))
        return;
    // Output 1 is the top pin and takes a, in line with the names given by ErsetzeAusgangsnamen.
    if (z.Ausgaenge == 2) {
        SetExtended(1, a);
        SetExtended(0, b);
    } else {
        SetExtended(0, a);
    }
}

void TBTMath::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    // The ordinal itself is stored, so reordering TMathFkt would change the meaning of existing
    // records.
    w.WriteInteger(int32_t(fMathFunktion));
}

// Does not go through setMathFunktion: the pins come with the base record and are only checked
// against the function, not set. The range test has to precede the table access.
void TBTMath::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    const int32_t f = r.ReadInteger();
    if (f < 0 || f >= MathFktAnzahl)
        throw EReadError(QStringLiteral("Ungültige Funktion (%1)").arg(f));
    fMathFunktion = TMathFkt(f);
    fGerechnet = false;
    // The pass reads the pins the function needs: a record must bring exactly those.
    PinAnzahlPruefen(*this, mathZeilen[f].Eingaenge, mathZeilen[f].Ausgaenge);
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

int32_t TBTMath::ShowDlg()
{
    TBauteilDialog dlg(*this, BiboName());
    // Filled in ordinal order, so the selected row's index is the function itself.
    QStringList namen;
    for (int32_t i = 0; i < MathFktAnzahl; ++i)
        namen << FktString(i);
    int32_t f = fMathFunktion;
    dlg.Sheet().AddComboProp(Translate(QStringLiteral("Funktion")), &f, namen, 80);
    const int32_t ergebnis = dlg.Zeigen();
    if (f >= 0 && f < MathFktAnzahl)
        setMathFunktion(TMathFkt(f));
    return ergebnis;
}

QString TBTMath::HintText() const { return TGrundBT::HintText() + QLatin1Char('\r') + FktString(fMathFunktion); }

void TBTMath::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    aCanvas.save();
    aCanvas.setFont(SchriftMitHoehe(QStringLiteral("Arial"), 30));
    aCanvas.setPen(SymbolFarbe(*this));
    const int cy = (Gehaeuse.Top + Gehaeuse.Bottom) / 2;
    const QRect zeile(Gehaeuse.Left, cy - 30, Gehaeuse.Right - Gehaeuse.Left, aCanvas.fontMetrics().height());
    aCanvas.drawText(zeile, Qt::AlignHCenter | Qt::AlignTop, FktString(fMathFunktion));
    aCanvas.restore();
}

// ---------------------------------------------------------------------------------------------

TBTPolynom::TBTPolynom()
{
    SetKlassenName(QStringLiteral("TBTPolynom"));
    Praefix = QStringLiteral("Poly");
    HasteDialog = true;
    HelpContext = 18496;
    // X, C0 and C1: a new polynomial has degree 1.
    SetEingangsAnz(3);
    SetAusgangsAnz(1);
}

QString TBTPolynom::BiboName() const { return SprachText("Polynom", "Polynomial", "Polynomial"); }

void TBTPolynom::ErsetzeEingangsnamen()
{
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = i == 0 ? QStringLiteral("X") : QLatin1Char('C') + QString::number(i - 1);
}

void TBTPolynom::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QStringLiteral("Y");
}

// Sums C0 + C1 * X + C2 * X^2 and so on, with input j + 1 holding the coefficient of X^j. X = 2,
// C0 = 1 and C1 = 3 give 1 + 3 * 2 = 7.
void TBTPolynom::Simuliere()
{
    const long double x = GetExtended(0);
    const int32_t n = EingangsAnz();
    // The term for j = 0 does not use x, so with C0 as the only coefficient a NaN at X would
    // otherwise go unnoticed.
    long double y = std::isnan(x) ? NAN : 0;
    for (int32_t j = 0; j + 1 < n; ++j) {
        // X^j as the real power computes a whole exponent: by repeated squaring.
        long double p = 1, b = x;
        for (uint32_t k = uint32_t(j); k;) {
            if (k & 1)
                p *= b;
            k >>= 1;
            if (k)
                b *= b;
        }
        y += GetExtended(j + 1) * p;
    }
    SetExtended(0, std::isfinite(y) ? y : FehlerWert);
}

void TBTPolynom::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // X and C0 are the least a polynomial needs; MaxGrad = 15 allows 17 inputs.
    EingangsAnzahlPruefen(*this, 2, MaxGrad + 2);
    PinAnzahlPruefen(*this, EingangsAnz(), 1);
}

int32_t TBTPolynom::ShowDlg()
{
    TBauteilDialog dlg(*this, BiboName());
    // The degree is two less than the number of inputs, as X and C0 are always there; the result
    // is turned back the same way below.
    int32_t grad = EingangsAnz() - 2;
    dlg.Sheet().AddSpinProp(QStringLiteral("n-Polynom"), &grad, 0, MaxGrad, 80);
    const int32_t ergebnis = dlg.Zeigen();
    if (grad >= 0 && grad <= MaxGrad)
        SetEingangsAnz(grad + 2);
    return ergebnis;
}

void TBTPolynom::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    aCanvas.save();
    aCanvas.setFont(SchriftMitHoehe(QStringLiteral("Arial"), 30));
    aCanvas.setPen(SymbolFarbe(*this));
    const int cy = (Gehaeuse.Top + Gehaeuse.Bottom) / 2;
    aCanvas.drawText(QRect(Gehaeuse.Left, cy - 30, Gehaeuse.Right - Gehaeuse.Left, 40), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Poly"));
    aCanvas.restore();
}

// ---------------------------------------------------------------------------------------------

TBTFest::TBTFest()
{
    SetKlassenName(QStringLiteral("TBTFest"));
    Praefix = SprachText("FW", "FV", "VF");
    HasteDialog = true;
    HelpContext = 18440;
    SetEingangsAnz(0);
    SetAusgangsAnz(1);
}

QString TBTFest::BiboName() const { return SprachText("Festwert", "Fixed value", "Valeur fixe"); }

void TBTFest::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QString();
}

void TBTFest::Reset() { SetExtended(0, Wert); }

// The ten bytes hold the full 80-bit number and follow the base record; ReadFromStream takes them
// in the same order.
void TBTFest::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    unsigned char b[10];
    ExtendedToBytes(Wert, b);
    w.Write(b, 10);
}

void TBTFest::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 0, 1);
    unsigned char b[10];
    r.Read(b, 10);
    Wert = BytesToExtended(b);
}

int32_t TBTFest::ShowDlg()
{
    TBauteilDialog dlg(*this, getName());
    // The text shown serves as the reference for an edit, because converting it back need not give
    // exactly the same number.
    const QString vorher = NumberToText(Wert);
    QString text = vorher;
    dlg.Sheet().AddEditProp(Translate(QStringLiteral("Wert")), &text, 0, 64);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    // An untouched row keeps the value exactly as it was.
    if (text != vorher) {
        Wert = TextToNumber(text);
        // Set while a run goes on ("Zur Laufzeit einstellbar"): no pass writes the output, so
        // the new value goes out now rather than at the run's end.
        if (SimLaeuft)
            Reset();
    }
    return ergebnis;
}

QString TBTFest::HintText() const
{
    return TGrundBT::HintText() + QLatin1Char('\r') + QStringLiteral("= ") + NumberToText(Wert);
}

void TBTFest::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    aCanvas.save();
    aCanvas.setFont(SchriftMitHoehe(QStringLiteral("Arial"), 30));
    aCanvas.setPen(SymbolFarbe(*this));
    const int cy = (Gehaeuse.Top + Gehaeuse.Bottom) / 2;
    aCanvas.drawText(QRect(Gehaeuse.Left, cy - 32, Gehaeuse.Right - Gehaeuse.Left, 40), Qt::AlignHCenter | Qt::AlignTop,
                     QString::number(double(Wert), 'g', 3));
    aCanvas.restore();
}
