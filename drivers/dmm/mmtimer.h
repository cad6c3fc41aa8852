#pragma once
// The meters' precise periodic timer. Every TMMTimer of the program ticks on one meter timer
// thread with its own loop of timers and calls (steady clock, no event queue of Qt), so frame
// decoding and follow-up requests never wait for the user-interface thread. Enabling, disabling and changing the interval work from any thread;
// disabling returns only when no tick of that timer runs any more (from inside its own tick it
// returns at once). Assign OnTimer while the timer is stopped.

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>

class EMMTimer : public std::runtime_error {
public:
    explicit EMMTimer(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class TMMTimer {
public:
    TMMTimer();
    ~TMMTimer(); // stops the timer
    TMMTimer(const TMMTimer&) = delete;
    TMMTimer& operator=(const TMMTimer&) = delete;

    std::function<void(TMMTimer& Sender)> OnTimer;

    bool Enabled() const { return fEnabled.load(std::memory_order_acquire); }
    // true starts the timer (a running one restarts), false stops it. Raises EMMTimer with
    // "Unable to start multimedia timer." when the meter timer thread cannot run it.
    void SetEnabled(bool Value);
    uint32_t Interval() const { return fInterval.load(); }
    uint32_t Resolution() const { return fResolution.load(); }
    // Stored; a running timer restarts with the new value.
    void SetInterval(uint32_t Value);
    void SetResolution(uint32_t Value);
    // The id of the running timer, 0 when stopped.
    int32_t TimerID() const { return fTimerID.load(); }

    // On the meter timer thread: the timer's period came round.
    void Tick();

private:
    void starten(); // on the meter timer thread
    void stoppen();

    std::atomic<int32_t> fTimerID{0};
    std::atomic<uint32_t> fInterval{100};
    std::atomic<uint32_t> fResolution{10};
    std::atomic<bool> fEnabled{false};
};

// True on the meter timer thread.
bool ImMeterTimerThread();
// Stops and joins the meter timer thread; at program end, after the last meter is gone. A timer
// enabled afterwards starts it again.
void MeterTimerThreadBeenden();
