/*
 * Four clock sources share one pulse symbol and differ in what drives their level. In two of them
 * Takt counts ticks in TaktCounter and flips Zustand, and a later Simuliere puts Zustand on output
 * 0. The other two have no Takt: their Simuliere compares the performance counter with a due time
 * measured from QPC_T, then flips and outputs in the same call. Reset has to run before their
 * first Simuliere, because it sets QPC_T to the current count. A late call does not shift their
 * grid, since the due time moves on by half periods and not to the present.
 */
#include "components/logic/takt.h"

#include "components/logic/logikbauteil.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/passkern.h"
#include "platform/clock.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Draws 50 pixels of square wave centred on the block. Screen y grows downwards, so t + 20 is the
// high level and t + 40 the low one; inner levels are 10 pixels wide and the two at the ends 5.
void taktZeichneSymbol(QPainter& aCanvas, const TIOBauteil& B)
{
    const int cx = LogikMitteX(B);
    const int t = B.Gehaeuse.Top;
    LogikSymbolLinie(aCanvas, B,
                     {QPoint(cx - 25, t + 20), QPoint(cx - 20, t + 20), QPoint(cx - 20, t + 40), QPoint(cx - 10, t + 40),
                      QPoint(cx - 10, t + 20), QPoint(cx, t + 20), QPoint(cx, t + 40), QPoint(cx + 10, t + 40),
                      QPoint(cx + 10, t + 20), QPoint(cx + 20, t + 20), QPoint(cx + 20, t + 40), QPoint(cx + 25, t + 40)});
}

// Blanks the text of each pin in the list. The pointers are used unchecked, so none may be null;
// an empty list is fine.
void taktLeereNamen(std::vector<TBauteilPin*>& Pins)
{
    for (TBauteilPin* p : Pins)
        p->Text = QString();
}

} // namespace

// --- TBTTaktgeber ---

TBTTaktgeber::TBTTaktgeber()
{
    SetKlassenName(QStringLiteral("TBTTaktgeber"));
    Praefix = QStringLiteral("G");
    WillsteTakt = true;
    HasteDialog = true;
    HelpContext = 18270;
    SetAusgangsAnz(1);
}

QString TBTTaktgeber::BiboName() const
{
    return SprachText("Taktgenerator\r0,1s...1000s", "Pulse generator\r0.1s...1000s", "Impulsion\r0,1s...1000s");
}

void TBTTaktgeber::ErsetzeEingangsnamen() {}
void TBTTaktgeber::ErsetzeAusgangsnamen() { taktLeereNamen(A_Pin); }

void TBTTaktgeber::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    taktZeichneSymbol(aCanvas, *this);
}

// The base data goes first and TaktFaktor after it. ReadFromStream reads in the same order, so a
// change here needs the matching change there.
void TBTTaktgeber::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteInteger(TaktFaktor);
}

void TBTTaktgeber::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 0, 1);
    // Taken as stored, without a limit. Takt copes with that: a factor of 1 or less simply toggles
    // on every tick.
    TaktFaktor = r.ReadInteger();
}

void TBTTaktgeber::Takt()
{
    // ">=": an interval lowered below the count reached toggles on the next tick.
    if (++TaktCounter >= TaktFaktor) {
        Zustand = !Zustand;
        TaktCounter = 0;
    }
}

// Only passes on the level that Takt has left in Zustand; no time is measured here.
void TBTTaktgeber::Simuliere() { SetBoolean(0, Zustand); }

bool TBTTaktgeber::PassKern(TPassKernBau& Bau)
{
    Bau.Pegel(Zustand);
    return true;
}
// Restarts the count only. Zustand keeps its level, so the first level after a reset lasts
// TaktFaktor full ticks.
void TBTTaktgeber::Reset() { TaktCounter = 0; }

int32_t TBTTaktgeber::ShowDlg()
{
    TLogikDialog dlg(*this, TLogikDialog::TitelName);
    // The spin box gets the address of TaktFaktor. Its range of 1 to 9999 stands for periods of
    // 100 ms to 999.9 s.
    dlg.Sheet().AddSpinProp(Translate(QStringLiteral("Intervall")) + QStringLiteral(" [x100ms]"), &TaktFaktor, 1, 9999, 64);
    dlg.Optionen();
    return dlg.Zeigen();
}

QString TBTTaktgeber::HintText() const
{
    // A factor of 5 shows T = 500 ms, which is five 50 ms ticks high and five low. The product is
    // formed in 64 bits because a loaded factor has no upper limit.
    return TGrundBT::HintText() + QStringLiteral("\rT = ") + QString::number(int64_t(TaktFaktor) * 100) +
           QStringLiteral(" ms");
}

// --- TBTTaktgeber_ES ---

TBTTaktgeber_ES::TBTTaktgeber_ES()
{
    SetKlassenName(QStringLiteral("TBTTaktgeber_ES"));
    Praefix = QStringLiteral("G");
    WillsteTakt = true;
    HasteDialog = false;
    HelpContext = 18285;
    SetEingangsAnz(1);
    SetAusgangsAnz(1);
}

QString TBTTaktgeber_ES::BiboName() const
{
    return SprachText("Takt, einstellbar\r0,1s...1000s", "Pulse, adjustable\r0.1s...1000s",
                           "Impulsion ajustable\r0,1s...1000s");
}

void TBTTaktgeber_ES::ErsetzeEingangsnamen()
{
    // The pin list may be empty, and index 0 would then be out of range.
    if (!E_Pin.empty())
        E_Pin[0]->Text = QStringLiteral("f");
}

void TBTTaktgeber_ES::ErsetzeAusgangsnamen()
{
    if (!A_Pin.empty())
        A_Pin[0]->Text = QStringLiteral("CLK");
}

void TBTTaktgeber_ES::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    taktZeichneSymbol(aCanvas, *this);
}

void TBTTaktgeber_ES::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 1);
}

void TBTTaktgeber_ES::Takt()
{
    // With ">" a level lasts one tick more than TaktFaktor: at 5 the counts 1 to 5 pass and the
    // sixth tick toggles.
    if (++TaktCounter > TaktFaktor) {
        Zustand = !Zustand;
        TaktCounter = 0;
    }
}

void TBTTaktgeber_ES::Simuliere()
{
    // The output is set before the input is read. A new input value therefore only affects the
    // ticks that follow, not the level of this call.
    SetBoolean(0, Zustand);
    // Limited as a float first, so no value (NaN included) reaches the integer conversion
    // outside its range.
    const long double x = GetExtended(0) * 10.0L;
    // Rounds by the current rounding mode, by default halves to even: an input of 0.25 gives 2.5
    // and then 2. An input of 0.03 gives 0, which the limit below raises to 1.
    long double f = std::nearbyint(x);
    // Written as a negated comparison because every comparison with NaN is false; NaN so ends up
    // at 1.
    if (!(f >= 1.0L))
        f = 1.0L;
    else if (f > 10000.0L)
        f = 10000.0L;
    TaktFaktor = static_cast<int32_t>(f);
}

void TBTTaktgeber_ES::Reset() { TaktCounter = 0; }

// --- TBTHiTakt ---

TBTHiTakt::TBTHiTakt()
{
    SetKlassenName(QStringLiteral("TBTHiTakt"));
    Praefix = QStringLiteral("G");
    HasteDialog = true;
    HelpContext = 18275;
    SetAusgangsAnz(1);
}

QString TBTHiTakt::BiboName() const
{
    return SprachText("Taktgenerator\r1Hz...1kHz", "Pulse generator\r1Hz...1kHz", "Impulsion\r1Hz...1kHz");
}

void TBTHiTakt::ErsetzeEingangsnamen() {}
void TBTHiTakt::ErsetzeAusgangsnamen() { taktLeereNamen(A_Pin); }

void TBTHiTakt::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    taktZeichneSymbol(aCanvas, *this);
}

void TBTHiTakt::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteInteger(Frequenz);
}

void TBTHiTakt::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 0, 1);
    // The half period divides by it: a damaged value is kept to what the dialog allows.
    Frequenz = std::clamp(r.ReadInteger(), MinFrequenz, MaxFrequenz);
}

// Puts the origin of the grid at the present and the level at low, on the output too. Loop = 1
// makes the first rising edge due half a period from now.
void TBTHiTakt::Reset()
{
    QPC_T = platform::passCounter();
    Zustand = false;
    SetBoolean(0, false);
    Loop = 1;
}

void TBTHiTakt::Simuliere()
{
    const long double verstrichen =
        static_cast<long double>(platform::passCounter() - QPC_T) / static_cast<long double>(LogikZaehlerFrequenz());
    // Toggle number Loop is due Loop half periods after the origin. At 500 Hz a half period is 1
    // ms, so toggle 3 is due at 3 ms however late toggle 2 came, and rounding errors do not add
    // up.
    const long double faellig = static_cast<long double>(Loop) / (2.0L * static_cast<long double>(Frequenz));
    if (faellig > verstrichen)
        return;
    Zustand = !Zustand;
    SetBoolean(0, Zustand);
    // At 500 Hz, Loop reaches 1000 after 999 toggles. The origin then moves on by 999 half
    // periods, 999 ms, to the due time of the last toggle, and Loop = 1 is due 1 ms later, so the
    // grid continues without a gap.
    if (++Loop >= LoopGrenze) {
        QPC_T += LogikSekundenInZaehlern(static_cast<long double>(Loop - 1) / (2.0L * static_cast<long double>(Frequenz)));
        Loop = 1;
    }
}

int32_t TBTHiTakt::ShowDlg()
{
    TLogikDialog dlg(*this, TLogikDialog::TitelName);
    dlg.Sheet().AddSpinProp(Translate(QStringLiteral("Frequenz")) + QStringLiteral(" [Hz]"), &Frequenz, MinFrequenz,
                            MaxFrequenz, 64);
    dlg.Optionen();
    return dlg.Zeigen();
}

QString TBTHiTakt::HintText() const
{
    return TGrundBT::HintText() + QStringLiteral("\rf = ") + QString::number(Frequenz) + QStringLiteral(" Hz");
}

// --- TBTVCO ---

TBTVCO::TBTVCO()
{
    SetKlassenName(QStringLiteral("TBTVCO"));
    Praefix = QStringLiteral("VCO");
    HasteDialog = false;
    HelpContext = 18290;
    SetEingangsAnz(1);
    SetAusgangsAnz(1);
}

QString TBTVCO::BiboName() const
{
    return SprachText("Takt, einstellbar\r0,01Hz...1kHz", "Pulse, adjustable\r0.01Hz...1kHz",
                           "Impulsion ajustable\r0,01Hz...1kHz");
}

void TBTVCO::ErsetzeEingangsnamen()
{
    if (!E_Pin.empty())
        E_Pin[0]->Text = QStringLiteral("f");
}

void TBTVCO::ErsetzeAusgangsnamen()
{
    if (!A_Pin.empty())
        A_Pin[0]->Text = QStringLiteral("CLK");
}

void TBTVCO::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    taktZeichneSymbol(aCanvas, *this);
}

void TBTVCO::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 1);
}

// Starts a new half period at the present with a low output. Frequenz stays as it was; the next
// Simuliere compares it with the input.
void TBTVCO::Reset()
{
    QPC_T = platform::passCounter();
    Zustand = false;
    SetBoolean(0, false);
}

namespace {

// Half a period of f in counts; at least one count, so the grid always moves on.
int64_t taktHalbePeriode(long double f)
{
    return std::max<int64_t>(1, LogikSekundenInZaehlern(1.0L / (2.0L * f)));
}

} // namespace

// Follows the input first, moving the grid if the frequency changed, and then tests whether a
// toggle is due. The counter is read once so that both steps use the same instant.
void TBTVCO::Simuliere()
{
    const int64_t jetzt = platform::passCounter();
    // x keeps the raw input and f the limited one: f does the timing, x decides further down
    // whether the level may change.
    const long double x = GetExtended(0);
    long double f = x;
    if (!(f >= 0.001L)) // NaN too
        f = 0.001L;
    else if (f > 1000.0L)
        f = 1000.0L;

    if (f != Frequenz) {
        // Carry the phase over: the last point before now on a grid of new half periods that
        // starts one old half period before the last toggle.
        QPC_T -= taktHalbePeriode(Frequenz);
        // Say the last toggle was at 1000, the old half period is 100, the new one 40 and now is
        // 1050. The grid starts at 900, the distance of 150 rounds up to 4 steps, giving 1060, and
        // one step back is 1020. The next toggle is due at 1060, at most one new half period away.
        const int64_t neu = taktHalbePeriode(f);
        if (QPC_T < jetzt)
            QPC_T += (jetzt - QPC_T + neu - 1) / neu * neu;
        QPC_T -= neu;
        Frequenz = f;
    }

    const double verstrichen =
        static_cast<double>(jetzt - QPC_T) / static_cast<double>(LogikZaehlerFrequenz());
    if (1.0L / (2.0L * Frequenz) > static_cast<long double>(verstrichen))
        return;
    // Below 0.001 Hz, and for NaN, the level is held.
    if (x >= 0.001L) {
        Zustand = !Zustand;
        SetBoolean(0, Zustand);
    }
    // Moves on whether or not the level changed, and by exactly one half period instead of to the
    // present, so a late call does not lengthen the period.
    QPC_T += taktHalbePeriode(Frequenz);
}
