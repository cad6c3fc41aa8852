/*
 * Computes on texts in three components: a CRC with free parameters, a joiner that puts a
 * separator between its inputs, and a converter between a text and single byte values. The CRC is
 * calculated with a register that shifts right, and the flags only decide which parameters are
 * bit-reversed on the way in or out. Crc goes bit by bit, TCrcTabelle::Rechne byte by byte through
 * a cached table, with equal results. Each Simuliere returns early while EingaengeGleich holds, so
 * a dialog that changes a setting calls Vergessen.
 */
#include "components/logic/strcrc.h"

#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "components/logic/strtext.h"
#include "core/bauteilhilfen.h"
#include "platform/ansicodepage.h"

#include <cmath>

namespace {

const TTabellenArt strCRC{"TBTStrCRC", {"$CRC", "$CRC", "$CRC"}, "$CRC", "CRC", 35012,
                     {"$D", "C", "P", "I", "/R1"}, {"CRC"}}; // "/R2", "/R3", "FX" follow in the class
const TTabellenArt strCSV{"TBTStrCSV", {"$CSV", "$CSV", "$CSV"}, "$CSV", "$CSV", 35010, {}, {"$"}};
const TTabellenArt strBytes{"TBTStrBytes", {"$Bytes", "$Bytes", "$Bytes"}, "$BYTES", "$Bytes", 35010, {}, {}};

// The 8 bits of every byte in reverse order.
constexpr std::array<uint8_t, 256> crcUmgedreht = [] {
    // Bit i moves to bit 7 - i, so 0x01 becomes 0x80 and 0x06 becomes 0x60.
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        int r = 0;
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i))
                r |= 0x80 >> i;
        t[size_t(b)] = uint8_t(r);
    }
    return t;
}();

// The right-shifting register needs the polynomial bit-reversed. With the flag set, Poly is taken
// as already reversed: at width 16, 0x1021 without the flag and 0x8408 with it give the same G.
uint32_t crcG(uint8_t Flags, int32_t W, uint32_t Poly)
{
    return (Flags & CrcPolyReflektiert) ? Poly : ReflectBits(Poly, W);
}

// The register is held bit-reversed, so it is turned back unless reflected output is wanted.
// XorOut comes last and is itself never reversed.
uint32_t crcEnde(uint32_t R, uint8_t Flags, int32_t W, uint32_t XorOut)
{
    if (!(Flags & CrcReflektiertAus))
        R = ReflectBits(R, W);
    return R ^ XorOut;
}

// Guards the pin counts: they are offered for change only outside a run and outside a compiled
// program.
bool crcOptionenErlaubt() { return !SimLaeuft && !CompiledFlag; }

} // namespace

// Bits from N upwards are dropped: 0011 with N = 4 gives 1100. N must not exceed 32, as a shift by
// 32 or more is undefined.
uint32_t ReflectBits(uint32_t V, int32_t N)
{
    uint32_t r = 0;
    for (int32_t i = 0; i < N; ++i)
        if (V & (uint32_t(1) << i))
            r |= uint32_t(1) << (N - 1 - i);
    return r;
}

// Only the low byte of each character counts, so U+20AC enters as 0xAC. The register's top bit
// sits at bit 0, which is why widths below 8 need no special case. Init is reversed whatever the
// flags say.
uint32_t Crc(const QString& S, uint32_t Init, uint8_t Flags, int32_t W, uint32_t Poly, uint32_t XorOut)
{
    uint32_t R = ReflectBits(Init, W);
    const uint32_t G = crcG(Flags, W, Poly);
    for (const QChar c : S) {
        uint32_t b = c.unicode() & 0xFFu;
        if (!(Flags & CrcReflektiertEin))
            b = crcUmgedreht[b];
        // The lowest bit of data and register together decides whether G is applied; after eight
        // steps the byte is used up.
        for (int i = 0; i < 8; ++i) {
            R = ((b ^ R) & 1u) ? (R >> 1) ^ G : R >> 1;
            b >>= 1;
        }
    }
    return crcEnde(R, Flags, W, XorOut);
}

uint32_t TCrcTabelle::Rechne(const QString& S, uint32_t Init, uint8_t Flags, int32_t W, uint32_t Poly, uint32_t XorOut)
{
    const uint32_t G = crcG(Flags, W, Poly);
    // The table depends on G alone, so G is the whole key: a new text, Init or XorOut reuses it,
    // and a changed width matters only if it alters G.
    if (!fGueltig || G != fG) {
        // Eight register steps on each byte alone; the steps are linear, so a byte of data and
        // the register's low byte combine by XOR and the rest of the register just shifts.
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i;
            for (int k = 0; k < 8; ++k)
                r = (r & 1u) ? (r >> 1) ^ G : r >> 1;
            fTabelle[i] = r;
        }
        fG = G;
        fGueltig = true;
    }
    uint32_t R = ReflectBits(Init, W);
    const bool umdrehen = !(Flags & CrcReflektiertEin);
    const char16_t* p = reinterpret_cast<const char16_t*>(S.constData());
    const qsizetype n = S.size();
    for (qsizetype i = 0; i < n; ++i) {
        uint32_t b = p[i] & 0xFFu;
        if (umdrehen)
            b = crcUmgedreht[b];
        // One lookup stands for the eight bit steps in Crc. For widths up to 8 the shifted
        // register is 0 and the table entry is the whole new value.
        R = (R >> 8) ^ fTabelle[(R ^ b) & 0xFFu];
    }
    return crcEnde(R, Flags, W, XorOut);
}

// Takes a number modulo 2^32: -1 gives 0xFFFFFFFF and 4294967301 gives 5. Infinity and NaN give 0.
uint32_t CrcNiedrige32(long double x)
{
    if (!std::isfinite(x))
        return 0;
    long double r = TabRunde(x);
    // Converting a value outside the int64_t range is undefined, so only values strictly within it
    // take this way.
    if (r < 0x1p63L && r > -0x1p63L)
        return uint32_t(uint64_t(int64_t(r)));
    // fmod is exact, so the low 32 bits survive whatever the magnitude.
    r = std::fmod(r, 4294967296.0L);
    // fmod keeps the sign of its first operand, so a negative remainder is lifted into range:
    // -2048 becomes 4294965248.
    if (r < 0)
        r += 4294967296.0L;
    return uint32_t(r);
}

// --- CRC component ---

TBTStrCRC::TBTStrCRC() : TTabellenBauteil(strCRC, 8, 1, false)
{
    E_Pin[5]->Text = QStringLiteral("/R2");
    E_Pin[6]->Text = QStringLiteral("/R3");
    E_Pin[7]->Text = QStringLiteral("FX");
}

void TBTStrCRC::Simuliere()
{
    if (EingaengeGleich())
        return;
    long double w = GetExtended(1);
    if (!(w >= 1)) // below 1, and NaN
        w = 1;
    // The width must end up in 1 to 32, because ReflectBits shifts by it. An input of 0.3 gives 1
    // and one of 40 gives 32.
    if (w > 32)
        w = 32;
    const auto W = int32_t(TabRunde(w));
    const uint32_t P = CrcNiedrige32(GetExtended(2));
    const uint32_t I = CrcNiedrige32(GetExtended(3));
    const uint32_t X = CrcNiedrige32(GetExtended(7));
    uint8_t flags = 0;
    // The three reflection inputs are active low: a low level sets the flag.
    if (!GetBoolean(4))
        flags |= CrcReflektiertEin;
    if (!GetBoolean(5))
        flags |= CrcPolyReflektiert;
    if (!GetBoolean(6))
        flags |= CrcReflektiertAus;
    SetzeZahl(0, fTabelle.Rechne(GetString(0), I, flags, W, P, X));
}

// --- joiner ---

TBTStrCSV::TBTStrCSV() : TTabellenBauteil(strCSV, 4, 1, true) { ErsetzeEingangsnamen(); }

void TBTStrCSV::ErsetzeEingangsnamen()
{
    // Labels count from 1 while pins count from 0, so input 0 is "$1".
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = QStringLiteral("$%1").arg(i + 1);
}

void TBTStrCSV::PinsPruefen()
{
    EingangsAnzahlPruefen(*this, MinEingaenge, MaxEingaenge);
    PinAnzahlPruefen(*this, EingangsAnz(), 1);
}

void TBTStrCSV::WriteToStream(TWriter& w)
{
    TTabellenBauteil::WriteToStream(w);
    // Comes after the shared part of the record; ReadFromStream has to read in the same order.
    w.WriteInteger(int32_t(Trennzeichen));
}

void TBTStrCSV::ReadFromStream(TReader& r, uint8_t Version)
{
    TTabellenBauteil::ReadFromStream(r, Version);
    Trennzeichen = StrTrennzeichenLesen(r, "TBTStrCSV");
}

int32_t TBTStrCSV::ShowDlg()
{
    TBauteilDialog dlg(*this, getName());
    int32_t zeichen = Trennzeichen;
    dlg.Sheet().AddComboProp(Translate(QStringLiteral("Trennzeichen")), &zeichen, StrTrennzeichenListe(), 120);
    // The combo box works with an index, so 0 stands for MinEingaenge. When the field is not
    // offered, the value stays as it is and the same count is set again.
    int32_t anzahl = EingangsAnz() - MinEingaenge;
    if (crcOptionenErlaubt()) {
        QStringList anzahlen;
        for (int32_t n = MinEingaenge; n <= MaxEingaenge; ++n)
            anzahlen << QString::number(n);
        dlg.Sheet().AddComboProp(Translate(QStringLiteral("Eingänge")), &anzahl, anzahlen, 64);
    }
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    // The local values are applied whatever Zeigen returned; the range tests keep an index outside
    // the list from becoming a pin count or separator.
    if (anzahl >= 0 && anzahl <= MaxEingaenge - MinEingaenge)
        SetEingangsAnz(anzahl + MinEingaenge);
    if (zeichen >= 0 && zeichen <= 255)
        Trennzeichen = uint8_t(zeichen);
    // The separator is no input, so a change to it would not show in the comparison of inputs.
    Vergessen();
    return ergebnis;
}

void TBTStrCSV::Simuliere()
{
    if (EingaengeGleich())
        return;
    const QChar c = StrAnsiZeichen(Trennzeichen);
    QString s = GetString(0);
    // Empty inputs keep their place: "a", "" and "b" with a semicolon give "a;;b". Texts are not
    // quoted, so a separator inside one goes through unchanged.
    for (int32_t i = 1; i < EingangsAnz(); ++i) {
        s.append(c);
        s.append(GetString(i));
    }
    SetzeText(0, s);
}

// --- text and bytes ---

TBTStrBytes::TBTStrBytes() : TTabellenBauteil(strBytes, 9, 9, true)
{
    // Virtual calls made while the base constructor runs do not reach the overrides of this class,
    // so the labels are written here.
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

void TBTStrBytes::ErsetzeEingangsnamen()
{
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = i == 0 ? QStringLiteral("$IN") : QStringLiteral("B%1").arg(i);
}

void TBTStrBytes::ErsetzeAusgangsnamen()
{
    const auto n = A_Pin.size();
    // Counted from the last pin: with 9 outputs, pin 8 is "$OUT", pin 7 is "B1" and pin 0 is "B8".
    for (size_t k = 0; k < n; ++k)
        A_Pin[n - 1 - k]->Text = k == 0 ? QStringLiteral("$OUT") : QStringLiteral("B%1").arg(k);
}

void TBTStrBytes::PinsPruefen()
{
    // One text pin plus 1 to MaxBytes byte pins, on either side.
    EingangsAnzahlPruefen(*this, 2, MaxBytes + 1);
    StrAusgangsAnzahlPruefen(*this, 2, MaxBytes + 1);
}

int32_t TBTStrBytes::ShowDlg()
{
    TBauteilDialog dlg(*this, getName());
    // The dialog counts byte pins only; the text pin is taken off here and added again when the
    // counts are set.
    int32_t ein = EingangsAnz() - 1;
    int32_t aus = AusgangsAnz() - 1;
    if (crcOptionenErlaubt()) {
        dlg.Sheet().AddSpinProp(Translate(QStringLiteral("Eingänge")), &ein, 1, MaxBytes, 64);
        dlg.Sheet().AddSpinProp(Translate(QStringLiteral("Ausgänge")), &aus, 1, MaxBytes, 64);
    }
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    if (aus >= 1 && aus <= MaxBytes)
        SetAusgangsAnz(aus + 1);
    if (ein >= 1 && ein <= MaxBytes)
        SetEingangsAnz(ein + 1);
    Vergessen();
    return ergebnis;
}

void TBTStrBytes::Simuliere()
{
    if (EingaengeGleich())
        return;
    // Split: byte i of the text on output "Bi", 0 beyond its end.
    const QByteArray b = platform::toAnsi(GetString(0));
    const int32_t m = AusgangsAnz() - 1;
    // With m = 8, byte 1 goes to output 7 and byte 8 to output 0, matching the labels. Bytes
    // beyond m are not output. The cast to uint8_t keeps bytes from 128 up from turning negative
    // where char is signed.
    for (int32_t i = 1; i <= m; ++i)
        SetzeZahl(m - i, i <= b.size() ? uint8_t(b.at(i - 1)) : 0);
    // Join: every byte input clamped to 0..255 and made whole.
    const int32_t n = EingangsAnz() - 1;
    fBytes.resize(n);
    // Clamping comes before the cast, which would be undefined for values out of range: 300 gives
    // 255, -3 gives 0. fBytes holds one byte for each byte input, zeros included.
    for (int32_t i = 1; i <= n; ++i) {
        long double v = GetExtended(i);
        if (v > 255)
            v = 255;
        if (!(v >= 0)) // below 0, and NaN
            v = 0;
        fBytes[i - 1] = char(uint8_t(TabRunde(v)));
    }
    SetzeTextOben(0, platform::fromAnsi(fBytes));
}
