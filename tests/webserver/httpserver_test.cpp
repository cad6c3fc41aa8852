#include "webserver/httpserver.h"

#include "tests/support/httpflood.h"

#include <QByteArray>
#include <QFile>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <functional>
#include <map>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A client on a plain socket: it does what no browser does (never reads, resets, half-closes).
class RawClient {
public:
    // With `receiveBuffer`, the system holds no more than about that much for this client: a
    // slow reader is slow at the server's end too.
    explicit RawClient(quint16 port, int receiveBuffer = 0)
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        if (receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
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

    // Waits until the bytes sent wait in the server's socket (the system's table of connections
    // shows them there), however long the system takes to pass them on.
    void WaitAtServer(quint16 serverPort)
    {
        sockaddr_in own{};
        socklen_t length = sizeof own;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&own), &length);
        const QByteArray local = ":" + QByteArray::number(serverPort, 16).toUpper().rightJustified(4, '0');
        const QByteArray remote = ":" + QByteArray::number(ntohs(own.sin_port), 16).toUpper().rightJustified(4, '0');
        for (int look = 0; look < 100000; ++look) {
            QFile table(QStringLiteral("/proc/net/tcp"));
            if (!table.open(QIODevice::ReadOnly))
                return;
            for (const QByteArray& line : table.readAll().split('\n')) {
                const QList<QByteArray> f = line.simplified().split(' ');
                if (f.size() > 4 && f[1].endsWith(local) && f[2].endsWith(remote) && f[4].split(':').value(1).toInt(nullptr, 16) > 0)
                    return;
            }
            std::this_thread::yield();
        }
    }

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
        // A client that reads too slowly goes after this: longer than a stalled machine stops
        // the server and its readers at once, so a stall cuts no reader that keeps its pace.
        limits.IdleMs = 5000;
        server = std::make_unique<THttpServer>(
            [this](std::shared_ptr<THttpExchange> x) {
                THttpResponse r;
                if (x->Request.RawPath() == "/big") {
                    r.Body = QByteArray(BigBody, 'b');
                } else if (x->Request.RawPath() == "/mega") {
                    r.Body = mega;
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
    const QByteArray mega = QByteArray(1 << 20, 'm');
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
    // The idle time is 5 s: well before 30 reads the server has let it go (what it had sent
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

// A reader on a slow link, 16 kB a second, gets a megabyte whole, over a connection it keeps and
// with a last answer alike: its answer lasts many times the idle time, and is renewed as its bytes
// leave. (A reader of one byte a second is still cut: above.)
TEST_F(HttpServerHostileTest, AReaderOnASlowLinkGetsALargeAnswerWhole)
{
    struct TSlow {
        const char* name;
        bool close;
    };
    const TSlow cases[] = {{"keep-alive", false}, {"Connection: close", true}};
    std::vector<std::thread> readers;
    std::vector<QByteArray> got(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        readers.emplace_back([&, i] {
            RawClient c(server->Port(), 16 * 1024);
            c.Send(request("/mega", cases[i].close));
            QElapsedTimer clock;
            clock.start();
            // Until the answer is whole (or the server hangs up); a wait for the next piece is
            // bounded by a deadline a stalled machine does not reach.
            const auto ganz = [&] {
                const qsizetype kopf = got[i].indexOf("\r\n\r\n");
                return kopf >= 0 && got[i].size() - kopf - 4 >= mega.size();
            };
            while (!ganz()) {
                // 1,600 bytes every 100 ms
                const std::optional<QByteArray> piece = c.Read(1600, 30000);
                if (!piece || piece->isEmpty())
                    break;
                got[i] += *piece;
                const qint64 due = got[i].size() * 1000 / (16 * 1024);
                if (due > clock.elapsed())
                    QThread::msleep(quint64(due - clock.elapsed()));
            }
            std::printf("[ %s: %lld bytes in %lld ms ]\n", cases[i].name, static_cast<long long>(got[i].size()),
                        static_cast<long long>(clock.elapsed()));
        });
    for (std::thread& t : readers)
        t.join();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const qsizetype body = got[i].indexOf("\r\n\r\n") + 4;
        EXPECT_TRUE(got[i].startsWith("HTTP/1.1 200 OK\r\n"));
        EXPECT_EQ(got[i].size() - body, mega.size());
        EXPECT_EQ(got[i].mid(body), mega);
    }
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

// A client that sends its requests and then ends its side of the connection (shutdown for
// writing) still reads: every request that came before the end is answered, in order, also those
// answered later by a timer, and then the server ends the connection.
TEST_F(HttpServerHostileTest, RequestsBeforeAHalfCloseAreAllAnswered)
{
    struct Case {
        const char* name;
        QByteArray path;
        int count;
    };
    const Case cases[] = {
        {"one request answered later", "/late", 1},
        {"100 pipelined, answered at once", "/", 100},
        {"100 pipelined, answered later", "/late", 100},
        {"20 pipelined large answers", "/big", 20},
    };
    for (const Case& k : cases) {
        RawClient c(server->Port());
        QByteArray pipelined;
        for (int i = 0; i < k.count; ++i)
            pipelined += request(k.path);
        ASSERT_EQ(c.Send(pipelined), pipelined.size()) << k.name;
        c.HalfClose();
        const QByteArray all = c.ReadToEnd(10000);
        EXPECT_EQ(all.count("HTTP/1.1 200 OK\r\n"), k.count) << k.name;
        const QByteArray body = k.path == "/big" ? QByteArray(BigBody, 'b') : QByteArray(k.path == "/late" ? "spät" : "ok");
        EXPECT_TRUE(all.endsWith("\r\n\r\n" + body)) << k.name;
        EXPECT_FALSE(c.Read(1, 2000).has_value()) << k.name << ": the server ends the connection then";
    }
    // A request cut short by the end of the input is never answered, and costs no connection.
    RawClient cut(server->Port());
    cut.Send("GET / HTTP/1.1\r\nHost: 12");
    cut.HalfClose();
    EXPECT_EQ(cut.ReadToEnd(10000), QByteArray());
    for (int look = 0; look < 1000 && server->ConnectionCount() > 0; ++look)
        QThread::msleep(5);
    EXPECT_EQ(server->ConnectionCount(), 0);
}

} // namespace

namespace {

// Who was answered, in the order the server answered: the handler answers at once, so the order
// it is called in is the order of the answers. On request the handler holds the server's thread
// in a pipelining connection's answer, so a request can be put at the server's door meanwhile: what
// is answered after that, and before it, is then counted without any timing.
class HttpServerTurnsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        limits.Threads = 1; // turns are taken among the connections of one thread: here all of them
        server = std::make_unique<THttpServer>(
            [this](std::shared_ptr<THttpExchange> x) {
                std::unique_lock<std::mutex> lock(mutex);
                order.push_back(x->Request.RawPath());
                if (hold && x->Request.RawPath().startsWith("/pipe")) {
                    hold = false;
                    held = order.size();
                    changed.notify_all();
                    changed.wait(lock, [this] { return held == 0; });
                }
                lock.unlock();
                THttpResponse r;
                r.Body = QByteArray(1000, 'a');
                x->Reply(std::move(r));
            },
            limits);
        ASSERT_TRUE(server->Listen(QHostAddress::LocalHost, 0));
    }

    // Sends `path` on `c` while the server is held inside a pipelining connection's answer, and
    // lets it go once the request waits at its socket; the answers given from the held one on,
    // before `path`'s, per pipelining connection. The held answer is counted: it was in progress.
    std::map<QByteArray, int> whileHeld(RawClient& c, const QByteArray& path, bool close)
    {
        size_t from = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            hold = true;
            changed.wait(lock, [this] { return held != 0; });
            from = held - 1;
        }
        c.Send(request(path, close));
        c.WaitAtServer(server->Port());
        {
            std::lock_guard<std::mutex> lock(mutex);
            held = 0;
        }
        changed.notify_all();
        const QByteArray answer = close ? c.ReadToEnd(10000) : readAnswer(c);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << path.toStdString();
        std::lock_guard<std::mutex> lock(mutex);
        std::map<QByteArray, int> count;
        const auto at = std::find(order.begin(), order.end(), path);
        for (size_t i = from; i < size_t(at - order.begin()); ++i)
            if (order[i].startsWith("/pipe"))
                ++count[order[i]];
        return count;
    }

    static QByteArray readAnswer(RawClient& c)
    {
        QByteArray in;
        while (!in.endsWith(QByteArray(1000, 'a'))) {
            const std::optional<QByteArray> piece = c.Read(65536, 10000);
            if (!piece || piece->isEmpty())
                break;
            in += *piece;
        }
        return in;
    }

    // One request at a time on one connection for `forMs`; the answers a second.
    static double politeRate(RawClient& c, qint64 forMs)
    {
        QElapsedTimer clock;
        clock.start();
        int done = 0;
        for (; !clock.hasExpired(forMs); ++done) {
            c.Send(request("/polite"));
            if (!readAnswer(c).startsWith("HTTP/1.1 200 OK"))
                return 0;
        }
        return done * 1000.0 / std::max<qint64>(1, clock.elapsed());
    }

    THttpLimits limits;
    std::mutex mutex;
    std::condition_variable changed;
    bool hold = false;
    size_t held = 0; // the held answer's place in `order`, counted from 1
    std::vector<QByteArray> order;
    std::unique_ptr<THttpServer> server;
};

// Four connections pipeline requests as fast as the server takes them and read every answer; a
// polite client asks one thing at a time beside them, and fresh connections ask once. A request
// waiting at the server is answered before any pipelining connection's next answer: between its
// arrival and its answer each gets at most the one in progress. The rates and the fresh requests'
// times are printed.
TEST_F(HttpServerTurnsTest, ConnectionsAreServedInTurnBesideFourPipeliningReaders)
{
    RawClient politeClient(server->Port());
    const double alone = politeRate(politeClient, 1000);

    std::atomic<bool> stop{false};
    std::atomic<int> pipelinedAnswers{0};
    std::vector<std::unique_ptr<RawClient>> pipes;
    std::vector<std::thread> threads;
    for (int p = 0; p < 4; ++p) {
        pipes.push_back(std::make_unique<RawClient>(server->Port()));
        RawClient& c = *pipes.back();
        QByteArray burst;
        for (int i = 0; i < 64; ++i)
            burst += request("/pipe" + QByteArray::number(p));
        threads.emplace_back([&c, &stop, burst] {
            while (!stop)
                c.Send(burst, 100);
        });
        threads.emplace_back([&c, &stop, &pipelinedAnswers] {
            while (!stop) {
                const std::optional<QByteArray> piece = c.Read(1 << 20, 100);
                if (!piece)
                    return;
                pipelinedAnswers += int(piece->count("HTTP/1.1 200"));
            }
        });
    }
    while (pipelinedAnswers < 1000)
        QThread::msleep(10);

    const double beside = politeRate(politeClient, 2000);
    std::vector<qint64> freshMs;
    for (int i = 0; i < 20; ++i) {
        RawClient fresh(server->Port());
        QElapsedTimer clock;
        clock.start();
        fresh.Send(request("/fresh", true));
        EXPECT_TRUE(fresh.ReadToEnd(10000).startsWith("HTTP/1.1 200 OK"));
        freshMs.push_back(clock.elapsed());
    }

    for (int i = 0; i < 50; ++i) {
        const QByteArray path = "/polite" + QByteArray::number(i);
        for (const auto& [who, n] : whileHeld(politeClient, path, false))
            EXPECT_LE(n, 1) << path.toStdString() << ": " << who.toStdString() << " was answered " << n << " times meanwhile";
    }
    for (int i = 0; i < 20; ++i) {
        RawClient fresh(server->Port());
        const QByteArray path = "/fresh" + QByteArray::number(i);
        for (const auto& [who, n] : whileHeld(fresh, path, true))
            EXPECT_LE(n, 1) << path.toStdString() << ": " << who.toStdString() << " was answered " << n << " times meanwhile";
    }
    stop = true;
    for (std::thread& t : threads)
        t.join();

    std::sort(freshMs.begin(), freshMs.end());
    std::printf("[ polite client: %.0f answers/s alone, %.0f beside four pipelining readers (%.2f); pipelined answers %d ]\n"
                "[ fresh GETs: median %lld ms, slowest %lld ms ]\n",
                alone, beside, alone > 0 ? beside / alone : 0.0, int(pipelinedAnswers), static_cast<long long>(freshMs[freshMs.size() / 2]),
                static_cast<long long>(freshMs.back()));
    EXPECT_GT(beside, 0);
}

} // namespace

namespace {

// A table of four places on one thread; the handler keeps requests for "/hold" unanswered until
// the test answers them, and answers every other at once.
class HttpServerFullTableTest : public ::testing::Test {
protected:
    // Connections with nothing in hand make room at once unless `idleAfterMs` says otherwise.
    void start(int idleAfterMs = 0)
    {
        THttpLimits limits;
        limits.Threads = 1;
        limits.MaxConnections = 4;
        limits.IdleAfterMs = idleAfterMs;
        server = std::make_unique<THttpServer>(
            [this](std::shared_ptr<THttpExchange> x) {
                if (x->Request.RawPath() == "/hold" || x->Request.RawPath() == "/block") {
                    std::unique_lock<std::mutex> lock(mutex);
                    held.push_back(x);
                    // "/block" holds the server's thread too, until the test lets it go.
                    blocking = x->Request.RawPath() == "/block";
                    changed.notify_all();
                    changed.wait(lock, [this] { return !blocking; });
                    return;
                }
                THttpResponse r;
                r.Body = "ok";
                x->Reply(std::move(r));
            },
            limits);
        ASSERT_TRUE(server->Listen(QHostAddress::LocalHost, 0));
    }

    void TearDown() override { server.reset(); }

    size_t heldCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return held.size();
    }

    static bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.hasExpired(10000))
                return false;
            QThread::msleep(2);
        }
        return true;
    }

    // Three connections with a request held, and one that has sent nothing.
    void fill(std::vector<std::unique_ptr<RawClient>>& holding, std::unique_ptr<RawClient>& quiet)
    {
        for (int i = 0; i < 3; ++i) {
            holding.push_back(std::make_unique<RawClient>(server->Port()));
            holding.back()->Send(request("/hold"));
        }
        ASSERT_TRUE(waitFor([this] { return heldCount() == 3; }));
        quiet = std::make_unique<RawClient>(server->Port());
        ASSERT_TRUE(waitFor([this] { return server->ConnectionCount() == 4; }));
    }

    static void toldToComeBack(quint16 port)
    {
        RawClient late(port);
        late.Send(request("/"));
        const QByteArray answer = late.ReadToEnd(10000);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 503 Service Unavailable\r\n")) << answer.toStdString();
        EXPECT_TRUE(answer.contains("\r\nRetry-After: 5\r\n")) << answer.toStdString();
        EXPECT_TRUE(answer.contains("\r\nConnection: close\r\n")) << answer.toStdString();
    }

    // Answers every held request; each reaches its client whole.
    void release(std::vector<std::unique_ptr<RawClient>>& holding)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto& x : held) {
                THttpResponse r;
                r.Body = "spät";
                x->Reply(std::move(r));
            }
            held.clear();
        }
        for (auto& c : holding) {
            const std::optional<QByteArray> answer = c->Read(65536, 10000);
            ASSERT_TRUE(answer.has_value());
            EXPECT_TRUE(answer->startsWith("HTTP/1.1 200 OK\r\n")) << answer->toStdString();
            EXPECT_TRUE(answer->endsWith("\r\n\r\nspät")) << answer->toStdString();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool blocking = false;
    std::vector<std::shared_ptr<THttpExchange>> held;
    std::unique_ptr<THttpServer> server;
};

// Full: a connection with nothing in hand makes room for a newcomer; while every place holds a
// request, a newcomer is told to come back (503 with Retry-After) and none of those requests is
// dropped: each is answered when its handler answers.
TEST_F(HttpServerFullTableTest, ANewcomerTakesAnIdlePlaceOrIsToldToComeBack)
{
    start();
    std::vector<std::unique_ptr<RawClient>> holding;
    std::unique_ptr<RawClient> idle;
    fill(holding, idle);

    RawClient first(server->Port());
    first.Send(request("/", true));
    EXPECT_TRUE(first.ReadToEnd(10000).startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_FALSE(idle->Read(1, 10000).has_value()) << "the idle connection made room";

    holding.push_back(std::make_unique<RawClient>(server->Port()));
    holding.back()->Send(request("/hold"));
    ASSERT_TRUE(waitFor([this] { return heldCount() == 4; }));
    for (int i = 0; i < 3; ++i)
        toldToComeBack(server->Port());
    release(holding);
}

// A connection whose request waits unread when a newcomer comes (the server's thread was busy)
// has a request in hand: it keeps its place and is answered, and the newcomer is told to come back.
TEST_F(HttpServerFullTableTest, AConnectionWhoseRequestWaitsUnreadKeepsItsPlace)
{
    start();
    std::vector<std::unique_ptr<RawClient>> holding;
    for (int i = 0; i < 2; ++i) {
        holding.push_back(std::make_unique<RawClient>(server->Port()));
        holding.back()->Send(request("/hold"));
    }
    ASSERT_TRUE(waitFor([this] { return heldCount() == 2; }));
    RawClient quiet(server->Port());
    ASSERT_TRUE(waitFor([this] { return server->ConnectionCount() == 3; }));
    holding.push_back(std::make_unique<RawClient>(server->Port()));
    holding.back()->Send(request("/block"));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [this] { return blocking; }));
    }
    quiet.Send(request("/", true));
    quiet.WaitAtServer(server->Port());
    RawClient late(server->Port());
    late.Send(request("/"));
    late.WaitAtServer(server->Port());
    {
        std::lock_guard<std::mutex> lock(mutex);
        blocking = false;
    }
    changed.notify_all();
    const QByteArray told = late.ReadToEnd(10000);
    EXPECT_TRUE(told.startsWith("HTTP/1.1 503 Service Unavailable\r\n")) << told.toStdString();
    const QByteArray answered = quiet.ReadToEnd(10000);
    EXPECT_TRUE(answered.startsWith("HTTP/1.1 200 OK\r\n")) << answered.toStdString();
    release(holding);
}

// A client that has just connected, on its way with its request, keeps its place for a while:
// the newcomer is told to come back, and the request that follows is answered.
TEST_F(HttpServerFullTableTest, AConnectionOnItsWayToItsRequestKeepsItsPlace)
{
    start(THttpLimits().IdleAfterMs);
    std::vector<std::unique_ptr<RawClient>> holding;
    std::unique_ptr<RawClient> coming;
    fill(holding, coming);
    toldToComeBack(server->Port());
    coming->Send(request("/", true));
    EXPECT_TRUE(coming->ReadToEnd(10000).startsWith("HTTP/1.1 200 OK\r\n"));
    release(holding);
}

} // namespace

namespace {

// A client that pipelines requests and takes none of its answers, each answered a while after it
// came (a page being made): its requests in hand buy it no time. Once the answers wait in the
// system untaken, it is cut at the rate floor, not each answer given a fresh idle time.
TEST(HttpServerFloorTest, AClientLeavingItsAnswersUntakenIsCutWhateverItHasInHand)
{
    THttpLimits limits;
    limits.Threads = 1;
    limits.IdleMs = 1000;
    THttpServer server(
        [](std::shared_ptr<THttpExchange> x) {
            THttpResponse r;
            r.Body = QByteArray(1024, 'a');
            r.DelayMs = 300;
            x->Reply(std::move(r));
        },
        limits);
    ASSERT_TRUE(server.Listen(QHostAddress::LocalHost, 0));
    RawClient client(server.Port(), 2048);
    ASSERT_TRUE(client.Connected());
    client.Send(request("/").repeated(2000), 0);
    QElapsedTimer clock;
    clock.start();
    while (server.ConnectionCount() == 0 && !clock.hasExpired(10000))
        QThread::msleep(1);
    while (server.ConnectionCount() > 0 && !clock.hasExpired(60000))
        QThread::msleep(10);
    std::printf("[ the client leaving its answers untaken was cut after %lld ms ]\n", static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(server.ConnectionCount(), 0);
}

struct TFloodCase {
    const char* Name;
    int Addresses;  // the flood's, 127.0.0.2 on
    bool OtherKinds; // besides the pipeliners: silent, trickling and half-open connections
};

// One address, or two or four, holds every place of the server and hundreds of connections more:
// 256 pipeliners that never read, then 400 of the other kinds. Users from other addresses come
// one after the other: each is answered at once, as if no flood were there (the flood gives up
// its places to them), none is told to come back and none is closed unanswered.
TEST(HttpServerShareTest, UsersFromOtherAddressesAreServedBesideAFloodFromAFewAddresses)
{
    static const TFloodCase cases[] = {
        {"one address, pipeliners", 1, false},
        {"one address, every kind", 1, true},
        {"two addresses, pipeliners", 2, false},
        {"two addresses, every kind", 2, true},
        {"four addresses, pipeliners", 4, false},
        {"four addresses, every kind", 4, true},
    };
    for (const TFloodCase& row : cases) {
        SCOPED_TRACE(row.Name);
        THttpServer server([](std::shared_ptr<THttpExchange> x) {
            THttpResponse r;
            r.Body = "ok";
            x->Reply(std::move(r));
        });
        ASSERT_TRUE(server.Listen(QHostAddress::LocalHost, 0));
        std::vector<QString> from;
        for (int i = 0; i < row.Addresses; ++i)
            from.push_back(QStringLiteral("127.0.0.%1").arg(2 + i));
        httpflood::Flood flood;
        ASSERT_EQ(flood.Open(httpflood::Kind::Pipeliner, 256, from, server.Port(), request("/"), 200), 256);
        if (row.OtherKinds) {
            flood.Open(httpflood::Kind::Silent, 130, from, server.Port(), {});
            flood.Open(httpflood::Kind::Trickler, 130, from, server.Port(), {});
            flood.Open(httpflood::Kind::HalfOpen, 140, from, server.Port(), request("/"));
        }
        QElapsedTimer clock;
        clock.start();
        while (server.ConnectionCount() < THttpLimits().MaxConnections && !clock.hasExpired(30000))
            QThread::msleep(5);
        ASSERT_GE(server.ConnectionCount(), THttpLimits().MaxConnections);
        std::vector<qint64> waited;
        for (int i = 0; i < 10; ++i) {
            flood.Trickle();
            QElapsedTimer asked;
            asked.start();
            bool waitedOut = false;
            const QByteArray answer = httpflood::ask(QStringLiteral("127.0.1.%1").arg(10 + i), server.Port(), request("/", true), 30000, &waitedOut);
            waited.push_back(asked.elapsed());
            EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n") && answer.endsWith("\r\n\r\nok"))
                << "user " << i << (waitedOut ? " waited out: " : ": ") << answer.left(40).toStdString();
            QThread::msleep(100);
        }
        std::sort(waited.begin(), waited.end());
        std::printf("[ %s: %d flood connections, %d held by the server; users answered in %lld ms (median), %lld ms at most ]\n",
                    row.Name, flood.Size(), server.ConnectionCount(), static_cast<long long>(waited[waited.size() / 2]),
                    static_cast<long long>(waited.back()));
    }
}

} // namespace
