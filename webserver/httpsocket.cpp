/*
 * Moves bytes between a non-blocking socket and two buffers, driven by the event loop's notifiers.
 * Input gathers in in_ up to readLimit_ until the owner takes it with Read; output goes straight
 * to the system, and what it refuses waits in out_ for the write notifier. The owner's callbacks
 * may call Abort, so they are called last.
 */
#include "webserver/httpsocket.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QHostAddress addressOf(int fd, int (*look)(int, sockaddr*, socklen_t*))
{
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    if (look(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr*>(&a));
}

} // namespace

THttpSocket::THttpSocket(int descriptor, qint64 readLimit)
    : fd_(descriptor)
    , readLimit_(std::max<qint64>(1, readLimit))
    , peer_(addressOf(descriptor, ::getpeername))
    , local_(addressOf(descriptor, ::getsockname))
    , readNotifier_(descriptor, QSocketNotifier::Read)
    , writeNotifier_(descriptor, QSocketNotifier::Write)
{
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    writeNotifier_.setEnabled(false);
    connect(&readNotifier_, &QSocketNotifier::activated, this, [this] { readable(); });
    connect(&writeNotifier_, &QSocketNotifier::activated, this, [this] { writable(); });
}

THttpSocket::~THttpSocket() { Abort(); }

void THttpSocket::ReadNow()
{
    char buffer[16384];
    while (fd_ >= 0 && !ended_ && !failed_) {
        const qint64 room = readLimit_ - in_.size();
        // With a limit of 1000 and 900 bytes held, recv may take 100 more; at 1000 reading stops,
        // and the rest stays in the system, which slows the peer.
        if (room <= 0) {
            readNotifier_.setEnabled(false); // again once the caller has taken some (Read)
            return;
        }
        const ssize_t n = ::recv(fd_, buffer, size_t(std::min<qint64>(room, qint64(sizeof buffer))), MSG_DONTWAIT);
        if (n > 0) {
            in_.append(buffer, n);
        } else if (n == 0) {
            // An ended socket stays readable, so its notifier would fire without pause. Bytes
            // already in in_ can still be read.
            ended_ = true;
            readNotifier_.setEnabled(false);
        } else if (errno != EINTR) {
            failed_ = errno != EAGAIN && errno != EWOULDBLOCK;
            return;
        }
    }
}

QByteArray THttpSocket::Read(qint64 max)
{
    const QByteArray part = in_.left(max);
    in_.remove(0, part.size());
    if (fd_ >= 0 && !ended_ && !failed_ && in_.size() < readLimit_)
        readNotifier_.setEnabled(true);
    return part;
}

void THttpSocket::Write(const QByteArray& bytes)
{
    if (fd_ < 0 || failed_ || bytes.isEmpty())
        return;
    out_.push_back(bytes);
    unsent_ += bytes.size();
    // An enabled notifier means older bytes still wait, and the new ones queue behind them. A
    // failure calls OnFailed from inside Write; bytes sent here bring no OnWritten.
    if (!writeNotifier_.isEnabled() && sendNow() < 0)
        return fail();
    writeNotifier_.setEnabled(unsent_ > 0);
}

void THttpSocket::Abort()
{
    // Notifiers go off before the descriptor closes, since its number may be reused. A repeated
    // call finds fd_ at -1.
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void THttpSocket::readable()
{
    const qint64 before = in_.size();
    const bool wasEnded = ended_;
    ReadNow();
    if (failed_)
        return fail();
    if ((in_.size() != before || ended_ != wasEnded) && OnReadable)
        OnReadable();
}

void THttpSocket::writable()
{
    const qint64 n = sendNow();
    if (n < 0)
        return fail();
    writeNotifier_.setEnabled(unsent_ > 0);
    if (n > 0 && OnWritten)
        OnWritten(n);
}

qint64 THttpSocket::sendNow()
{
    qint64 total = 0;
    while (!out_.empty()) {
        const QByteArray& front = out_.front();
        // Without MSG_NOSIGNAL, a peer that has gone would raise SIGPIPE and end the process.
        const ssize_t n = ::send(fd_, front.constData() + outAt_, size_t(front.size() - outAt_), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            return -1;
        }
        total += n;
        unsent_ -= n;
        // If 60 of 100 bytes leave, the next send starts at offset 60.
        outAt_ += n;
        if (outAt_ == front.size()) {
            out_.pop_front();
            outAt_ = 0;
        }
    }
    return total;
}

void THttpSocket::fail()
{
    failed_ = true;
    readNotifier_.setEnabled(false);
    writeNotifier_.setEnabled(false);
    if (OnFailed)
        OnFailed();
}
