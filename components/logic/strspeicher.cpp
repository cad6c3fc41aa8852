/*
 * Holds three text components with a memory or a choice: a buffer filled and emptied by edges, a
 * hold stage and a multiplexer. Each Simuliere returns at once when its inputs are unchanged, so
 * Reset, LoadStandby and a change of type call Vergessen to have the next pass calculated. Buffer
 * and hold also save their texts to an ini file and put them back on the outputs when loading.
 */
#include "components/logic/strspeicher.h"

#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"
#include "platform/inifile.h"

namespace {

const TTabellenArt strBuffer{"TBTStrBuffer", {"$Buffer", "$Buffer", "$Buffer"}, "$BUF", "BUFFER", 35010,
                        {"$", "|W", "|R", "/CLR", "N"}, {"$Data", "$Buf"}};
const TTabellenArt strHold{"TBTStrHold", {"$Hold", "$Hold", "$Hold"}, "$HLD", "HOLD", 35010, {"$", "/Hld"}, {"$"}};
const TTabellenArt strMux{"TBTStrMux", {"$Multiplexer", "$Multiplexer", "$Multipléxeur"}, "$MUX", "MUX", 35010, {}, {"$"}};

// Address bits of each type and its input count.
constexpr int32_t strMuxBits[] = {1, 2, 3, 4};
// One enable input, the address bits and one text input per address: Mux8 has 1 + 3 + 8 = 12.
int32_t strMuxEingaenge(TMuxType t) { return 1 + strMuxBits[t] + (1 << strMuxBits[t]); }

} // namespace

// --- buffer ---

TBTStrBuffer::TBTStrBuffer() : TTabellenBauteil(strBuffer, 5, 2, false) {}

void TBTStrBuffer::Reset()
{
    Buffer.clear();
    Data.clear();
    WAlt = false;
    RAlt = false;
    SetzeText(0, QString());
    SetzeText(1, QString());
    Vergessen();
}

void TBTStrBuffer::Simuliere()
{
    // Without an input change no edge can come and the outputs already show the buffer.
    if (EingaengeGleich())
        return;
    const bool w = GetBoolean(1);
    const bool r = GetBoolean(2);
    // Clear acts while input 3 is low and comes before the edges, so nothing is written or read in
    // such a pass. The edge memory goes low too: a write input still high when clear ends counts
    // as a new rise, and its fall then appends.
    if (!GetBoolean(3)) {
        Buffer.clear();
        Data.clear();
        WAlt = false;
        RAlt = false;
        SetzeText(0, QString());
        SetzeText(1, QString());
        return;
    }
    const int32_t n = GetWord(4);
    // Both edges are remembered, but the text is appended on the falling one. Writing comes before
    // reading, so when both inputs fall in one pass the new text can already be read.
    if (w != WAlt) {
        WAlt = w;
        if (!w)
            Buffer.append(GetString(0));
    }
    if (r != RAlt) {
        RAlt = r;
        if (!r) {
            // With "ABCDE" in the buffer and n = 2, "AB" goes out and "CDE" stays. If fewer than n
            // characters are there, all are taken; removing Data.size() characters takes away
            // exactly what was delivered.
            Data = Buffer.left(n);
            Buffer.remove(0, Data.size());
            SetzeTextOben(0, Data);
        }
    }
    SetzeTextOben(1, Buffer);
}

// The two texts are saved, but not the edge memory WAlt and RAlt.
void TBTStrBuffer::SaveStandby(platform::IniFile& f, const QString& S)
{
    const QString sektion = StandbySektion(*this, S);
    f.writeString(sektion, QStringLiteral("Buffer"), Buffer);
    f.writeString(sektion, QStringLiteral("Data"), Data);
}

bool TBTStrBuffer::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    const QString sektion = StandbySektion(*this, S);
    Buffer = f.readString(sektion, QStringLiteral("Buffer"), QString());
    Data = f.readString(sektion, QStringLiteral("Data"), QString());
    SetzeTextOben(0, Data);
    SetzeTextOben(1, Buffer);
    Vergessen();
    return true;
}

// --- hold ---

TBTStrHold::TBTStrHold() : TTabellenBauteil(strHold, 2, 1, false) {}

void TBTStrHold::Reset()
{
    HoldString.clear();
    SetzeText(0, QString());
    Vergessen();
}

void TBTStrHold::Simuliere()
{
    if (EingaengeGleich())
        return;
    // While input 1 is high the text passes through; when it goes low the last text taken stays on
    // the output.
    if (GetBoolean(1))
        HoldString = GetString(0);
    SetzeText(0, HoldString);
}

void TBTStrHold::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeString(StandbySektion(*this, S), QStringLiteral("Hold"), HoldString);
}

bool TBTStrHold::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    HoldString = f.readString(StandbySektion(*this, S), QStringLiteral("Hold"), QString());
    SetzeText(0, HoldString);
    Vergessen();
    return true;
}

// --- multiplexer ---

TBTStrMux::TBTStrMux() : TTabellenBauteil(strMux, strMuxEingaenge(Mux8), 1, true) { ErsetzeEingangsnamen(); }

TMuxType TBTStrMux::getMuxType() const
{
    // The type isn't stored but follows from the input count, 1 + k + 2^k for k address bits. The
    // default covers the 4 inputs of Mux2.
    switch (EingangsAnz()) {
    case 7: return Mux4;
    case 12: return Mux8;
    case 21: return Mux16;
    default: return Mux2;
    }
}

void TBTStrMux::setMuxType(TMuxType t)
{
    SetEingangsAnz(strMuxEingaenge(t));
    SetAusgangsAnz(1);
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
    Vergessen();
}

void TBTStrMux::ErsetzeEingangsnamen()
{
    // For Mux4, with k = 2, the names are EN, S0, S1 and then $0 to $3.
    const int32_t k = strMuxBits[getMuxType()];
    for (size_t i = 0; i < E_Pin.size(); ++i) {
        const auto j = int32_t(i);
        if (j == 0)
            E_Pin[i]->Text = QStringLiteral("EN");
        else if (j <= k)
            E_Pin[i]->Text = QStringLiteral("S%1").arg(j - 1);
        else
            E_Pin[i]->Text = QStringLiteral("$%1").arg(j - 1 - k);
    }
}

void TBTStrMux::PinsPruefen()
{
    // The permitted counts are those of strMuxEingaenge; a further type would have to be added
    // here and in getMuxType.
    const int32_t n = EingangsAnz();
    if (n != 4 && n != 7 && n != 12 && n != 21)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Eingänge (%1)").arg(n));
    PinAnzahlPruefen(*this, n, 1);
}

int32_t TBTStrMux::ShowDlg()
{
    TBauteilDialog dlg(*this, Praefix);
    int32_t typ = getMuxType();
    dlg.Sheet().AddComboProp(Translate(QStringLiteral("Kanäle")), &typ,
                             {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("16")}, 64);
    const int32_t ergebnis = dlg.Zeigen();
    if (typ >= Mux2 && typ <= Mux16)
        setMuxType(TMuxType(typ));
    return ergebnis;
}

void TBTStrMux::Reset()
{
    SetzeText(0, QString());
    Vergessen();
}

void TBTStrMux::Simuliere()
{
    if (EingaengeGleich())
        return;
    if (!GetBoolean(0)) {
        SetzeText(0, QString());
        return;
    }
    const int32_t k = strMuxBits[getMuxType()];
    int32_t a = 0;
    // S0 is the lowest bit. For Mux8 with S0 and S2 high, a = 1 + 4 = 5, and input 5 + 3 + 1 = 9
    // is the one named $5. The largest address, 7, leads to input 11, the last one.
    for (int32_t j = 0; j < k; ++j)
        a |= int32_t(GetBoolean(1 + j)) << j;
    SetzeText(0, GetString(a + k + 1));
}
