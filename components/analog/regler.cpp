/*
 * Computes a control output from two inputs, by gain, integral and slope of their difference or by
 * on/off switching. In the timed kinds Simuliere computes when a period has gone by since QPC_T,
 * then moves that mark on. IntAusgang, the integral, and AlterWert, the last filtered error, carry
 * over between computations. At a fixed rate PI advances the mark by one period, while PD and PID
 * work with the interval really measured.
 */
#include "components/analog/regler.h"

#include "base/format.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QPainter>
#include <numbers>

namespace {

// A name's place in the input list is the pin number Simuliere reads: for PID, KP is 2, KI 3, KD 4
// and "/RST" 5.
const TZeitArt reglerP{"TBT_P_Regler", "P-", {"P-Regler", "P controller", "Contrôleur-P"}, {"X+", "X-", "KP"}, {"Y"}, 18844, false, false};
const TZeitArt reglerPI{"TBT_PI_Regler", "PI-", {"PI-Regler", "PI controller", "Contrôleur-PI"},
                        {"X+", "X-", "KP", "KI", "/RST"}, {"Y"}, 18847, false};
const TZeitArt reglerPD{"TBT_PD_Regler", "PD-", {"PD-Regler", "PD controller", "Contrôleur-PD"}, {"X+", "X-", "KP", "KD"}, {"Y"}, 18850, false};
const TZeitArt reglerPID{"TBT_PID_Regler", "PID-", {"PID-Regler", "PID controller", "Contrôleur-PID"},
                         {"X+", "X-", "KP", "KI", "KD", "/RST"}, {"Y"}, 18853, false};
const TZeitArt regler2Punkt{"TBT_2_Punkt_Regler", "2HYS-", {"2-Punkt-Regler", "Two-position\rcontroller", "Contrôleur\rdeux-positions"},
                            {"X+", "X-", "HYS"}, {"ON"}, 18856, false, false};

// Whether a PD or PID step is due at jetzt: in every pass without a period, else once a period
// has passed, measured in seconds as the period is given. Never without an interval to take a
// slope over; the output then stays.
bool reglerFaellig(const TBTZeitBT& r, int64_t jetzt)
{
    if (jetzt <= r.QPC_T)
        return false;
    return r.Timebase <= 0 || static_cast<long double>(jetzt - r.QPC_T) / ZeitFrequenz() >= r.Timebase;
}

} // namespace

// Init and Filter are null for a controller without integral or filter, and their rows are then
// left out. Numbers are edited as text and parsed back whatever the dialog returned.
int32_t TBTReglerBasis::ReglerDialog(long double* Init, TFilter* Filter)
{
    TBauteilDialog dlg(*this, getName());
    TPropSheet& sh = dlg.Sheet();
    int32_t index = CBTimebaseIndex;
    sh.AddComboProp(Translate(QStringLiteral("Abtastrate")), &index, ZeitbasisTexte(), 64);
    sh.AddCaptionProp(Translate(QStringLiteral("Ausgang")));
    QString minText = NumberToText(IntMin), maxText = NumberToText(IntMax);
    sh.AddRangeProp(Translate(QStringLiteral("Grenze")) + QStringLiteral(" [min/max]"), &minText, &maxText, 0);
    QString initText = Init ? NumberToText(*Init) : QString();
    if (Init) {
        sh.AddCaptionProp(QStringLiteral("Integration"));
        sh.AddEditProp(QStringLiteral("Init"), &initText, 0, 64);
    }
    bool aktiv = Filter ? Filter->Aktiv : false;
    // The filter keeps an angular frequency, the row shows Hz: 62.83 per second appears as about
    // 10.
    QString fo = Filter ? NumberToText(Filter->wGrenz / (2 * std::numbers::pi_v<long double>)) : QString();
    if (Filter) {
        sh.AddCaptionProp(Translate(QStringLiteral("Filter")));
        sh.AddCheckProp(Translate(QStringLiteral("Aktivieren")), &aktiv);
        sh.AddEditProp(Translate(QStringLiteral("Filter")) + QStringLiteral(" fo [Hz]"), &fo, 0, 64);
    }
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    if (Filter) {
        Filter->Aktiv = aktiv;
        Filter->wGrenz = TextToNumber(fo) * 2 * std::numbers::pi_v<long double>;
    }
    IntMin = TextToNumber(minText);
    IntMax = TextToNumber(maxText);
    if (Init)
        *Init = TextToNumber(initText);
    CBTimebaseIndex = int16_t(index);
    if (index >= 0 && index < ZeitbasisAnzahl)
        Timebase = ZeitbasisWert(index);
    return ergebnis;
}

// --- P ---

TBT_P_Regler::TBT_P_Regler() : TBTZeitBT(reglerP) {}

void TBT_P_Regler::Simuliere() { SetExtended(0, GetExtended(2) * (GetExtended(0) - GetExtended(1))); }

void TBT_P_Regler::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneAntwort(aCanvas, {{-39, -34}, {39, -34}});
}

// --- PI ---

TBT_PI_Regler::TBT_PI_Regler() : TBTReglerBasis(reglerPI) {}

// The integral is limited by itself and not just in the sum, so it cannot wind up past the limits
// while the error persists.
void TBT_PI_Regler::Simuliere()
{
    const int64_t jetzt = platform::passCounter();
    // While "/RST" is low the integral is held and the elapsed time restarts. With a positive
    // period no computation falls due then, so the output stays; at -1 it goes on with IntDefault
    // as integral.
    if (!GetBoolean(4)) {
        IntAusgang = IntDefault;
        QPC_T = jetzt;
    }
    const long double e = GetExtended(0) - GetExtended(1);
    const long double dt = Vergangen(jetzt);
    if (!(dt >= Timebase || Timebase == -1))
        return;
    // With a fixed rate each computation stands for one period: a pass that comes late (or
    // catches up after a stall) must not count the time its followers count again.
    IntAusgang = Begrenze(IntAusgang + e * GetExtended(3) * (Timebase == -1 ? dt : Timebase));
    SetExtended(0, Begrenze(e * GetExtended(2) + IntAusgang));
    // A fixed rate keeps its grid: with 0.1 s and a pass at 0.13 s the mark goes to 0.10, and the
    // next step is due at 0.20, not 0.23.
    if (Timebase == -1)
        QPC_T = jetzt;
    else
        QPC_T += PeriodeZaehler();
}

void TBT_PI_Regler::Reset()
{
    QPC_T = platform::passCounter();
    IntAusgang = IntDefault;
}

void TBT_PI_Regler::WriteToStream(TWriter& w)
{
    TBTZeitBT::WriteToStream(w);
    w.WriteFloat(IntMin);
    w.WriteFloat(IntMax);
    w.WriteFloat(IntDefault);
}

void TBT_PI_Regler::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTZeitBT::ReadFromStream(r, Version);
    IntMin = r.ReadFloat();
    IntMax = r.ReadFloat();
    IntDefault = r.ReadFloat();
}

void TBT_PI_Regler::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeFloat(StandbySektion(*this, S), QStringLiteral("Value"), double(IntAusgang));
}

bool TBT_PI_Regler::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    // A missing entry gives 0, not IntDefault. A Reset after this call would replace the loaded
    // value.
    IntAusgang = f.readFloat(StandbySektion(*this, S), QStringLiteral("Value"), 0);
    return true;
}

void TBT_PI_Regler::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneAntwort(aCanvas, {{-36, 24}, {-36, -14}, {38, -44}});
}

// --- PD ---

TBT_PD_Regler::TBT_PD_Regler() : TBTReglerBasis(reglerPD) {}

void TBT_PD_Regler::Simuliere()
{
    const int64_t jetzt = platform::passCounter();
    const long double e = GetExtended(0) - GetExtended(1);
    // The filter runs in every pass; placed below the due test, it would miss the passes between
    // two steps.
    const long double ef = Filter.CalcOutput(e);
    if (!reglerFaellig(*this, jetzt))
        return;
    // Above zero, because reglerFaellig has turned away a mark that is not before jetzt; the
    // division below relies on it.
    const long double dt = static_cast<long double>(jetzt - QPC_T) * ZeitSekundenJeZaehler();
    // The gain works on the raw error, the slope on the filtered one: a rise from 1.0 to 1.2
    // within 0.1 s at KD 0.5 adds 1.0.
    SetExtended(0, Begrenze(GetExtended(2) * e + (ef - AlterWert) * GetExtended(3) / dt));
    AlterWert = ef;
    QPC_T = jetzt;
}

void TBT_PD_Regler::Reset() { QPC_T = platform::passCounter(); }

// A run starts with a cleared filter measuring from the present; the last filtered error is
// the cleared filter's output, so clearing it makes no jump.
void TBT_PD_Regler::SimulationStart()
{
    Filter.Reset();
    if (Filter.Aktiv)
        AlterWert = Filter.FilterOut[3];
}

void TBT_PD_Regler::WriteToStream(TWriter& w)
{
    TBTZeitBT::WriteToStream(w);
    w.WriteFloat(IntMin);
    w.WriteFloat(IntMax);
    Filter.WriteToStream(w);
}

void TBT_PD_Regler::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTZeitBT::ReadFromStream(r, Version);
    IntMin = r.ReadFloat();
    IntMax = r.ReadFloat();
    Filter.ReadFromStream(r);
}

void TBT_PD_Regler::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneAntwort(aCanvas, {{-36, -52}, {-36, 6}, {38, 6}});
}

// --- PID ---

TBT_PID_Regler::TBT_PID_Regler() : TBTReglerBasis(reglerPID) {}

void TBT_PID_Regler::Simuliere()
{
    // A low "/RST" does not stop the controller: the integral restarts from IntDefault and gains
    // at most one step, while gain and slope go on.
    if (!GetBoolean(5))
        Reset();
    const int64_t jetzt = platform::passCounter();
    const long double e = GetExtended(0) - GetExtended(1);
    const long double ef = Filter.CalcOutput(e);
    if (!reglerFaellig(*this, jetzt))
        return;
    const long double dt = static_cast<long double>(jetzt - QPC_T) * ZeitSekundenJeZaehler();
    // Takes the measured interval, unlike PI at a fixed rate; the mark then moves to jetzt, so no
    // time counts twice.
    IntAusgang = Begrenze(IntAusgang + GetExtended(3) * e * dt);
    SetExtended(0, Begrenze(GetExtended(2) * e + IntAusgang + (ef - AlterWert) * GetExtended(4) / dt));
    AlterWert = ef;
    QPC_T = jetzt;
}

// Leaves QPC_T alone, since Simuliere calls this in every pass with "/RST" low: moving the mark
// there would leave reglerFaellig next to no interval, and with a period set the output would
// freeze.
void TBT_PID_Regler::Reset() { IntAusgang = IntDefault; }

// The mark and the filter start with the run, so its first computation does not measure from
// the last run or the counter's origin.
void TBT_PID_Regler::SimulationStart()
{
    QPC_T = platform::passCounter();
    Filter.Reset();
    if (Filter.Aktiv)
        AlterWert = Filter.FilterOut[3];
}

void TBT_PID_Regler::WriteToStream(TWriter& w)
{
    TBTZeitBT::WriteToStream(w);
    w.WriteFloat(IntMin);
    w.WriteFloat(IntMax);
    w.WriteFloat(IntDefault);
    Filter.WriteToStream(w);
}

void TBT_PID_Regler::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTZeitBT::ReadFromStream(r, Version);
    IntMin = r.ReadFloat();
    IntMax = r.ReadFloat();
    IntDefault = r.ReadFloat();
    Filter.ReadFromStream(r);
}

void TBT_PID_Regler::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeFloat(StandbySektion(*this, S), QStringLiteral("Value"), double(IntAusgang));
}

bool TBT_PID_Regler::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    IntAusgang = f.readFloat(StandbySektion(*this, S), QStringLiteral("Value"), 0);
    return true;
}

void TBT_PID_Regler::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneAntwort(aCanvas, {{-36, -52}, {-36, -14}, {38, -44}});
}

// --- two-point ---

TBT_2_Punkt_Regler::TBT_2_Punkt_Regler() : TBTZeitBT(regler2Punkt) {}

void TBT_2_Punkt_Regler::Simuliere()
{
    const long double w = GetExtended(0), x = GetExtended(1), h = GetExtended(2);
    // Between the thresholds the state stays: with 20 at X+ and a hysteresis of 2 the output goes
    // on below 19 and off above 21. The pin is written on a change alone, so EIN has to match it.
    if (!EIN && x < w - h / 2) {
        EIN = true;
        SetBoolean(0, true);
    } else if (EIN && x > w + h / 2) {
        EIN = false;
        SetBoolean(0, false);
    }
}

void TBT_2_Punkt_Regler::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeBool(StandbySektion(*this, S), QStringLiteral("Status"), EIN);
}

bool TBT_2_Punkt_Regler::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    EIN = f.readBool(StandbySektion(*this, S), QStringLiteral("Status"), false);
    // Simuliere writes the pin when EIN changes, so a restored state would otherwise not appear
    // before the next switching.
    SetBoolean(0, EIN);
    return true;
}

void TBT_2_Punkt_Regler::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneAntwort(aCanvas, {{-39, 6}, {10, 6}, {10, -34}, {39, -34}});
    const QPoint m((Gehaeuse.Left + Gehaeuse.Right) / 2, (Gehaeuse.Top + Gehaeuse.Bottom) / 2);
    aCanvas.save();
    aCanvas.setPen(QPen(Qt::red, 2));
    // Adds the second flank, left of the centre, so that the two lines together form the
    // hysteresis loop.
    aCanvas.drawPolyline(QPolygon({m + QPoint(-10, 6), m + QPoint(-10, -34), m + QPoint(39, -34)}));
    aCanvas.restore();
}
