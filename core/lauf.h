#pragma once
// A run of a project: preparing the main circuit, the passes (the fast loop, or one pass per
// tick of the 1 ms simulation clock in slow mode), the clock pass every 50 ms with the pass
// rate, the stop, and the retained state loaded at the start and kept at the stop. The ticks
// belong to the program: it hands them in as a TLaufUhr (timers of its event loop in the
// program; a test drives them by hand).
//
// The passes never serve the event queue themselves: every tick makes its passes and returns to
// whichever event loop delivered it. A message box, file dialog or menu the user opens runs an
// event loop of its own, which delivers the ticks just the same, so the run goes on while it is
// open. A tick that comes while a pass is under way makes no pass: neither a pass that waits in
// such a loop (a component asking the operator) nor one whose driver serves events (its wait,
// its vendor library) is passed again before it returns. User input and stop requests that
// arrive during a pass wait for its end, which they bring forward (hardware/passrahmen.h).

#include "hardware/passrahmen.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TProjekt;

// Program-wide links that drivers set up and a run opens and closes: their listeners go on once
// every driver has started (after the front panel is shown), and they are closed and emptied
// once every driver has stopped, both in the order they were added. Adding a name again
// changes nothing.
struct TLaufVerbindung {
    const char* Name;
    std::function<void()> Oeffnen;
    std::function<void()> Schliessen;
};
void LaufVerbindungHinzufuegen(const TLaufVerbindung& V);

class TLaufUhr {
public:
    virtual ~TLaufUhr() = default;
    // The 1 ms tick (TLauf::SimTakt) and the 50 ms tick (TLauf::UhrTakt) on or off.
    virtual void SimTaktSetzen(bool An) = 0;
    virtual void UhrTaktSetzen(bool An) = 0;
    // The fast loop's tick (TLauf::SchnelleSchleife) on or off: due at every round of whichever
    // event loop runs once the last turn has returned, also of a dialog's or a menu's.
    virtual void SchleifenTaktSetzen(bool An) = 0;
    // F runs from the event loop once the current event has returned.
    virtual void Spaeter(std::function<void()> F) = 0;
};

// Ticks that do nothing: the caller drives passes and clock passes itself.
class TStilleUhr : public TLaufUhr {
public:
    void SimTaktSetzen(bool) override {}
    void UhrTaktSetzen(bool) override {}
    void SchleifenTaktSetzen(bool) override {}
    void Spaeter(std::function<void()> F) override { F(); }
};

class TLauf {
public:
    TLauf(TProjekt& Projekt, TLaufUhr& Uhr);
    ~TLauf();
    TLauf(const TLauf&) = delete;
    TLauf& operator=(const TLauf&) = delete;

    // The start of a run is one step for the operator, from Vorbereiten to the end of Starten
    // (TPassRahmen::TStart): it serves events between its steps, holds the operator's input to
    // its end, and a stop at any moment of it ends it after the step in progress. The project
    // is held (TProjekt::LaufHaelt) from here to the run's stop.
    // Prepares the main circuit and starts its drivers; false (Fehler says why) when it could not
    // be prepared, while a start or a run is under way, or when the start was stopped (Fehler
    // empty): the start has ended then, and what it opened is closed.
    bool Vorbereiten();
    bool StartLaeuft() const { return fStartLaeuft; }
    // The operator's stop during the start: it ends after the step in progress, and nothing of
    // it runs.
    void StartAbbrechen();
    // After a preparation: the ticks on (in fast mode the fast loop's too), the retained state of
    // StandbyDatei's project loaded; the start ends here. False when the start was stopped since
    // the preparation: its drivers are stopped and nothing of it runs.
    bool Starten(const QString& StandbyDatei);
    // Ticks off; a run in progress keeps its retained state in StandbyDatei's file (Fehler says
    // why it could not), its level display goes and every component stops. False when no run
    // was in progress.
    bool Stoppen(const QString& StandbyDatei, QString* Fehler = nullptr);
    bool Laeuft() const { return fLaeuft; }

    // One turn of the fast loop, on its tick: passes for about SchleifenDauerUs, ending at a
    // 17th pass, or earlier when the run stops, slow mode is chosen, Angehalten answers true, a
    // pass fails or the operator waits for the pass to return (TPassRahmen::BedienerWartet).
    // Angehalten is asked at every 17th pass. A tick that comes while a pass is under way (one
    // that asks the operator, or whose driver serves events) returns at once and leaves the
    // tick off until that pass is done.
    void SchnelleSchleife();
    static constexpr int64_t SchleifenDauerUs = 1000;
    // In slow mode one pass (not while a pass is under way); in fast mode nothing.
    void SimTakt();
    // A pass is being made (it may wait in an event loop of its own meanwhile).
    bool InPass() const { return fInPass; }
    void UhrTakt();
    // The 1 ms tick's pass is being made (a tick meanwhile returns).
    bool InSimTakt() const { return fInSimTakt; }
    // Clock ticks since the pass rate was last taken.
    int TaktZaehler() const { return fTaktZaehler; }
    // Fast or slow mode; fast during a run starts the fast loop's tick at once.
    void SetSchnell(bool Schnell);
    bool Schnell() const { return fSchnell; }
    // Passes counted over the last 20 clock ticks.
    int32_t Frequenz() const { return fFrequenz; }
    const QString& Fehler() const { return fFehler; }

    // While it answers true (the program is closing) loop and ticks do nothing.
    std::function<bool()> Angehalten;
    // The program's whole stop (its windows and panel with the run); unset, Stoppen alone.
    std::function<void()> OnStoppen;
    // A pass failed: after the stop the text is shown.
    std::function<void(const QString& Text)> OnFehler;
    std::function<void(int32_t Frequenz)> OnFrequenz;
    // After every clock pass of a run.
    std::function<void()> OnTakt;
    // A start has set the ticks and the run flags; the retained state is loaded next.
    std::function<void()> OnGestartet;

private:
    bool angehalten() const { return Angehalten && Angehalten(); }
    void passFehler(const QString& Text);
    // The fast loop's tick on exactly while a run in fast mode wants it.
    void schleifenTaktNachfuehren();
    // The start has ended (in the run or not): held input comes from the event loop.
    void startEnde();

    TProjekt& fProjekt;
    TLaufUhr& fUhr;
    bool fLaeuft = false;
    bool fSchnell = true;
    bool fStartLaeuft = false;
    bool fInSimTakt = false;
    bool fPassFehler = false;
    bool fInPass = false;
    bool fSchleifenTakt = false;
    int fTaktZaehler = 0;
    int32_t fFrequenz = 0;
    QString fFehler;
    // The start's frame, from the preparation to the end of Starten.
    std::optional<TPassRahmen::TStart> fStart;
    // Cleared when the run goes before a queued call of it comes.
    std::shared_ptr<bool> fLebt;
};
