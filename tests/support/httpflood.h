#pragma once
// One or a few addresses holding hundreds of connections to an HTTP server on loopback, of the
// kinds a broken client or a script opens: pipeliners that send a pile of requests and never read
// an answer, silent connections, tricklers that send a byte now and then, half-open ones that
// send a request, end their side and never read. Every connection comes from the address given
// (127.0.0.x: each its own address to the server). Plain sockets, no event loop: the server runs
// on threads of its own.

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace httpflood {

enum class Kind { Pipeliner, Silent, Trickler, HalfOpen };

// A connected socket from `from` (an IPv4 text), or -1. `receiveBuffer` > 0 keeps what the system
// takes in for a client that never reads small.
inline int connectFrom(const QString& from, quint16 port, int receiveBuffer = 0)
{
    // Hundreds of clients and as many server ends in one process.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max && files.rlim_cur < 8192) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.toLatin1().constData(), &own.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0
        || ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends what the system takes now, without waiting.
inline void sendNow(int fd, const QByteArray& bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        at += n;
    }
}

// What the server answers a client from `from` that sends `bytes`, until it closes, or nothing
// more came for `waitMs` (then `waitedOut`).
inline QByteArray ask(const QString& from, quint16 port, const QByteArray& bytes, int waitMs, bool* waitedOut = nullptr)
{
    const int fd = connectFrom(from, port);
    if (waitedOut)
        *waitedOut = false;
    if (fd < 0)
        return {};
    sendNow(fd, bytes);
    QByteArray all;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) {
            if (waitedOut)
                *waitedOut = true;
            break;
        }
        char buffer[16384];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        all.append(buffer, n);
    }
    ::close(fd);
    return all;
}

class Flood {
public:
    Flood() = default;
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;
    ~Flood()
    {
        for (const Held& h : held_)
            ::close(h.Fd);
    }

    // `count` connections of `kind`, dealt to the addresses in turn; a pipeliner sends
    // `requests` times `request`. The count that connected.
    int Open(Kind kind, int count, const std::vector<QString>& from, quint16 port, const QByteArray& request, int requests = 1)
    {
        int opened = 0;
        for (int i = 0; i < count; ++i) {
            const int fd = connectFrom(from[size_t(i) % from.size()], port, kind == Kind::Pipeliner || kind == Kind::HalfOpen ? 4096 : 0);
            if (fd < 0)
                continue;
            ++opened;
            held_.push_back({fd, kind});
            if (kind == Kind::Pipeliner)
                sendNow(fd, request.repeated(requests));
            else if (kind == Kind::HalfOpen) {
                sendNow(fd, request);
                ::shutdown(fd, SHUT_WR);
            }
        }
        return opened;
    }

    // A byte from every trickler.
    void Trickle()
    {
        for (const Held& h : held_)
            if (h.Was == Kind::Trickler)
                sendNow(h.Fd, "G");
    }

    int Size() const { return int(held_.size()); }

private:
    struct Held {
        int Fd;
        Kind Was;
    };
    std::vector<Held> held_;
};

} // namespace httpflood
