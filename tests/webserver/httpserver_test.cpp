#include "webserver/httpserver.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A client on a plain socket: it does what no browser does (never reads, resets, half-closes).
class RawClient {
public:
    explicit RawClient(quint16 port)
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }
    ~RawClient()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return connected_; }

    // Sends as much of `bytes` as the server takes before it stops taking for `stallMs`; the
    // count sent.
    qsizetype Send(const QByteArray& bytes, int stallMs = 10000)
    {
        qsizetype at = 0;
        while (at < bytes.size()) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, stallMs) <= 0 || !(p.revents & POLLOUT))
                break;
            const ssize_t n = ::send(fd_, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                break;
            at += n;
        }
        return at;
    }

    // Up to `max` bytes that come within `waitMs`; nullopt once the server has closed or reset.
    std::optional<QByteArray> Read(qsizetype max, int waitMs)
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return QByteArray();
        QByteArray in(max, Qt::Uninitialized);
        const ssize_t n = ::recv(fd_, in.data(), size_t(max), 0);
        if (n <= 0)
            return std::nullopt;
        in.truncate(n);
        return in;
    }

    // Everything until the server hangs up, or `waitMs` of silence.
    QByteArray ReadToEnd(int waitMs)
    {
        QByteArray all;
        for (;;) {
            const std::optional<QByteArray> piece = Read(65536, waitMs);
            if (!piece || piece->isEmpty())
                return all;
            all += *piece;
        }
    }

    void HalfClose() { ::shutdown(fd_, SHUT_WR); }

    // Ends the connection with a reset: the server's next write to it fails.
    void Reset()
    {
        const linger l{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    bool connected_ = false;
};

QByteArray request(const QByteArray& path, bool close = false)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (close ? "Connection: close\r\n" : "") + "\r\n";
}

constexpr qsizetype BigBody = 256 * 1024;

class HttpServerHostileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        limits.CompleteMs = 1000;
        limits.IdleMs = 2000; // a client that reads too slowly goes after this
        server = std::make_unique<THttpServer>(
            [](std::shared_ptr<THttpExchange> x) {
                THttpResponse r;
                if (x->Request.RawPath() == "/big") {
                    r.Body = QByteArray(BigBody, 'b');
                } else if (x->Request.RawPath() == "/secret") {
                    r.Status = 401; // as a password-protected server answers every page
                    r.Headers.append({QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"x\"")});
                    r.Body = "Passwort";
                } else if (x->Request.RawPath() == "/late") {
                    r.DelayMs = 20; // answered later, from a timer
                    r.Body = "spät";
                } else {
                    r.Body = "ok";
                }
                x->Reply(std::move(r));
            },
            limits);
        ASSERT_TRUE(server->Listen(QHostAddress::LocalHost, 0));
    }

    // A plain request on a fresh connection is answered whole.
    bool answersPlainly()
    {
        RawClient c(server->Port());
        if (!c.Connected() || c.Send(request("/", true)) == 0)
            return false;
        const QByteArray all = c.ReadToEnd(10000);
        return all.startsWith("HTTP/1.1 200 OK\r\n") && all.endsWith("\r\n\r\nok");
    }

    THttpLimits limits;
    std::unique_ptr<THttpServer> server;
};

struct THostileCase {
    const char* name;
    std::function<void(quint16 port)> act;
};

// Whatever one client does to its own connection, the server lives on and answers the next.
TEST_F(HttpServerHostileTest, ServerAnswersAfterEveryHostileClient)
{
    QByteArray pipelined;
    for (int i = 0; i < 400; ++i)
        pipelined += request(i % 3 == 0 ? "/big" : i % 3 == 1 ? "/secret" : "/late");
    const THostileCase cases[] = {
        {"pipelines without reading, then resets",
         [&](quint16 port) {
             for (int round = 0; round < 5; ++round) {
                 RawClient c(port);
                 c.Send(pipelined, 300); // until the server stops taking: its answers are unread
                 c.Reset();
             }
         }},
        {"pipelines small answers without reading, then resets",
         [&](quint16 port) {
             QByteArray small;
             for (int i = 0; i < 3000; ++i)
                 small += request(i % 2 ? "/secret" : "/");
             RawClient c(port);
             c.Send(small, 300);
             c.Reset();
         }},
        {"half-closes after its request",
         [](quint16 port) {
             RawClient c(port);
             c.Send(request("/") + request("/big"));
             c.HalfClose();
             c.ReadToEnd(3000);
         }},
        {"resets in the middle of an answer",
         [](quint16 port) {
             for (int round = 0; round < 20; ++round) {
                 RawClient c(port);
                 c.Send(request("/big") + request("/big"));
                 c.Read(1000, 3000);
                 c.Reset();
             }
         }},
        {"resets while its answer waits for a timer",
         [](quint16 port) {
             for (int round = 0; round < 20; ++round) {
                 RawClient c(port);
                 c.Send(request("/late"));
                 c.Reset();
             }
         }},
        {"opens and resets thousands of connections",
         [](quint16 port) {
             std::vector<std::thread> clients;
             for (int t = 0; t < 8; ++t)
                 clients.emplace_back([port] {
                     for (int i = 0; i < 250; ++i) {
                         RawClient c(port);
                         if (i % 2)
                             c.Send("GET / HT");
                         c.Reset();
                     }
                 });
             for (std::thread& t : clients)
                 t.join();
         }},
    };
    for (const THostileCase& t : cases) {
        SCOPED_TRACE(t.name);
        QElapsedTimer clock;
        clock.start();
        t.act(server->Port());
        EXPECT_TRUE(answersPlainly());
        std::printf("[ %s: %lld ms ]\n", t.name, static_cast<long long>(clock.elapsed()));
    }
}

// A client that asks for much and reads one byte a second holds its connection only for the
// idle time; the others are served meanwhile.
TEST_F(HttpServerHostileTest, AClientReadingOneByteASecondIsCutOff)
{
    RawClient slow(server->Port());
    QByteArray many;
    for (int i = 0; i < 64; ++i)
        many += "GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + QByteArray(2000, 'p') + "\r\n\r\n";
    slow.Send(many, 300);
    int reads = 0;
    bool cut = false;
    // The idle time is 2 s: well before 30 reads the server has let it go (what it had sent
    // may still be on its way to this client).
    for (; reads < 30 && !cut; ++reads) {
        const std::optional<QByteArray> b = slow.Read(1, 1000);
        cut = !b || server->ConnectionCount() == 0;
        if (b && !b->isEmpty())
            QThread::msleep(1000); // the pace of this client
        EXPECT_TRUE(answersPlainly());
    }
    std::printf("[ the slow reader was cut off after %d reads ]\n", reads);
    EXPECT_TRUE(cut);
    EXPECT_TRUE(answersPlainly());
}

// Requests behind each other on one connection are answered in order, each whole, also when the
// client reads only after sending them all; a HEAD answer has no body.
TEST_F(HttpServerHostileTest, PipelinedRequestsAreAnsweredInOrder)
{
    RawClient c(server->Port());
    c.Send(request("/late") + request("/") + request("/big") + "HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + request("/", true));
    const QByteArray all = c.ReadToEnd(10000);
    const qsizetype late = all.indexOf("\r\n\r\nspät");
    const qsizetype ok = all.indexOf("\r\n\r\nok");
    const qsizetype big = all.indexOf("\r\n\r\nbbbb");
    EXPECT_GE(late, 0);
    EXPECT_GT(ok, late);
    EXPECT_GT(big, ok);
    EXPECT_EQ(all.count("HTTP/1.1 200 OK"), 5);
    EXPECT_TRUE(all.endsWith("Connection: close\r\n\r\nok"));
}

} // namespace
