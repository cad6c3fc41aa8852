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
//   drivers wait in theirs.
// A component that asks the operator in its own pass gets its answers: a pass opens the door
// again for what it runs.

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
        explicit TTreiberDienst(bool An = true);
        ~TTreiberDienst();
        TTreiberDienst(const TTreiberDienst&) = delete;
        TTreiberDienst& operator=(const TTreiberDienst&) = delete;

    private:
        bool fAn;
        bool fVorher;
    };
    // A driver's step or wait is under way.
    static bool TreiberUnterwegs();
    // The outermost wait has ended: what waited for it runs once no pass is under way either.
    static void WarteEnde();

private:
    bool fVorher;
};
