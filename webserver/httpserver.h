#pragma once
// The browsers' side of the web server: an HTTP/1.1 layer on a listening socket of its own, on
// threads of its own (THttpLimits::Threads; each connection stays on one). The handler is called
// on any of them. It holds the bounds of THttpLimits (sizes, times, connection count), hands
// each complete request to the handler and writes the answer whenever the handler gives it, also
// from another thread; an answer for a connection that has gone meanwhile is dropped. A client
// that half-closes gets the answers of every request it sent before (see httpsocket.h). No page of
// this server may be shown inside another site's frame: every answer says so. The places are
// shared evenly among the addresses (httptable.h): with every place taken, a newcomer from an
// address holding fewer than another takes one of that address's places; otherwise an idle
// place (THttpLimits::IdleAfterMs), or it is told to come back (503). A client that leaves its
// answers untaken is cut at the rate floor, whatever it has in hand.

#include "webserver/httprequest.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;
class THttpListener;
class THttpServerWorker;

struct THttpResponse {
    int Status = 200;
    QList<QPair<QByteArray, QByteArray>> Headers; // checked: no CR or LF reaches the wire
    QByteArray Body;
    QByteArray ContentType = "text/html; charset=utf-8";
    int DelayMs = 0; // the answer goes out this much later, by a timer
    bool Close = false; // the connection ends after this answer

    void Redirect(const QByteArray& location);
};

// One request in flight. Reply may be called once, from any thread.
class THttpExchange {
public:
    THttpRequest Request;
    QHostAddress Peer; // an IPv4 browser as IPv4, also on a dual-stack socket
    QHostAddress Local; // the address the browser reached, as it connected
    QObject* Context = nullptr; // lives on the server's thread: timers for the handler's waits
    std::function<void(THttpResponse)> Reply;
    // Set once the connection has gone: an answer would reach nobody, so work for it may be skipped.
    std::shared_ptr<const std::atomic<bool>> Gone;
};

class THttpServer : public QObject {
    Q_OBJECT
public:
    // Called on the server's thread for every complete request.
    using Handler = std::function<void(std::shared_ptr<THttpExchange>)>;

    THttpServer(Handler handler, const THttpLimits& limits = {});
    ~THttpServer() override; // closes every connection and stops the thread

    // All addresses when `address` is Any; port 0 takes a free one.
    bool Listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
    quint16 Port() const;
    void Close();
    int ConnectionCount() const;

private:
    std::vector<std::unique_ptr<QThread>> threads_;
    std::vector<THttpServerWorker*> workers_; // one on each thread
    THttpListener* listener_ = nullptr;       // on the first thread
};

QByteArray HttpStatusText(int status);
