#include "webserver/httpserver.h"

#include "base/netzfehler.h"

#include <QDateTime>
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
    QTimer* Deadline = nullptr; // a child of the socket: both go together, also from their own signals
    bool Busy = false; // a request is with the handler
    qint64 LastActive = 0;
};

class THttpServerWorker : public QTcpServer {
public:
    THttpServerWorker(THttpServer::Handler handler, const THttpLimits& limits)
        : handler_(std::move(handler))
        , limits_(limits)
    {}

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

    std::atomic<quint16> port_ = 0;
    std::atomic<int> count_ = 0;

protected:
    void incomingConnection(qintptr descriptor) override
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
        c->LastActive = QDateTime::currentMSecsSinceEpoch();
        c->Deadline = new QTimer(c->Socket);
        c->Deadline->setSingleShot(true);
        connections_.insert(c->Id, c);
        count_ = int(connections_.size());
        const quint64 id = c->Id;
        connect(c->Deadline, &QTimer::timeout, this, [this, id] {
            if (THttpConnection* c = connections_.value(id))
                drop(c);
        });
        connect(c->Socket, &QTcpSocket::readyRead, this, [this, id] { read(id); });
        connect(c->Socket, &QTcpSocket::disconnected, this, [this, id] {
            if (THttpConnection* c = connections_.value(id))
                drop(c);
        });
        c->Deadline->start(limits_.IdleMs);
    }

private:
    void read(quint64 id)
    {
        THttpConnection* c = connections_.value(id);
        if (!c || c->Busy)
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
                c->Deadline->start(limits_.CompleteMs);
            return;
        }
        c->Busy = true;
        c->Deadline->stop();
        c->LastActive = QDateTime::currentMSecsSinceEpoch();
        auto x = std::make_shared<THttpExchange>();
        x->Request = c->Reader->Take();
        x->Peer = c->Socket->peerAddress();
        // Listening on every address, an IPv4 browser comes as ::ffff:a.b.c.d: shown, and counted, as a.b.c.d.
        bool v4 = false;
        if (const quint32 a = x->Peer.toIPv4Address(&v4); v4)
            x->Peer = QHostAddress(a);
        x->Local = c->Socket->localAddress();
        x->Context = this;
        const bool keepAlive = x->Request.KeepAlive();
        const bool head = x->Request.Method == "HEAD";
        auto answered = std::make_shared<std::atomic_flag>();
        QPointer<THttpServerWorker> self(this);
        x->Reply = [self, id, keepAlive, head, answered](THttpResponse r) {
            if (answered->test_and_set() || !self)
                return;
            QMetaObject::invokeMethod(self.data(), [self, id, keepAlive, head, r = std::move(r)] {
                if (!self)
                    return;
                auto send = [self, id, keepAlive, head, r] {
                    if (self)
                        if (THttpConnection* c = self->connections_.value(id))
                            self->write(c, r, keepAlive && !r.Close, !head);
                };
                if (r.DelayMs > 0)
                    QTimer::singleShot(r.DelayMs, self.data(), send);
                else
                    send();
            });
        };
        handler_(x);
    }

    // A HEAD request gets the head a GET would get, without the body.
    void write(THttpConnection* c, const THttpResponse& r, bool keepAlive, bool withBody)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.Status) + ' ' + HttpStatusText(r.Status) + "\r\n";
        out += "Content-Type: " + headerSafe(r.ContentType) + "\r\n";
        out += "Content-Length: " + QByteArray::number(r.Body.size()) + "\r\n";
        out += "Cache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\n"
               "X-Frame-Options: DENY\r\nContent-Security-Policy: frame-ancestors 'none'\r\n";
        for (const auto& [name, value] : r.Headers)
            out += headerSafe(name) + ": " + headerSafe(value) + "\r\n";
        out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        if (withBody)
            out += r.Body;
        c->Socket->write(out);
        c->Busy = false;
        c->LastActive = QDateTime::currentMSecsSinceEpoch();
        if (!keepAlive) {
            c->Deadline->start(limits_.CompleteMs);
            c->Busy = true; // nothing more is read
            // After the bytes are out; it may drop `c` at once.
            c->Socket->disconnectFromHost();
            return;
        }
        c->Deadline->start(c->Reader->Started() ? limits_.CompleteMs : limits_.IdleMs);
        const quint64 id = c->Id;
        QMetaObject::invokeMethod(this, [this, id] { read(id); }, Qt::QueuedConnection);
    }

    void drop(THttpConnection* c)
    {
        connections_.remove(c->Id);
        count_ = int(connections_.size());
        c->Deadline->stop();
        c->Socket->disconnect(this);
        c->Socket->abort();
        c->Socket->deleteLater();
        delete c;
    }

    THttpServer::Handler handler_;
    THttpLimits limits_;
    QHash<quint64, THttpConnection*> connections_;
    quint64 lastId_ = 0;
};

THttpServer::THttpServer(Handler handler, const THttpLimits& limits)
    : thread_(std::make_unique<QThread>())
{
    thread_->setObjectName(QStringLiteral("http"));
    worker_ = new THttpServerWorker(std::move(handler), limits);
    worker_->moveToThread(thread_.get());
    thread_->start();
}

THttpServer::~THttpServer()
{
    QMetaObject::invokeMethod(worker_, [w = worker_] { delete w; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

bool THttpServer::Listen(const QHostAddress& address, quint16 port, QString* error)
{
    bool ok = false;
    QMetaObject::invokeMethod(worker_, [&] {
        ok = worker_->listen(address, port);
        if (ok)
            worker_->port_ = worker_->serverPort();
        else if (error)
            *error = NetzFehlerGrund(*worker_);
    }, Qt::BlockingQueuedConnection);
    return ok;
}

quint16 THttpServer::Port() const { return worker_->port_; }

void THttpServer::Close()
{
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->close(); }, Qt::BlockingQueuedConnection);
}

int THttpServer::ConnectionCount() const { return worker_->count_; }
