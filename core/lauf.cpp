#include "core/lauf.h"

#include "core/platine.h"
#include "core/projekt.h"
#include "base/publics.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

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
    fUhr.SimTaktSetzen(false);
    fUhr.UhrTaktSetzen(false);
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
    const bool ok = h.SimulationVorbereiten();
    if (!*lebt)
        return false; // closed while the preparation pumped events
    fStartLaeuft = false;
    if (!ok)
        fFehler = h.SimulationsFehler;
    return ok;
}

void TLauf::Starten(const QString& StandbyDatei)
{
    TPlatine& h = fProjekt.Haupt();
    SimFrequenz = fFrequenz = 0;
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
    // The fast loop begins from the event loop, not inside the caller: a start from a key or
    // a button handler returns first.
    if (fSchnell) {
        const std::weak_ptr<bool> lebt = fLebt;
        fUhr.Spaeter([this, lebt] {
            if (const auto l = lebt.lock(); l && *l)
                SchnelleSchleife();
        });
    }
}

bool TLauf::Stoppen(const QString& StandbyDatei, QString* Fehler)
{
    fUhr.SimTaktSetzen(false);
    if (!fLaeuft)
        return false;
    fUhr.UhrTaktSetzen(false);
    fLaeuft = SimLaeuft = false;
    fInSimTakt = false;
    TPlatine& h = fProjekt.Haupt();
    fProjekt.SaveStandby(StandbyDatei, Fehler);
    if (h.WillsteHilo)
        h.HiloAnzeigen(false);
    h.SimulationStop();
    for (const TLaufVerbindung& v : laufVerbindungen())
        if (v.Schliessen)
            v.Schliessen();
    h.SimFlag = false;
    return true;
}

void TLauf::passFehler(const QString& Text)
{
    if (fPassFehler)
        return;
    fPassFehler = true;
    fUhr.SimTaktSetzen(false);
    fUhr.UhrTaktSetzen(false);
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

void TLauf::SchnelleSchleife()
{
    // A loop further down the stack goes on by itself once the current event returns.
    if (fSchleifenTiefe > 0)
        return;
    const std::shared_ptr<bool> lebt = fLebt;
    ++fSchleifenTiefe;
    TPlatine& h = fProjekt.Haupt();
    // Serving the queue costs some microseconds, as much as hundreds of passes of a small
    // circuit: it is served at every 17th pass once 0.2 ms have gone by since it last was,
    // which no one at the window can tell from every 17th pass. What the loop does between
    // passes must not grow with their rate:
    // - What a pass may change (the run, the mode, an error, the run object gone in an event a
    //   waiting driver served) is looked at after every pass, in a few loads; a pending close
    //   (Angehalten), which only the program's events start and whose stop of the run the loop
    //   sees at once, at every 17th pass.
    // - The clock is not read at every 17th pass either: after a reading that finds the 0.2 ms
    //   not yet gone, half the blocks of 17 passes that the rest would take at the rate since
    //   the queue was last served go by unread, at most 8 (should the passes turn slow all at
    //   once, the queue waits that many blocks longer).
    const int64_t frequenz = platform::perfFrequency();
    const int64_t abstand = frequenz / 5000;
    int64_t zuletzt = platform::perfCounter();
    int64_t bloecke = 0;     // of 17 passes since the queue was served
    int64_t ungelesen = 0;   // blocks to go before the clock is read again
    bool weiter = !angehalten();
    while (weiter && *lebt && fLaeuft && fSchnell && !fPassFehler) {
        const int32_t vorher = h.IdleCount;
        h.Simuliere();
        // A pass that was refused counts nothing; the queue must still be served then.
        const bool abgelehnt = h.IdleCount == vorher;
        if (!abgelehnt && h.IdleCount % 17 != 0)
            continue;
        weiter = !angehalten();
        ++bloecke;
        if (!abgelehnt && ungelesen > 0) {
            --ungelesen;
            continue;
        }
        const int64_t vergangen = platform::perfCounter() - zuletzt;
        if (abgelehnt || vergangen >= abstand) {
            fUhr.NachrichtenPumpen();
            zuletzt = platform::perfCounter();
            bloecke = 0;
            ungelesen = 0;
        } else if (vergangen > 0) {
            ungelesen = std::min<int64_t>(8, bloecke * (abstand - vergangen) / vergangen / 2);
        }
    }
    if (*lebt)
        --fSchleifenTiefe;
}

void TLauf::SimTakt()
{
    // In fast mode the loop serves the queue; the tick's hundred rounds of it would only cost
    // the loop its passes.
    if (fInSimTakt || fSchnell || angehalten())
        return;
    const std::shared_ptr<bool> lebt = fLebt;
    fInSimTakt = true;
    fUhr.SimTaktSetzen(false);
    for (int i = 0; i < 100 && *lebt; ++i)
        fUhr.NachrichtenPumpen();
    if (!*lebt)
        return;
    if (fLaeuft && !fSchnell && !fPassFehler && !angehalten()) {
        fProjekt.Haupt().Simuliere();
        for (int i = 0; i < 100 && *lebt; ++i)
            fUhr.NachrichtenPumpen();
        if (!*lebt)
            return;
    }
    fInSimTakt = false;
    if (fLaeuft && !fPassFehler)
        fUhr.SimTaktSetzen(true);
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
    if (Schnell == fSchnell)
        return;
    // Fast to slow: the fast loop ends at its next test and the tick takes over.
    fSchnell = Schnell;
    fInSimTakt = false;
    fUhr.SimTaktSetzen(fLaeuft && !fPassFehler);
    if (fSchnell && fLaeuft)
        SchnelleSchleife();
}
