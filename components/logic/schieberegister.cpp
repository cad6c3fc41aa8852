/*
 * Implements a family of shift registers as one class driven by a constant descriptor for each
 * variant, which sets width, labels and whether there is a parallel load. Simuliere samples the
 * data inputs in passes without a falling clock edge and shifts those samples in on the edge. It
 * touches the outputs only when the content changes, so Reset and LoadStandby must set content and
 * outputs together.
 */
#include "components/logic/schieberegister.h"

#include "components/logic/logikregister.h"

#include "components/logic/logikbits.h"
#include "platform/inifile.h"

#include <QPainter>
#include <iterator>

namespace {

const TSchieberegisterArt schiebeSREG{"TBTSREG", "SR-", 4, false,
                                      {"Schieberegister\r(4 bit)", "Shift register\r(4 bit)", "Reg. à décalage\r(4)"},
                                      "Shift (4)"};
const TSchieberegisterArt schiebeSREG8{"TBTSREG8", "SR8-", 8, false,
                                       {"Schieberegister\r(8 bit)", "Shift register\r(8 bit)", "Reg. à décalage\r(8)"},
                                       "Shift (8)"};
const TSchieberegisterArt schiebeSREG16{"TBTSREG16", "SR16-", 16, false,
                                        {"Schieberegister\r(16 bit)", "Shift register\r(16 bit)",
                                         "Reg. à décalage\r(16)"},
                                        "Shift (16)"};
const TSchieberegisterArt schiebeSREGL{"TBTSREGL", "SRL-", 4, true,
                                       {"Schieberegister\r(4 bit, ladbar)", "Shift register\rwith load (4 bit)",
                                        "Reg. à décalage\ravec charg. (4)"},
                                       "Shift (4)"};
const TSchieberegisterArt schiebeSREGL8{"TBTSREGL8", "SRL8-", 8, true,
                                        {"Schieberegister\r(8 bit, ladbar)", "Shift register\rwith load (8 bit)",
                                         "Reg. à décalage\ravec charg.(8)"},
                                        "Shift (8)"};
const TSchieberegisterArt schiebeSREGL16{"TBTSREGL16", "SRL16-", 16, true,
                                         {"Schieberegister\r(16 Bit, ladbar)", "Shift register\rwith load (16 bit)",
                                          "Reg. à décalage\ravec charg. (16)"},
                                         "Shift (16)"};

// In the order of the input enum. A variant without load has only the first five, as its pin count
// is E_LD = 5; a loadable one has all six and then its data inputs.
const char* const schiebeEingaenge[] = {"|CK", "/RST", "L/R", "DL", "DR", "/LD"};

// The components keep a reference to their descriptor, so the entries must be objects of static
// lifetime.
const TSchieberegisterArt* const schiebeArten[] = {&schiebeSREG,  &schiebeSREG8,  &schiebeSREG16,
                                                   &schiebeSREGL, &schiebeSREGL8, &schiebeSREGL16};

} // namespace

// For 4 bits the mask is 0xF and the top bit 0x8, for 16 bits 0xFFFF and 0x8000. The width must
// stay below 32, or the shift that builds the mask is undefined.
TBTSchieberegister::TBTSchieberegister(const TSchieberegisterArt& Art)
    : fArt(Art), fBits(Art.Bits), fMaske((uint32_t(1) << Art.Bits) - 1), fOberstesBit(uint32_t(1) << (Art.Bits - 1)),
      fLadbar(Art.Ladbar)
{
    SetKlassenName(QString::fromLatin1(Art.Klasse));
    // A loadable 4-bit register gets 6 + 4 = 10 inputs, the plain one 5. ReadFromStream checks
    // against the same expression.
    SetEingangsAnz(fLadbar ? E_D0 + fBits : E_LD);
    SetAusgangsAnz(fBits);
    FrontplattenTyp.clear();
    Praefix = QString::fromLatin1(Art.Praefix);
    HasteDialog = false;
    WillsteTakt = false;
    HelpContext = 26000;
}

QString TBTSchieberegister::BiboName() const
{
    return SprachText(fArt.Bibo[0], fArt.Bibo[1], fArt.Bibo[2]);
}

void TBTSchieberegister::ErsetzeEingangsnamen()
{
    // Inputs past the fixed names are data: input 6 is D0, input 7 is D1.
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = i < std::size(schiebeEingaenge) ? QString::fromLatin1(schiebeEingaenge[i])
                                                        : QStringLiteral("D%1").arg(i - E_D0);
}

void TBTSchieberegister::ErsetzeAusgangsnamen()
{
    // The highest bit is on pin 0: with 4 outputs, pin 0 is Q3 and pin 3 is Q0.
    const auto n = static_cast<int32_t>(A_Pin.size());
    for (int32_t i = 0; i < n; ++i)
        A_Pin[size_t(i)]->Text = QStringLiteral("Q%1").arg(n - 1 - i);
}

void TBTSchieberegister::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneClock(aCanvas, E_CK);
    ZeichneBeschriftung(aCanvas, QString::fromLatin1(fArt.Titel), Qt::black);
}

void TBTSchieberegister::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    LogikPruefePins(*this, fArt.Klasse, fLadbar ? E_D0 + fBits : E_LD, fBits);
}

void TBTSchieberegister::Simuliere()
{
    const bool ck = GetBoolean(E_CK);
    const bool rst = GetBoolean(E_RST);
    // Asked in every pass, also under reset, so that CKAlt keeps following the clock and no
    // outdated level is compared once the reset ends.
    const bool faellt = CKAlt.Faellt(ck);

    uint32_t r = 0; // reset: nothing is sampled
    if (rst) {
        r = uint32_t(RStand);
        // With L/R high the content moves towards the top bit and DL enters at Q0; the mask drops
        // what leaves. For 4 bits, 1011 with DL high becomes 0110 + 1 = 0111.
        if (!faellt) {
            if (fLadbar)
                V_Laden = int32_t(LogikLeseWort(*this, E_D0, fBits));
            V_Rin = GetBoolean(E_DR);
            V_Lin = GetBoolean(E_DL);
        } else if (GetBoolean(E_LR)) {
            // Only values sampled before the edge pass enter, never this pass's inputs.
            r = ((r << 1) & fMaske) + uint32_t(V_Lin);
        } else {
            // The other direction: Q0 drops out and DR enters at the top bit. For 4 bits, 1011
            // with DR high becomes 0101 + 1000 = 1101.
            r = (r >> 1) + (V_Rin ? fOberstesBit : 0u);
        }
    }
    // Load wins over shift and over reset.
    if (fLadbar && !GetBoolean(E_LD))
        r = uint32_t(V_Laden);
    // Skipping an unchanged word is right only while the outputs already show RStand.
    if (int32_t(r) != RStand) {
        LogikSetzeWort(*this, r, fBits);
        RStand = int32_t(r);
    }
}

// Outputs and RStand are cleared together; with only RStand at 0, Simuliere would see no change
// and leave old levels standing.
void TBTSchieberegister::Reset()
{
    LogikAlleAusgaenge(*this, false);
    RStand = 0;
    V_Lin = false;
    V_Rin = false;
    if (fLadbar)
        V_Laden = 0;
}

// Only the content is retained; the input samples are taken afresh in the next passes.
void TBTSchieberegister::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeInteger(StandbySektion(*this, S), QStringLiteral("State"), RStand);
}

bool TBTSchieberegister::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    // A missing entry counts as 0. The word goes to the outputs at once, because Simuliere would
    // not write a content equal to RStand.
    RStand = f.readInteger(StandbySektion(*this, S), QStringLiteral("State"), 0);
    LogikSetzeWort(*this, uint32_t(RStand), fBits);
    return true;
}

TBTSchieberegister::TBTSchieberegister(std::string_view Klasse)
    : TBTSchieberegister(VarianteVon(schiebeArten, Klasse))
{
}

// Uses the same list that the constructor by class name searches, so a variant added to
// schiebeArten reaches both.
std::vector<TBauteilZeile> SchieberegisterZeilen()
{
    return VariantenZeilen<TBTSchieberegister, schiebeArten>("schieber.bib");
}
