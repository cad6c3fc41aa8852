#pragma once
// The web link: the line protocol over which the server talks to the front panels of running
// main programs. Each panel holds one TCP connection to 127.0.0.1; the server proves the peer
// (platform/peercheck.h), identifies it and gives it a client number, asks it for page content,
// relays operator actions and announces the shutdown. Every connection lives on one network
// thread, event-driven; the exchanges of one connection are queued behind each other, so the
// keep-alive never falls inside a message and a slow panel holds up only its own pages. No thread
// waits for a panel: a browser's request is answered when the panel's reply is in, and a panel
// holds only a few of them (TWebLinkLimits::MaxWaiting), each for a bounded time.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QThread;
class TWebLinkWorker;

// Bounds on what a panel may send and how long it may take; tests shorten the times.
struct TWebLinkLimits {
    int PeerCheckMs = 2000;
    int LineMs = 8000; // for each line of a reply, and for a browser's request waiting its turn
    int PageMs = 30000;
    int MaxPageLines = 100000;
    int MaxLineBytes = 64 * 1024;
    qint64 MaxPageBytes = 16 * 1024 * 1024;
    int KeepAliveMs = 500;
    int MaxUncheckedConnections = 64; // beyond that the oldest connection still unproven goes
    int MaxWaiting = 8;    // browsers' requests one panel holds, the one in hand included
    int MaxJoined = 64;    // browsers that share one page request of a panel
};

struct TPanelInfo {
    int ClientNo = 0;
    QString Name;
};

// What came of a browser's request to a panel. Busy: the panel holds as many requests as it may,
// or this one waited its turn too long; Failed: the panel is unknown or gone, too slow or out of
// bounds with its reply.
enum class TPanelAnswer { Ok, Failed, Busy };

struct TPageReply {
    TPanelAnswer Answer = TPanelAnswer::Failed;
    QByteArray Body;
};

class TWebLinkServer : public QObject {
    Q_OBJECT
public:
    // webRootPath is sent in every handshake: absolute, '/' separators, ending in '/'.
    TWebLinkServer(const QString& webRootPath, const QByteArray& token, const TWebLinkLimits& limits = {});
    ~TWebLinkServer() override; // closes every connection (what waits is failed) and stops the network thread

    // Listens on 127.0.0.1 (port 0: any free one).
    bool Listen(quint16 port, QString* error = nullptr);
    quint16 Port() const;

    // The calls below come from any thread and return at once; `done` runs on the network thread
    // once the exchange is over, and never holds up another panel. A panel is found by its client
    // number.
    // Page request: the HTML lines of tab `tab`, or of one element when `control` names it. Asked
    // again while the same request waits its turn, both are answered by one page.
    void FPLContent(int clientNo, int tab, const QByteArray& control, std::function<void(TPageReply)> done);
    // "Action!": Ok once the lines are written to the panel.
    void Action(int clientNo, const QByteArray& control, const QByteArray& action, std::function<void(TPanelAnswer)> done);
    // The panels in the order they connected, as last seen, at once (home page); behind it the
    // handshake with assignment goes to every panel not busy with a request, so each writes a
    // fresh picture and the next list has its fresh name. A hung panel never delays the list.
    void HandshakeAll(std::function<void(QList<TPanelInfo>)> done);
    // Whether a panel of this number is connected: its pictures ("<n>.*" in "TempFiles") may be
    // on their way. Any thread.
    bool Publishes(int clientNo) const;
    // Whether a connected panel has announced a picture of this name in "TempFiles" (decoded,
    // lower case): its thumbnail "<n>.jpg", or a name its last pages link. Any thread.
    bool Announces(const QByteArray& name) const;
    // For a number no connected panel holds: the number of the connected panel of the same
    // program (the same executable and arguments) that has the name it had last (a panel started
    // again gets a new number); none when there is no such panel, or the program is not known.
    std::optional<int> Successor(int clientNo) const;
    // Takes no new panels, then "ShutDown!" to every panel; returns once written, or after waitMs.
    void ShutDown(int waitMs = 1000);

    int LastClientNo() const;
    int PanelCount() const; // connections past their connect handshake
    // The list of connected applications, as the window shows it.
    QStringList Applications() const;

signals:
    // Applications() has changed; emitted on the network thread, so receivers on other threads
    // get it queued and read the list then.
    void ApplicationsChanged();

private:
    template <typename F> void onNetworkThread(F work);

    std::unique_ptr<QThread> thread_;
    TWebLinkWorker* worker_ = nullptr; // lives on thread_
};
