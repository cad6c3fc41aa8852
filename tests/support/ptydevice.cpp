/*
 * Makes pseudo-terminal pairs that stand in for a serial device, and runs a scripted device on the
 * master side. The device thread loops in run(): it polls the master, appends what arrived to the
 * pending bytes, lets serve() cut requests off their front and has act() write the replies through
 * the pty. The pty and the device each have a lock of their own, and neither is held during a wait
 * for the line, a reply's pause or a parser call, so a test can unplug, add rules or look at the
 * received bytes meanwhile.
 */
#include "tests/support/ptydevice.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace serialkit {

PtyDevice::PtyDevice(const QString& linkPath) : link_(linkPath) { plug(); }

PtyDevice::~PtyDevice()
{
    unplug();
}

QString PtyDevice::slave() const
{
    std::lock_guard g(lock_);
    return slave_;
}

int PtyDevice::master() const
{
    std::lock_guard g(lock_);
    return master_;
}

void PtyDevice::plug()
{
    std::lock_guard g(lock_);
    // Already plugged: a second call keeps the current pair and link.
    if (master_ >= 0)
        return;
    int m = -1, s = -1;
    char name[256] = {};
    if (::openpty(&m, &s, name, nullptr, nullptr) < 0)
        throw std::runtime_error("openpty failed");
    // Raw from the start: no echo back to the device before the code under test sets its line.
    termios t{};
    ::tcgetattr(s, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(s, TCSANOW, &t);
    ::fcntl(m, F_SETFL, ::fcntl(m, F_GETFL) | O_NONBLOCK);
    ::fcntl(m, F_SETFD, FD_CLOEXEC);
    ::fcntl(s, F_SETFD, FD_CLOEXEC);
    master_ = m;
    slaveHold_ = s;
    slave_ = QString::fromLocal8Bit(name);
    // Re-point the link in one step, as udev does.
    const QString neu = link_ + QStringLiteral(".neu");
    // Creating a symlink fails when the name exists, so a leftover from an earlier run goes first.
    QFile::remove(neu);
    QFile::link(slave_, neu);
    ::rename(QFile::encodeName(neu).constData(), QFile::encodeName(link_).constData());
}

void PtyDevice::unplug()
{
    std::lock_guard g(lock_);
    if (master_ < 0)
        return;
    if (QFileInfo(link_).symLinkTarget() == slave_)
        QFile::remove(link_); // another device may have taken the name meanwhile
    ::close(slaveHold_);
    ::close(master_);
    master_ = slaveHold_ = -1;
}

qsizetype PtyDevice::write(const QByteArray& bytes)
{
    // The lock is taken anew for each attempt and master_ read again, so an unplug between two
    // attempts ends the write with the count so far. The deadline of 10 seconds keeps a slave that
    // nobody reads from hanging the test.
    qsizetype done = 0;
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (done < bytes.size() && std::chrono::steady_clock::now() < ende) {
        int fd;
        {
            std::lock_guard g(lock_);
            fd = master_;
            if (fd < 0)
                return done;
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return done;
        }
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
    return done;
}

QByteArray PtyDevice::readAvailable()
{
    std::lock_guard g(lock_);
    QByteArray out;
    if (master_ < 0)
        return out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        // The master is non-blocking, so an empty queue ends the loop with an error return instead
        // of a wait.
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

QByteArray PtyDevice::read(int count, int timeoutMs)
{
    QByteArray out;
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < count) {
        {
            std::lock_guard g(lock_);
            if (master_ < 0)
                break;
            char buf[4096];
            // Asks for no more than is still missing, so surplus bytes stay queued for the next
            // read. The first attempt comes before the time check: with a timeout of 0, bytes
            // already there are still returned.
            const ssize_t n = ::read(master_, buf, std::min(sizeof buf, size_t(count - out.size())));
            if (n > 0) {
                out.append(buf, n);
                continue;
            }
        }
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
        if (rest.count() <= 0)
            break;
        const int fd = master();
        if (fd < 0)
            break;
        // Waits at most 20 ms at a time, so that an unplug is noticed long before a long timeout
        // is over.
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, int(std::min<int64_t>(rest.count(), 20)));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

FakeDevice::FakeDevice(PtyDevice& pty) : pty_(pty)
{
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { run(); });
}

FakeDevice::~FakeDevice()
{
    // The flag is set before the wake-up, so the thread finds it when poll returns. A reply under
    // way is finished first, and wake_ is closed only after the join because the thread polls it.
    stop_.store(true);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(wake_);
}

void FakeDevice::on(const QByteArray& request, const Reply& reply)
{
    std::lock_guard g(lock_);
    rules_.push_back(Rule{request, reply});
}

void FakeDevice::onParse(Parser parse)
{
    std::lock_guard g(lock_);
    parser_ = std::move(parse);
}

void FakeDevice::send(const QByteArray& bytes) { write(bytes); }

void FakeDevice::write(const QByteArray& bytes) { sent_ += pty_.write(bytes); }

QByteArray FakeDevice::received() const
{
    std::lock_guard g(lock_);
    return received_;
}

bool FakeDevice::waitReceived(int count, int timeoutMs) const
{
    std::unique_lock g(lock_);
    return arrived_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= count; });
}

bool FakeDevice::waitAnswered(int count, int timeoutMs) const
{
    std::unique_lock g(lock_);
    // Bytes count as served once serve() has returned, so an incomplete request still waiting for
    // its rest counts too.
    return arrived_.wait_for(g, std::chrono::milliseconds(timeoutMs),
                             [&] { return received_.size() >= count && served_ == received_.size(); });
}

void FakeDevice::run()
{
    // Outlives the rounds of the loop: a request that arrives in several reads is put together
    // here.
    QByteArray pending;
    while (!stop_.load()) {
        const int fd = pty_.master();
        // The wake-up descriptor stands second so that, while unplugged, p + 1 polls it alone.
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}};
        // Unplugged: look again now and then for the replug.
        ::poll(fd >= 0 ? p : p + 1, fd >= 0 ? 2 : 1, fd >= 0 ? 50 : 5);
        if (stop_.load())
            break;
        const QByteArray neu = pty_.readAvailable();
        if (neu.isEmpty())
            continue;
        {
            std::lock_guard g(lock_);
            received_ += neu;
        }
        arrived_.notify_all();
        pending += neu;
        serve(pending);
        {
            std::lock_guard g(lock_);
            served_ += neu.size();
        }
        arrived_.notify_all();
    }
}

void FakeDevice::serve(QByteArray& pending)
{
    while (!pending.isEmpty()) {
        // Rule and parser are copied out under the lock and used after it is released.
        std::optional<Rule> match;
        bool couldMatch = false;
        Parser parse;
        {
            std::lock_guard g(lock_);
            for (const Rule& r : rules_) {
                // The first rule that fits wins, even if a longer one could still be completed:
                // with "ABC" and "AB" as rules, a pending "AB" is answered at once.
                if (pending.startsWith(r.request)) {
                    match = r;
                    break;
                }
                if (r.request.startsWith(pending))
                    couldMatch = true;
            }
            parse = parser_;
        }
        // While the pending bytes may still grow into a fixed request, the parser is not asked.
        if (!match && !couldMatch && parse) {
            Reply reply = Reply::silent();
            const int n = parse(pending, reply);
            if (n == 0)
                return; // the rest of a request is still on its way
            // The bytes taken become the request of a temporary rule, so the removal below serves
            // both ways. A negative count leaves no match, and one byte is dropped.
            if (n > 0)
                match = Rule{pending.left(n), reply};
        }
        if (match) {
            pending.remove(0, match->request.size());
            // Counted before the reply goes out, and for silent replies too.
            ++answered_;
            act(match->reply);
        } else if (couldMatch) {
            return; // the rest of a request is still on its way
        } else {
            pending.remove(0, 1);
        }
    }
}

void FakeDevice::act(const Reply& r)
{
    switch (r.kind) {
    case Reply::Whole: write(r.bytes); break;
    case Reply::Partial: write(r.bytes.left(r.partialBytes)); break;
    case Reply::Split: {
        qsizetype at = 0;
        // Ten bytes with pieces {3, 4} go out as 3, 4 and, after the loop, the remaining 3. Pieces
        // beyond the end of the bytes are cut short or skipped.
        for (size_t i = 0; i < r.pieces.size() && at < r.bytes.size(); ++i) {
            write(r.bytes.mid(at, r.pieces[i]));
            at += r.pieces[i];
            std::this_thread::sleep_for(std::chrono::milliseconds(r.pauseMs));
        }
        if (at < r.bytes.size())
            write(r.bytes.mid(at));
        break;
    }
    case Reply::HangUp: pty_.unplug(); break;
    case Reply::Silent: break;
    case Reply::Delayed:
        std::this_thread::sleep_for(std::chrono::milliseconds(r.pauseMs));
        write(r.bytes);
        break;
    }
}

QByteArray FakeDevice::Reply::noise(int n, uint32_t seed)
{
    QByteArray b(n, Qt::Uninitialized);
    // Xorshift never leaves zero, so a seed of 0 is replaced by 1 and gives the same bytes as seed
    // 1.
    uint32_t x = seed ? seed : 1;
    for (char& c : b) {
        x ^= x << 13; // xorshift: cheap, repeatable, no pattern a parser would mistake for order
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x >> 24);
    }
    return b;
}

} // namespace serialkit
