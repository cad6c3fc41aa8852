/*
 * Turns a real value into a binary word of 2 to 16 bits or back, with pins, range, dialog and
 * record in one base class and a small subclass per direction. The flag fAD decides which pin side
 * carries the word, so the pin count there is the resolution. Reset derives the number of steps,
 * the width and the step size from the present range and pins. Both Simuliere methods rely on
 * these results, so Reset has to run after a change of range or resolution.
 */
#include "components/logic/wandler.h"

#include "base/format.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "components/logic/logikbits.h"
#include "core/bauteilhilfen.h"

#include <cmath>
#include <cstring>

namespace {

const TTabellenArt wandlerADC{"TBTADC", {"A/D-Wandler", "ADC", "Convertisseur\rA/N"}, "ADC", "A/D", 18395, {"E"}, {}};
const TTabellenArt wandlerDAC{"TBTDAC", {"D/A-Wandler", "DAC", "Convertisseur\rN/A"}, "DAC", "D/A", 18400, {}, {"A"}};

// The 80-bit value as its 10 bytes, little-endian: significand, then sign and exponent.
void wandlerSchreibe(TWriter& w, const long double& x)
{
    // Only the ten bytes that carry the value are copied; a long double takes more room in memory,
    // and the padding must not reach the record.
    unsigned char b[10];
    std::memcpy(b, &x, sizeof b);
    w.Write(b, sizeof b);
}

long double wandlerLies(TReader& r)
{
    unsigned char b[10];
    r.Read(b, sizeof b);
    // Set to 0 first, so the padding behind the ten copied bytes is defined.
    long double x = 0;
    std::memcpy(&x, b, sizeof b);
    return x;
}

} // namespace

TBTWandler::TBTWandler(const TTabellenArt& Art, bool AD)
    : TTabellenBauteil(Art, AD ? 1 : 8, AD ? 8 : 1, true), fAD(AD)
{
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
    Reset();
}

void TBTWandler::ErsetzeEingangsnamen()
{
    if (fAD) {
        TTabellenBauteil::ErsetzeEingangsnamen();
        return;
    }
    // The inputs count upwards from pin 0, the AD outputs downwards: of 8 outputs pin 7 is D0 and
    // pin 0 is D7.
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = QStringLiteral("D%1").arg(i);
}

void TBTWandler::ErsetzeAusgangsnamen()
{
    if (!fAD) {
        TTabellenBauteil::ErsetzeAusgangsnamen();
        return;
    }
    const auto n = A_Pin.size();
    for (size_t k = 0; k < n; ++k)
        A_Pin[n - 1 - k]->Text = QStringLiteral("D%1").arg(k);
}

void TBTWandler::SetAufloesung(int32_t n)
{
    if (fAD)
        SetAusgangsAnz(n);
    else
        SetEingangsAnz(n);
}

void TBTWandler::PinsPruefen()
{
    // The resolution is itself a pin count, so its limits are tested first; then the other side
    // must have exactly one pin.
    const int32_t n = Aufloesung();
    if (n < MinBits || n > MaxBits)
        throw EReadError(QStringLiteral("%1: Auflösung %2 bit ungültig").arg(KlassenName()).arg(n));
    PinAnzahlPruefen(*this, fAD ? 1 : n, fAD ? n : 1);
}

void TBTWandler::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const bool fr = SprachIndex == 2;
    ZeichneWort(aCanvas, QString::fromLatin1(fAD ? (fr ? "A/N" : "A/D") : (fr ? "N/A" : "D/A")), 50, 30);
}

void TBTWandler::Reset()
{
    // With 8 bits over 0..5 this gives 255 steps of about 0.0196, so code 0 stands for AMin and
    // code 255 for AMax.
    fStufen = (1 << Aufloesung()) - 1;
    fSpanne = AMax - AMin;
    Quant = fSpanne / fStufen;
}

QString TBTWandler::HintText() const
{
    const int32_t oben = (1 << Aufloesung()) - 1;
    return TTabellenBauteil::HintText() + QLatin1Char('\r') + NumberToText(AMin) + QStringLiteral(" ... ") +
           NumberToText(AMax) + QLatin1Char('\r') + QStringLiteral("%1h ... %2h").arg(0, 4, 16, QLatin1Char('0')).arg(QString::number(oben, 16).toUpper(), 4, QLatin1Char('0'));
}

int32_t TBTWandler::ShowDlg()
{
    TBauteilDialog dlg(*this, getName());
    int32_t bits = Aufloesung();
    // The resolution changes the pins, so its row appears only outside a run and while not
    // compiled; otherwise bits keeps the present count.
    const bool optionen = !SimLaeuft && !CompiledFlag;
    if (optionen)
        dlg.Sheet().AddSpinProp(Translate(QStringLiteral("Auflösung")) + QStringLiteral(" [bit]"), &bits, MinBits, MaxBits, 64);
    QString von = NumberToText(AMin);
    QString bis = NumberToText(AMax);
    dlg.Sheet().AddRangeProp(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [min/max]"), &von, &bis, 0);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    AMin = TextToNumber(von);
    AMax = TextToNumber(bis);
    if (bits >= MinBits && bits <= MaxBits)
        SetAufloesung(bits);
    return ergebnis;
}

void TBTWandler::WriteToStream(TWriter& w)
{
    TTabellenBauteil::WriteToStream(w);
    // AMin goes before AMax, behind the inherited record; ReadFromStream depends on this order.
    wandlerSchreibe(w, AMin);
    wandlerSchreibe(w, AMax);
}

void TBTWandler::ReadFromStream(TReader& r, uint8_t Version)
{
    TTabellenBauteil::ReadFromStream(r, Version);
    AMin = wandlerLies(r);
    AMax = wandlerLies(r);
}

// --- AD ---

TBTADC::TBTADC() : TBTWandler(wandlerADC, true) {}

uint16_t TBTADC::Code(long double x) const
{
    // A NaN passes both clamps unchanged and is caught by the negated comparison further down.
    if (x < AMin)
        x = AMin;
    if (x > AMax)
        x = AMax;
    // Equal ends make the step 0: there is only one code. The code is (x - AMin) / Quant, with
    // the step's two factors taken apart, so a value half-way between two codes is exactly
    // half-way (2.5 V of 0..5 V on 8 bits is 127.5, which goes to the even 128).
    if (fSpanne == 0)
        return 0;
    // On 8 bits over 0..5, an input of 1 gives 1 * 255 / 5 = 51.
    long double c = (x - AMin) * fStufen / fSpanne;
    if (!(c >= 0)) // below 0, and NaN from a damaged range
        c = 0;
    // Keeps the cast in range even if AMin or AMax was changed after the last Reset.
    if (c > 65535)
        c = 65535;
    return uint16_t(TabRunde(c));
}

void TBTADC::Simuliere()
{
    LogikSetzeWort(*this, Code(GetExtended(0)), AusgangsAnz());
}

// --- DA ---

TBTDAC::TBTDAC() : TBTWandler(wandlerDAC, false) {}

void TBTDAC::Simuliere()
{
    // The inverse of Code: on 8 bits over 0..5, the word 51 gives 51 * 5 / 255 + 0 = 1.
    SetExtended(0, static_cast<long double>(LogikLeseWort(*this, 0, EingangsAnz())) * Quant + AMin);
}
