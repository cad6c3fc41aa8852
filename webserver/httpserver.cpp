#include "webserver/httpserver.h"

#include "base/netz/netzfehler.h"
#include "base/netz/tcpannahme.h"
#include "platform/peercheck.h"
#include "webserver/httpsocket.h"
#include "webserver/httptable.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <deque>
#include <future>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

QByteArray headerSafe(QByteArray v)
{
    for (char& c : v)
        if (uchar(c) < 0x20 || c == 127)
            c = ' ';
    return v;
}

} // namespace

QByteArray HttpStatusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 421: return "Misdirected Request";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

void THttpResponse::Redirect(const QByteArray& location)
{
    Status = 302;
    Headers.append({"Location", location});
}

struct THttpConnection {
    quint64 Id = 0;
    THttpSocket* Socket = nullptr;
    std::unique_ptr<THttpRequestReader> Reader;
    qint64 Deadline = 0; // on the worker's clock; 0: none (the request is with the handler)
    bool Busy = false;     // a request is with the handler
    bool Sending = false;  // an answer is leaving
    bool Writing = false;  // inside write(): the socket may report bytes written meanwhile
    bool Last = false;     // the connection ends once the answer has left
    bool Queued = false;   // waits in the worker's turns with a request that came behind the last
    bool Door = false;     // came while every place was taken: its request is answered 503
    QByteArray Address;    // what the table counts it under
    int Unsent = 0;        // what the system still held for the peer at the last look; -1: look again
    qint64 LastActive = 0;
    std::shared_ptr<std::atomic<bool>> Gone = std::make_shared<std::atomic<bool>>(false);
};

namespace {

// A body this large is handed to the socket as it is, shared with whoever else holds it (the file
// cache, other answers of the same file), not copied behind its head.
constexpr qsizetype kSharedBodyFrom = 64 * 1024;
constexpr int kSystemSendBuffer = 256 * 1024;
// Freed this much, the heap gives its free pages back to the system at the next sweep.
constexpr qint64 kTrimAfterBytes = 8 << 20;
// What a client told the places are taken is asked to wait before it comes again.
constexpr int kRetryAfterSeconds = 5;
// As many connections as the system lets wait to be accepted: one that overflowed would bring its
// request only with a retransmission, seconds later.
constexpr int kListenBacklog = 4096;

THttpTableLimits tableLimits(const THttpLimits& l)
{
    THttpTableLimits t;
    t.Places = l.MaxConnections;
    t.IdleAfterMs = l.IdleAfterMs;
    t.UnheardMs = 2 * l.IdleAfterMs;
    return t;
}

THttpResponse comeBack()
{
    THttpResponse r;
    r.Status = 503;
    r.Headers.append({"Retry-After", QByteArray::number(kRetryAfterSeconds)});
    return r;
}

// What the system still holds of the answers sent to this peer, not yet taken by it.
int systemHolds(int descriptor)
{
    int unsent = 0;
    return ::ioctl(descriptor, SIOCOUTQ, &unsent) == 0 ? unsent : 0;
}

} // namespace

// The connections of one thread: each request is read, handed over and answered on it. A request
// that arrives on a connection with nothing in hand is served at once; one that came behind the
// last on the same connection waits its turn behind every other such connection, and each turn
// serves one request, so the sockets that became ready meanwhile are served between any two.
class THttpServerWorker : public QObject {
public:
    THttpServerWorker(THttpServer::Handler handler, const THttpLimits& limits)
        : handler_(std::move(handler))
        , limits_(limits)
        , table_(tableLimits(limits))
        , sweep_(this)
    {
        // One timer looks at every connection's time now and then, rather than a timer of each
        // connection started and stopped with every request.
        clock_.start();
        connect(&sweep_, &QTimer::timeout, this, [this] { expire(); });
        sweep_.start(std::clamp(limits_.CompleteMs / 8, 10, 250));
    }

    ~THttpServerWorker() override
    {
        const QHash<quint64, THttpConnection*> all = std::exchange(connections_, {});
        for (THttpConnection* c : all) {
            delete c->Socket;
            delete c;
        }
    }

    std::atomic<int> count_ = 0;

    void adopt(qintptr descriptor)
    {
        auto* c = new THttpConnection;
        c->Id = ++lastId_;
        c->Socket = new THttpSocket(int(descriptor), limits_.MaxRequestLine + limits_.MaxHeaders + limits_.MaxBody);
        c->Address = THttpTable::AddressKey(c->Socket->PeerAddress());
        // A request that came with the connection is in: the table's choice counts it.
        c->Socket->ReadNow();
        const qint64 now = clock_.elapsed();
        const THttpTable::TChoice choice = table_.Admit(c->Address, now, [this](quint64 id) {
            const THttpConnection* o = connections_.value(id);
            return o && o->Socket->BytesAvailable() == 0 && !platform::socketBytesWaiting(o->Socket->Descriptor());
        });
        if (choice.What == THttpTable::TWhat::Refuse) {
            // No place and no door: a request already here is told to come back, at once.
            if (c->Socket->BytesAvailable() > 0) {
                const QByteArray told = head(comeBack(), false);
                ::send(int(descriptor), told.constData(), size_t(told.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            delete c->Socket;
            delete c;
            return;
        }
        if (THttpConnection* o = connections_.value(choice.Free))
            evict(o);
        c->Door = choice.What == THttpTable::TWhat::Door;
        const int noDelay = 1; // answers go out whole, at once
        ::setsockopt(int(descriptor), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        // The system holds a bounded part of an answer for a peer, not megabytes: the rest waits
        // here, shared, and its pace is seen here.
        const int systemBuffer = kSystemSendBuffer;
        ::setsockopt(int(descriptor), SOL_SOCKET, SO_SNDBUF, &systemBuffer, sizeof systemBuffer);
        c->Reader = std::make_unique<THttpRequestReader>(limits_);
        c->LastActive = now;
        connections_.insert(c->Id, c);
        table_.Add(c->Id, c->Address, c->Door, now);
        count_ = int(connections_.size());
        const quint64 id = c->Id;
        c->Socket->OnReadable = [this, id] { arrived(id); };
        c->Socket->OnWritten = [this, id](qint64 n) { sent(id, n); };
        c->Socket->OnFailed = [this, id] {
            if (THttpConnection* c = connections_.value(id))
                drop(c);
        };
        // One told to come back has no time to wait for its request.
        c->Deadline = c->LastActive + (c->Door ? limits_.CompleteMs : limits_.IdleMs);
        // A request that came with the connection is served now, before the next turn of those
        // that were here first.
        if (c->Socket->BytesAvailable() > 0 || c->Socket->InputEnded())
            arrived(id);
    }

private:
    // Its place goes to a newcomer (see httptable.h): a request it has in hand is answered 503 if
    // the answer can leave at once; otherwise, and without one, the connection is closed.
    void evict(THttpConnection* c)
    {
        const quint64 id = c->Id;
        if (!c->Sending && c->Socket->BytesToWrite() == 0 && !c->Reader->Failed()) {
            c->Socket->ReadNow();
            const qint64 room = std::min<qint64>(c->Reader->Room(), c->Socket->BytesAvailable());
            const bool inHand = c->Busy || c->Queued || c->Reader->Complete()
                || (room > 0 && c->Reader->Append(c->Socket->Read(room)) == THttpRequestReader::State::Complete);
            if (inHand) {
                write(c, comeBack(), false, true);
                if (!alive(id))
                    return;
            }
        }
        drop(c);
    }

    // Whether the table sees a request in hand (see THttpTable::SetInHand).
    void mark(THttpConnection* c)
    {
        table_.SetInHand(c->Id, c->Busy || c->Queued || c->Reader->Complete() || c->Reader->Failed(), clock_.elapsed());
    }

    // Whether answers sent before still wait in the system for the peer to take them: their time
    // runs on, renewed only as the peer takes them.
    bool owes(THttpConnection* c)
    {
        if (c->Deadline == 0 || c->Unsent == 0)
            return false;
        c->Unsent = systemHolds(c->Socket->Descriptor());
        return c->Unsent > 0;
    }

    // Bytes moved: each buys its share of a second at the floor rate, up to `windowMs` ahead.
    void credit(THttpConnection* c, qint64 bytes, int windowMs)
    {
        if (c->Deadline == 0)
            return;
        const qint64 now = clock_.elapsed();
        const qint64 bought = bytes * 1000 / std::max(1, limits_.MinBytesPerSecond);
        c->Deadline = std::min(now + windowMs, c->Deadline + bought);
    }

    // New bytes on the socket, or the end of its input. A connection with a request or an answer
    // in hand, or a turn coming, leaves them there until then: what came before the end of the
    // input is answered.
    void arrived(quint64 id)
    {
        THttpConnection* c = connections_.value(id);
        if (c && !c->Busy && !c->Sending && !c->Queued)
            serve(c);
    }

    // Reads what the reader may take and hands one complete request to the handler.
    void serve(THttpConnection* c)
    {
        const bool wasStarted = c->Reader->Started();
        const qint64 room = std::min<qint64>(c->Reader->Room(), c->Socket->BytesAvailable());
        const QByteArray bytes = room > 0 ? c->Socket->Read(room) : QByteArray();
        if (!bytes.isEmpty())
            table_.Heard(c->Id);
        const THttpRequestReader::State state = c->Reader->Append(bytes);
        if (state == THttpRequestReader::State::Bad || state == THttpRequestReader::State::TooLarge) {
            // The rest of the bytes is never read: the connection ends with the answer.
            THttpResponse refused;
            refused.Status = state == THttpRequestReader::State::Bad ? 400 : 413;
            write(c, refused, false, true);
            return;
        }
        if (state == THttpRequestReader::State::Incomplete) {
            if (c->Socket->InputEnded() && c->Socket->BytesAvailable() == 0)
                return drop(c); // no more of it comes
            // The whole request must come within its time, however slowly it trickles in, unless
            // it keeps coming at the floor rate; a peer that has not taken its earlier answers gets
            // no fresh time with a new request.
            if (!wasStarted && c->Reader->Started())
                c->Deadline = owes(c) ? std::min(c->Deadline, clock_.elapsed() + limits_.CompleteMs)
                                      : clock_.elapsed() + limits_.CompleteMs;
            else if (c->Reader->Started())
                credit(c, bytes.size(), limits_.CompleteMs);
            return;
        }
        if (c->Door) {
            c->Reader->Take();
            write(c, comeBack(), false, true);
            return;
        }
        c->Busy = true;
        // A peer that has not taken its earlier answers keeps their time running.
        if (!owes(c))
            c->Deadline = 0;
        c->LastActive = clock_.elapsed();
        mark(c);
        auto x = std::make_shared<THttpExchange>();
        x->Request = c->Reader->Take();
        x->Peer = c->Socket->PeerAddress();
        // Listening on every address, an IPv4 browser comes as ::ffff:a.b.c.d: shown, and counted, as a.b.c.d.
        bool v4 = false;
        if (const quint32 a = x->Peer.toIPv4Address(&v4); v4)
            x->Peer = QHostAddress(a);
        x->Local = c->Socket->LocalAddress();
        x->Context = this;
        x->Gone = c->Gone;
        const quint64 id = c->Id;
        const bool keepAlive = x->Request.KeepAlive();
        const bool head = x->Request.Method == "HEAD";
        auto answered = std::make_shared<std::atomic_flag>();
        QPointer<THttpServerWorker> self(this);
        x->Reply = [self, id, keepAlive, head, answered](THttpResponse r) {
            if (answered->test_and_set() || !self)
                return;
            const int delay = r.DelayMs;
            auto send = [self, id, keepAlive, head, r = std::move(r)] {
                if (self)
                    if (THttpConnection* c = self->connections_.value(id))
                        self->write(c, r, keepAlive && !r.Close, !head);
            };
            // An answer given on this thread (a file, a refusal) goes out at once, without a
            // round through the event queue.
            if (delay <= 0 && QThread::currentThread() == self->thread())
                return send();
            QMetaObject::invokeMethod(self.data(), [self, send = std::move(send), delay] {
                if (!self)
                    return;
                if (delay > 0)
                    QTimer::singleShot(delay, self.data(), send);
                else
                    send();
            });
        };
        handler_(x);
    }

    // A HEAD request gets the head a GET would get, without the body. Handing bytes to the socket
    // may end the connection there and then (a peer that reset it): `c` is freed then, so no
    // caller touches it after this.
    static QByteArray head(const THttpResponse& r, bool keepAlive, qsizetype reserve = 0)
    {
        QByteArray out;
        out.reserve(320 + reserve);
        out += "HTTP/1.1 " + QByteArray::number(r.Status) + ' ' + HttpStatusText(r.Status) + "\r\n";
        out += "Content-Type: " + headerSafe(r.ContentType) + "\r\n";
        out += "Content-Length: " + QByteArray::number(r.Body.size()) + "\r\n";
        out += "Cache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\n"
               "X-Frame-Options: DENY\r\nContent-Security-Policy: frame-ancestors 'none'\r\n"
               "Referrer-Policy: same-origin\r\n"; // a token in a link never travels to another site
        for (const auto& [name, value] : r.Headers)
            out += headerSafe(name) + ": " + headerSafe(value) + "\r\n";
        out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        return out;
    }

    void write(THttpConnection* c, const THttpResponse& r, bool keepAlive, bool withBody)
    {
        const bool shared = withBody && r.Body.size() >= kSharedBodyFrom;
        QByteArray out = head(r, keepAlive, (withBody && !shared) ? r.Body.size() : 0);
        if (withBody && !shared)
            out += r.Body;
        const quint64 id = c->Id;
        const bool owed = owes(c);
        c->Busy = false;
        c->Sending = true;
        c->Last = !keepAlive; // after a last answer nothing more is read
        c->LastActive = clock_.elapsed();
        mark(c);
        // Renewed as the bytes leave (sent()): a slow reader keeps its answer while it reads. A
        // peer that has not taken the answers before gets no fresh time with this one: however
        // many requests it has in hand, it is cut when it falls below the floor rate.
        if (!owed)
            c->Deadline = c->LastActive + limits_.IdleMs;
        c->Writing = true;
        c->Socket->Write(out);
        if (shared && alive(id))
            c->Socket->Write(r.Body);
        if (!alive(id))
            return;
        c->Writing = false;
        if (c->Socket->BytesToWrite() == 0)
            finished(c);
    }

    // The socket handed `n` more bytes of an answer to the system.
    void sent(quint64 id, qint64 n)
    {
        THttpConnection* c = connections_.value(id);
        if (!c || !c->Sending)
            return;
        c->LastActive = clock_.elapsed();
        credit(c, n, limits_.IdleMs);
        if (!c->Writing && c->Socket->BytesToWrite() == 0)
            finished(c);
    }

    // The answer has left whole. A peer that does not read gets no further answer heaped onto
    // this one: the next request is read only now. One that came behind it meanwhile waits its
    // turn behind the other connections' (a client that pipelines gets one answer a turn).
    void finished(THttpConnection* c)
    {
        c->Sending = false;
        c->Unsent = -1; // the system may still hold part of it
        c->LastActive = clock_.elapsed();
        const bool more = c->Socket->BytesAvailable() > 0 || c->Reader->Started() || c->Reader->Complete() || c->Reader->Failed();
        if (c->Last || (!more && c->Socket->InputEnded()))
            return drop(c); // the bytes are out: the system sends them, then the end
        // The time of the answer runs on while the system holds it for the peer (expire()).
        if (c->Reader->Started())
            c->Deadline = std::min(c->Deadline, c->LastActive + limits_.CompleteMs);
        if (more) {
            c->Queued = true;
            mark(c);
            queue_.push_back(c->Id);
            if (!turnPosted_) {
                turnPosted_ = true;
                QMetaObject::invokeMethod(this, [this] { turn(); }, Qt::QueuedConnection);
            }
        }
    }

    // One request of the connection whose turn it is; then the event loop looks at every socket
    // again before the next turn.
    void turn()
    {
        turnPosted_ = false;
        while (!queue_.empty()) {
            const quint64 id = queue_.front();
            THttpConnection* c = connections_.value(id);
            queue_.pop_front();
            if (!c)
                continue;
            c->Queued = false;
            if (!c->Busy && !c->Sending)
                serve(c);
            if (alive(id))
                mark(c);
            break;
        }
        if (!queue_.empty() && !turnPosted_) {
            turnPosted_ = true;
            QMetaObject::invokeMethod(this, [this] { turn(); }, Qt::QueuedConnection);
        }
    }

    bool alive(quint64 id) const { return connections_.contains(id); }

    void drop(THttpConnection* c)
    {
        table_.Remove(c->Id);
        c->Gone->store(true);
        connections_.remove(c->Id);
        count_ = int(connections_.size());
        freed_ += c->Socket->BytesToWrite() + c->Socket->BytesAvailable();
        c->Socket->Abort();
        c->Socket->deleteLater(); // it may be inside its own report
        delete c;
    }

    void expire()
    {
        // Bytes leave the system's buffer as the peer reads them, long after they left the
        // socket here: that is progress too, and a reader on a slow link keeps its time by it.
        for (THttpConnection* c : std::as_const(connections_)) {
            if (c->Deadline == 0 || (!c->Sending && c->Unsent == 0))
                continue;
            int unsent = 0;
            if (::ioctl(int(c->Socket->Descriptor()), SIOCOUTQ, &unsent) != 0)
                continue;
            if (c->Unsent > unsent)
                credit(c, c->Unsent - unsent, limits_.IdleMs);
            c->Unsent = unsent;
            // All taken: a request with the handler has no time of its own.
            if (unsent == 0 && c->Busy && !c->Sending)
                c->Deadline = 0;
        }
        const qint64 now = clock_.elapsed();
        std::vector<THttpConnection*> late;
        for (THttpConnection* c : std::as_const(connections_))
            if (c->Deadline != 0 && now >= c->Deadline)
                late.push_back(c);
        for (THttpConnection* c : late) {
            // Cut with a reset: what the system still held for this peer is freed now, not
            // offered to it byte by byte for minutes.
            const linger reset{1, 0};
            ::setsockopt(int(c->Socket->Descriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            drop(c);
        }
#ifdef __GLIBC__
        // Answers cut off by the thousand leave the heap full of free pages the allocator would
        // otherwise keep.
        if (freed_ >= kTrimAfterBytes) {
            freed_ = 0;
            ::malloc_trim(0);
        }
#endif
    }

    THttpServer::Handler handler_;
    THttpLimits limits_;
    THttpTable table_;
    QElapsedTimer clock_;
    QTimer sweep_;
    QHash<quint64, THttpConnection*> connections_;
    std::deque<quint64> queue_; // connections whose next request waits its turn
    bool turnPosted_ = false;
    qint64 freed_ = 0;
    quint64 lastId_ = 0;
};

// Accepts on the first worker's thread and deals the connections out to the workers in turn; a
// flood of connects is taken in turns of the event loop, so it never holds that worker's own
// connections (base/netz/tcpannahme.h).
class THttpListener : public TTcpAnnahme {
public:
    explicit THttpListener(std::vector<THttpServerWorker*> workers)
        : workers_(std::move(workers))
    {}

    std::atomic<quint16> port_ = 0;

protected:
    void Uebernehmen(qintptr descriptor) override
    {
        THttpServerWorker* w = workers_[next_++ % workers_.size()];
        // On its own thread at once: its request is served before the next turn of a pipelining
        // connection there.
        if (w->thread() == QThread::currentThread())
            return w->adopt(descriptor);
        QMetaObject::invokeMethod(w, [w, descriptor] { w->adopt(descriptor); });
    }

private:
    const std::vector<THttpServerWorker*> workers_;
    size_t next_ = 0;
};

THttpServer::THttpServer(Handler handler, const THttpLimits& limits)
{
    const int count = std::max(1, limits.Threads);
    // The bounds hold per thread: each has its part of the connections and deals with its own.
    THttpLimits share = limits;
    share.MaxConnections = std::max(1, limits.MaxConnections / count);
    std::vector<THttpServerWorker*> workers;
    for (int i = 0; i < count; ++i) {
        auto thread = std::make_unique<QThread>();
        thread->setObjectName(QStringLiteral("http"));
        auto* w = new THttpServerWorker(handler, share);
        w->moveToThread(thread.get());
        thread->start();
        threads_.push_back(std::move(thread));
        workers_.push_back(w);
    }
    listener_ = new THttpListener(workers_);
    listener_->moveToThread(threads_.front().get());
}

THttpServer::~THttpServer()
{
    QMetaObject::invokeMethod(listener_, [l = listener_] { delete l; }, Qt::BlockingQueuedConnection);
    for (size_t i = 0; i < workers_.size(); ++i) {
        QMetaObject::invokeMethod(workers_[i], [w = workers_[i]] { delete w; }, Qt::BlockingQueuedConnection);
        threads_[i]->quit();
        threads_[i]->wait();
    }
}

bool THttpServer::Listen(const QHostAddress& address, quint16 port, QString* error)
{
    bool ok = false;
    QMetaObject::invokeMethod(listener_, [&] {
        listener_->setListenBacklogSize(kListenBacklog);
        ok = listener_->listen(address, port);
        if (ok)
            listener_->port_ = listener_->serverPort();
        else if (error)
            *error = NetzFehlerGrund(*listener_);
    }, Qt::BlockingQueuedConnection);
    return ok;
}

quint16 THttpServer::Port() const { return listener_->port_; }

void THttpServer::Close()
{
    QMetaObject::invokeMethod(listener_, [l = listener_] { l->close(); }, Qt::BlockingQueuedConnection);
}

int THttpServer::ConnectionCount() const
{
    int n = 0;
    for (const THttpServerWorker* w : workers_)
        n += w->count_;
    return n;
}
