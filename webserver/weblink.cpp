#include "webserver/weblink.h"

#include "base/netz/netzfehler.h"
#include "base/netz/tcpannahme.h"
#include "platform/peercheck.h"
#include "platform/peerprogram.h"
#include "webserver/httprequest.h"
#include "webserver/linereader.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <vector>

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
// Follows every page; the panel skips empty lines looking for it, so it must not be empty.
const QByteArray kPageEnd = QByteArrayLiteral("OK");

bool hasLineBreak(const QByteArray& text) { return text.contains('\r') || text.contains('\n'); }

// One message on a connection: the lines the server writes at its start, and for those that wait
// for a reply, what it makes of the panel's lines.
struct TExchange {
    enum Kind { Connect, Assign, Refresh, Page, Write };
    Kind kind;
    QByteArray lines; // written as one piece, so nothing can fall between them
    QByteArray name;
    int clientNo = 0;
    int expected = -1; // page lines announced; -1 until the count line came
    int received = 0;
    QByteArray body;
    int step = 0;
    bool forBrowser = false; // counts against MaxWaiting; gives up when not begun within LineMs
    qint64 queuedAt = 0;
    std::function<void(TPanelAnswer, TExchange& x)> done;
    // Browsers that asked for the same page before it was begun: they get the same answer.
    std::vector<std::function<void(TPanelAnswer, TExchange& x)>> joined;

    void answer(TPanelAnswer a)
    {
        if (done)
            done(a, *this);
        for (auto& j : joined)
            j(a, *this);
    }
};

struct TConn {
    enum Phase { Checking, Connecting, Ready };
    TConn(QTcpSocket* s, const QByteArray& token, qsizetype maxLine)
        : socket(s)
        , reader(maxLine)
        , check(platform::PeerCheck::Role::Server, token)
    {}
    QTcpSocket* socket;
    TLineReader reader;
    platform::PeerCheck check;
    Phase phase = Checking;
    int clientNo = 0;
    QString name;
    QByteArray program; // who holds the other end (platform/peerprogram.h); empty when unknown
    std::deque<std::unique_ptr<TExchange>> queue; // front is the one running when `active`
    bool active = false;
    bool closed = false;
    int waiting = 0; // browsers' exchanges in the queue
    QTimer deadline;
    QElapsedTimer pageClock;
};

} // namespace

class TWebLinkWorker : public QObject {
public:
    TWebLinkWorker(TWebLinkServer& owner, const QString& webRoot, const QByteArray& token, const TWebLinkLimits& limits)
        : owner_(owner)
        , webRoot_(webRoot.toUtf8())
        , token_(token)
        , limits_(limits)
        , server_(this)
        , keepAlive_(this)
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
        connect(&keepAlive_, &QTimer::timeout, this, [this] { tick(); });
        clock_.start();
    }

    ~TWebLinkWorker() override
    {
        server_.close();
        for (auto& c : conns_)
            close(c.get(), false);
        conns_.clear();
    }

    bool listen(quint16 port, QString* error)
    {
        if (!server_.listen(QHostAddress::LocalHost, port)) {
            if (error)
                *error = NetzFehlerGrund(server_);
            return false;
        }
        port_ = server_.serverPort();
        keepAlive_.start(limits_.KeepAliveMs);
        return true;
    }

    void page(int clientNo, int tab, const QByteArray& control, std::function<void(TPageReply)> done)
    {
        auto x = exchange(TExchange::Page, QByteArrayLiteral("FPL=") + QByteArray::number(tab) + kCrLf + control + kCrLf,
                          [done = std::move(done)](TPanelAnswer answer, TExchange& x) {
                              done({answer, answer == TPanelAnswer::Ok ? x.body : QByteArray()});
                          });
        TConn* c = hasLineBreak(control) ? nullptr : lookup(clientNo);
        // Many browsers polling one panel cost it one page: a request joins the same one that
        // waits, not yet begun, so its answer is still built after the request came.
        if (c)
            for (auto it = c->queue.begin() + (c->active ? 1 : 0); it != c->queue.end(); ++it)
                if ((*it)->kind == TExchange::Page && (*it)->forBrowser && (*it)->lines == x->lines
                    && int((*it)->joined.size()) < limits_.MaxJoined)
                    return (*it)->joined.push_back(std::move(x->done));
        forBrowser(c, std::move(x));
    }

    void action(int clientNo, const QByteArray& control, const QByteArray& action, std::function<void(TPanelAnswer)> done)
    {
        auto x = exchange(TExchange::Write, "Action!" + kCrLf + control + kCrLf + action + kCrLf,
                          [done = std::move(done)](TPanelAnswer answer, TExchange&) { done(answer); });
        forBrowser(hasLineBreak(control) || hasLineBreak(action) ? nullptr : lookup(clientNo), std::move(x));
    }

    void handshakeAll(std::function<void(QList<TPanelInfo>)> done)
    {
        QList<TPanelInfo> panels;
        std::vector<TConn*> idle;
        for (auto& c : conns_) {
            if (c->phase != TConn::Ready || c->closed)
                continue;
            panels.append({c->clientNo, c->name});
            // A panel busy with a browser's request is asked next time: asking it now would only
            // queue a handshake behind a page that may hang.
            if (!c->active && c->queue.empty())
                idle.push_back(c.get());
        }
        done(panels);
        for (TConn* c : idle)
            enqueue(c, handshake(TExchange::Assign, {}));
    }

    bool publishes(int clientNo) const
    {
        QMutexLocker lock(&appsMutex_);
        return open_.contains(clientNo);
    }

    bool announces(const QByteArray& name) const
    {
        QMutexLocker lock(&appsMutex_);
        if (const auto it = pictures_.constFind(name); it != pictures_.cend() && open_.contains(*it))
            return true;
        // The thumbnail "<n>.jpg" a panel writes after each handshake.
        const std::optional<int> n = name.endsWith(".jpg") ? ParseWireInteger(name.chopped(4)) : std::nullopt;
        return n && open_.contains(*n);
    }

    std::optional<int> successor(int clientNo) const
    {
        QMutexLocker lock(&appsMutex_);
        if (open_.contains(clientNo) || !names_.contains(clientNo))
            return std::nullopt;
        const QString name = names_.value(clientNo);
        const QByteArray program = programs_.value(clientNo);
        if (program.isEmpty())
            return std::nullopt; // another program's panel of the same title is no successor
        std::optional<int> found;
        for (int n : open_)
            if (names_.value(n) == name && programs_.value(n) == program && (!found || n > *found))
                found = n; // the latest of several with that name
        return found;
    }

    void shutDown(std::shared_ptr<std::promise<bool>> written)
    {
        server_.close(); // an ending server takes no new panels
        auto missing = std::make_shared<int>(0);
        for (auto& c : conns_)
            if (c->phase == TConn::Ready && !c->closed)
                ++*missing;
        if (*missing == 0)
            return written->set_value(true);
        for (auto& c : conns_)
            if (c->phase == TConn::Ready && !c->closed)
                enqueue(c.get(), exchange(TExchange::Write, "ShutDown!" + kCrLf, [missing, written](TPanelAnswer, TExchange&) {
                            if (--*missing == 0)
                                written->set_value(true);
                        }));
    }

    QStringList applications() const
    {
        QMutexLocker lock(&appsMutex_);
        return apps_;
    }

    quint16 port_ = 0;
    std::atomic<int> lastClientNo_{0};
    std::atomic<int> panels_{0};

private:
    static std::unique_ptr<TExchange> exchange(TExchange::Kind kind, QByteArray lines,
                                               std::function<void(TPanelAnswer, TExchange&)> done)
    {
        auto x = std::make_unique<TExchange>();
        x->kind = kind;
        x->lines = std::move(lines);
        x->done = std::move(done);
        return x;
    }

    std::unique_ptr<TExchange> handshake(TExchange::Kind kind, std::function<void(TPanelAnswer, TExchange&)> done)
    {
        return exchange(kind, "Name?" + kCrLf + webRoot_ + kCrLf, std::move(done));
    }

    // A browser's request: refused at once when the panel is unknown, busy when it holds as many
    // as it may.
    void forBrowser(TConn* c, std::unique_ptr<TExchange> x)
    {
        if (!c)
            return x->answer(TPanelAnswer::Failed);
        if (c->waiting >= limits_.MaxWaiting)
            return x->answer(TPanelAnswer::Busy);
        x->forBrowser = true;
        x->queuedAt = clock_.elapsed();
        ++c->waiting;
        enqueue(c, std::move(x));
    }

    void listApplication(const QString& name, bool clearFirst = false)
    {
        {
            QMutexLocker lock(&appsMutex_);
            if (clearFirst)
                apps_.clear();
            else
                apps_.append(name);
        }
        emit owner_.ApplicationsChanged();
    }

    // The last open panel with that number: the one accepted most recently wins.
    TConn* lookup(int clientNo)
    {
        for (auto it = conns_.rbegin(); it != conns_.rend(); ++it)
            if ((*it)->clientNo == clientNo && (*it)->phase == TConn::Ready && !(*it)->closed)
                return it->get();
        return nullptr;
    }

    bool heldByOther(const TConn* self, int number) const
    {
        for (const auto& c : conns_)
            if (c.get() != self && !c->closed && c->clientNo == number)
                return true;
        return false;
    }

    // A panel without a number, or claiming one another open connection holds (an old panel
    // after a server restart), gets the next number no open connection holds.
    int assign(const TConn* self, int claimed)
    {
        if (claimed != 0 && !heldByOther(self, claimed))
            return claimed;
        int n = ++lastClientNo_;
        while (heldByOther(self, n))
            n = ++lastClientNo_;
        return n;
    }

    void accept()
    {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            dropOldestUnchecked();
            // A request goes out as several short lines: without this each waits for the panel's ack.
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            auto owned = std::make_unique<TConn>(s, token_, limits_.MaxLineBytes);
            TConn* c = owned.get();
            conns_.push_back(std::move(owned));
            c->deadline.setSingleShot(true);
            connect(&c->deadline, &QTimer::timeout, this, [this, c] { close(c); });
            connect(s, &QTcpSocket::readyRead, this, [this, c] { readable(c); });
            connect(s, &QTcpSocket::disconnected, this, [this, c] { close(c); });
            connect(s, &QTcpSocket::errorOccurred, this, [this, c] { close(c); });
            c->deadline.start(limits_.PeerCheckMs);
            write(c, c->check.firstLine() + kCrLf);
        }
    }

    void dropOldestUnchecked()
    {
        int unchecked = 0;
        for (auto& c : conns_)
            unchecked += c->phase == TConn::Checking && !c->closed;
        if (unchecked < limits_.MaxUncheckedConnections)
            return;
        // A stranger goes before a panel that announced itself, so strangers push out each other.
        for (const bool announcedToo : {false, true})
            for (auto& c : conns_)
                if (c->phase == TConn::Checking && !c->closed && (announcedToo || !c->check.announced()))
                    return close(c.get());
    }

    void write(TConn* c, const QByteArray& bytes)
    {
        if (!c->closed && c->socket->write(bytes) != bytes.size())
            close(c);
    }

    void readable(TConn* c)
    {
        if (c->closed)
            return;
        c->reader.Append(c->socket->readAll());
        QByteArray line;
        while (!c->closed && c->reader.Next(line))
            take(c, line);
        if (!c->closed && c->reader.Overlong())
            close(c);
    }

    void take(TConn* c, const QByteArray& line)
    {
        if (c->phase == TConn::Checking) {
            const bool announced = c->check.announced();
            const QByteArray answer = c->check.take(line);
            if (c->check.state() == platform::PeerCheck::State::Waiting) {
                // Only an announcing line leaves the check waiting. A panel that holds the token
                // (a right one) is waited for as long as a starved machine may take to answer; a
                // wrong one leaves it a stranger's time.
                if (c->check.announced() && !announced)
                    c->deadline.start(std::max(limits_.PeerCheckMs, platform::PeerCheck::AnnouncedTimeoutMs));
                return;
            }
            if (c->check.state() != platform::PeerCheck::State::Passed)
                return close(c);
            c->deadline.stop();
            c->phase = TConn::Connecting;
            // Once, for a proven peer: which program it is, so only its own successor takes
            // the pages of a panel that has gone.
            c->program = platform::localPeerProgram(c->socket->peerAddress().toIPv4Address(), c->socket->peerPort(),
                                                    c->socket->localAddress().toIPv4Address(), c->socket->localPort());
            write(c, answer + kCrLf);
            if (!c->closed)
                enqueue(c, handshake(TExchange::Connect, {}));
            return;
        }
        if (!c->active)
            return; // nothing asked: a stray line, dropped
        TExchange& x = *c->queue.front();
        switch (x.kind) {
        case TExchange::Page:
            return takePageLine(c, x, line);
        default:
            return takeHandshakeLine(c, x, line);
        }
    }

    void takeHandshakeLine(TConn* c, TExchange& x, const QByteArray& line)
    {
        if (x.step++ == 0) {
            x.name = line;
            return restartDeadline(c, x);
        }
        const std::optional<int> number = ParseWireInteger(line);
        if (!number || *number < 0)
            return fail(c);
        if (x.kind == TExchange::Refresh) {
            x.clientNo = *number;
        } else {
            x.clientNo = c->clientNo = assign(c, *number);
            c->name = QString::fromUtf8(x.name);
        }
        // The tables the browsers' threads read are set before the panel learns its number:
        // whatever the panel does next finds itself listed. A write that fails then closes a
        // panel that counts as connected, and close() takes it out again.
        if (x.kind == TExchange::Connect) {
            c->phase = TConn::Ready;
            ++panels_;
        }
        if (x.kind != TExchange::Refresh)
            noteNumbers();
        write(c, QByteArray::number(x.clientNo) + kCrLf);
        if (c->closed)
            return;
        if (x.kind == TExchange::Connect) {
            listApplication(c->name);
        } else if (x.kind == TExchange::Refresh) {
            listApplication(QString::fromUtf8(x.name));
        }
        finish(c, TPanelAnswer::Ok);
    }

    void takePageLine(TConn* c, TExchange& x, const QByteArray& line)
    {
        if (x.expected < 0) {
            const std::optional<int> n = ParseWireInteger(line);
            if (!n || *n > limits_.MaxPageLines)
                return fail(c);
            x.expected = std::max(*n, 0);
        } else {
            x.body += line;
            ++x.received;
            if (x.body.size() > limits_.MaxPageBytes)
                return fail(c);
        }
        if (x.received < x.expected)
            return restartDeadline(c, x);
        write(c, kPageEnd + kCrLf);
        notePictures(c->clientNo, x.body);
        finish(c, TPanelAnswer::Ok);
    }

    void restartDeadline(TConn* c, const TExchange& x)
    {
        qint64 ms = limits_.LineMs;
        if (x.kind == TExchange::Page)
            ms = std::min<qint64>(ms, limits_.PageMs - c->pageClock.elapsed());
        if (ms <= 0)
            return fail(c);
        c->deadline.start(int(ms));
    }

    void enqueue(TConn* c, std::unique_ptr<TExchange> x)
    {
        c->queue.push_back(std::move(x));
        pump(c);
    }

    void pump(TConn* c)
    {
        while (!c->closed && !c->active && !c->queue.empty()) {
            TExchange& x = *c->queue.front();
            write(c, x.lines);
            if (c->closed)
                return;
            if (x.kind == TExchange::Write) {
                c->socket->flush();
                finish(c, TPanelAnswer::Ok);
                continue;
            }
            c->active = true;
            c->pageClock.start();
            restartDeadline(c, x);
        }
    }

    void finish(TConn* c, TPanelAnswer answer)
    {
        if (c->closed)
            return; // close() has already failed what was queued
        std::unique_ptr<TExchange> x = std::move(c->queue.front());
        c->queue.pop_front();
        c->active = false;
        c->waiting -= x->forBrowser;
        c->deadline.stop();
        x->answer(answer);
        pump(c);
    }

    // Browsers' requests that have waited their turn too long give up; what runs stays.
    void expire(TConn* c)
    {
        std::vector<std::unique_ptr<TExchange>> late;
        const qint64 now = clock_.elapsed();
        for (auto it = c->queue.begin() + (c->active ? 1 : 0); it != c->queue.end();) {
            if ((*it)->forBrowser && now - (*it)->queuedAt >= limits_.LineMs) {
                late.push_back(std::move(*it));
                it = c->queue.erase(it);
                --c->waiting;
            } else {
                ++it;
            }
        }
        // Answered once the queue is in order again: an answer may queue the next request.
        for (auto& x : late)
            x->answer(TPanelAnswer::Busy);
    }

    // A reply that is wrong, too long or too late: answering on would mistake its remains for
    // the reply to the next request, so the panel is cut off and reconnects.
    void fail(TConn* c) { close(c); }

    void close(TConn* c, bool refresh = true)
    {
        if (c->closed)
            return;
        c->closed = true;
        c->deadline.stop();
        c->socket->disconnect(this);
        c->socket->abort();
        c->socket->deleteLater();
        c->waiting = 0;
        while (!c->queue.empty()) {
            std::unique_ptr<TExchange> x = std::move(c->queue.front());
            c->queue.pop_front();
            x->answer(TPanelAnswer::Failed);
        }
        const bool wasPanel = c->phase == TConn::Ready;
        if (wasPanel)
            noteNumbers();
        // Removed once the current event is handled: a caller up the stack may still hold it.
        QMetaObject::invokeMethod(this, [this] { reap(); }, Qt::QueuedConnection);
        if (!wasPanel)
            return;
        --panels_;
        if (!refresh)
            return;
        listApplication({}, true);
        for (auto& other : conns_)
            if (other->phase == TConn::Ready && !other->closed)
                enqueue(other.get(), handshake(TExchange::Refresh, {}));
    }

    // The numbers and names of the connected panels, for the browsers' threads.
    void noteNumbers()
    {
        QSet<int> open;
        QMutexLocker lock(&appsMutex_);
        for (const auto& c : conns_) {
            if (c->phase != TConn::Ready || c->closed)
                continue;
            open.insert(c->clientNo);
            names_.insert(c->clientNo, c->name);
            programs_.insert(c->clientNo, c->program);
        }
        pictures_.removeIf([&open](const auto& e) { return !open.contains(e.value()); });
        if (names_.size() > 4096) // numbers only grow: the oldest gone panels are forgotten
            names_.removeIf([&open, floor = lastClientNo_ - 4096](const auto& e) { return e.key() < floor && !open.contains(e.key()); });
        programs_.removeIf([this](const auto& e) { return !names_.contains(e.key()); });
        open_ = std::move(open);
    }

    // The pictures a page links under "TempFiles" (as "\\TempFiles\\<name>", also with '/'): a
    // browser's request for one of them is worth waiting for while the panel writes it.
    void notePictures(int clientNo, const QByteArray& page)
    {
        static const QByteArray folder = QByteArrayLiteral("TempFiles");
        QList<QByteArray> found;
        for (qsizetype at = page.indexOf(folder); at >= 0; at = page.indexOf(folder, at + folder.size())) {
            const qsizetype start = at + folder.size() + 1;
            if (at == 0 || (page[at - 1] != '\\' && page[at - 1] != '/') || start > page.size()
                || (page[start - 1] != '\\' && page[start - 1] != '/'))
                continue;
            qsizetype end = start;
            while (end < page.size() && end - start < 512 && !QByteArrayView("\"'<> \t?#)").contains(page[end]))
                ++end;
            if (end > start)
                found.append(PercentDecode(page.mid(start, end - start), false).toLower());
        }
        if (found.isEmpty())
            return;
        QMutexLocker lock(&appsMutex_);
        if (pictures_.size() + found.size() > 65536)
            pictures_.clear();
        for (const QByteArray& name : std::as_const(found))
            pictures_.insert(name, clientNo);
    }

    void reap()
    {
        std::erase_if(conns_, [](const std::unique_ptr<TConn>& c) { return c->closed; });
    }

    void tick()
    {
        for (size_t i = 0; i < conns_.size(); ++i) {
            TConn* c = conns_[i].get();
            if (c->phase != TConn::Ready || c->closed)
                continue;
            expire(c);
            if (!c->closed && !c->active && c->queue.empty())
                write(c, kCrLf);
        }
    }

    TWebLinkServer& owner_;
    const QByteArray webRoot_;
    const QByteArray token_;
    const TWebLinkLimits limits_;
    TTcpAnnahme server_; // newcomers in turns: a flood of connects never holds this thread
    QTimer keepAlive_;
    QElapsedTimer clock_;
    std::vector<std::unique_ptr<TConn>> conns_; // in the order they were accepted
    mutable QMutex appsMutex_; // guards the three below
    QStringList apps_; // the list of connected applications
    QSet<int> open_;   // numbers of the connected panels
    QHash<int, QString> names_; // the last name seen under each number handed out
    QHash<int, QByteArray> programs_; // and the program that held it
    QHash<QByteArray, int> pictures_; // names in "TempFiles" (decoded, lower case) the open panels' pages link
};

TWebLinkServer::TWebLinkServer(const QString& webRootPath, const QByteArray& token, const TWebLinkLimits& limits)
    : thread_(std::make_unique<QThread>())
{
    thread_->setObjectName(QStringLiteral("weblink"));
    worker_ = new TWebLinkWorker(*this, webRootPath, token, limits);
    worker_->moveToThread(thread_.get());
    thread_->start();
}

TWebLinkServer::~TWebLinkServer()
{
    QMetaObject::invokeMethod(worker_, [w = worker_] { delete w; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

bool TWebLinkServer::Listen(quint16 port, QString* error)
{
    bool ok = false;
    QMetaObject::invokeMethod(worker_, [&] { ok = worker_->listen(port, error); }, Qt::BlockingQueuedConnection);
    return ok;
}

quint16 TWebLinkServer::Port() const { return worker_->port_; }

int TWebLinkServer::LastClientNo() const { return worker_->lastClientNo_; }

int TWebLinkServer::PanelCount() const { return worker_->panels_; }

template <typename F> void TWebLinkServer::onNetworkThread(F work)
{
    if (QThread::currentThread() == thread_.get())
        work();
    else
        QMetaObject::invokeMethod(worker_, std::move(work));
}

void TWebLinkServer::FPLContent(int clientNo, int tab, const QByteArray& control, std::function<void(TPageReply)> done)
{
    onNetworkThread([w = worker_, clientNo, tab, control, done = std::move(done)]() mutable {
        w->page(clientNo, tab, control, std::move(done));
    });
}

void TWebLinkServer::Action(int clientNo, const QByteArray& control, const QByteArray& action,
                            std::function<void(TPanelAnswer)> done)
{
    onNetworkThread([w = worker_, clientNo, control, action, done = std::move(done)]() mutable {
        w->action(clientNo, control, action, std::move(done));
    });
}

void TWebLinkServer::HandshakeAll(std::function<void(QList<TPanelInfo>)> done)
{
    onNetworkThread([w = worker_, done = std::move(done)]() mutable { w->handshakeAll(std::move(done)); });
}

bool TWebLinkServer::Publishes(int clientNo) const { return worker_->publishes(clientNo); }

bool TWebLinkServer::Announces(const QByteArray& name) const { return worker_->announces(name); }

std::optional<int> TWebLinkServer::Successor(int clientNo) const { return worker_->successor(clientNo); }

QStringList TWebLinkServer::Applications() const { return worker_->applications(); }

void TWebLinkServer::ShutDown(int waitMs)
{
    Q_ASSERT(QThread::currentThread() != thread_.get());
    auto written = std::make_shared<std::promise<bool>>();
    auto future = written->get_future();
    QMetaObject::invokeMethod(worker_, [w = worker_, written] { w->shutDown(written); });
    future.wait_for(std::chrono::milliseconds(waitMs));
}
