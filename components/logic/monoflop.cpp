/*
 * Implements timed components: two monoflops, a switch delay, a delay by whole passes and a start
 * pulse. The monoflops watch for a falling edge in Simuliere, note the counter and end the pulse
 * once enough time has gone by; one takes its length from a setting, the other from an input. The
 * switch delay splits its work: Simuliere notes the direction, Takt counts. The pass delay keeps
 * past values in a ring, and the start pulse compares millisecond ticks.
 */
#include "components/logic/monoflop.h"

#include "base/format.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QPainter>
#include <cmath>

namespace {

// Shared by both monoflops. The standby file is searched for this exact text; with another
// spelling a saved pulse would be read as not running.
const QString monoflopKeyTriggered = QStringLiteral("Triggered");

// The pulse symbol with its base line at y, and the dynamic-input mark at the trigger.
void monoflopZeichnePuls(QPainter& aCanvas, const TIOBauteil& B, int y)
{
    const int cx = LogikMitteX(B);
    LogikSymbolLinie(aCanvas, B,
                     {QPoint(cx - 15, y), QPoint(cx - 8, y), QPoint(cx - 8, y - 16), QPoint(cx + 8, y - 16),
                      QPoint(cx + 8, y), QPoint(cx + 15, y)});
    if (B.E_Pin.empty())
        return;
    const int py = B.E_Pin[0]->Pos.y();
    // With swapped pins the inputs lie on the right edge and the wedge has to point left into the
    // box, hence minus 16.
    const int kante = B.PinTausch() ? B.Gehaeuse.Right : B.Gehaeuse.Left;
    const int innen = B.PinTausch() ? kante - 16 : kante + 16;
    LogikSymbolLinie(aCanvas, B, {QPoint(kante, py - 12), QPoint(innen, py), QPoint(kante, py + 12)});
}

void monoflopAusgangsnamen(std::vector<TBauteilPin*>& A)
{
    // Output 0 is the inverted one. Reset and Simuliere rely on this order when they write both
    // outputs.
    if (A.size() == 2) {
        A[0]->Text = QStringLiteral("/Q");
        A[1]->Text = QStringLiteral("Q");
    }
}

// Seconds since the counter stood at Start.
long double monoflopVerstrichen(int64_t Start)
{
    // Both numbers are converted before the division, which would otherwise drop the fraction:
    // 5000000 counts at 10000000 per second give 0.5.
    return static_cast<long double>(platform::passCounter() - Start) / static_cast<long double>(LogikZaehlerFrequenz());
}

} // namespace

// --- TBTMonoFlop ---

TBTMonoFlop::TBTMonoFlop()
{
    SetKlassenName(QStringLiteral("TBTMonoFlop"));
    Praefix = QStringLiteral("MF");
    HasteDialog = true;
    HelpContext = 18280;
    SetEingangsAnz(2);
    SetAusgangsAnz(2);
}

QString TBTMonoFlop::BiboName() const { return SprachText("MonoFlop", "Mono-flop", "Monoflop"); }

void TBTMonoFlop::ErsetzeEingangsnamen()
{
    if (E_Pin.size() == 2) {
        E_Pin[0]->Text = QStringLiteral("|E");
        E_Pin[1]->Text = QStringLiteral("/RST");
    }
}

void TBTMonoFlop::ErsetzeAusgangsnamen() { monoflopAusgangsnamen(A_Pin); }

void TBTMonoFlop::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    monoflopZeichnePuls(aCanvas, *this, Gehaeuse.Top + 40);
}

void TBTMonoFlop::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteInteger(int32_t(0)); // where files before version 40 kept the length in 50 ms ticks
    w.WriteBoolean(Retrigger);
    w.WriteFloat(Zeitkonstante);
}

void TBTMonoFlop::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 2, 2);
    // Read for every version, because the integer is always in the record: 20 ticks give 1 s. From
    // version 40 on the float below replaces the result; older records leave Retrigger as it was.
    Zeitkonstante = static_cast<long double>(r.ReadInteger()) * 0.05L;
    if (Version >= 40) {
        Retrigger = r.ReadBoolean();
        Zeitkonstante = r.ReadFloat();
    }
}

int32_t TBTMonoFlop::ShowDlg()
{
    TLogikDialog dlg(*this, TLogikDialog::TitelName);
    QString dauer = NumberToText(Zeitkonstante);
    dlg.Sheet().AddEditProp(Translate(QStringLiteral("Dauer")) + QStringLiteral(" [s]"), &dauer, 0, 64);
    dlg.Sheet().AddCheckProp(QStringLiteral("Retrigger"), &Retrigger);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    if (ergebnis == 1)
        Zeitkonstante = TextToNumber(dauer);
    return ergebnis;
}

QString TBTMonoFlop::HintText() const
{
    return TGrundBT::HintText() + QLatin1Char('\r') + LogikZahlText(Zeitkonstante) + QStringLiteral(" s");
}

void TBTMonoFlop::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeBool(StandbySektion(*this, S), monoflopKeyTriggered, Ausgeloest);
}

bool TBTMonoFlop::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    // A pulse that ran when the state was saved runs again for its full length.
    Ausgeloest = f.readBool(StandbySektion(*this, S), monoflopKeyTriggered, false);
    SetBoolean(0, !Ausgeloest);
    SetBoolean(1, Ausgeloest);
    TStart = platform::passCounter();
    return true;
}

void TBTMonoFlop::Simuliere()
{
    const bool e = GetBoolean(0);
    // Evaluated before the /RST test, so the edge memory stays current while the component is held
    // in reset. An edge in that time is used up and cannot start a pulse after /RST goes high.
    const bool fallend = E_Alt.Faellt(e);
    if (!GetBoolean(1)) {
        Reset();
        return;
    }
    // With a length of 2 s and falling edges at 0 s and 1.5 s, the pulse ends at 2 s without
    // Retrigger and at 3.5 s with it, because the second edge sets TStart anew.
    if (fallend && (Retrigger || !Ausgeloest)) {
        Ausgeloest = true;
        SetBoolean(0, false);
        SetBoolean(1, true);
        TStart = platform::passCounter();
    }
    // Tested in the triggering pass too, so a length of 0 puts the outputs back before the pass
    // ends.
    if (Ausgeloest && Zeitkonstante <= monoflopVerstrichen(TStart))
        Reset();
}

// Also called from Simuliere, for a low /RST and at the end of a pulse. E_Alt is left alone:
// clearing it here would lose a falling edge that comes in the very next pass.
void TBTMonoFlop::Reset()
{
    SetBoolean(0, true);
    SetBoolean(1, false);
    Ausgeloest = false;
}

// --- TBTMonoFlopDyn ---

TBTMonoFlopDyn::TBTMonoFlopDyn()
{
    SetKlassenName(QStringLiteral("TBTMonoFlopDyn"));
    Praefix = QStringLiteral("MFD");
    HasteDialog = true;
    HelpContext = 18281;
    SetEingangsAnz(3);
    SetAusgangsAnz(2);
}

QString TBTMonoFlopDyn::BiboName() const
{
    return SprachText("MonoFlop, einstellbar", "Mono-flop", "Monoflop ajustable");
}

void TBTMonoFlopDyn::ErsetzeEingangsnamen()
{
    if (E_Pin.size() == 3) {
        E_Pin[0]->Text = QStringLiteral("|E");
        E_Pin[1]->Text = QStringLiteral("T");
        E_Pin[2]->Text = QStringLiteral("/RST");
    }
}

void TBTMonoFlopDyn::ErsetzeAusgangsnamen() { monoflopAusgangsnamen(A_Pin); }

void TBTMonoFlopDyn::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    monoflopZeichnePuls(aCanvas, *this, LogikMitteY(*this) - 40);
}

void TBTMonoFlopDyn::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteBoolean(Retrigger);
}

void TBTMonoFlopDyn::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 3, 2);
    Retrigger = r.ReadBoolean();
}

int32_t TBTMonoFlopDyn::ShowDlg()
{
    TLogikDialog dlg(*this, TLogikDialog::TitelName);
    dlg.Sheet().AddCheckProp(QStringLiteral("Retrigger"), &Retrigger);
    dlg.Optionen();
    return dlg.Zeigen();
}

void TBTMonoFlopDyn::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeBool(StandbySektion(*this, S), monoflopKeyTriggered, Ausgeloest);
}

bool TBTMonoFlopDyn::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    Ausgeloest = f.readBool(StandbySektion(*this, S), monoflopKeyTriggered, false);
    SetBoolean(0, !Ausgeloest);
    SetBoolean(1, Ausgeloest);
    TStart = platform::passCounter();
    return true;
}

void TBTMonoFlopDyn::Simuliere()
{
    // Read every pass, so a change of T during a pulse moves its end.
    long double t = GetExtended(1);
    // Written as a negated comparison because NaN compares false with every number; t < 0 would
    // let it through to llround, whose result for NaN is unspecified.
    if (!(t >= 0.0L)) // negative, and NaN
        t = 0.0L;
    else if (t > MaxSekunden)
        t = ErsatzSekunden;
    // Whole milliseconds: 0.0126 s gives 12.6 and is rounded to 13; anything under half a
    // millisecond becomes 0.
    Zeitkonstante = std::llround(t * 1000.0L); // at most 2147483647000: fits 64 bits

    const bool e = GetBoolean(0);
    const bool fallend = E_Alt.Faellt(e);
    if (!GetBoolean(2)) {
        Reset();
        return;
    }
    if (fallend && (Retrigger || !Ausgeloest)) {
        Ausgeloest = true;
        SetBoolean(0, false);
        SetBoolean(1, true);
        TStart = platform::passCounter();
    }
    // Compared against the current length, so when T drops from 5 s to 1 s after 2 s of a pulse,
    // the pulse ends in that pass.
    if (Ausgeloest && static_cast<long double>(Zeitkonstante) <= monoflopVerstrichen(TStart) * 1000.0L)
        Reset();
}

void TBTMonoFlopDyn::Reset()
{
    SetBoolean(0, true);
    SetBoolean(1, false);
    Ausgeloest = false;
}

// --- TBTOnOffDelay ---

TBTOnOffDelay::TBTOnOffDelay()
{
    SetKlassenName(QStringLiteral("TBTOnOffDelay"));
    Praefix = QStringLiteral("DLY");
    WillsteTakt = true;
    HasteDialog = true;
    HelpContext = 18295;
    SetEingangsAnz(1);
    SetAusgangsAnz(1);
}

QString TBTOnOffDelay::BiboName() const
{
    return SprachText("Schaltverzögerung", "Switch delay", "Interrupteur\rtemporisé");
}

void TBTOnOffDelay::ErsetzeEingangsnamen()
{
    if (!E_Pin.empty())
        E_Pin[0]->Text = QStringLiteral("In");
}

void TBTOnOffDelay::ErsetzeAusgangsnamen()
{
    if (!A_Pin.empty())
        A_Pin[0]->Text = QStringLiteral("Out");
}

void TBTOnOffDelay::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const int cx = LogikMitteX(*this);
    const int t = Gehaeuse.Top;
    LogikSymbolLinie(aCanvas, *this,
                     {QPoint(cx - 25, t + 40), QPoint(cx - 20, t + 40), QPoint(cx - 20, t + 20), QPoint(cx + 20, t + 20),
                      QPoint(cx + 20, t + 40), QPoint(cx + 25, t + 40)});
    LogikSymbolLinie(aCanvas, *this, {QPoint(cx - 20, t + 40), QPoint(cx - 10, t + 40), QPoint(cx - 10, t + 20)});
    LogikSymbolLinie(aCanvas, *this, {QPoint(cx + 10, t + 20), QPoint(cx + 10, t + 40), QPoint(cx + 20, t + 40)});
}

void TBTOnOffDelay::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteInteger(OnDelay);
    w.WriteInteger(OffDelay);
}

void TBTOnOffDelay::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 1);
    OnDelay = r.ReadInteger();
    OffDelay = r.ReadInteger();
}

int32_t TBTOnOffDelay::ShowDlg()
{
    TLogikDialog dlg(*this, TLogikDialog::TitelName);
    // One unit is one tick of 50 ms: 20 gives 1 s, and the limit of 9999 gives 499.95 s.
    dlg.Sheet().AddSpinProp(Translate(QStringLiteral("Einschaltverzögerung")) + QStringLiteral(" [x 50ms]"), &OnDelay, 0,
                            9999, 64);
    dlg.Sheet().AddSpinProp(Translate(QStringLiteral("Ausschaltverzögerung")) + QStringLiteral(" [x 50ms]"), &OffDelay,
                            0, 9999, 64);
    dlg.Optionen();
    return dlg.Zeigen();
}

void TBTOnOffDelay::Simuliere()
{
    // An edge turns the direction and restarts the count, so an input pulse shorter than OnDelay
    // does not reach a low output: with OnDelay 5, a fall after 3 ticks sets the count back to 0
    // and Out stays low.
    switch (E_Alt.Pruefe(GetBoolean(0))) {
    case TFlanke::Steigend:
        WillsteEinschalten = true;
        TaktCounter = 0;
        if (OnDelay <= 0)
            SetBoolean(0, true);
        break;
    case TFlanke::Fallend:
        WillsteEinschalten = false;
        TaktCounter = 0;
        if (OffDelay <= 0)
            SetBoolean(0, false);
        break;
    case TFlanke::Keine:
        break;
    }
}

void TBTOnOffDelay::Takt()
{
    ++TaktCounter;
    // ">=": a delay lowered during a run below the count already reached ends on this tick.
    if (WillsteEinschalten) {
        // With OnDelay 3 the third tick after the edge switches Out. The first tick can come right
        // after the edge, so the real delay lies between 2 and 3 tick lengths.
        if (OnDelay <= 0 || TaktCounter >= OnDelay) {
            SetBoolean(0, true);
            // The count starts over although the level is reached; later rounds write the same
            // level again, and the counter stays small.
            TaktCounter = 0;
        }
    } else if (OffDelay <= 0 || TaktCounter >= OffDelay) {
        SetBoolean(0, false);
        TaktCounter = 0;
    }
}

void TBTOnOffDelay::Reset()
{
    // A run starts with Out equal to In; the edge memory and the direction stay.
    TaktCounter = 0;
    SetBoolean(0, GetBoolean(0));
}

// --- TBTVerzoegerung ---

TBTVerzoegerung::TBTVerzoegerung()
{
    SetKlassenName(QStringLiteral("TBTVerzoegerung"));
    Praefix = QStringLiteral("DLY");
    HasteDialog = true;
    HelpContext = 18535;
    SetEingangsAnz(1);
    SetAusgangsAnz(1);
}

QString TBTVerzoegerung::BiboName() const { return SprachText("Verzögerung", "Delay", "Délais"); }

void TBTVerzoegerung::ErsetzeEingangsnamen()
{
    if (!E_Pin.empty())
        E_Pin[0]->Text = QStringLiteral("E");
}

void TBTVerzoegerung::ErsetzeAusgangsnamen()
{
    if (!A_Pin.empty())
        A_Pin[0]->Text = QStringLiteral("A");
}

void TBTVerzoegerung::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    SymbolText(aCanvas, *this, 60, LogikMitteX(*this) - 22, LogikMitteY(*this) - 54, QStringLiteral("..."));
}

void TBTVerzoegerung::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteInteger(VerzTakte);
}

void TBTVerzoegerung::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 1);
    const int32_t n = r.ReadInteger();
    // The ring holds MaxTakte values; a longer delay cannot be kept.
    if (n < 1 || n > MaxTakte)
        throw EReadError(QStringLiteral("Ungültige Verzögerung (%1 Systemtakte)").arg(n));
    VerzTakte = n;
}

int32_t TBTVerzoegerung::ShowDlg()
{
    TLogikDialog dlg(*this, TLogikDialog::TitelName);
    dlg.Sheet().AddSpinProp(Translate(QStringLiteral("Systemtakte")), &VerzTakte, 1, MaxTakte, 64);
    dlg.Optionen();
    return dlg.Zeigen();
}

QString TBTVerzoegerung::HintText() const
{
    return TGrundBT::HintText() + QStringLiteral("\r= ") + QString::number(VerzTakte);
}

void TBTVerzoegerung::Simuliere()
{
    // TaktPos normally lies in 1..VerzTakte, so the sum leads back to TaktPos, the slot written
    // VerzTakte passes ago. If the delay is lowered during a run, TaktPos can be larger for one
    // pass: 8 with a delay of 3 reads slot 5.
    int32_t i = TaktPos - VerzTakte;
    if (i < 1)
        i += VerzTakte;
    // The old value has to leave the slot before the input overwrites it. With a delay of 3, the
    // value stored in pass 1 comes out in pass 4.
    SetDigitalExtended(0, Zustand[static_cast<size_t>(i - 1)]);
    Zustand[static_cast<size_t>(TaktPos - 1)] = GetDigitalExtended(0);
    if (++TaktPos > VerzTakte)
        TaktPos = 1;
}

void TBTVerzoegerung::Reset()
{
    TaktPos = 1;
    // Zeros go out until the first stored value has come round.
    Zustand.fill(0.0L);
}

// --- TBTPowerOnReset ---

TBTPowerOnReset::TBTPowerOnReset()
{
    SetKlassenName(QStringLiteral("TBTPowerOnReset"));
    Praefix = QStringLiteral("PON");
    HasteDialog = false;
    HelpContext = 18540;
    SetAusgangsAnz(1);
}

QString TBTPowerOnReset::BiboName() const
{
    return SprachText("Power-On-Reset", "Power-On-Reset", "Reset à la mise\rsous tension");
}

void TBTPowerOnReset::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QString();
}

void TBTPowerOnReset::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    SymbolText(aCanvas, *this, 40, LogikMitteX(*this) - 14, LogikMitteY(*this) - 32, QStringLiteral("R"));
}

void TBTPowerOnReset::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 0, 1);
}

void TBTPowerOnReset::Reset()
{
    Aktiv = true;
    // Count 0 makes Simuliere take its start time in the first pass, so the time between Reset and
    // that pass is not counted.
    Count = 0;
    Status = true;
    SetBoolean(0, true);
}

void TBTPowerOnReset::Simuliere()
{
    if (!Aktiv)
        return;
    const uint64_t jetzt = platform::passTickCount64();
    if (Count == 0) {
        Zeit = jetzt;
        Count = 1;
    } else if (jetzt - Zeit > PulsMs) {
        // The first change takes the output low, the second takes it high again, each after more
        // than PulsMs. A run thus begins high, has one low pulse and then stays high.
        Status = !Status;
        SetBoolean(0, Status);
        Zeit = jetzt;
        if (Status) // the pulse is over
            Aktiv = false;
    }
}
