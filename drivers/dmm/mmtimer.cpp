#include "drivers/dmm/mmtimer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <mutex>

namespace {

// The one thread of all meter timers, made on first use and joined at program end.
class MeterThread {
public:
    ~MeterThread() { beenden(); }

    // Runs `f` on the meter timer thread and returns when it ran; directly when already there.
    // False when the thread cannot run it.
    bool ausfuehren(const std::function<void()>& f)
    {
        QObject* ziel = nullptr;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (thread_ && QThread::currentThread() == thread_) {
                ziel = nullptr;
            } else {
                if (!thread_)
                    starten();
                ziel = kontext_;
            }
        }
        if (!ziel) {
            f();
            return true;
        }
        // What the caller wrote before is seen by `f`, and what `f` wrote is seen by the caller
        // afterwards: the hand-over through the event queue, made explicit.
        uebergabe_.fetch_add(1, std::memory_order_acq_rel);
        const bool ok = QMetaObject::invokeMethod(
            ziel,
            [this, &f] {
                uebergabe_.load(std::memory_order_acquire);
                f();
                uebergabe_.fetch_add(1, std::memory_order_release);
            },
            Qt::BlockingQueuedConnection);
        uebergabe_.load(std::memory_order_acquire);
        return ok;
    }

    bool imThread()
    {
        std::lock_guard<std::mutex> g(lock_);
        return thread_ && QThread::currentThread() == thread_;
    }

    void beenden()
    {
        QThread* t;
        QObject* k;
        {
            std::lock_guard<std::mutex> g(lock_);
            t = thread_;
            k = kontext_;
            thread_ = nullptr;
            kontext_ = nullptr;
        }
        if (!t)
            return;
        t->quit();
        t->wait();
        delete k;
        delete t;
    }

private:
    void starten()
    {
        thread_ = new QThread;
        thread_->setObjectName(QStringLiteral("Meter timers"));
        kontext_ = new QObject;
        kontext_->moveToThread(thread_);
        thread_->start(QThread::TimeCriticalPriority);
        if (QCoreApplication::instance() && !postRoutine_) {
            postRoutine_ = true;
            qAddPostRoutine([] { MeterTimerThreadBeenden(); });
        }
    }

    std::mutex lock_;
    std::atomic<uint64_t> uebergabe_{0};
    QThread* thread_ = nullptr;
    QObject* kontext_ = nullptr;
    bool postRoutine_ = false;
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
    const bool lief = meterThread().ausfuehren([this] {
        stoppen();
        delete timer_;
        timer_ = nullptr;
    });
    if (!lief)
        fEnabled.store(false);
}

void TMMTimer::SetEnabled(bool Value)
{
    std::atomic<bool> ok{false};
    const bool lief = meterThread().ausfuehren([this, Value, &ok] {
        if (Value) {
            starten();
            ok = fTimerID.load() != 0;
        } else {
            stoppen();
            ok = true;
        }
    });
    if (Value && (!lief || !ok))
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
    stoppen();
    if (!timer_) {
        timer_ = new QTimer;
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, [this] { tick(); });
    }
    timer_->start(int(std::min<uint32_t>(fInterval.load(), uint32_t(INT32_MAX))));
    if (!timer_->isActive())
        return;
    fTimerID.store(naechsteTimerID.fetch_add(1));
    fEnabled.store(true, std::memory_order_release);
}

void TMMTimer::stoppen()
{
    if (timer_)
        timer_->stop();
    fTimerID.store(0);
    fEnabled.store(false, std::memory_order_release);
}

void TMMTimer::tick()
{
    if (fTimerID.load() != 0 && OnTimer)
        OnTimer(*this);
}
