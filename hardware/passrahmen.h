#pragma once
// What may happen while a pass is under way. A driver's step may serve events: its wait
// (TIOPort::mySleep) does, to keep sockets and timers going, and so may a vendor library during
// its call. The driver's step is still on the stack meanwhile, so:
// - no pass of the run starts there (the run's ticks rest until the pass has returned);
// - user input (clicks, keys, wheel, shortcuts) that arrives is held and delivered, in order,
//   once the outermost pass has returned, so no dialog or menu the user opens runs its loop
//   inside a driver's step and holds that driver;
// - a stop, close, change of project or mode asked for meanwhile is handed to NachDemPass and
//   runs when the outermost pass has returned, never under a driver that still uses what the stop
//   clears;
// - while input or a request waits for it, the pass starts no further driver step and the turn
//   makes no further pass, so the operator waits for one driver's step at most, however many
//   drivers wait in theirs; the next turn's drivers begin with the first one not yet stepped, so
//   every driver keeps its turns whatever the operator does;
// - a driver's step that took long without serving events (a vendor call that blocks) is
//   followed by an event service of its own, so input that came meanwhile is seen at once;
// - a pass of the circuit run from a driver's wait (TAusDemWarten) steps no driver and serves no
//   events, so no wait ever runs inside another and nothing is deeper than one wait.
// A component that asks the operator in its own pass gets its answers: a pass opens the door
// again for what it runs.
// A run start (TStart) is one step for the operator, from the preparation to the run's first
// pass: between its steps (a driver's start, one name of a board search) events are served, so a
// stop comes after the step in progress, and the rest of the operator's input is held to the
// start's end, never given back between its steps; so are calls handed to NachDemPass.

#include <functional>

class TPassRahmen {
public:
    // A pass (or a turn of passes) begins; input reaches what the pass opens (a component asking
    // the operator). At the end of the outermost one, what waited runs from the event loop.
    TPassRahmen();
    ~TPassRahmen();
    TPassRahmen(const TPassRahmen&) = delete;
    TPassRahmen& operator=(const TPassRahmen&) = delete;

    // A pass, a driver's step or a driver's wait is under way.
    static bool Unterwegs();
    // F at once when nothing is under way, else from the event loop once the outermost pass (or
    // wait) has returned; in the order asked, user input held meanwhile included.
    static void NachDemPass(std::function<void()> F);
    // Held input or a request waits for the outermost pass to return: the pass cuts its driver
    // steps short and the turn ends with it.
    static bool BedienerWartet();

    // Around a driver's step (TIOInterface::TSchritt) and the event service of a driver's wait
    // (TIOPort::mySleep): user input is held while it lasts, whatever serves events meanwhile.
    class TTreiberDienst {
    public:
        explicit TTreiberDienst(bool An = true) : fAn(An)
        {
            if (fAn)
                an();
        }
        ~TTreiberDienst()
        {
            if (fAn)
                aus();
        }
        TTreiberDienst(const TTreiberDienst&) = delete;
        TTreiberDienst& operator=(const TTreiberDienst&) = delete;

    private:
        void an();
        void aus();
        bool fAn;
        bool fVorher = false;
    };
    // A driver's step or wait is under way.
    static bool TreiberUnterwegs();
    // Around the passes a driver's wait runs (its OnSleeping): they step no driver.
    class TAusDemWarten {
    public:
        TAusDemWarten() { ++sAusWarten; }
        ~TAusDemWarten() { --sAusWarten; }
        TAusDemWarten(const TAusDemWarten&) = delete;
        TAusDemWarten& operator=(const TAusDemWarten&) = delete;
    };
    // A pass run from a driver's wait is under way.
    static bool AusDemWarten() { return sAusWarten > 0; }

    // Around a run start: the preparation of the circuit and its drivers' starts.
    class TStart {
    public:
        TStart();
        // The start's end. One that was stopped first takes the input that came meanwhile, with
        // the input still held, and drops it: it was meant for a run that did not begin.
        ~TStart();
        TStart(const TStart&) = delete;
        TStart& operator=(const TStart&) = delete;
    };
    static bool StartLaeuft();
    // Between two steps of a start, also inside a driver's start (between the devices of a
    // search): events are served when none were for some milliseconds (the operator's input is
    // held; a stop among it ends the start); false once the start is to end, and what the start
    // was doing is of no use then.
    static bool StartGehtWeiter();
    // Between two vendor calls of a step that loops (a flush of many reports), in a start or in
    // a run: events are served as between a start's steps, input held; false once the start is
    // to end or the operator's input waits for the step's end, and the loop ends there.
    static bool SchleifeGehtWeiter();
    // The operator's stop during a start: it ends after the step in progress; from here to the
    // start's end the operator's input is not carried out.
    static void StartAbbrechen();
    static bool StartAbgebrochen();

    // The frame's part of a driver's step (TIOInterface::TSchritt). Darf: whether the step of
    // `Treiber` may begin now; a step refused because the operator waits leaves the rest of the
    // drivers to the next turn, which begins with this one. Ende: the step is over; events are
    // served if none were for some milliseconds (the step blocked).
    static bool Darf(const void* Treiber);
    static void Ende();
    // A driver's wait has just served events.
    static void Gedient();
    // The outermost wait has ended: what waited for it runs once no pass is under way either.
    static void WarteEnde();

private:
    static inline int sAusWarten = 0; // passes run from a driver's wait under way
    bool fVorher;
};
