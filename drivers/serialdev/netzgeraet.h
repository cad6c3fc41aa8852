#pragma once
// What the power-supply drivers share: the pause a supply needs after a command, counted by the
// clock instead of waited for in the step (so the pass and the user-interface thread go on), and
// the commands that make a supply safe at a run's end, sent through the driver's own port object
// (opened once more when it was lost) with a warning when they could not go out.

#include "base/translate.h"
#include "drivers/serial/serialinterface.h"
#include "hardware/hardwaredienste.h"

#include <chrono>
#include <cmath>
#include <thread>

class TSendePause {
public:
    void Nach(uint64_t jetzt, uint32_t ms)
    {
        bis_ = jetzt + ms;
        dauer_ = ms;
    }
    // A clock that went back ends the pause rather than stretching it.
    bool Laeuft(uint64_t jetzt) const { return jetzt < bis_ && bis_ - jetzt <= dauer_; }
    void Ende() { bis_ = 0; }

private:
    uint64_t bis_ = 0;
    uint32_t dauer_ = 0;
};

// Equal, with every NaN equal to every other: a pin that is no number is sent once, not in every
// pass.
inline bool GleicherWert(long double a, long double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The port object of the driver for its stop frames: open, or opened again when it was lost
// (no other driver holds it open then); nothing when it cannot be.
inline TCate* StoppPort(TSerialInterface& t)
{
    if (t.ComIndex() <= 0)
        return nullptr;
    if (!t.getCate()->isOpen() && !t.PortWiederOeffnen())
        return nullptr;
    return t.getCate();
}
// The stop frames did not reach the supply: the user is told once, by driver name.
inline void StoppWarnung(const TSerialInterface& t)
{
    IOWarnung(t.Name, SprachText("Die Abschaltbefehle konnten nicht gesendet werden; der Ausgang ist vielleicht noch an.",
                                 "The switch-off commands could not be sent; the output may still be on.",
                                 "Les commandes d´arrêt n´ont pas pu être envoyées ; la sortie est peut-être encore active."));
}
// The pause after a stop frame: the run is over, so it is a real wait.
inline void StoppPause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
// The stop frames leave the port before the run's end flushes its queues (at most 500 ms).
inline void StoppAbwarten(TCate& c)
{
    for (int i = 0; i < 500 && c.isOpen() && c.OutQueLen() > 0; ++i)
        StoppPause(1);
}
