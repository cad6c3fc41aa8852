/*
 * Counts falling clock edges and shows the count as a word on the output pins; the variants differ
 * only in a table row with width, last count, load and texts. Each pass goes through Lauf, which
 * picks the next count in the order reset, load, step and writes the pins only when the count
 * changed. Lauf is a template over the way pins are reached, so Simuliere and the kernels
 * registered by PassKern run the same logic on the same count, carry and clock memory.
 */
#include "components/logic/zaehler.h"

#include "components/logic/logikregister.h"

#include "components/logic/logikbits.h"
#include "platform/inifile.h"

#include <QPainter>
#include <iterator>

namespace {

const TZaehlerArt zaehlerCNT4{"TBTCNT4", "ZBIN", 4, 15, false,
                              {"4-bit Zähler", "Counter\r(4 bit)", "Compteur\r4 bits"},
                              {"Zähler (4)", "Counter (4)", "Compteur (4)"}};
const TZaehlerArt zaehlerCNT8{"TBTCNT8", "Z8BIN", 8, 255, false,
                              {"8-bit Zähler", "Counter\r(8 bit)", "Compteur\r8 bits"},
                              {"Zähler (8)", "Counter (8)", "Compteur (8)"}};
const TZaehlerArt zaehlerCNT16{"TBTCNT16", "Z16BIN", 16, 65535, false,
                               {"16-bit Zähler", "Counter\r(16 bit)", "Compteur\r16 bits"},
                               {"Zähler (16)", "Counter (16)", "Compteur (16)"}};
const TZaehlerArt zaehlerCNT4D{"TBTCNT4D", "ZDEK", 4, 9, false,
                               {"4-bit Zähler\r(dekade)", "Decade counter\r(4 bit)", "Compteur décade\r4 bits"},
                               {"Zähler (Dez)", "D-counter", "Compteur-D"}};
const TZaehlerArt zaehlerCNTLD{"TBTCNTLD", "ZDEKL", 4, 9, true,
                               {"4-bit Zähler\r(dekade, ladbar)", "Decade counter\rwith load",
                                "Compteur décade\ravec chargement"},
                               {"Zähler, ladbar (Dez)", "Decade counter", "Compteur décade"}};
const TZaehlerArt zaehlerCNTL{"TBTCNTL", "ZBINL", 4, 15, true,
                              {"4-bit Zähler\r(ladbar)", "Counter\rwith load (4 bit)", "Compteur avec\rchargement 4 bits"},
                              {"Zähler, ladbar (4)", "Counter (4)", "Compteur (4)"}};
const TZaehlerArt zaehlerCNTL8{"TBTCNTL8", "Z8BINL", 8, 255, true,
                               {"8-bit Zähler\r(ladbar)", "Counter (8 bit)\rwith load", "Compteur avec\rchargement 8 bits"},
                               {"Zähler, ladbar (8)", "Counter (8)", "Compteur (8)"}};
const TZaehlerArt zaehlerCNTL16{"TBTCNTL16", "Z16BINL", 16, 65535, true,
                                {"16-bit Zähler\r(ladbar)", "Counter (16 bit)\rwith load",
                                 "Coumpteur 16 bits\ravec chargement"},
                                {"Zähler, ladbar (16)", "Counter (16)", "Compteur (16)"}};

// The order must match the input positions E_CK to E_LD, since the index into this table is the
// pin number. A counter without load has only the first five.
const char* const zaehlerEingaenge[] = {"|CK", "/RST", "U/D", "/ENT", "/ENP", "/LD"};

// In palette order.
const TZaehlerArt* const zaehlerArten[] = {&zaehlerCNT4, &zaehlerCNT8,  &zaehlerCNT16,   &zaehlerCNT4D,
                                           &zaehlerCNTL, &zaehlerCNTL8, &zaehlerCNTL16, &zaehlerCNTLD};

} // namespace

TBTZaehler::TBTZaehler(const TZaehlerArt& Art)
    : fArt(Art), fBits(Art.Bits), fMaximum(Art.Maximum), fLadbar(Art.Ladbar)
{
    SetKlassenName(QString::fromLatin1(Art.Klasse));
    // E_LD is 5, the number of control inputs without load. A loadable 4-bit counter gets 6 + 4 =
    // 10 inputs. The extra output is the carry.
    SetEingangsAnz(fLadbar ? E_D0 + fBits : E_LD);
    SetAusgangsAnz(fBits + 1);
    FrontplattenTyp.clear();
    Praefix = QString::fromLatin1(Art.Praefix);
    HasteDialog = false;
    WillsteTakt = false;
    HelpContext = 24000;
}

QString TBTZaehler::BiboName() const
{
    return SprachText(fArt.Bibo[0], fArt.Bibo[1], fArt.Bibo[2]);
}

void TBTZaehler::ErsetzeEingangsnamen()
{
    // Labels only the pins there are: a damaged record may have brought another count.
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = i < std::size(zaehlerEingaenge) ? QString::fromLatin1(zaehlerEingaenge[i])
                                                        : QStringLiteral("D%1").arg(i - E_D0);
}

void TBTZaehler::ErsetzeAusgangsnamen()
{
    const auto n = static_cast<int32_t>(A_Pin.size());
    // Behind the carry the highest bit comes first: with 4 bits n is 5, pin 1 is Q3 and pin 4 is
    // Q0.
    for (int32_t i = 0; i < n; ++i)
        A_Pin[size_t(i)]->Text = i == 0 ? QStringLiteral("/RCO") : QStringLiteral("Q%1").arg(n - 1 - i);
}

void TBTZaehler::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneClock(aCanvas, E_CK);
    ZeichneBeschriftung(aCanvas, SprachText(fArt.Titel[0], fArt.Titel[1], fArt.Titel[2]), Qt::black);
}

void TBTZaehler::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // Lauf reaches its pins by fixed positions, so the counts in the record have to fit the
    // variant.
    LogikPruefePins(*this, fArt.Klasse, fLadbar ? E_D0 + fBits : E_LD, fBits + 1);
}

int32_t TBTZaehler::Schritt(bool Auf) const
{
    // Wide, so a retained count at the edge of the integer range cannot overflow.
    const int64_t z = int64_t(ZStand) + (Auf ? 1 : -1);
    // For a decade, 9 counts up to 0 and 0 counts down to 9. A loaded 15 goes to 0 in both
    // directions, because 14 is still above 9, while 10 counts down to 9.
    if (z > fMaximum)
        return 0;
    if (z < 0)
        return fMaximum;
    return int32_t(z);
}

template <class Z>
void TBTZaehler::Lauf(Z Pins, int32_t Oben)
{
    const bool ck = Pins.E(E_CK);
    const bool rst = Pins.E(E_RST);
    const bool auf = Pins.E(E_UD);
    const bool ent = Pins.E(E_ENT);
    const bool enp = Pins.E(E_ENP);
    // Without a load pin the level counts as high, so the load branch is never taken and the
    // missing pin is not read.
    const bool ld = !fLadbar || Pins.E(E_LD);
    // Evaluated in every pass, also under reset or load, because the clock memory is fed only
    // here. Otherwise an edge that fell during a reset could be counted after it.
    const bool faellt = CKAlt.Faellt(ck);

    int32_t z = 0; // reset wins over load and clock
    if (rst) {
        // The load ignores clock and enables and is not limited to fMaximum: data 1100 puts 12
        // into a decade counter.
        if (!ld)
            z = int32_t(ZugriffWort(Pins, E_D0, fBits));
        else if (faellt && enp && ent)
            z = Schritt(auf);
        else
            z = ZStand;
    }
    // This relies on the pins already showing ZStand, so whoever sets ZStand elsewhere must set
    // the outputs too, as Reset and LoadStandby do.
    if (z != ZStand) {
        ZugriffSetzeWort(Pins, Oben, uint32_t(z), fBits);
        ZStand = z;
    }
    // The old carry goes out before the new one is computed, which makes the delay of one pass: a
    // count that reaches 15 in this pass pulls the carry pin high in the next. The new carry
    // depends on ent but not on enp.
    Pins.A(0, RCO);
    // At or past the terminal count, so a loaded decade counter (10..15) announces the wrap to 0
    // that its next step makes.
    RCO = ent && (auf ? z >= fMaximum : z <= 0);
}

void TBTZaehler::Simuliere()
{
    Lauf(TPinZugriff{*this}, AusgangsAnz() - 1);
}

// Here fBits equals the AusgangsAnz() - 1 that Simuliere passes, because PassKern accepts only
// fBits + 1 outputs.
template <uint32_t Hoch>
void TBTZaehler::KernLauf(void* Daten)
{
    auto& b = *static_cast<TBTZaehler*>(Daten);
    b.Lauf(TKernZugriffHoch<Hoch>{b.fKernE, b.fKernA}, b.fBits);
}

bool TBTZaehler::PassKern(TPassKernBau& Bau)
{
    // Simuliere raises on a pin it lacks; the kernel reads only what is there.
    if (E_Pin.size() != size_t(fLadbar ? E_D0 + fBits : E_LD) || A_Pin.size() != size_t(fBits + 1) ||
        AusgangsAnz() != int32_t(A_Pin.size()))
        return false;
    if (!Bau.Pins(*this, fKernE, fKernA))
        return false;
    // A counter that only counts (reset, direction, enables and load left open) has a kernel
    // of its own, without them.
    constexpr uint32_t steuerung = 1u << E_RST | 1u << E_UD | 1u << E_ENT | 1u << E_ENP;
    // The mask holds inputs 1 to 4, which is 30, and with load also input 5, which is 62. The
    // clock is left out because it has to be read in every pass. With all of these high, Lauf
    // comes down to counting up on each falling edge.
    if (!Bau.StetsHoch(fKernE, fLadbar ? steuerung | 1u << E_LD : steuerung))
        Bau.Kern<&KernLauf<0>>(this, fKernE);
    else if (fLadbar)
        Bau.Kern<&KernLauf<steuerung | 1u << E_LD>>(this, fKernE);
    else
        Bau.Kern<&KernLauf<steuerung>>(this, fKernE);
    return true;
}

void TBTZaehler::Reset()
{
    // Pins and count are cleared together, so the comparison in Lauf starts from a matching state.
    LogikAlleAusgaenge(*this, false);
    ZStand = 0;
    RCO = false;
}

void TBTZaehler::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeInteger(StandbySektion(*this, S), QStringLiteral("Z"), ZStand);
}

bool TBTZaehler::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    // A missing entry gives 0. The value is not limited to fMaximum; Schritt copes with whatever
    // comes back.
    ZStand = f.readInteger(StandbySektion(*this, S), QStringLiteral("Z"), 0);
    // Needed because Lauf would not write the restored count until it changes.
    LogikSetzeWort(*this, uint32_t(ZStand), fBits);
    return true;
}

TBTZaehler::TBTZaehler(std::string_view Klasse) : TBTZaehler(VarianteVon(zaehlerArten, Klasse)) {}

std::vector<TBauteilZeile> ZaehlerZeilen() { return VariantenZeilen<TBTZaehler, zaehlerArten>("zaehler.bib"); }
