#pragma once
// What may happen while a pass is under way. A driver's wait (TIOPort::mySleep) serves events so
// the rest of the circuit keeps running, but the waiting driver's step is still on the stack:
// - user input (clicks, keys, wheel, shortcuts) that arrives while a wait serves events is held
//   and delivered, in order, once the outermost pass has returned, so no dialog or menu the user
//   opens runs its loop inside a driver's step and holds that driver. A component that asks the
//   operator in its own pass gets its answers: a pass opens the door again for what it runs.
// - a stop, close, change of project or mode asked for meanwhile is handed to NachDemPass and
//   runs when the outermost pass has returned, never under a driver that still uses what the stop
//   clears.

#include <functional>

class TPassRahmen {
public:
    // A pass (or a turn of passes) begins; input reaches what the pass opens (a component asking
    // the operator). At the end of the outermost one, what waited runs from the event loop.
    TPassRahmen();
    ~TPassRahmen();
    TPassRahmen(const TPassRahmen&) = delete;
    TPassRahmen& operator=(const TPassRahmen&) = delete;

    // A pass or a driver's wait is under way.
    static bool Unterwegs();
    // F at once when nothing is under way, else from the event loop once the outermost pass (or
    // wait) has returned; in the order asked, user input held meanwhile included.
    static void NachDemPass(std::function<void()> F);

    // Around the event service of a driver's wait: user input is held while it lasts. Only
    // TIOPort uses it.
    class TWarteDienst {
    public:
        TWarteDienst();
        ~TWarteDienst();
        TWarteDienst(const TWarteDienst&) = delete;
        TWarteDienst& operator=(const TWarteDienst&) = delete;

    private:
        bool fVorher;
    };
    // The outermost wait has ended: what waited for it runs once no pass is under way either.
    static void WarteEnde();

private:
    bool fVorher;
};
