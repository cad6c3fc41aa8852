// The HTTP server on a real loopback connection: the input is what a client sends, in pieces
// whose sizes the first byte picks; the second byte says how the client leaves (reads its answers,
// closes its sending side, or resets the connection without reading). Whatever came before, the
// server then answers a plain request on a fresh connection.

#include "webserver/httpserver.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

THttpServer& httpServer()
{
    static int argc = 1;
    static char name[] = "fuzz_httpserver";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static THttpServer server(
        [](std::shared_ptr<THttpExchange> x) {
            THttpResponse r;
            const QByteArray path = x->Request.RawPath();
            r.Body = path.startsWith("/big") ? QByteArray(128 * 1024, 'b') : x->Request.Body.left(64) + "ok";
            r.DelayMs = path.startsWith("/late") ? 5 : 0;
            r.Status = path.startsWith("/secret") ? 401 : 200;
            x->Reply(std::move(r));
        },
        [] {
            THttpLimits l;
            l.CompleteMs = 300;
            l.IdleMs = 300;
            l.MaxConnections = 16;
            return l;
        }());
    static const bool listening = server.Listen(QHostAddress::LocalHost, 0);
    if (!listening)
        __builtin_trap();
    return server;
}

// A connect() that a signal interrupts goes on in the background: it is waited for, not taken
// for a refusal.
int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (result != 0 && (errno == EINTR || errno == EINPROGRESS)) {
        pollfd p{fd, POLLOUT, 0};
        while ((result = ::poll(&p, 1, 10000)) < 0 && errno == EINTR) {
        }
        int error = 0;
        socklen_t length = sizeof error;
        result = result == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 ? 0 : -1;
    }
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads until the server hangs up or says nothing for `waitMs`.
QByteArray drain(int fd, int waitMs)
{
    QByteArray all;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return all;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return all;
        all.append(buffer, n);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    THttpServer& server = httpServer();
    const size_t piece = 1 + data[0] % 128;
    const int leave = data[1] % 3;
    const int fd = connectTo(server.Port());
    if (fd < 0)
        __builtin_trap();
    for (size_t at = 2; at < size; at += piece) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 200) <= 0)
            break; // the server takes no more: it answers what it has, or hangs up
        if (::send(fd, data + at, std::min(piece, size - at), MSG_NOSIGNAL) <= 0)
            break;
    }
    if (leave == 0) {
        drain(fd, 50);
        ::close(fd);
    } else if (leave == 1) {
        ::shutdown(fd, SHUT_WR);
        drain(fd, 50);
        ::close(fd);
    } else {
        const linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
    }

    const int plain = connectTo(server.Port());
    static const char ask[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ssize_t sent = -1;
    while (plain >= 0 && (sent = ::send(plain, ask, sizeof ask - 1, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (sent != sizeof ask - 1)
        __builtin_trap();
    const QByteArray answer = drain(plain, 10000);
    ::close(plain);
    if (!answer.startsWith("HTTP/1.1 200 OK\r\n") || !answer.endsWith("\r\n\r\nok"))
        __builtin_trap();
    return 0;
}
