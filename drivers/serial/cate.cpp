#include "drivers/serial/cate.h"

#include "base/dateifehler.h"
#include "base/translate.h"
#include "drivers/serial/comports.h"
#include "platform/serialport.h"

#include <QCoreApplication>
#include <QDebug>
#include <QObject>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <shared_mutex>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int32_t kBaudRaten[BaudRateAnzahl] = {110,   300,   600,    1200,   2400,   4800,   9600,   14400,  19200,
                                                38400, 56000, 57600, 115200, 128000, 256000, 230400, 460800, 921600};

// Event type (enumeration order) -> bit of the event mask.
constexpr uint32_t kEventBits[] = {EV_BREAK, EV_CTS, EV_DSR, EV_ERR, EV_RING, EV_RLSD, EV_RXCHAR, EV_RXFLAG, EV_TXEMPTY};

// Devices without modem lines (a pseudo-terminal) answer line requests like this.
bool ohneLeitungen(int error) { return error == ENOTTY || error == EINVAL; }
bool aufgelegtFehler(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

// While line handlers listen, a thread of its own waits in the kernel for a line change; a device
// that cannot wait so has its lines looked at this often. Ports nobody listens to cost nothing.
constexpr int kLeitungenMs = 10;
// A change between two kernel waits is not seen by the second: the lines are looked at anyway.
constexpr int kLeitungenNachsehenMs = 1000;
// While written data drains, for the transmit-empty event.
constexpr int kSendenMs = 1;

// Ends the line thread's wait (EINTR); the handler does nothing, it is installed without
// SA_RESTART so the wait is not resumed.
int linienSignal()
{
    static const int signal = [] {
        const int s = SIGRTMIN + 2;
        struct sigaction a {};
        a.sa_handler = [](int) {};
        sigemptyset(&a.sa_mask);
        ::sigaction(s, &a, nullptr);
        return s;
    }();
    return signal;
}

} // namespace

ECommError::ECommError(const QString& message, int32_t code)
    : std::runtime_error(message.toStdString()), ErrorCode(code), message_(message)
{
}

void RaiseCommError(const QString& text, int32_t code)
{
    throw ECommError(text + QStringLiteral(" (Error: %1) ").arg(code), code);
}

uint32_t CommEventMaske(TCommEventTypes events)
{
    uint32_t mask = 0;
    for (int e = evBreak; e <= evTxEmpty; ++e)
        if (events & (1u << e))
            mask |= kEventBits[e];
    return mask;
}

void TCommEventChars::SetEventChar(int index, uint8_t value)
{
    switch (index) {
    case 1: FXonChar = value; break;
    case 2: FXoffChar = value; break;
    case 3: FErrorChar = value; break;
    case 4: FEofChar = value; break;
    case 5: FEvtChar = value; break;
    default: return;
    }
    FOwner->UpdateDataControlBlock();
}

void TCommEventChars::Assign(const TCommEventChars& other)
{
    FXonChar = other.FXonChar;
    FXoffChar = other.FXoffChar;
    FErrorChar = other.FErrorChar;
    FEofChar = other.FEofChar;
    FEvtChar = other.FEvtChar;
}

// Waits on the device and a wake descriptor; reports received data, line and error counter
// changes, hang-up and a drained transmit queue as an event mask.
class TCommEventThread {
public:
    // `mask`: the events to report; line changes are looked for only when `linienHoeren`.
    TCommEventThread(TCustomComm& owner, platform::SerialDevice& device, uint32_t mask, bool linienHoeren, bool sync);
    ~TCommEventThread();

    // Ends the loop and waits for it.
    void StopAndJoin();
    // Ends the loop from inside a handler on this thread; the thread frees itself.
    void StopFromInside();
    bool IsCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }
    // Something was written: look for the drained queue.
    void Kick();

    const bool SyncComEvents;

private:
    void Execute();
    void WaitLines();
    void StopLines();
    void DoSignal(uint32_t status);
    void wake();

    TCustomComm& owner_;
    platform::SerialDevice& device_;
    const uint32_t mask_;
    int epoll_ = -1;
    int wake_ = -1;
    int linienWake_ = -1; // the line thread saw a change, or gave up waiting
    bool hatLinien_ = false;
    std::atomic<bool> linienPollen_{false};
    bool hatZaehler_ = false;
    uint32_t linien_ = 0;
    platform::SerialCounters zaehler_;
    std::atomic<bool> terminated_{false};
    bool selbstFreigeben_ = false;
    std::thread thread_;
    std::thread linienThread_;
    std::future<void> linienEnde_;
};

struct TCustomComm::Laufzeit {
    std::mutex oeffnen;              // Open and Close one at a time
    std::shared_mutex geraetLock;    // every call holds it shared; replacing the device exclusively
    std::mutex io;                   // Read and Write one at a time
    std::unique_ptr<platform::SerialDevice> geraet;
    QString pfad;
    QString oeffnenFehler;
    std::atomic<bool> offen{false};  // a device, not hung up
    std::unique_ptr<TCommEventThread> thread;
    std::atomic<bool> gemeldet{false};
    std::atomic<int32_t> fehler{0};  // CE_ flags since the last dispatch
    // Queued delivery: the receiver lives on the user-interface thread; a delivery still queued
    // when the port object goes finds the token empty.
    std::unique_ptr<QObject> ziel;
    std::shared_ptr<std::atomic<TCustomComm*>> token;
    std::atomic<uint32_t> wartend{0};
    std::atomic<bool> postiert{false};
    std::atomic<bool> liefern{false};
    std::atomic<uint32_t> ankuenfte{0};
};

TCommEventThread::TCommEventThread(TCustomComm& owner, platform::SerialDevice& device, uint32_t mask, bool linienHoeren,
                                   bool sync)
    : SyncComEvents(sync), owner_(owner), device_(device), mask_(mask)
{
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Edge-triggered: every arrival is one report, and unread data does not wake the loop again.
    epoll_event e{};
    e.events = EPOLLIN | EPOLLET;
    e.data.u32 = 0;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, device_.fd(), &e);
    epoll_event w{};
    w.events = EPOLLIN;
    w.data.u32 = 1;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &w);
    // The lines as they are now: a change before the thread runs is still a change.
    hatLinien_ = linienHoeren && (mask_ & (EV_CTS | EV_DSR | EV_RING | EV_RLSD)) && device_.modemLines(linien_) == 0;
    // A break or a bad byte arrives as a byte: the counters are read when data comes.
    hatZaehler_ = (mask_ & (EV_BREAK | EV_ERR)) && device_.counters(zaehler_) == 0;
    if (hatLinien_) {
        linienWake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event l{};
        l.events = EPOLLIN;
        l.data.u32 = 2;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, linienWake_, &l);
        linienSignal();
        std::packaged_task<void()> task([this] { WaitLines(); });
        linienEnde_ = task.get_future();
        linienThread_ = std::thread(std::move(task));
    }
    thread_ = std::thread([this] { Execute(); });
}

TCommEventThread::~TCommEventThread()
{
    StopLines();
    if (thread_.joinable())
        thread_.join();
    ::close(epoll_);
    ::close(wake_);
    if (linienWake_ >= 0)
        ::close(linienWake_);
}

void TCommEventThread::WaitLines()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, linienSignal());
    ::pthread_sigmask(SIG_UNBLOCK, &s, nullptr); // the thread that opened the port may block it
    static constexpr struct {
        uint32_t event, line;
    } kLinien[] = {{EV_CTS, platform::LineCts}, {EV_DSR, platform::LineDsr}, {EV_RING, platform::LineRing},
                   {EV_RLSD, platform::LineDcd}};
    uint32_t linien = 0;
    for (const auto& l : kLinien)
        if (mask_ & l.event)
            linien |= l.line;
    const uint64_t one = 1;
    while (!terminated_.load()) {
        const int e = device_.waitLineChange(linien);
        if (e == EINTR)
            continue;
        if (e)
            linienPollen_.store(true);
        [[maybe_unused]] const ssize_t n = ::write(linienWake_, &one, sizeof one);
        if (e)
            break;
    }
}

// The wait cannot be woken by a descriptor: the line thread is signalled until it has ended, as a
// signal that comes just before it starts waiting is lost. Joined before the device is closed.
void TCommEventThread::StopLines()
{
    if (!linienThread_.joinable())
        return;
    terminated_.store(true);
    do
        ::pthread_kill(linienThread_.native_handle(), linienSignal());
    while (linienEnde_.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready);
    linienThread_.join();
}

void TCommEventThread::wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void TCommEventThread::StopAndJoin()
{
    terminated_.store(true);
    wake();
    if (thread_.joinable())
        thread_.join();
    StopLines();
}

void TCommEventThread::StopFromInside()
{
    terminated_.store(true);
    StopLines(); // the device is closed before this thread ends
    selbstFreigeben_ = true;
    thread_.detach();
}

void TCommEventThread::Kick()
{
    if (mask_ & EV_TXEMPTY)
        wake();
}

void TCommEventThread::Execute()
{
    uint32_t linien = linien_;
    platform::SerialCounters zaehler = zaehler_;
    bool sendetNoch = false;
    bool aufgelegt = false;

    while (!terminated_.load()) {
        const int warten = sendetNoch            ? kSendenMs
                           : !hatLinien_         ? -1
                           : linienPollen_.load() ? kLeitungenMs
                                                 : kLeitungenNachsehenMs;
        epoll_event ev[3];
        const int n = ::epoll_wait(epoll_, ev, 3, warten);
        if (terminated_.load())
            break;
        if (n < 0 && errno != EINTR)
            break;
        uint32_t status = 0;
        bool daten = false;
        for (int i = 0; i < n; ++i) {
            if (ev[i].data.u32 == 1) {
                uint64_t count;
                [[maybe_unused]] const ssize_t r = ::read(wake_, &count, sizeof count);
                sendetNoch = (mask_ & EV_TXEMPTY) != 0;
            } else if (ev[i].data.u32 == 2) {
                uint64_t count;
                [[maybe_unused]] const ssize_t r = ::read(linienWake_, &count, sizeof count);
            } else if (ev[i].events & (EPOLLHUP | EPOLLERR)) {
                aufgelegt = true;
            } else if (ev[i].events & EPOLLIN) {
                status |= EV_RXCHAR;
                daten = true;
            }
        }
        if (daten)
            owner_.d->ankuenfte.fetch_add(1, std::memory_order_release);
        if (hatLinien_ && !aufgelegt) {
            uint32_t jetzt = 0;
            if (const int e = device_.modemLines(jetzt)) {
                aufgelegt = aufgelegtFehler(e);
            } else {
                const uint32_t wechsel = jetzt ^ linien;
                linien = jetzt;
                if (wechsel & platform::LineCts)
                    status |= EV_CTS;
                if (wechsel & platform::LineDsr)
                    status |= EV_DSR;
                if (wechsel & platform::LineRing)
                    status |= EV_RING;
                if (wechsel & platform::LineDcd)
                    status |= EV_RLSD;
            }
        }
        if (hatZaehler_ && daten && !aufgelegt) {
            platform::SerialCounters jetzt;
            if (const int e = device_.counters(jetzt)) {
                aufgelegt = aufgelegtFehler(e);
            } else {
                int32_t flags = 0;
                if (jetzt.breaks != zaehler.breaks)
                    flags |= CE_BREAK;
                if (jetzt.frame != zaehler.frame)
                    flags |= CE_FRAME;
                if (jetzt.parity != zaehler.parity)
                    flags |= CE_RXPARITY;
                if (jetzt.overrun != zaehler.overrun)
                    flags |= CE_OVERRUN;
                if (jetzt.bufOverrun != zaehler.bufOverrun)
                    flags |= CE_RXOVER;
                zaehler = jetzt;
                if (flags & CE_BREAK)
                    status |= EV_BREAK;
                if (flags & ~CE_BREAK)
                    status |= EV_ERR;
                if (flags)
                    owner_.d->fehler.fetch_or(flags);
            }
        }
        if (sendetNoch && !aufgelegt) {
            const int64_t q = device_.outQueue();
            if (q <= 0) {
                sendetNoch = false;
                if (q == 0)
                    status |= EV_TXEMPTY;
            }
        }
        if (aufgelegt) {
            owner_.aufgelegt();
            break;
        }
        status &= mask_;
        if (status)
            DoSignal(status); // last: a handler on this thread may close the port
    }
    if (selbstFreigeben_)
        delete this;
}

void TCommEventThread::DoSignal(uint32_t status)
{
    if (!SyncComEvents) {
        owner_.HandleCommEvent(status);
        return;
    }
    TCustomComm::Laufzeit& d = *owner_.d;
    d.wartend.fetch_or(status);
    if (!d.postiert.exchange(true)) {
        QMetaObject::invokeMethod(
            d.ziel.get(),
            [token = d.token] {
                if (TCustomComm* owner = token->load())
                    owner->zustellen();
            },
            Qt::QueuedConnection);
    }
}

// ---------------------------------------------------------------------------------------------

TCustomComm::TCustomComm() : d(std::make_unique<Laufzeit>())
{
    d->ziel = std::make_unique<QObject>();
    d->token = std::make_shared<std::atomic<TCustomComm*>>(this);
    // Events go to the user-interface thread even when a worker made the port.
    if (QCoreApplication* app = QCoreApplication::instance(); app && d->ziel->thread() != app->thread())
        d->ziel->moveToThread(app->thread());
}

TCustomComm::~TCustomComm()
{
    d->token->store(nullptr);
    Close();
    if (d->ziel->thread() != QThread::currentThread())
        d->ziel.release()->deleteLater();
}

void TCustomComm::zustellen()
{
    d->postiert.store(false);
    const uint32_t status = d->wartend.exchange(0);
    if (status && d->liefern.load())
        HandleCommEvent(status);
}

bool TCustomComm::isOpen() const { return d->offen.load(); }

QString TCustomComm::Geraet() const
{
    std::shared_lock g(d->geraetLock);
    return d->pfad;
}

QString TCustomComm::OeffnenFehler() const
{
    std::shared_lock g(d->geraetLock);
    return d->oeffnenFehler;
}

QString ComOhneGeraet(int com)
{
    return SprachText("COM %1: kein Gerät zugeordnet", "COM %1: no device assigned", "COM %1 : aucun appareil attribué")
        .arg(com);
}

bool TCustomComm::CreateHandle()
{
    auto fehlschlag = [this](const QString& grund) {
        std::unique_lock g(d->geraetLock);
        d->oeffnenFehler = grund;
        return false;
    };
    if (FPort == NoPort)
        return fehlschlag(QString());
    const QString pfad = ComPorts().Pfad(FPort);
    if (pfad.isEmpty())
        return fehlschlag(ComOhneGeraet(FPort));
    int error = 0;
    std::unique_ptr<platform::SerialDevice> geraet = platform::serialDeviceFactory().open(pfad, error);
    if (!geraet)
        return fehlschlag(pfad + QStringLiteral(": ") + SystemFehlerGrund(error));
    std::unique_lock g(d->geraetLock);
    d->geraet = std::move(geraet);
    d->pfad = pfad;
    d->oeffnenFehler.clear();
    return true;
}

void TCustomComm::Open() { open(true); }

void TCustomComm::OpenAsync() { open(false); }

void TCustomComm::open(bool sync)
{
    {
        std::lock_guard g(d->oeffnen);
        if (d->offen.load())
            return;
    }
    Close(); // what a hung-up device left behind
    std::lock_guard g(d->oeffnen);
    if (!CreateHandle())
        return;
    {
        std::unique_lock g(d->geraetLock); // callers on other threads see the thread with the port
        d->gemeldet.store(false);
        d->fehler.store(0);
        d->wartend.store(0);
        const bool linienHoeren = OnCts || OnDsr || OnRing || OnRlsd;
        d->thread = std::make_unique<TCommEventThread>(*this, *d->geraet, CommEventMaske(FMonitorEvents),
                                                       linienHoeren, sync);
        d->offen.store(true);
        d->liefern.store(true);
    }
    try {
        UpdateDataControlBlock();
    } catch (...) {
        closeLocked();
        throw;
    }
}

void TCustomComm::Close()
{
    std::lock_guard g(d->oeffnen);
    closeLocked();
}

void TCustomComm::closeLocked()
{
    d->offen.store(false);
    d->liefern.store(false);
    TCommEventThread* thread = d->thread.get();
    const bool vonInnen = thread && thread->IsCurrent(); // a handler closes its own port
    if (vonInnen)
        thread->StopFromInside(); // it frees itself once the handler returns
    else if (thread)
        thread->StopAndJoin();
    std::unique_lock g(d->geraetLock);
    if (vonInnen)
        (void)d->thread.release();
    d->thread.reset();
    if (d->geraet) {
        d->geraet->flush(true, true); // a close would otherwise wait for unsent output
        d->geraet.reset();
    }
    d->pfad.clear();
    d->wartend.store(0);
}

void TCustomComm::aufgelegt()
{
    if (!d->gemeldet.exchange(true))
        qWarning().noquote() << SprachText("COM %1 (%2): Gerät getrennt, Port geschlossen",
                                           "COM %1 (%2): device disconnected, port closed",
                                           "COM %1 (%2) : appareil déconnecté, port fermé")
                                    .arg(int(FPort))
                                    .arg(Geraet());
    d->offen.store(false); // after the report: whoever sees the port closed finds it logged

}

int32_t TCustomComm::Write(const void* Buffer, int32_t Count)
{
    std::shared_lock g(d->geraetLock);
    if (!d->offen.load() || !d->geraet || Count <= 0)
        return 0;
    std::lock_guard io(d->io);
    platform::SerialDevice& dev = *d->geraet;
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(WriteTimeout);
    const auto* p = static_cast<const uint8_t*>(Buffer);
    int32_t geschrieben = 0;
    for (;;) {
        const int64_t n = dev.write(p + geschrieben, size_t(Count - geschrieben));
        if (n < 0) {
            if (aufgelegtFehler(int(-n)))
                aufgelegt();
            RaiseCommError(QStringLiteral("Write error"), int32_t(-n));
        }
        geschrieben += int32_t(n);
        if (geschrieben >= Count)
            break;
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
        if (rest.count() <= 0) {
            dev.flush(false, true);
            return -1;
        }
        pollfd pf{dev.fd(), POLLOUT, 0};
        if (::poll(&pf, 1, int(rest.count()) + 1) > 0 && (pf.revents & (POLLHUP | POLLERR))) {
            aufgelegt();
            RaiseCommError(QStringLiteral("Write error"), EIO);
        }
    }
    if (d->thread)
        d->thread->Kick();
    return geschrieben;
}

int32_t TCustomComm::Read(void* Buffer, int32_t Count)
{
    if (Count <= 0)
        return 0;
    std::shared_lock g(d->geraetLock);
    if (!d->offen.load() || !d->geraet)
        return 0;
    std::lock_guard io(d->io);
    const int64_t n = d->geraet->read(Buffer, size_t(Count));
    if (n < 0) {
        if (aufgelegtFehler(int(-n)))
            aufgelegt();
        RaiseCommError(QStringLiteral("Read error"), int32_t(-n));
    }
    return int32_t(n);
}

uint32_t TCustomComm::Ankuenfte() const { return d->ankuenfte.load(std::memory_order_acquire); }

int32_t TCustomComm::InQueLen()
{
    std::shared_lock g(d->geraetLock);
    if (!d->offen.load() || !d->geraet)
        return -1;
    const int64_t n = d->geraet->inQueue();
    return n < 0 ? -1 : int32_t(n);
}

int32_t TCustomComm::OutQueLen()
{
    std::shared_lock g(d->geraetLock);
    if (!d->offen.load() || !d->geraet)
        return -1;
    const int64_t n = d->geraet->outQueue();
    return n < 0 ? -1 : int32_t(n);
}

void TCustomComm::flush(bool input, bool output)
{
    std::shared_lock g(d->geraetLock);
    if (!d->offen.load() || !d->geraet)
        return;
    if (const int e = d->geraet->flush(input, output)) {
        if (aufgelegtFehler(e))
            aufgelegt();
        RaiseCommError(QStringLiteral("Error purging queues"), e);
    }
}

void TCustomComm::FlushInQue() { flush(true, false); }

void TCustomComm::FlushOutQue() { flush(false, true); }

void TCustomComm::UpdateDataControlBlock()
{
    std::shared_lock g(d->geraetLock);
    if (!d->offen.load() || !d->geraet)
        return;
    platform::SerialLineSettings s;
    s.baud = uint32_t(BaudrateToInt());
    s.dataBits = uint8_t(4 + int(FDatabits)); // 4 is refused: no UART sends it
    s.parity = platform::SerialParity(FParity);
    s.stopBits = FStopbits == TStopBits::sb1 ? 1 : 2; // 1.5 goes out as 2
    s.handshake = Multimeter || BisteGDM ? platform::SerialHandshake::Off : platform::SerialHandshake::Keep;
    s.xonChar = FEventChars.XonChar();
    s.xoffChar = FEventChars.XoffChar();
    platform::SerialDevice& dev = *d->geraet;
    if (const int e = dev.setLine(s))
        RaiseCommError(QStringLiteral("Error updating DataControlBlock"), e);
    int e = 0;
    if (BisteGDM)
        e = dev.setModemLines(platform::LineRts, platform::LineDtr);
    else if (Multimeter)
        e = dev.setModemLines(platform::LineDtr, platform::LineRts);
    if (e && !ohneLeitungen(e))
        RaiseCommError(QStringLiteral("Error updating DataControlBlock"), e);
}

void TCustomComm::escape(Escape was, bool State)
{
    std::shared_lock g(d->geraetLock);
    if (!d->offen.load() || !d->geraet)
        return;
    platform::SerialDevice& dev = *d->geraet;
    int e = 0;
    switch (was) {
    case Escape::Dtr: e = State ? dev.setModemLines(platform::LineDtr, 0) : dev.setModemLines(0, platform::LineDtr); break;
    case Escape::Rts: e = State ? dev.setModemLines(platform::LineRts, 0) : dev.setModemLines(0, platform::LineRts); break;
    case Escape::Break: e = dev.setBreak(State); break;
    case Escape::Xon: e = dev.setOutputFlow(State); break;
    }
    if (e && !ohneLeitungen(e)) {
        if (aufgelegtFehler(e))
            aufgelegt();
        RaiseCommError(QStringLiteral("EscapeCommFunction failure"), e);
    }
}

void TCustomComm::SetDTRState(bool State) { escape(Escape::Dtr, State); }

void TCustomComm::SetRTSState(bool State) { escape(Escape::Rts, State); }

void TCustomComm::SetBREAKState(bool State)
{
    escape(Escape::Break, State);
    flush(true, true);
}

void TCustomComm::SetBREAKLine(bool State) { escape(Escape::Break, State); }

void TCustomComm::SetXONState(bool State) { escape(Escape::Xon, State); }

int32_t TCustomComm::BaudrateToInt(TBaudRate rate)
{
    const int i = int(rate);
    return i >= 0 && i < BaudRateAnzahl ? kBaudRaten[i] : 9600;
}

int32_t TCustomComm::BaudrateToInt() const { return BaudrateToInt(FBaudRate); }

QString TCustomComm::PortString(int Port)
{
    if (Port == 0)
        return QStringLiteral("NoPort");
    if (Port < 10)
        return QStringLiteral("COM%1").arg(Port);
    return QStringLiteral("\\\\.\\COM%1").arg(Port);
}

bool TCustomComm::GetModemLine(int index)
{
    static constexpr uint32_t bits[] = {platform::LineCts, platform::LineDsr, platform::LineRing, platform::LineDcd};
    if (index < 1 || index > 4)
        return false;
    std::shared_lock g(d->geraetLock);
    if (!d->offen.load() || !d->geraet)
        return false;
    uint32_t lines = 0;
    return d->geraet->modemLines(lines) == 0 && (lines & bits[index - 1]);
}

bool TCustomComm::GetComStatFlag(int index)
{
    // Only a CTS hold exists here: output waits for CTS while the RTS/CTS handshake is on.
    if (index != 1)
        return false;
    std::shared_lock g(d->geraetLock);
    if (!d->offen.load() || !d->geraet || !d->geraet->handshakeOn())
        return false;
    uint32_t lines = 0;
    return d->geraet->modemLines(lines) == 0 && !(lines & platform::LineCts);
}

void TCustomComm::HandleCommEvent(uint32_t Status)
{
    const int32_t fehler = d->fehler.exchange(0);
    if ((Status & EV_BREAK) && OnBreak)
        OnBreak(*this);
    if ((Status & EV_CTS) && OnCts)
        OnCts(*this);
    if ((Status & EV_DSR) && OnDsr)
        OnDsr(*this);
    if ((Status & EV_ERR) && OnErr)
        OnErr(*this, fehler);
    if ((Status & EV_RING) && OnRing)
        OnRing(*this);
    if ((Status & EV_RLSD) && OnRlsd)
        OnRlsd(*this);
    if ((Status & EV_RXCHAR) && OnRxChar) {
        // The port is watched edge-triggered: the next event comes with new bytes only. A handler
        // that takes part of the queue is called again while it takes some and bytes remain,
        // else a full input queue (no new bytes can arrive) would stall the port for good.
        int32_t n = InQueLen();
        while (n > 0) {
            OnRxChar(*this, n);
            const int32_t rest = InQueLen();
            if (rest <= 0 || rest >= n)
                break;
            n = rest;
        }
    }
    if (Status & EV_RXFLAG) {
        if (OnReceive)
            OnReceive(*this);
        if (OnRxFlag)
            OnRxFlag(*this);
    }
    if ((Status & EV_TXEMPTY) && OnTxEmpty)
        OnTxEmpty(*this);
}

// ---------------------------------------------------------------------------------------------

void TCate::SetPort(TPort Value)
{
    try {
        FlushInQue();
        FlushOutQue();
    } catch (const ECommError&) {
        // The close below purges again and the number is opened afresh.
    }
    Close();
    FPort = Value;
    if (Value != NoPort) {
        if (SyncEvents)
            Open();
        else
            OpenAsync();
    }
}

namespace {

// Buffer sizes and the monitored events take effect at the next opening.
template <class T>
void nurGeschlossen(const TCate& c, T& feld, T wert)
{
    if (wert == feld)
        return;
    if (c.isOpen())
        RaiseCommError(QStringLiteral("Port already assigned (open)"), -1);
    feld = wert;
}

// Line settings apply at once when open.
template <class T>
void anwenden(TCate& c, T& feld, T wert)
{
    feld = wert;
    c.UpdateDataControlBlock();
}

} // namespace

void TCate::SetReadBufferSize(int32_t Value) { nurGeschlossen(*this, FReadBufSize, Value); }
void TCate::SetWriteBufferSize(int32_t Value) { nurGeschlossen(*this, FWriteBufSize, Value); }
void TCate::SetEvents(TCommEventTypes Value) { nurGeschlossen(*this, FMonitorEvents, Value); }
void TCate::SetBaudRate(TBaudRate Value) { anwenden(*this, FBaudRate, Value); }
void TCate::SetParity(TParity Value) { anwenden(*this, FParity, Value); }
void TCate::SetStopbits(TStopBits Value) { anwenden(*this, FStopbits, Value); }
void TCate::SetDatabits(TDataBits Value) { anwenden(*this, FDatabits, Value); }
void TCate::SetOptions(TCommOptions Value) { anwenden(*this, FOptions, Value); }
void TCate::SetFlowControl(TFlowControl Value) { anwenden(*this, FFlowControl, Value); }
