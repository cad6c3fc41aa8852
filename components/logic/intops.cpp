/*
 * Works on whole numbers carried as floating-point signal values: format conversion, bitwise
 * operations, splitting into and joining from bytes, and single bits. Apart from the format
 * converter, the components pass numeric inputs through MakeDWORD, compute on 32 unsigned bits and
 * put the result back as a non-negative number. Settings such as widths, operation and bit number
 * come from a dialog or a record. Both ways keep widths and bit numbers in range, because the
 * shifts and powers in Simuliere rely on it.
 */
#include "components/logic/intops.h"

#include "base/proprows.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The pin labels in the last two lists of each entry match in number the input and output counts
// the constructors pass.
const TTabellenArt intConv{"TBTIntConv", {"Integer Format", "Integer Format", "Integer Format"}, "INTC", "", 18465, {"INT"}, {"INT"}};
const TTabellenArt intOp{"TBTIntOp", {"Integer Operation", "Integer Operation", "Integer Operation"}, "INTOP", "", 18465,
                         {"INT", "INT"}, {"INT"}};
const TTabellenArt intToBytes{"TBTIntToBytes", {"Integer to Bytes", "Integer to Bytes", "Integer to Bytes"}, "Int2Byt", "Bytes",
                              18465, {"INT"}, {"B0", "B1", "B2", "B3"}};
const TTabellenArt intFromBytes{"TBTIntFromBytes", {"Bytes to Integer", "Bytes to Integer", "Bytes to Integer"}, "Byt2Int", "INT",
                                18465, {"B0", "B1", "B2", "B3"}, {"INT"}};
const TTabellenArt intBit{"TBTIntBit", {"Integer Bit", "Integer Bit", "Integer Bit"}, "INTBIT", "", 18465, {"EN"}, {"INT"}};
const TTabellenArt intCheckBit{"TBTIntCheckBit", {"Check Bit", "Check Bit", "Check Bit"}, "CHKB", "", 18465, {"INT"}, {"D"}};

// Indexed by OpType and also used as the dialog's choices, so the order must stay that of IntAnd
// to IntXor.
const char* const intOpNamen[] = {"AND", "OR", "NAND", "NOR", "XOR"};

// A power of two is exact in floating point, so the 32-bit limits are formed without integer
// overflow.
long double intZweiHoch(int32_t n) { return std::ldexp(1.0L, n); }

// Throws EReadError for a value outside min to max, both included. It also checks the operation
// and the bit number, not only widths.
void intBreitePruefen(int32_t v, int32_t min, int32_t max, const char* was)
{
    if (v < min || v > max)
        throw EReadError(QStringLiteral("%1 %2 ungültig").arg(QString::fromLatin1(was)).arg(v));
}

QString intFormatText(int32_t Signed, int32_t Bits)
{
    return (Signed != 0 ? QStringLiteral("INT") : QStringLiteral("UINT")) + QString::number(Bits);
}

} // namespace

uint32_t MakeDWORD(long double x)
{
    // NaN has to be caught first: it fails every comparison below and would reach the integer
    // conversion, where the result is undefined.
    if (std::isnan(x))
        return 0;
    if (x > 4294967295.0L)
        x = 4294967295.0L;
    if (x < -2147483648.0L)
        x = -2147483648.0L;
    // Negative values become their two's complement pattern: -1 gives 4294967295 and -2147483648
    // gives 2147483648. Values beyond either limit have already been cut to it.
    if (x < 0)
        x += 4294967296.0L;
    // Just below 0 rounds up to 2^32: the low 32 bits of the whole number, as a DWORD keeps them.
    return uint32_t(int64_t(TabRunde(x)));
}

// --- integer format ---

TBTIntConv::TBTIntConv() : TTabellenBauteil(intConv, 1, 1, true) {}

// Limits x to the input format, reinterprets the sign if the two formats differ in it, then limits
// the result to the output format. With equal signedness only the limits act, so 300 from UINT16
// to UINT8 gives 255. Nothing is rounded; a fraction inside the range passes through.
long double TBTIntConv::Wandle(long double x) const
{
    const bool sIn = SignedIn != 0;
    const bool sOut = SignedOut != 0;
    if (sIn) {
        x = std::clamp(x, -intZweiHoch(NumInBits - 1), intZweiHoch(NumInBits - 1) - 1);
        // The pattern is taken at the input width, not extended to the output width: -1 from INT8
        // becomes 255 for UINT8 and for UINT16 alike.
        if (!sOut && x < 0)
            x += intZweiHoch(NumInBits);
    } else {
        x = std::clamp(x, 0.0L, intZweiHoch(NumInBits) - 1);
    }
    if (sOut) {
        // Values above the signed maximum wrap once by the output width: 200 from UINT8 to INT8
        // gives 200 - 256 = -56. From UINT16, 1000 gives 744, which the clamp then cuts to 127.
        if (!sIn && x > intZweiHoch(NumOutBits - 1) - 1)
            x -= intZweiHoch(NumOutBits);
        x = std::clamp(x, -intZweiHoch(NumOutBits - 1), intZweiHoch(NumOutBits - 1) - 1);
    } else {
        x = std::clamp(x, 0.0L, intZweiHoch(NumOutBits) - 1);
    }
    return x;
}

void TBTIntConv::Reset() { SetExtended(0, 0); }
void TBTIntConv::Simuliere() { SetExtended(0, Wandle(GetExtended(0))); }

void TBTIntConv::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const int cy = LogikMitteY(*this);
    SymbolText(aCanvas, *this, 22, Gehaeuse.Left + 8, cy - 34, intFormatText(SignedIn, NumInBits));
    const QString aus = intFormatText(SignedOut, NumOutBits);
    // The text is measured so that it can end 8 units before the right edge; the font here must
    // match the size 22 it is drawn with.
    const int w = QFontMetrics(SchriftMitHoehe(QStringLiteral("Arial"), 22)).horizontalAdvance(aus);
    SymbolText(aCanvas, *this, 22, Gehaeuse.Right - 8 - w, cy - 10, aus);
}

int32_t TBTIntConv::ShowDlg()
{
    TBauteilDialog dlg(*this, BiboName());
    TPropSheet& s = dlg.Sheet();
    const QStringList art = {QStringLiteral("Unsigned"), QStringLiteral("Signed")};
    s.AddCaptionProp(QStringLiteral("Input Integer Format"));
    s.AddComboProp(QStringLiteral("Signed/Unsigned"), &SignedIn, art, 100);
    s.AddSpinProp(QStringLiteral("Bits"), &NumInBits, 2, 32, 64);
    s.AddCaptionProp(QStringLiteral("Output Integer Format"));
    s.AddComboProp(QStringLiteral("Signed/Unsigned"), &SignedOut, art, 100);
    s.AddSpinProp(QStringLiteral("Bits"), &NumOutBits, 2, 32, 64);
    const int32_t ergebnis = dlg.Zeigen();
    // These are the limits ReadFromStream insists on, so a width set here can be loaded again.
    NumInBits = std::clamp(NumInBits, 2, 32);
    NumOutBits = std::clamp(NumOutBits, 2, 32);
    return ergebnis;
}

void TBTIntConv::WriteToStream(TWriter& w)
{
    TTabellenBauteil::WriteToStream(w);
    w.WriteInteger(NumInBits);
    w.WriteInteger(NumOutBits);
    w.WriteInteger(SignedIn);
    w.WriteInteger(SignedOut);
}

void TBTIntConv::ReadFromStream(TReader& r, uint8_t Version)
{
    TTabellenBauteil::ReadFromStream(r, Version);
    // Both widths come before both sign flags, as written. They are checked before they are
    // stored, so a bad width leaves the old ones in place.
    const int32_t ein = r.ReadInteger();
    const int32_t aus = r.ReadInteger();
    intBreitePruefen(ein, 2, 32, "NumInBits");
    intBreitePruefen(aus, 2, 32, "NumOutBits");
    NumInBits = ein;
    NumOutBits = aus;
    // No range check is needed, since anything other than 0 counts as signed.
    SignedIn = r.ReadInteger();
    SignedOut = r.ReadInteger();
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

// --- bitwise operation ---

TBTIntOp::TBTIntOp() : TTabellenBauteil(intOp, 2, 1, true) {}

void TBTIntOp::Reset() { SetExtended(0, 0); }

void TBTIntOp::Simuliere()
{
    const uint32_t a = MakeDWORD(GetExtended(0));
    const uint32_t b = MakeDWORD(GetExtended(1));
    uint32_t r = 0;
    switch (OpType) {
    case IntAnd: r = a & b; break;
    case IntOr: r = a | b; break;
    // The complement covers all 32 bits, so NAND of 0 and 0 gives 4294967295, whatever width the
    // inputs were meant to have.
    case IntNand: r = ~(a & b); break;
    case IntNor: r = ~(a | b); break;
    case IntXor: r = a ^ b; break;
    default: break;
    }
    SetExtended(0, r);
}

void TBTIntOp::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    // The range test guards the index into the name table; an unknown operation is drawn without a
    // word.
    ZeichneWort(aCanvas, OpType >= IntAnd && OpType <= IntXor ? QString::fromLatin1(intOpNamen[OpType]) : QString(), 30, 18);
}

int32_t TBTIntOp::ShowDlg()
{
    TBauteilDialog dlg(*this, BiboName());
    QStringList namen;
    for (const char* n : intOpNamen)
        namen << QString::fromLatin1(n);
    dlg.Sheet().AddCaptionProp(QStringLiteral("Integer Operation"));
    dlg.Sheet().AddComboProp(QStringLiteral("Operation"), &OpType, namen, 80);
    return dlg.Zeigen();
}

void TBTIntOp::WriteToStream(TWriter& w)
{
    TTabellenBauteil::WriteToStream(w);
    w.WriteInteger(OpType);
}

void TBTIntOp::ReadFromStream(TReader& r, uint8_t Version)
{
    TTabellenBauteil::ReadFromStream(r, Version);
    const int32_t op = r.ReadInteger();
    intBreitePruefen(op, IntAnd, IntXor, "OpType");
    OpType = op;
}

// --- bytes ---

TBTIntToBytes::TBTIntToBytes() : TTabellenBauteil(intToBytes, 1, 4, false) {}

void TBTIntToBytes::Reset()
{
    for (int32_t i = 0; i < 4; ++i)
        SetExtended(i, 0);
}

void TBTIntToBytes::Simuliere()
{
    const uint32_t v = MakeDWORD(GetExtended(0));
    // Outputs are numbered from the bottom, so the lowest byte goes to index 3. The value 16909060
    // (hex 01020304) puts 4 on output 3 and 1 on output 0.
    for (int32_t k = 0; k < 4; ++k) // B0 on top
        SetExtended(3 - k, (v >> (8 * k)) & 0xFFu);
}

TBTIntFromBytes::TBTIntFromBytes() : TTabellenBauteil(intFromBytes, 4, 1, false) {}

void TBTIntFromBytes::Reset() { SetExtended(0, 0); }

void TBTIntFromBytes::Simuliere()
{
    uint32_t v = 0;
    // Inputs are numbered from the top, so B0 is index 0 and no reversal is needed. Each input
    // gives only its low 8 bits: 256 counts as 0 and -1 as 255. Inputs 4, 3, 2, 1 give 16909060.
    for (int32_t k = 0; k < 4; ++k)
        v |= (MakeDWORD(GetExtended(k)) & 0xFFu) << (8 * k);
    SetExtended(0, v);
}

// --- bits ---

void TBTIntBitBasis::Reset() { SetExtended(0, 0); }

void TBTIntBitBasis::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    QString s = QStringLiteral("BIT") + QString::number(BitNo);
    // Paint is shared by both bit components; the question mark sets the testing one apart from
    // the one that outputs a bit's value.
    if (dynamic_cast<const TBTIntCheckBit*>(this))
        s += QLatin1Char('?');
    ZeichneWort(aCanvas, s, 30, 18);
}

int32_t TBTIntBitBasis::ShowDlg()
{
    TBauteilDialog dlg(*this, BiboName());
    QStringList bits;
    for (int i = 0; i < 32; ++i)
        bits << QStringLiteral("BIT%1").arg(i);
    dlg.Sheet().AddCaptionProp(QStringLiteral("Integer Bit"));
    dlg.Sheet().AddComboProp(QStringLiteral("Bit #"), &BitNo, bits, 80);
    const int32_t ergebnis = dlg.Zeigen();
    // Both Simuliere methods shift a 32-bit value by BitNo, and a shift by 32 or more, or by a
    // negative count, is undefined.
    BitNo = std::clamp(BitNo, 0, 31);
    return ergebnis;
}

void TBTIntBitBasis::WriteToStream(TWriter& w)
{
    TTabellenBauteil::WriteToStream(w);
    w.WriteInteger(BitNo);
}

void TBTIntBitBasis::ReadFromStream(TReader& r, uint8_t Version)
{
    TTabellenBauteil::ReadFromStream(r, Version);
    const int32_t b = r.ReadInteger();
    intBreitePruefen(b, 0, 31, "BitNo");
    BitNo = b;
}

TBTIntBit::TBTIntBit() : TBTIntBitBasis(intBit, 1, 1, true) {}

void TBTIntBit::Simuliere()
{
    // The shift is done unsigned, so bit 31 gives 2147483648 and not a negative number.
    SetExtended(0, GetBoolean(0) ? static_cast<long double>(uint32_t(1) << BitNo) : 0.0L);
}

TBTIntCheckBit::TBTIntCheckBit() : TBTIntBitBasis(intCheckBit, 1, 1, true) {}

void TBTIntCheckBit::Simuliere()
{
    // Input 5 is high for bits 0 and 2 and low for bit 1. A negative input is tested in its two's
    // complement form, so -1 has all 32 bits set.
    SetBoolean(0, (MakeDWORD(GetExtended(0)) >> BitNo) & 1u);
}
