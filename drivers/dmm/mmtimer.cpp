#include "drivers/dmm/mmtimer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Uhr = std::chrono::steady_clock;

// The one thread of all meter timers: it runs the calls handed to it and the ticks of the timers
// when they come due, one at a time, and is joined at program end.
class MeterThread {
public:
    ~MeterThread() { beenden(); }

    bool imThread() const { return std::this_thread::get_id() == id_.load(); }

    // Runs `f` on the thread and returns when it ran; directly when already there. False when
    // the thread cannot be started.
    bool ausfuehren(const std::function<void()>& f)
    {
        if (imThread()) {
            f();
            return true;
        }
        std::unique_lock g(lock_);
        if (stop_) {
            // Program end: once the thread is gone no tick runs, so the call needs no thread.
            fertig_.wait(g, [&] { return beendet_; });
            g.unlock();
            f();
            return true;
        }
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { lauf(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        Auftrag a{&f};
        auftraege_.push_back(&a);
        wecken_.notify_one();
        fertig_.wait(g, [&] { return a.erledigt; });
        return true;
    }

    // On the thread: the timer comes due every `ms` from now on.
    void planen(TMMTimer* t, uint32_t ms)
    {
        entfernen(t);
        const Uhr::duration periode = std::chrono::milliseconds(std::max<uint32_t>(ms, 1));
        plaene_.push_back({t, Uhr::now() + periode, periode});
    }

    void entfernen(TMMTimer* t)
    {
        std::erase_if(plaene_, [t](const Plan& p) { return p.timer == t; });
    }

    void beenden()
    {
        if (imThread())
            return;
        std::unique_lock g(lock_);
        if (!thread_.joinable())
            return;
        stop_ = true;
        wecken_.notify_one();
        g.unlock();
        thread_.join();
        g.lock();
        thread_ = std::thread();
        stop_ = false;
        beendet_ = false;
    }

private:
    struct Auftrag {
        const std::function<void()>* f;
        bool erledigt = false;
    };
    struct Plan {
        TMMTimer* timer;
        Uhr::time_point faellig;
        Uhr::duration periode;
    };

    void lauf()
    {
        pthread_setname_np(pthread_self(), "Meter timers");
        id_.store(std::this_thread::get_id());
        std::unique_lock g(lock_);
        for (;;) {
            while (!auftraege_.empty()) {
                Auftrag* a = auftraege_.front();
                auftraege_.pop_front();
                g.unlock();
                (*a->f)();
                g.lock();
                a->erledigt = true;
                fertig_.notify_all();
            }
            if (stop_)
                break;
            const auto frueheste = std::min_element(plaene_.begin(), plaene_.end(),
                                                    [](const Plan& a, const Plan& b) { return a.faellig < b.faellig; });
            const auto weiter = [this] { return stop_ || !auftraege_.empty(); };
            if (frueheste == plaene_.end()) {
                wecken_.wait(g, weiter);
                continue;
            }
            const Uhr::time_point jetzt = Uhr::now();
            if (jetzt < frueheste->faellig) {
                wecken_.wait_until(g, frueheste->faellig, weiter);
                continue;
            }
            // A timer that fell behind (a long tick) skips what it missed instead of catching up.
            frueheste->faellig += frueheste->periode;
            if (frueheste->faellig <= jetzt)
                frueheste->faellig = jetzt + frueheste->periode;
            TMMTimer* t = frueheste->timer;
            g.unlock();
            t->Tick(); // may start and stop timers: the plans are touched only on this thread
            g.lock();
        }
        // Timers still planned stop with the thread.
        std::vector<Plan> rest;
        rest.swap(plaene_);
        g.unlock();
        for (const Plan& p : rest)
            p.timer->SetEnabled(false);
        g.lock();
        id_.store(std::thread::id());
        beendet_ = true;
        fertig_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable wecken_; // calls or the end for the thread
    std::condition_variable fertig_; // a call ran, or the thread ended
    std::deque<Auftrag*> auftraege_;
    std::vector<Plan> plaene_; // the thread's own
    std::thread thread_;
    std::atomic<std::thread::id> id_{};
    bool stop_ = false;
    bool beendet_ = false;
};

MeterThread& meterThread()
{
    static MeterThread t;
    return t;
}

std::atomic<int32_t> naechsteTimerID{1};

} // namespace

bool ImMeterTimerThread() { return meterThread().imThread(); }

void MeterTimerThreadBeenden() { meterThread().beenden(); }

TMMTimer::TMMTimer() = default;

TMMTimer::~TMMTimer()
{
    if (!meterThread().ausfuehren([this] { stoppen(); }))
        fEnabled.store(false);
}

void TMMTimer::SetEnabled(bool Value)
{
    // Judged on the thread: the first tick may stop the timer again before this returns.
    bool gestartet = false;
    const bool lief = meterThread().ausfuehren([this, Value, &gestartet] {
        if (Value) {
            starten();
            gestartet = Enabled();
        } else {
            stoppen();
        }
    });
    if (Value && (!lief || !gestartet))
        throw EMMTimer(QStringLiteral("Unable to start multimedia timer."));
}

void TMMTimer::SetInterval(uint32_t Value)
{
    fInterval.store(Value);
    if (Enabled())
        SetEnabled(true);
}

void TMMTimer::SetResolution(uint32_t Value)
{
    fResolution.store(Value);
    if (Enabled())
        SetEnabled(true);
}

void TMMTimer::starten()
{
    meterThread().planen(this, fInterval.load());
    fTimerID.store(naechsteTimerID.fetch_add(1));
    fEnabled.store(true, std::memory_order_release);
}

void TMMTimer::stoppen()
{
    meterThread().entfernen(this);
    fTimerID.store(0);
    fEnabled.store(false, std::memory_order_release);
}

void TMMTimer::Tick()
{
    if (fTimerID.load() != 0 && OnTimer)
        OnTimer(*this);
}
