/*
 * Puts a wrapper around each opened serial device: the bytes still travel through the real one,
 * while modem lines, break and error counters come from state held in SimulatedLines. What the
 * port drives goes through drive(), which records it, tells the board and takes the board's CTS
 * and DSR back into the line state. What the test sets goes through input(), which also wakes
 * waiting devices by their eventfds. Calls of the operations in Op pass failure() first, where
 * they can be held or made to fail. lock_ guards the shared state, the byte counts are atomics,
 * and LineCount compares those counts with the fake device's own.
 */
#include "tests/support/simlines.h"

#include "tests/support/comsandbox.h"
#include "tests/support/ptydevice.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace serialkit {

// Owns the real device but only refers to the SimulatedLines, which must outlive it: even the
// destructor still takes its lock_.
class SimulatedLines::Device final : public platform::SerialDevice {
public:
    Device(std::unique_ptr<platform::SerialDevice> real, SimulatedLines& sim)
        : real_(std::move(real)), sim_(sim), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        // Each device has its own eventfd, so one line change can wake several waiting devices
        // without one using up another's wake-up.
        std::lock_guard g(sim_.lock_);
        sim_.waiters_.push_back(wake_);
    }

    ~Device() override
    {
        {
            // Taken off the list before the close, and under lock_, so that input() cannot write
            // to a closed descriptor or to a number the system has since given to something else.
            std::lock_guard g(sim_.lock_);
            std::erase(sim_.waiters_, wake_);
        }
        ::close(wake_);
    }

    int fd() const override { return real_->fd(); }

    int64_t read(void* buffer, size_t count) override
    {
        // read and write report an error as a negative errno, as their positive results are byte
        // counts; flush, setLine and the other calls return the errno itself.
        if (const int e = sim_.failure(Op::Read))
            return -e;
        const int64_t n = real_->read(buffer, count);
        if (n > 0)
            sim_.taken_ += n;
        return n;
    }

    int64_t write(const void* buffer, size_t count) override
    {
        if (const int e = sim_.failure(Op::Write))
            return -e;
        const int64_t n = real_->write(buffer, count);
        // Counts what the device accepted, not what was asked for: if 3 of 5 bytes go out,
        // written() grows by 3 and the board gets 3 start bits.
        if (n > 0) {
            sim_.written_ += n;
            sim_.startbits(n);
        }
        return n;
    }

    int64_t inQueue() override { return real_->inQueue(); }
    int64_t outQueue() override
    {
        // Not under lock_: the port's event thread asks this while a board may hold lock_.
        std::function<int64_t()> received;
        {
            // Copied under its own lock and called after the release, so the test's callback runs
            // with neither lock held by this method.
            std::lock_guard g(sim_.receivedLock_);
            received = sim_.received_;
        }
        if (!received)
            return real_->outQueue();
        // With 10 bytes written and 7 received, 3 are still queued. The device can receive bytes
        // before write() has added them to written_, so a negative difference counts as an empty
        // queue.
        const int64_t offen = sim_.written_.load() - received();
        return offen > 0 ? offen : 0;
    }

    int flush(bool input, bool output) override
    {
        if (const int e = sim_.failure(Op::Flush))
            return e;
        if (input) {
            // Read what waits instead of purging it, so that every byte dropped counts in taken().
            // A byte that arrives meanwhile stays, as one does that arrives just after a purge.
            char puffer[4096];
            for (;;) {
                const int64_t n = real_->read(puffer, sizeof puffer);
                // If reading fails, the real purge takes over for the input, together with the
                // output when that was asked for too.
                if (n < 0)
                    return real_->flush(true, output);
                if (n == 0)
                    break;
                sim_.taken_ += n;
            }
        }
        return output ? real_->flush(false, true) : 0;
    }

    int setLine(const platform::SerialLineSettings& s) override
    {
        if (const int e = sim_.failure(Op::SetLine))
            return e;
        // The real device goes first, so settings() lists only what it accepted; a refused or
        // failed call leaves no entry.
        if (const int e = real_->setLine(s))
            return e;
        std::lock_guard g(sim_.lock_);
        sim_.settings_.push_back(s);
        if (s.handshake == platform::SerialHandshake::Off)
            sim_.handshake_ = false;
        return 0;
    }

    bool handshakeOn() override
    {
        std::lock_guard g(sim_.lock_);
        return sim_.handshake_;
    }

    int modemLines(uint32_t& lines) override
    {
        std::lock_guard g(sim_.lock_);
        lines = sim_.lines_;
        return 0;
    }

    int setModemLines(uint32_t set, uint32_t clear) override
    {
        if (const int e = sim_.failure(Op::SetModemLines))
            return e;
        // DTR comes before RTS, and for each line set before clear, so a line named in both masks
        // ends up off. Each step is a change of its own for the record and the board.
        for (uint32_t line : {uint32_t(platform::LineDtr), uint32_t(platform::LineRts)}) {
            const LineChange::Line name = line == platform::LineDtr ? LineChange::Dtr : LineChange::Rts;
            if (set & line)
                sim_.drive(name, true);
            if (clear & line)
                sim_.drive(name, false);
        }
        return 0;
    }

    // Like TIOCMIWAIT: a signal ends it with EINTR (poll is never restarted).
    int waitLineChange(uint32_t lines) override
    {
        if (const int e = sim_.failure(Op::WaitLineChange))
            return e;
        // Counted after failure(), so a call that is still held, or that was made to fail, does
        // not show in lineWaits().
        ++sim_.lineWaits_;
        uint32_t vorher;
        {
            std::lock_guard g(sim_.lock_);
            vorher = sim_.lines_;
        }
        // A wake-up only says that input() ran. It may be left over from before this call, or
        // concern a line outside the mask, so the state is compared with the one at the start and
        // the wait goes on if no requested line differs.
        for (;;) {
            pollfd p{wake_, POLLIN, 0};
            if (::poll(&p, 1, -1) < 0)
                return errno;
            // Reading sets the eventfd's counter back to zero; otherwise the next poll would
            // return at once and the loop would spin.
            uint64_t n;
            [[maybe_unused]] const ssize_t r = ::read(wake_, &n, sizeof n);
            std::lock_guard g(sim_.lock_);
            if ((sim_.lines_ ^ vorher) & lines)
                return 0;
        }
    }

    int setBreak(bool on) override
    {
        // Break is only recorded and shown to the board; the real device is not told. Output flow,
        // below, is passed on to it as well.
        sim_.drive(LineChange::Break, on);
        return 0;
    }

    int setOutputFlow(bool on) override
    {
        sim_.drive(LineChange::OutputFlow, on);
        return real_->setOutputFlow(on);
    }

    int counters(platform::SerialCounters& c) override
    {
        if (const int e = sim_.failure(Op::Counters))
            return e;
        std::lock_guard g(sim_.lock_);
        c = sim_.counters_;
        return 0;
    }

private:
    std::unique_ptr<platform::SerialDevice> real_;
    SimulatedLines& sim_;
    int wake_;
};

// The factory is one setting for the whole process, so two of these objects must not overlap: the
// end of either takes the factory away from the other.
SimulatedLines::SimulatedLines() { platform::setSerialDeviceFactory(this); }

SimulatedLines::~SimulatedLines() { platform::setSerialDeviceFactory(nullptr); }

std::unique_ptr<platform::SerialDevice> SimulatedLines::open(const QString& path, int& error)
{
    // A failed open keeps the platform's error and does not count in opened().
    std::unique_ptr<platform::SerialDevice> real = platform::openSerialDevice(path, error);
    if (!real)
        return nullptr;
    ++opened_;
    return std::make_unique<Device>(std::move(real), *this);
}

void SimulatedLines::hold(Op op, bool on)
{
    {
        std::lock_guard g(lock_);
        held_[int(op)] = on;
    }
    // All waiters share one condition variable whatever their operation, so all are woken and each
    // checks its own flag again.
    released_.notify_all();
}

int SimulatedLines::holding() const
{
    std::lock_guard g(lock_);
    return holding_;
}

// Holding comes before failing: an error set while a call is held still hits that call. After
// failNext(Op::Read, EIO) one read returns -EIO and the next goes through, while an error from
// failAlways stays.
int SimulatedLines::failure(Op op)
{
    std::unique_lock g(lock_);
    if (held_[int(op)]) {
        ++holding_;
        // The wait gives lock_ up, so the test can go on reading and changing the state while a
        // call is held.
        released_.wait(g, [&] { return !held_[int(op)]; });
        --holding_;
    }
    Failure& f = failures_[int(op)];
    const int e = f.error;
    if (!f.always)
        f.error = 0;
    return e;
}

// Setting a line to the state it already has is neither recorded nor told to the board. The board
// is called under lock_, which is not recursive, so its methods must not call back into the
// SimulatedLines methods that lock it.
void SimulatedLines::drive(LineChange::Line line, bool on)
{
    std::lock_guard g(lock_);
    auto setze = [&](bool& state) {
        const bool changed = state != on;
        state = on;
        return changed;
    };
    bool changed = false;
    if (line == LineChange::Dtr || line == LineChange::Rts) {
        const uint32_t bit = line == LineChange::Dtr ? platform::LineDtr : platform::LineRts;
        bool state = lines_ & bit;
        // Works on a copy of the line's bit, which the next line puts back into the mask.
        changed = setze(state);
        lines_ = state ? lines_ | bit : lines_ & ~bit;
    } else {
        changed = setze(line == LineChange::Break ? break_ : flowOn_);
    }
    if (!changed)
        return;
    changes_.push_back({line, on});
    // The board's answer is fetched before lock_ is released, so a modemLines() after the change
    // already sees the new CTS and DSR.
    if (board_ && line != LineChange::OutputFlow) {
        board_->change({line, on});
        boardInputs();
    }
}

void SimulatedLines::startbits(int64_t bytes)
{
    std::lock_guard g(lock_);
    if (!board_)
        return;
    // Three bytes give three Start entries and three calls of the board, but its CTS and DSR are
    // taken over once, after the last.
    for (int64_t i = 0; i < bytes; ++i) {
        changes_.push_back({LineChange::Start, true});
        board_->change({LineChange::Start, true});
    }
    boardInputs();
}

void SimulatedLines::boardInputs()
{
    const uint32_t in = (board_->cts() ? uint32_t(platform::LineCts) : 0u) | (board_->dsr() ? uint32_t(platform::LineDsr) : 0u);
    // Replaces only CTS and DSR; RING, DCD and the port's own lines keep their state. With a board
    // attached, a CTS set by the test lasts until the board's next change.
    lines_ = (lines_ & ~uint32_t(platform::LineCts | platform::LineDsr)) | in;
}

void SimulatedLines::setReceived(std::function<int64_t()> received)
{
    std::lock_guard g(receivedLock_);
    received_ = std::move(received);
}

void SimulatedLines::setBoard(LineBoard* board)
{
    std::lock_guard g(lock_);
    board_ = board;
    if (board_)
        boardInputs();
}

// The state changes and the eventfds are written under the same lock_, so a woken waiter that gets
// the lock finds the new state. Setting a line to its old state wakes too, and the waiter goes
// back to sleep.
void SimulatedLines::input(uint32_t line, bool on)
{
    std::lock_guard g(lock_);
    lines_ = on ? lines_ | line : lines_ & ~line;
    const uint64_t one = 1;
    for (int fd : waiters_)
        [[maybe_unused]] const ssize_t r = ::write(fd, &one, sizeof one);
}

bool SimulatedLines::dtr() const
{
    std::lock_guard g(lock_);
    return lines_ & platform::LineDtr;
}

bool SimulatedLines::rts() const
{
    std::lock_guard g(lock_);
    return lines_ & platform::LineRts;
}

bool SimulatedLines::breakOn() const
{
    std::lock_guard g(lock_);
    return break_;
}

std::vector<LineChange> SimulatedLines::changes() const
{
    std::lock_guard g(lock_);
    return changes_;
}

void SimulatedLines::clearChanges()
{
    std::lock_guard g(lock_);
    changes_.clear();
}

std::vector<platform::SerialLineSettings> SimulatedLines::settings() const
{
    std::lock_guard g(lock_);
    return settings_;
}

void SimulatedLines::setCts(bool on) { input(platform::LineCts, on); }
void SimulatedLines::setDsr(bool on) { input(platform::LineDsr, on); }
void SimulatedLines::setRing(bool on) { input(platform::LineRing, on); }
void SimulatedLines::setDcd(bool on) { input(platform::LineDcd, on); }

// Breaks and line errors are running totals that the port fetches through counters();
// clearChanges() and clearFailures() leave them alone.
void SimulatedLines::sendBreak()
{
    std::lock_guard g(lock_);
    ++counters_.breaks;
}

void SimulatedLines::frameError()
{
    std::lock_guard g(lock_);
    ++counters_.frame;
}

void SimulatedLines::parityError()
{
    std::lock_guard g(lock_);
    ++counters_.parity;
}

void SimulatedLines::overrun()
{
    std::lock_guard g(lock_);
    ++counters_.overrun;
}

// Replaces whatever failure was set for this operation, a lasting one included.
void SimulatedLines::failNext(Op op, int error)
{
    std::lock_guard g(lock_);
    failures_[int(op)] = Failure{error, false};
}

void SimulatedLines::failAlways(Op op, int error)
{
    std::lock_guard g(lock_);
    failures_[int(op)] = Failure{error, true};
}

// Operations on hold stay held; only hold(op, false) releases them.
void SimulatedLines::clearFailures()
{
    std::lock_guard g(lock_);
    for (Failure& f : failures_)
        f = Failure{};
}

// The offsets bring both sides to the device's count. With 20 bytes written and 15 received so
// far, the offset is 5, and a later total of 30 is compared as 25. Bytes still on their way at
// this moment would be put down to the offset, so make it while the line is quiet.
LineCount::LineCount(const SimulatedLines& lines, const FakeDevice& dev, uint32_t arrivals)
    : lines_(lines), dev_(dev), writtenOffset_(lines.written() - dev.received().size()),
      takenOffset_(lines.taken() - dev.sent()), sentThrough_(dev.sent()), arrivalsThrough_(arrivals)
{
}

bool LineCount::through(const std::function<int32_t()>& queued, const std::function<uint32_t()>& arrivals) const
{
    // The arrivals before the bytes: an arrival counted in between is then counted, never missed.
    const uint32_t seen = arrivals ? arrivals() : 0;
    const int64_t written = lines_.written() - writtenOffset_;
    if (dev_.received().size() < written || !dev_.waitAnswered(int(written), 0))
        return false;
    const int64_t sent = dev_.sent();
    // Taken first: a byte read meanwhile is then counted in neither, never in both.
    const int64_t taken = lines_.taken() - takenOffset_;
    // If the device sent 10 and 6 are taken, the queue must hold the other 4. A negative queue
    // means a closed port and skips this check.
    const int32_t queue = queued();
    if (queue >= 0 && taken + queue < sent)
        return false;
    if (!arrivals)
        return true;
    // Say 10 bytes were sent when the line was last through, now 14, with 4 queued: an unchanged
    // arrival count means the port has not noticed them yet. With an empty queue the bytes are
    // already taken, and no arrival is needed.
    if (queue > 0 && sent > sentThrough_ && seen == arrivalsThrough_)
        return false;
    // The marks move only when the line is through, so a failed try is measured against the same
    // marks next time; that is why they are mutable in a const method.
    sentThrough_ = sent;
    arrivalsThrough_ = seen;
    return true;
}

bool LineCount::waitThrough(const std::function<int32_t()>& queued, const std::function<uint32_t()>& arrivals,
                            int timeoutMs) const
{
    return waitUntil([&] { return through(queued, arrivals); }, timeoutMs);
}

} // namespace serialkit
