#include "core/lauf.h"

#include "core/platine.h"
#include "core/projekt.h"
#include "hardware/passrahmen.h"
#include "base/publics.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Blocks of 17 passes in one turn of the fast loop at most: over a million passes, far more
// than a millisecond holds.
constexpr int64_t kHoechstBloecke = 1 << 16;

std::vector<TLaufVerbindung>& laufVerbindungen()
{
    static std::vector<TLaufVerbindung> v;
    return v;
}

} // namespace

void LaufVerbindungHinzufuegen(const TLaufVerbindung& V)
{
    for (const TLaufVerbindung& v : laufVerbindungen())
        if (std::strcmp(v.Name, V.Name) == 0)
            return;
    laufVerbindungen().push_back(V);
}

TLauf::TLauf(TProjekt& Projekt, TLaufUhr& Uhr) : fProjekt(Projekt), fUhr(Uhr), fLebt(std::make_shared<bool>(true)) {}

TLauf::~TLauf()
{
    *fLebt = false;
    fProjekt.LaufHaelt = false;
    fStart.reset();
    fUhr.SimTaktSetzen(false);
    fUhr.UhrTaktSetzen(false);
    if (fSchleifenTakt)
        fUhr.SchleifenTaktSetzen(false);
}

bool TLauf::Vorbereiten()
{
    if (fStartLaeuft || fLaeuft)
        return false;
    fPassFehler = false;
    fFehler.clear();
    TPlatine& h = fProjekt.Haupt();
    // Called inside the pass: no pass runs from here on, the stop itself follows from the event
    // loop.
    h.OnSimulationsFehler = [this](const QString& Text) { passFehler(Text); };
    const std::shared_ptr<bool> lebt = fLebt;
    fStartLaeuft = true;
    fProjekt.LaufHaelt = true;
    fStart.emplace();
    const bool ok = h.SimulationVorbereiten();
    if (!*lebt)
        return false; // closed while the preparation pumped events
    if (!ok) {
        fFehler = h.SimulationsFehler;
        fProjekt.LaufHaelt = false;
        startEnde();
    }
    return ok;
}

void TLauf::startEnde()
{
    fStartLaeuft = false;
    fStart.reset();
}

void TLauf::StartAbbrechen()
{
    if (fStartLaeuft)
        TPassRahmen::StartAbbrechen();
}

bool TLauf::Starten(const QString& StandbyDatei)
{
    TPlatine& h = fProjekt.Haupt();
    // A stop that came after the preparation's last step: what it started is stopped.
    if (fStart && TPassRahmen::StartAbgebrochen()) {
        h.SimulationStop();
        fProjekt.LaufHaelt = false;
        startEnde();
        return false;
    }
    fProjekt.LaufHaelt = true;
    SimFrequenz = fFrequenz = 0;
    SimSchnell = fSchnell;
    h.IdleCount = 0;
    fTaktZaehler = 0;
    fUhr.UhrTaktSetzen(true);
    fLaeuft = SimLaeuft = true;
    fUhr.SimTaktSetzen(true);
    h.SimFlag = true;
    if (OnGestartet)
        OnGestartet();
    for (const TLaufVerbindung& v : laufVerbindungen())
        if (v.Oeffnen)
            v.Oeffnen();
    fProjekt.LoadStandby(StandbyDatei);
    // A stop that came meanwhile (an event served by what the run opened) stops the run that has
    // begun, from the event loop, before its first pass.
    const bool gestoppt = fStart && TPassRahmen::StartAbgebrochen();
    startEnde();
    if (gestoppt) {
        fUhr.SimTaktSetzen(false);
        fUhr.UhrTaktSetzen(false);
        const std::weak_ptr<bool> lebt = fLebt;
        fUhr.Spaeter([this, lebt] {
            if (const auto l = lebt.lock(); !l || !*l || !fLaeuft)
                return;
            if (OnStoppen)
                OnStoppen();
            else
                Stoppen(fProjekt.Datei());
        });
        return true;
    }
    // In fast mode the loop's tick: its passes begin once the caller (a key or a button handler)
    // has returned to the event loop.
    schleifenTaktNachfuehren();
    return true;
}

bool TLauf::Stoppen(const QString& StandbyDatei, QString* Fehler)
{
    fUhr.SimTaktSetzen(false);
    if (!fLaeuft)
        return false;
    fUhr.UhrTaktSetzen(false);
    fLaeuft = SimLaeuft = false;
    fInSimTakt = false;
    schleifenTaktNachfuehren();
    TPlatine& h = fProjekt.Haupt();
    fProjekt.SaveStandby(StandbyDatei, Fehler);
    if (h.WillsteHilo)
        h.HiloAnzeigen(false);
    h.SimulationStop();
    for (const TLaufVerbindung& v : laufVerbindungen())
        if (v.Schliessen)
            v.Schliessen();
    h.SimFlag = false;
    fProjekt.LaufHaelt = false;
    return true;
}

void TLauf::passFehler(const QString& Text)
{
    if (fPassFehler)
        return;
    fPassFehler = true;
    fUhr.SimTaktSetzen(false);
    fUhr.UhrTaktSetzen(false);
    schleifenTaktNachfuehren();
    const std::weak_ptr<bool> lebt = fLebt;
    fUhr.Spaeter([this, lebt, Text] {
        if (const auto l = lebt.lock(); !l || !*l)
            return;
        if (fLaeuft) {
            if (OnStoppen)
                OnStoppen();
            else
                Stoppen(fProjekt.Datei());
        }
        fPassFehler = false;
        fFehler = Text;
        if (OnFehler)
            OnFehler(Text);
    });
}

void TLauf::schleifenTaktNachfuehren()
{
    const bool an = fLaeuft && fSchnell && !fPassFehler && !fInPass && !angehalten();
    if (an == fSchleifenTakt)
        return;
    fSchleifenTakt = an;
    fUhr.SchleifenTaktSetzen(an);
}

void TLauf::SchnelleSchleife()
{
    // Delivered while a pass is under way, by the event loop of a component asking the operator
    // or by a driver's wait or vendor library serving events: that pass is not passed again,
    // and the tick rests until it is done rather than spin meanwhile.
    if (!fLaeuft || !fSchnell || fPassFehler || fInPass || angehalten()) {
        schleifenTaktNachfuehren();
        return;
    }
    const std::shared_ptr<bool> lebt = fLebt;
    TPlatine& h = fProjekt.Haupt();
    // A turn makes passes for about a millisecond and returns to the event loop, whichever it
    // is: the program's own, or that of a dialog, menu or message box opened meanwhile, so none
    // of them holds the run. Going back to the loop costs some microseconds, a few per cent of a
    // turn at most.
    // A turn ends at a 17th pass; what a pass may change (the run, the mode, an error, the run
    // object gone) is looked at after every pass, and so is the operator: input or a request
    // held in a pass ends the turn with it, as a pass whose drivers wait may take long. A
    // pending close (Angehalten) is asked at every 17th. The clock is not read at every 17th
    // pass either: after a reading that finds the turn's time not yet gone, half the blocks of
    // 17 passes that the rest would take at the turn's rate so far go by unread, at most 8.
    const int64_t dauer = platform::perfFrequency() * SchleifenDauerUs / 1000000;
    const int64_t anfang = platform::perfCounter();
    int64_t bloecke = 0;   // of 17 passes in this turn
    int64_t ungelesen = 0; // blocks to go before the clock is read again
    fInPass = true;
    {
        const TPassRahmen rahmen;
        for (;;) {
            const int32_t vorher = h.IdleCount;
            h.Simuliere();
            if (!*lebt)
                return;
            if (!fLaeuft || !fSchnell || fPassFehler)
                break;
            // A pass that was refused counts nothing: the event loop gets its turn at once.
            if (h.IdleCount == vorher || TPassRahmen::BedienerWartet())
                break;
            // A pass in which a driver waited took the wait's time and made passes of its own
            // meanwhile: the time is looked at after it.
            if (h.IdleCount % 17 != 0 && h.IdleCount == vorher + 1)
                continue;
            if (angehalten())
                break;
            // However slow the clock (one stopped in a test), a turn ends.
            if (++bloecke >= kHoechstBloecke)
                break;
            if (ungelesen > 0) {
                --ungelesen;
                continue;
            }
            const int64_t vergangen = platform::perfCounter() - anfang;
            if (vergangen >= dauer)
                break;
            if (vergangen > 0)
                ungelesen = std::min<int64_t>(8, bloecke * (dauer - vergangen) / vergangen / 2);
        }
    }
    fInPass = false;
    schleifenTaktNachfuehren();
}

void TLauf::SimTakt()
{
    // In fast mode the loop's tick makes the passes; this one only sees that tick is on (a close
    // that was pending and did not come rests it).
    if (fSchnell) {
        if (!fInPass)
            schleifenTaktNachfuehren();
        return;
    }
    // A tick that comes while the pass is under way returns at once.
    if (fInSimTakt || fInPass || angehalten() || !fLaeuft || fPassFehler)
        return;
    const std::shared_ptr<bool> lebt = fLebt;
    fInSimTakt = fInPass = true;
    fUhr.SimTaktSetzen(false);
    {
        const TPassRahmen rahmen;
        fProjekt.Haupt().Simuliere();
    }
    if (!*lebt)
        return;
    fInSimTakt = fInPass = false;
    if (fLaeuft && !fPassFehler)
        fUhr.SimTaktSetzen(true);
    // Switched to fast while the pass waited: the loop's tick was left off.
    schleifenTaktNachfuehren();
}

void TLauf::UhrTakt()
{
    if (angehalten() || !fLaeuft || fPassFehler)
        return;
    TPlatine& h = fProjekt.Haupt();
    // Once a second: the passes counted since.
    if (++fTaktZaehler >= 20) {
        SimFrequenz = fFrequenz = h.IdleCount;
        fTaktZaehler = 0;
        h.IdleCount = 0;
        if (OnFrequenz)
            OnFrequenz(fFrequenz);
    }
    h.Takt();
    if (fLaeuft && OnTakt)
        OnTakt();
}

void TLauf::SetSchnell(bool Schnell)
{
    // A driver's wait sleeps a millisecond a turn in slow mode only.
    SimSchnell = Schnell;
    if (Schnell == fSchnell)
        return;
    // Fast to slow: the loop ends its turn after the pass and the 1 ms tick takes over; slow to
    // fast: the loop's tick starts at once.
    fSchnell = Schnell;
    fInSimTakt = false;
    fUhr.SimTaktSetzen(fLaeuft && !fPassFehler);
    schleifenTaktNachfuehren();
}
