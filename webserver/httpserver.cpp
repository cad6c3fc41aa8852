#include "webserver/httpserver.h"

#include "base/netz/netzfehler.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <future>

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
    QTcpSocket* Socket = nullptr;
    std::unique_ptr<THttpRequestReader> Reader;
    qint64 Deadline = 0; // on the worker's clock; 0: none (the request is with the handler)
    bool Busy = false; // a request is with the handler
    qint64 LastActive = 0;
    std::shared_ptr<std::atomic<bool>> Gone = std::make_shared<std::atomic<bool>>(false);
};

// The connections of one thread: each request is read, handed over and answered on it.
class THttpServerWorker : public QObject {
public:
    THttpServerWorker(THttpServer::Handler handler, const THttpLimits& limits)
        : handler_(std::move(handler))
        , limits_(limits)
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
            c->Socket->disconnect(this);
            c->Socket->abort();
            delete c->Socket;
            delete c;
        }
    }

    std::atomic<int> count_ = 0;

    void adopt(qintptr descriptor)
    {
        auto* c = new THttpConnection;
        c->Id = ++lastId_;
        c->Socket = new QTcpSocket;
        if (!c->Socket->setSocketDescriptor(descriptor)) {
            delete c->Socket;
            delete c;
            return;
        }
        // Full: the connection that has waited longest without a request in hand makes room; an
        // address that holds more than its share gives up one of its own.
        if (connections_.size() >= limits_.MaxConnections) {
            const QHostAddress from = c->Socket->peerAddress();
            const int share = std::max(1, limits_.MaxConnections / 4);
            int own = 0;
            for (THttpConnection* o : std::as_const(connections_))
                own += o->Socket->peerAddress() == from;
            THttpConnection* oldest = nullptr;
            for (THttpConnection* o : std::as_const(connections_))
                if ((own < share || o->Socket->peerAddress() == from)
                    && (!oldest || (oldest->Busy && !o->Busy)
                        || (oldest->Busy == o->Busy && o->LastActive < oldest->LastActive)))
                    oldest = o;
            if (oldest)
                drop(oldest);
        }
        c->Socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); // answers go out whole, at once
        c->Socket->setReadBufferSize(limits_.MaxRequestLine + limits_.MaxHeaders + limits_.MaxBody);
        c->Reader = std::make_unique<THttpRequestReader>(limits_);
        c->LastActive = clock_.elapsed();
        connections_.insert(c->Id, c);
        count_ = int(connections_.size());
        const quint64 id = c->Id;
        connect(c->Socket, &QTcpSocket::readyRead, this, [this, id] { read(id); });
        connect(c->Socket, &QTcpSocket::bytesWritten, this, [this, id] { sent(id); });
        connect(c->Socket, &QTcpSocket::disconnected, this, [this, id] {
            if (THttpConnection* c = connections_.value(id))
                drop(c);
        });
        c->Deadline = c->LastActive + limits_.IdleMs;
    }

private:
    void read(quint64 id)
    {
        THttpConnection* c = connections_.value(id);
        if (!c || c->Busy || c->Socket->bytesToWrite() > 0)
            return; // the rest waits in the socket until the answer is out
        const bool wasStarted = c->Reader->Started();
        const THttpRequestReader::State state = c->Reader->Append(c->Socket->readAll());
        if (state == THttpRequestReader::State::Bad || state == THttpRequestReader::State::TooLarge) {
            // The rest of the bytes is never read: the connection ends with the answer.
            THttpResponse refused;
            refused.Status = state == THttpRequestReader::State::Bad ? 400 : 413;
            write(c, refused, false, true);
            return;
        }
        if (state == THttpRequestReader::State::Incomplete) {
            // The whole request must come within its time, however slowly it trickles in.
            if (!wasStarted && c->Reader->Started())
                c->Deadline = clock_.elapsed() + limits_.CompleteMs;
            return;
        }
        c->Busy = true;
        c->Deadline = 0;
        c->LastActive = clock_.elapsed();
        auto x = std::make_shared<THttpExchange>();
        x->Request = c->Reader->Take();
        x->Peer = c->Socket->peerAddress();
        // Listening on every address, an IPv4 browser comes as ::ffff:a.b.c.d: shown, and counted, as a.b.c.d.
        bool v4 = false;
        if (const quint32 a = x->Peer.toIPv4Address(&v4); v4)
            x->Peer = QHostAddress(a);
        x->Local = c->Socket->localAddress();
        x->Context = this;
        x->Gone = c->Gone;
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
    // may end the connection there and then (a peer that reset it): `c` is freed then, and false
    // says so, so no caller touches it again.
    bool write(THttpConnection* c, const THttpResponse& r, bool keepAlive, bool withBody)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.Status) + ' ' + HttpStatusText(r.Status) + "\r\n";
        out += "Content-Type: " + headerSafe(r.ContentType) + "\r\n";
        out += "Content-Length: " + QByteArray::number(r.Body.size()) + "\r\n";
        out += "Cache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\n"
               "X-Frame-Options: DENY\r\nContent-Security-Policy: frame-ancestors 'none'\r\n"
               "Referrer-Policy: same-origin\r\n"; // a token in a link never travels to another site
        for (const auto& [name, value] : r.Headers)
            out += headerSafe(name) + ": " + headerSafe(value) + "\r\n";
        out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        if (withBody)
            out += r.Body;
        const quint64 id = c->Id;
        c->Busy = !keepAlive; // after a last answer nothing more is read
        c->LastActive = clock_.elapsed();
        c->Deadline = c->LastActive
                    + (keepAlive && !c->Reader->Started() ? limits_.IdleMs : limits_.CompleteMs);
        c->Socket->write(out);
        if (!alive(id))
            return false;
        c->Socket->flush(); // now, not at the next turn of the event loop
        if (!alive(id))
            return false;
        if (!keepAlive) {
            c->Socket->disconnectFromHost(); // after the bytes are out; it may drop `c` at once
            return false;
        }
        // A peer that does not read gets no further answer heaped onto this one: the next
        // request is read once this answer has left (sent()), within the idle time.
        if (c->Socket->bytesToWrite() > 0) {
            c->Deadline = c->LastActive + limits_.IdleMs;
            return true;
        }
        readOn(c);
        return true;
    }

    // What came while the request was in hand waits in the socket or the reader: read on then.
    // Without it the next request's bytes announce themselves.
    void readOn(THttpConnection* c)
    {
        if (c->Socket->bytesAvailable() > 0 || c->Reader->Started() || c->Reader->Complete()) {
            const quint64 id = c->Id;
            QMetaObject::invokeMethod(this, [this, id] { read(id); }, Qt::QueuedConnection);
        }
    }

    // The socket handed more of an answer to the system.
    void sent(quint64 id)
    {
        THttpConnection* c = connections_.value(id);
        if (!c || c->Busy || c->Socket->bytesToWrite() > 0)
            return;
        c->LastActive = clock_.elapsed();
        c->Deadline = c->LastActive + (c->Reader->Started() ? limits_.CompleteMs : limits_.IdleMs);
        readOn(c);
    }

    bool alive(quint64 id) const { return connections_.contains(id); }

    void drop(THttpConnection* c)
    {
        c->Gone->store(true);
        connections_.remove(c->Id);
        count_ = int(connections_.size());
        c->Socket->disconnect(this);
        c->Socket->abort();
        c->Socket->deleteLater();
        delete c;
    }

    void expire()
    {
        const qint64 now = clock_.elapsed();
        std::vector<THttpConnection*> late;
        for (THttpConnection* c : std::as_const(connections_))
            if (c->Deadline != 0 && now >= c->Deadline)
                late.push_back(c);
        for (THttpConnection* c : late)
            drop(c);
    }

    THttpServer::Handler handler_;
    THttpLimits limits_;
    QElapsedTimer clock_;
    QTimer sweep_;
    QHash<quint64, THttpConnection*> connections_;
    quint64 lastId_ = 0;
};

// Accepts on the first worker's thread and deals the connections out to the workers in turn.
class THttpListener : public QTcpServer {
public:
    explicit THttpListener(std::vector<THttpServerWorker*> workers)
        : workers_(std::move(workers))
    {}

    std::atomic<quint16> port_ = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        THttpServerWorker* w = workers_[next_++ % workers_.size()];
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
