#pragma once
// The web link: the line protocol over which the server talks to the front panels of running
// main programs. Each panel holds one TCP connection to 127.0.0.1; the server proves the peer
// (platform/peercheck.h), identifies it and gives it a client number, asks it for page content,
// relays operator actions and announces the shutdown. Every connection lives on one network
// thread, event-driven; the exchanges of one connection are queued behind each other, so the
// keep-alive never falls inside a message and a slow panel holds up only its own pages.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QThread;
class TWebLinkWorker;

// Bounds on what a panel may send and how long it may take; tests shorten the times.
struct TWebLinkLimits {
    int PeerCheckMs = 2000;
    int LineMs = 8000; // for each line of a reply
    int PageMs = 30000;
    int MaxPageLines = 100000;
    int MaxLineBytes = 64 * 1024;
    qint64 MaxPageBytes = 16 * 1024 * 1024;
    int KeepAliveMs = 500;
    int MaxUncheckedConnections = 64; // beyond that the oldest connection still unproven goes
};

struct TPanelInfo {
    int ClientNo = 0;
    QString Name;
};

class TWebLinkServer : public QObject {
    Q_OBJECT
public:
    // webRootPath is sent in every handshake: absolute, '/' separators, ending in '/'.
    TWebLinkServer(const QString& webRootPath, const QByteArray& token, const TWebLinkLimits& limits = {});
    ~TWebLinkServer() override; // closes every connection and stops the network thread

    // Listens on 127.0.0.1 (port 0: any free one).
    bool Listen(quint16 port, QString* error = nullptr);
    quint16 Port() const;

    // The calls below come from any thread but the network thread and return when the exchange
    // is over. A panel is found by its client number.
    // Page request: the HTML lines of tab `tab`, or of one element when `control` names it;
    // none when the panel is unknown, gone, too slow or answers outside the bounds.
    std::optional<QByteArray> FPLContent(int clientNo, int tab, const QByteArray& control);
    // "Action!": false when the panel is unknown or its connection closed.
    bool Action(int clientNo, const QByteArray& control, const QByteArray& action);
    // The handshake with assignment with every panel in the order they connected (home page);
    // none when one of them fails.
    std::optional<QList<TPanelInfo>> HandshakeAll();
    // "ShutDown!" to every panel; returns once written, or after waitMs.
    void ShutDown(int waitMs = 1000);

    int LastClientNo() const;
    int PanelCount() const; // connections past their connect handshake

signals:
    // The list of connected applications; emitted on the network thread, so receivers on
    // other threads get them queued.
    void ApplicationAdded(const QString& name);
    void ApplicationsCleared();

private:
    friend class TWebLinkWorker;
    std::unique_ptr<QThread> thread_;
    TWebLinkWorker* worker_ = nullptr; // lives on thread_
};
