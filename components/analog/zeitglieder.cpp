/*
 * Steps the integrator, the differentiator and three lag elements by numerical rules over measured
 * time. A step reads the pass counter, takes the interval since the mark QPC_T, updates the state
 * and sets the output pin. With "Max" the mark moves to the present. With a fixed period the
 * integrator, PT1 and PT2 advance it by exactly one period, the differentiator by a block of
 * periods, and DT1 sets it to the present in both modes. Reset has to mark the present before a
 * run, or the first interval would reach back to an older mark.
 */
#include "components/analog/zeitglieder.h"

#include "core/bauteilhilfen.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QPainter>
#include <algorithm>

namespace {

// The order of the names fixes the pin numbers that the step functions read: here "E" is input 0
// and "/RST" is input 1.
const TZeitArt zeitIntegrierer{"TBTIntegrierer", "INT", {"Integrierer", "Integral", "Intégrale"}, {"E", "/RST"}, {"A"}, 18485, true};
const TZeitArt zeitDifferenzierer{"TBTDifferenzierer", "DIF", {"Differenzierer", "Differential", "Différentiel"},
                                  {"X", "/RST"}, {"Y"}, 18490, true};
const TZeitArt zeitPT1{"TBTPT1", "PT1-", {"PT1", "PT1", "PT1"}, {"X", "P", "1/T1", "/RST"}, {"Y"}, 18838, true};
const TZeitArt zeitPT2{"TBTPT2", "PT2-", {"PT2", "PT2", "PT2"}, {"X", "P", "1/T", "D", "/RST"}, {"Y"}, 18841, true};
const TZeitArt zeitDT1{"TBTDT1", "DT1-", {"DT1", "DT1", "DT1"}, {"X", "KD", "T1"}, {"Y"}, 18842, true};

// Records from file version 40 on carry the differentiator's filter, from 45 on the DT1's.
constexpr uint8_t differenziererFilterAb = 40;
constexpr uint8_t dt1FilterAb = 45;

QPoint zeitMitte(const TRect& g) { return {(g.Left + g.Right) / 2, (g.Top + g.Bottom) / 2}; }

} // namespace

// --- integrator ---

TBTIntegrierer::TBTIntegrierer() : TBTZeitBT(zeitIntegrierer) {}

void TBTIntegrierer::Simuliere()
{
    const int64_t jetzt = platform::passCounter();
    if (!GetBoolean(1)) {
        Ausgang = 0;
        SetExtended(0, 0);
        // The mark follows while the reset is held, so the time spent in reset is not integrated
        // after release.
        QPC_T = jetzt;
        return;
    }
    if (Timebase <= 0) {
        // Rectangle rule with the present input: an input of 2 over 0.5 s adds 1.
        Ausgang += GetExtended(0) * Vergangen(jetzt);
        SetExtended(0, Ausgang);
        QPC_T = jetzt;
        return;
    }
    if (Vergangen(jetzt) < Timebase)
        return;
    // One period per pass: the mark keeps its grid, late samples follow in the next passes.
    Ausgang += GetExtended(0) * Timebase;
    SetExtended(0, Ausgang);
    // With a period of 10 ms and a pass at 25 ms, one step is taken and the mark goes to 10 ms. A
    // pass at 26 ms still finds 16 ms and takes the second step, after which 6 ms remain and the
    // element waits.
    QPC_T += PeriodeZaehler();
}

void TBTIntegrierer::Reset()
{
    QPC_T = platform::passCounter();
    Ausgang = 0;
    SetExtended(0, 0);
}

void TBTIntegrierer::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeFloat(StandbySektion(*this, S), QStringLiteral("Value"), double(Ausgang));
}

bool TBTIntegrierer::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    Ausgang = f.readFloat(StandbySektion(*this, S), QStringLiteral("Value"), 0);
    // The pin shows the restored value before the first step. A Reset after loading would clear it
    // again.
    SetExtended(0, Ausgang);
    return true;
}

void TBTIntegrierer::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QPoint m = zeitMitte(Gehaeuse);
    SymbolText(aCanvas, *this, 50, m.x() - 34, m.y() - 50, QStringLiteral("d(+)"));
}

// --- differentiator ---

TBTDifferenzierer::TBTDifferenzierer() : TBTZeitBT(zeitDifferenzierer) {}

void TBTDifferenzierer::Simuliere()
{
    if (!GetBoolean(1)) {
        // Running the full reset in every held pass keeps the mark, the sample count and the
        // filter's own mark at the present.
        Reset();
        return;
    }
    const long double x = GetExtended(0);
    const int64_t jetzt = platform::passCounter();
    const long double dt = Vergangen(jetzt);
    // The filter steps in every pass, even when no sample is due. Below the due check it would see
    // the input only at the sampling moments.
    const long double xf = Filter.CalcOutput(x);
    if (Timebase <= 0) {
        if (dt <= 0) // no time has passed: no slope to measure, the output stays
            return;
        SetExtended(0, (xf - AlterWert) / dt);
        AlterWert = xf;
        QPC_T = jetzt;
        return;
    }
    // The due time counts from a mark that stays put: with 10 ms the third sample is due at 30 ms,
    // and if it is taken at 34 ms the fourth is still due at 40 ms.
    if (dt < Timebase * Loop)
        return;
    SetExtended(0, (xf - AlterWert) / Timebase);
    AlterWert = xf;
    // This is reached after sample 999. The mark then moves 999 periods and the count restarts at
    // 1, so the next sample is due 1000 periods after the old mark, as it would have been without
    // the move.
    if (++Loop == LoopSpanne) {
        // Move the mark by the samples taken so the next one stays due one period on.
        QPC_T += PeriodeZaehler(LoopSpanne - 1);
        Loop = 1;
    }
}

void TBTDifferenzierer::Reset()
{
    QPC_T = platform::passCounter();
    Loop = 1;
    AlterWert = 0;
    SetExtended(0, 0);
    Filter.Reset();
}

void TBTDifferenzierer::WriteToStream(TWriter& w)
{
    TBTZeitBT::WriteToStream(w);
    Filter.WriteToStream(w);
}

void TBTDifferenzierer::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTZeitBT::ReadFromStream(r, Version);
    // Older records hold no filter data, and reading it would consume bytes that belong to what
    // follows. The filter then keeps its defaults, inactive at 10 Hz.
    if (Version >= differenziererFilterAb)
        Filter.ReadFromStream(r);
}

void TBTDifferenzierer::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QPoint m = zeitMitte(Gehaeuse);
    SymbolText(aCanvas, *this, 44, m.x() - 40, m.y() - 50, QStringLiteral("dx/dt"));
}

// --- PT1 ---

TBTPT1::TBTPT1() : TBTZeitBT(zeitPT1) {}

void TBTPT1::Simuliere()
{
    const int64_t jetzt = platform::passCounter();
    if (!GetBoolean(3)) {
        Ausgang = 0;
        SetExtended(0, 0);
        QPC_T = jetzt;
        return;
    }
    const long double x = GetExtended(0), K = GetExtended(1), w = GetExtended(2);
    const long double dt = Vergangen(jetzt);
    if (Timebase > 0) {
        if (dt < Timebase)
            return;
        // "1/T1" is a reciprocal time, so 0.1 s is entered as 10. With a period of 0.01 s each
        // step covers a tenth of the distance: for input 1 the state goes 0, 0.1, 0.19.
        Ausgang += Timebase * (x - Ausgang) * w;
        SetExtended(0, K * Ausgang);
        QPC_T += PeriodeZaehler();
        return;
    }
    // When dt * w exceeds 2, a step overshoots by more than the distance it had to cover, and
    // repeated long passes would make the state grow with changing sign. The limit keeps it
    // finite.
    Ausgang = std::clamp(Ausgang + dt * (x - Ausgang) * w, -Grenze, Grenze);
    // The state is kept without the gain, so a change of "P" acts on the output at once instead of
    // passing through the lag.
    SetExtended(0, K * Ausgang);
    QPC_T = jetzt;
}

void TBTPT1::Reset()
{
    QPC_T = platform::passCounter();
    Ausgang = 0;
    SetExtended(0, 0);
}

void TBTPT1::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeFloat(StandbySektion(*this, S), QStringLiteral("Value"), double(Ausgang));
}

bool TBTPT1::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    Ausgang = f.readFloat(StandbySektion(*this, S), QStringLiteral("Value"), 0);
    SetExtended(0, Ausgang);
    return true;
}

void TBTPT1::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneAntwort(aCanvas, {{-38, 23}, {-36, -6}, {-32, -21}, {-24, -28}, {-8, -32}, {14, -34}, {38, -34}});
}

// --- PT2 ---

TBTPT2::TBTPT2() : TBTZeitBT(zeitPT2) {}

void TBTPT2::Simuliere()
{
    const int64_t jetzt = platform::passCounter();
    if (!GetBoolean(4)) {
        Int1Ausgang = Int2Ausgang = 0;
        SetExtended(0, 0);
        QPC_T = jetzt;
        return;
    }
    const long double x = GetExtended(0), K = GetExtended(1), w = GetExtended(2), D = GetExtended(3);
    if (Timebase > 0) {
        if (Vergangen(jetzt) < Timebase)
            return;
        const long double h = Timebase;
        // The first integrator holds T times the slope, the second the output. The order matters:
        // the second uses the value just computed, and with the old one a weakly damped
        // oscillation would grow. For K = x = 1, D = 0.5, w = 10 and h = 0.01 the first step gives
        // 0.1 and 0.01, the next 0.189 and 0.0289.
        Int1Ausgang = std::clamp(Int1Ausgang + h * (K * x - Int2Ausgang - 2 * D * Int1Ausgang) * w, -Grenze, Grenze);
        Int2Ausgang = std::clamp(Int2Ausgang + h * Int1Ausgang * w, -Grenze, Grenze);
        SetExtended(0, Int2Ausgang);
        QPC_T += PeriodeZaehler();
        return;
    }
    const long double dt = static_cast<long double>(jetzt - QPC_T) * ZeitSekundenJeZaehler();
    // The gain enters here at the input and so becomes part of the state. Unlike in PT1, a change
    // of "P" passes through the lag.
    Int1Ausgang += dt * (K * x - Int2Ausgang - 2 * D * Int1Ausgang) * w;
    Int2Ausgang += dt * Int1Ausgang * w;
    SetExtended(0, Int2Ausgang);
    QPC_T = jetzt;
}

void TBTPT2::Reset()
{
    QPC_T = platform::passCounter();
    Int1Ausgang = Int2Ausgang = 0;
    SetExtended(0, 0);
}

void TBTPT2::SaveStandby(platform::IniFile& f, const QString& S)
{
    const QString s = StandbySektion(*this, S);
    // Both integrators are needed to resume: the output alone would lose its slope, and the curve
    // would continue from a standstill.
    f.writeFloat(s, QStringLiteral("Value1"), double(Int1Ausgang));
    f.writeFloat(s, QStringLiteral("Value2"), double(Int2Ausgang));
}

bool TBTPT2::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    const QString s = StandbySektion(*this, S);
    Int1Ausgang = f.readFloat(s, QStringLiteral("Value1"), 0);
    Int2Ausgang = f.readFloat(s, QStringLiteral("Value2"), 0);
    SetExtended(0, Int2Ausgang);
    return true;
}

void TBTPT2::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneAntwort(aCanvas, {{-38, 24}, {-31, -24}, {-27, -33}, {-25, -35}, {-23, -36}, {-20, -35},
                             {-15, -25}, {-13, -23}, {-10, -22}, {-4, -28}, {-1, -30}, {0, -30},
                             {3, -28}, {6, -25}, {8, -24}, {12, -26}, {38, -26}});
}

// --- DT1 ---

TBTDT1::TBTDT1() : TBTZeitBT(zeitDT1) {}

void TBTDT1::Simuliere()
{
    const int64_t jetzt = platform::passCounter();
    const long double dt = Vergangen(jetzt);
    const long double x = GetExtended(0), KD = GetExtended(1), T1 = GetExtended(2);
    const long double xf = TheFilter.CalcOutput(x);
    // The -1 of "Max" passes the first comparison for any dt from zero up, so every pass goes on
    // to the step.
    if (!(dt >= Timebase || Timebase == 0))
        return;
    const long double nenner = T1 + dt;
    // No time passed, or a step the implicit rule cannot take: the output stays.
    if (dt <= 0 || nenner == 0)
        return;
    // Solves T1 * (y - yOld) / dt + y = KD * (xf - AlterWert) / dt for y. With T1 = 0.1, KD = 1
    // and dt = 0.01, an input jump of 1 gives 1 / 0.11 = 9.09, and the next step with a steady
    // input gives 9.09 * 0.1 / 0.11 = 8.26. With T1 = 0 only the slope times KD remains.
    Ausgang = (Ausgang * T1 + (xf - AlterWert) * KD) / nenner;
    SetExtended(0, Ausgang);
    AlterWert = xf;
    // The step used the real interval, so a late pass is already accounted for and there is
    // nothing to catch up.
    QPC_T = jetzt;
}

// The filter's stages and mark are cleared for a run, so its first step does not measure from
// the end of the last run; the last filtered input is then the cleared filter's output, so
// the clearing itself makes no jump.
void TBTDT1::SimulationStart()
{
    TheFilter.Reset();
    if (TheFilter.Aktiv)
        AlterWert = TheFilter.FilterOut[3];
}

void TBTDT1::Reset()
{
    QPC_T = platform::passCounter();
    Ausgang = 0;
    SetExtended(0, 0);
}

void TBTDT1::WriteToStream(TWriter& w)
{
    TBTZeitBT::WriteToStream(w);
    TheFilter.WriteToStream(w);
}

void TBTDT1::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTZeitBT::ReadFromStream(r, Version);
    // Below this version the record ends with the common part, and the filter keeps its defaults.
    if (Version >= dt1FilterAb)
        TheFilter.ReadFromStream(r);
}

void TBTDT1::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeFloat(StandbySektion(*this, S), QStringLiteral("Value"), double(Ausgang));
}

bool TBTDT1::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    Ausgang = f.readFloat(StandbySektion(*this, S), QStringLiteral("Value"), 0);
    SetExtended(0, Ausgang);
    return true;
}

void TBTDT1::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneAntwort(aCanvas, {{-38, -26}, {-17, -1}, {-7, 9}, {6, 16}, {19, 20}, {38, 21}});
}
