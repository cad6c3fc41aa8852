/*
 * Routes analog values between pins by binary select inputs, steps a stored value on a clock and
 * draws random values. The multiplexer and the demultiplexer keep no type field: muxTypVon finds
 * the type from the input count, so setMuxType changes the pins first, and labels, pass and dialog
 * follow from them. Reading a record checks the pin counts after the base class has read its part,
 * because the passes compute pin indexes from them. The demultiplexer, the increment and the
 * random source also hold state between passes.
 */
#include "components/analog/analogmux.h"

#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"
#include "platform/inifile.h"

#include <QPainter>
#include <QStringList>
#include <chrono>
#include <cmath>

int32_t MuxKanaele(TMuxType t) { return 2 << int32_t(t); }
int32_t MuxAuswahlbits(TMuxType t) { return int32_t(t) + 1; }

namespace {

// Inputs of the multiplexer and the demultiplexer by type.
constexpr int32_t muxEingaenge[] = {4, 7, 12, 21};
constexpr int32_t demuxEingaenge[] = {3, 4, 5, 6};

// The position in the table is the type, so both tables must keep the order of TMuxType. With
// muxEingaenge, 12 inputs are found at t = 2 and give Mux8. Without a match the result is Mux2 and
// gefunden is false, so a caller that must tell the two apart has to look at gefunden.
TMuxType muxTypVon(const int32_t (&tabelle)[4], int32_t eingaenge, bool& gefunden)
{
    for (int32_t t = 0; t < 4; ++t)
        if (tabelle[t] == eingaenge) {
            gefunden = true;
            return TMuxType(t);
        }
    gefunden = false;
    return Mux2;
}

// The dialog of both: a list of the channel counts; OK sets the chosen type.
int32_t muxDialog(TIOBauteil& b, TMuxType t, TMuxType& neu)
{
    TBauteilDialog dlg(b, b.Praefix);
    int32_t index = int32_t(t);
    dlg.Sheet().AddComboProp(Translate(QStringLiteral("Kanäle")), &index,
                             {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("16")}, 64);
    const int32_t ergebnis = dlg.Zeigen();
    // The list position doubles as the type, so the entries must stay in the order of TMuxType. An
    // index outside 0 to 3 keeps the present type.
    neu = (index >= 0 && index <= 3) ? TMuxType(index) : t;
    return ergebnis;
}

} // namespace

// --- multiplexer ---

TBTAnalogMux::TBTAnalogMux()
{
    SetKlassenName(QStringLiteral("TBTAnalogMux"));
    Praefix = QStringLiteral("AMUX");
    HasteDialog = true;
    HelpContext = 18455;
    setMuxType(Mux8);
}

QString TBTAnalogMux::BiboName() const
{
    return SprachText("Multiplexer\ranalog", "Analogue\rMultiplexer", "Multipléxeur\ranalogique");
}

TMuxType TBTAnalogMux::getMuxType() const
{
    bool gefunden;
    return muxTypVon(muxEingaenge, EingangsAnz(), gefunden);
}

void TBTAnalogMux::setMuxType(TMuxType t)
{
    SetAusgangsAnz(1);
    // The labels below read the type back from the input count, so the count must be set before
    // them; with the old count the names would land on the wrong pins.
    SetEingangsAnz(muxEingaenge[t]);
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

void TBTAnalogMux::ErsetzeEingangsnamen()
{
    const TMuxType t = getMuxType();
    // For Mux8 bits is 3: pin 0 is EN, pins 1 to 3 are S0 to S2 and pins 4 to 11 are I0 to I7.
    const int32_t bits = MuxAuswahlbits(t);
    for (size_t i = 0; i < E_Pin.size(); ++i) {
        const int32_t k = int32_t(i);
        E_Pin[i]->Text = k == 0 ? QStringLiteral("EN")
                         : k <= bits ? QStringLiteral("S%1").arg(k - 1)
                                     : QStringLiteral("I%1").arg(k - 1 - bits);
    }
}

void TBTAnalogMux::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QStringLiteral("A");
}

void TBTAnalogMux::Simuliere()
{
    if (!GetBoolean(0)) {
        SetExtended(0, 0);
        return;
    }
    const int32_t bits = MuxAuswahlbits(getMuxType());
    // S0 is the lowest bit. With Mux8, S0 and S2 high give s = 5, and input 1 + 3 + 5 = 9,
    // labelled I5, goes to the output.
    int32_t s = 0;
    for (int32_t i = 0; i < bits; ++i)
        s |= int32_t(GetBoolean(1 + i)) << i;
    SetExtended(0, GetExtended(1 + bits + s));
}

void TBTAnalogMux::Reset() { SetExtended(0, 0); }

void TBTAnalogMux::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    bool gefunden;
    muxTypVon(muxEingaenge, EingangsAnz(), gefunden);
    // getMuxType would take a count missing from the table for Mux2 without a word, so such a
    // record is refused here.
    if (!gefunden || AusgangsAnz() != 1)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Anschlüsse (%1, %2)").arg(EingangsAnz()).arg(AusgangsAnz()));
}

int32_t TBTAnalogMux::ShowDlg()
{
    TMuxType neu;
    const int32_t ergebnis = muxDialog(*this, getMuxType(), neu);
    if (neu != getMuxType())
        setMuxType(neu);
    return ergebnis;
}

void TBTAnalogMux::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneBeschriftung(aCanvas, QStringLiteral("AMUX"), Qt::black);
}

// --- demultiplexer ---

TBTAnalogDemux::TBTAnalogDemux()
{
    SetKlassenName(QStringLiteral("TBTAnalogDemux"));
    Praefix = QStringLiteral("ADMX");
    HasteDialog = true;
    HelpContext = 18460;
    setMuxType(Mux8);
}

QString TBTAnalogDemux::BiboName() const
{
    return SprachText("Demultiplexer\ranalog", "Analogue\rDemultiplexer", "Démultiplexeur\ranalogique");
}

TMuxType TBTAnalogDemux::getMuxType() const
{
    bool gefunden;
    return muxTypVon(demuxEingaenge, EingangsAnz(), gefunden);
}

void TBTAnalogDemux::setMuxType(TMuxType t)
{
    SetEingangsAnz(demuxEingaenge[t]);
    SetAusgangsAnz(MuxKanaele(t));
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

void TBTAnalogDemux::ErsetzeEingangsnamen()
{
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = i == 0 ? QStringLiteral("EN") : i == 1 ? QStringLiteral("IN") : QStringLiteral("S%1").arg(i - 2);
}

void TBTAnalogDemux::ErsetzeAusgangsnamen()
{
    // Channel 0 sits on the last pin: with 8 outputs A0 is pin 7 and A7 is pin 0. The pass uses
    // the same reversal, so the two must change together.
    const size_t n = A_Pin.size();
    for (size_t k = 0; k < n; ++k)
        A_Pin[n - 1 - k]->Text = QStringLiteral("A%1").arg(k);
}

void TBTAnalogDemux::Simuliere()
{
    const int32_t kanaele = AusgangsAnz();
    const int32_t bits = EingangsAnz() - 2;
    // -1 stands for disabled and equals no channel number, so the loop below then writes 0 to
    // every output.
    int32_t sel = -1;
    if (GetBoolean(0)) {
        sel = 0;
        for (int32_t i = 0; i < bits; ++i)
            sel |= int32_t(GetBoolean(2 + i)) << i;
    }
    const long double x = GetExtended(1);
    // A changed selection rewrites every output, which clears the channel left behind. Going from
    // 2 to 5 with 8 channels puts x on pin 7 - 5 = 2 and 0 on pin 5 and the others.
    if (sel != SAlt) {
        for (int32_t i = 0; i < kanaele; ++i)
            SetExtended(kanaele - 1 - i, i == sel ? x : 0);
        SAlt = sel;
    } else if (sel >= 0 && x != InputAlt) {
        InputAlt = x;
        SetExtended(kanaele - 1 - sel, x);
    }
}

// Zeroed outputs and SAlt = -1 together describe the disabled state, so the first enabled pass
// sees a changed selection and writes all outputs.
void TBTAnalogDemux::Reset()
{
    for (int32_t k = 0; k < AusgangsAnz(); ++k)
        SetExtended(k, 0);
    InputAlt = 0;
    SAlt = -1;
}

void TBTAnalogDemux::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    bool gefunden;
    const TMuxType t = muxTypVon(demuxEingaenge, EingangsAnz(), gefunden);
    // The pass selects among 2^(inputs - 2) outputs: a record must bring exactly those.
    if (!gefunden || AusgangsAnz() != MuxKanaele(t))
        throw EReadError(QStringLiteral("Ungültige Anzahl der Anschlüsse (%1, %2)").arg(EingangsAnz()).arg(AusgangsAnz()));
}

int32_t TBTAnalogDemux::ShowDlg()
{
    TMuxType neu;
    const int32_t ergebnis = muxDialog(*this, getMuxType(), neu);
    if (neu != getMuxType())
        setMuxType(neu);
    return ergebnis;
}

void TBTAnalogDemux::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneBeschriftung(aCanvas, QStringLiteral("ADMX"), Qt::black);
}

// --- increment ---

TBT_Inkretment::TBT_Inkretment()
{
    SetKlassenName(QStringLiteral("TBT_Inkretment"));
    Praefix = QStringLiteral("INC");
    HasteDialog = false;
    HelpContext = 18426;
    SetEingangsAnz(5);
    SetAusgangsAnz(1);
}

QString TBT_Inkretment::BiboName() const { return SprachText("Inkrementation", "Incrementation", "Incrémentation"); }

void TBT_Inkretment::ErsetzeEingangsnamen()
{
    static const char* const namen[] = {"INC", "U/D", "|CLK", "/RST", "RES"};
    for (size_t i = 0; i < E_Pin.size() && i < 5; ++i)
        E_Pin[i]->Text = QString::fromLatin1(namen[i]);
}

void TBT_Inkretment::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QStringLiteral("Z");
}

// A low /RST has priority over the clock and loads input RES in every pass. Otherwise a falling
// edge, high in the previous pass and low in this one, moves Zustand by INC: from 10 with INC at
// 2.5 it goes to 12.5 with U/D high and to 7.5 with U/D low.
void TBT_Inkretment::Simuliere()
{
    const long double inc = GetExtended(0);
    const bool auf = GetBoolean(1);
    const bool clk = GetBoolean(2);
    const bool lauf = GetBoolean(3);
    if (!lauf)
        Zustand = GetExtended(4);
    else if (!clk && CKAlt)
        Zustand = auf ? Zustand + inc : Zustand - inc;
    SetExtended(0, Zustand);
    // Stored in every pass, also while /RST is low, so an edge that falls during the hold is not
    // made up for afterwards.
    CKAlt = clk;
}

void TBT_Inkretment::Reset() { Zustand = 0; }

void TBT_Inkretment::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 5, 1);
}

void TBT_Inkretment::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeFloat(StandbySektion(*this, S), QStringLiteral("Z"), double(Zustand));
}

bool TBT_Inkretment::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    Zustand = f.readFloat(StandbySektion(*this, S), QStringLiteral("Z"), 0);
    return true;
}

void TBT_Inkretment::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneBeschriftung(aCanvas, QStringLiteral("INC"), Qt::black);
}

// --- random ---

TBTRandom::TBTRandom()
{
    SetKlassenName(QStringLiteral("TBTRandom"));
    Praefix = QStringLiteral("RND");
    HasteDialog = true;
    HelpContext = 18545;
    SetEingangsAnz(0);
    Einrichten();
    fZufall.seed(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
}

QString TBTRandom::BiboName() const { return SprachText("Random\rZufallswert", "Random", "Aléatoire"); }

int32_t TBTRandom::DigitalAusgaenge(int32_t Bis)
{
    int32_t n = 1;
    // Counts halvings: Bis = 10 runs through 5, 2 and 1 and gives 4 outputs, enough for binary
    // 1010. Values of 1 and below skip the loop and give 1.
    while (Bis > 1) {
        Bis /= 2;
        ++n;
    }
    return n;
}

void TBTRandom::Einrichten()
{
    SetAusgangsAnz(BisteDigital ? DigitalAusgaenge(Bis) : 1);
    ErsetzeAusgangsnamen();
}

void TBTRandom::ErsetzeAusgangsnamen()
{
    const size_t n = A_Pin.size();
    for (size_t k = 0; k < n; ++k)
        A_Pin[n - 1 - k]->Text = BisteDigital ? QStringLiteral("B%1").arg(k) : QStringLiteral("A");
}

void TBTRandom::Simuliere()
{
    if (++TCounter < 5)
        return;
    TCounter = 0;
    if (BisteDigital) {
        // Widened to 64 bits before subtracting, so extreme limits cannot overflow. Both ends
        // belong to the range: Von = 0 and Bis = 9 give 10 values, 0 to 9.
        const int64_t spanne = std::llabs(int64_t(Bis) - Von + 1);
        int64_t v = Von;
        // With Bis = Von - 1 the span is 0, and spanne - 1 would wrap to the largest unsigned
        // number; v then stays Von.
        if (spanne > 0)
            v += int64_t(std::uniform_int_distribution<uint64_t>(0, uint64_t(spanne - 1))(fZufall));
        const uint32_t bits = uint32_t(int32_t(v));
        const int32_t n = AusgangsAnz();
        // Bit 0 goes to the last pin, the one labelled B0: v = 5 on 4 outputs sets B0 and B2.
        // Shifting a 32-bit value by 32 or more is undefined, hence the test of k.
        for (int32_t k = 0; k < n; ++k)
            SetBoolean(n - 1 - k, k < 32 && ((bits >> k) & 1u));
    } else {
        const double r = std::uniform_real_distribution<double>(0.0, 1.0)(fZufall);
        const double a = double(Von + r * std::fabs(double(Bis) - double(Von)));
        SetExtended(0, a);
    }
}

void TBTRandom::Reset()
{
    // Replaces a seed set by Saat, so a repeatable run has to call Saat after Reset.
    fZufall.seed(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    TCounter = 0;
}

void TBTRandom::WriteToStream(TWriter& w)
{
    // ReadFromStream takes the base part and the three fields in this same order, so the two
    // methods must change together.
    TGrundBT::WriteToStream(w);
    w.WriteBoolean(BisteDigital);
    w.WriteInteger(Von);
    w.WriteInteger(Bis);
}

void TBTRandom::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    BisteDigital = r.ReadBoolean();
    Von = r.ReadInteger();
    Bis = r.ReadInteger();
    // Analog: one output; digital: one per bit, at most 32.
    const bool passt = EingangsAnz() == 0 && (BisteDigital ? AusgangsAnz() >= 1 && AusgangsAnz() <= MaxBits : AusgangsAnz() == 1);
    if (!passt)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Anschlüsse (%1, %2)").arg(EingangsAnz()).arg(AusgangsAnz()));
    // The labels depend on BisteDigital, which is known only now. The output count stays as the
    // record brought it and is not computed anew from Bis.
    ErsetzeAusgangsnamen();
}

int32_t TBTRandom::ShowDlg()
{
    TBauteilDialog dlg(*this, BiboName());
    int32_t modus = BisteDigital ? 1 : 0;
    int32_t von = Von, bis = Bis;
    const QString bereich = Translate(QStringLiteral("Bereich"));
    dlg.Sheet().AddComboProp(Translate(QStringLiteral("Ausgang")), &modus,
                             {Translate(QStringLiteral("Analog")), Translate(QStringLiteral("Digital"))}, 90);
    dlg.Sheet().AddSpinProp(bereich + QStringLiteral(" [min]"), &von, -99999, 99999, 64);
    dlg.Sheet().AddSpinProp(bereich + QStringLiteral(" [max]"), &bis, -99999, 99999, 64);
    const int32_t ergebnis = dlg.Zeigen();
    BisteDigital = modus == 1;
    Von = von;
    Bis = bis;
    Einrichten();
    return ergebnis;
}

QString TBTRandom::HintText() const
{
    const QString zeile = BisteDigital ? QStringLiteral("digital") : QStringLiteral("%1...%2").arg(Von).arg(Bis);
    return TGrundBT::HintText() + QLatin1Char('\r') + zeile;
}

void TBTRandom::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const int cx = (Gehaeuse.Left + Gehaeuse.Right) / 2;
    const int cy = (Gehaeuse.Top + Gehaeuse.Bottom) / 2;
    SymbolText(aCanvas, *this, 40, cx - 10, cy - 34, QStringLiteral("?"));
}
