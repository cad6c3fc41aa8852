#pragma once
// The pages of the web server: the front panels of the running main programs, relayed over the
// web link, the files of the web root and the home page that lists every panel. Requests that
// talk to a panel run on a small pool of threads of their own (the web link answers them once
// the panel's lines arrive); the waits the pages need are timers on the HTTP thread.

#include "webserver/settings.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <memory>
#include <optional>

class QIODevice;
class THttpExchange;
class THttpResponse;
class TWebLinkServer;

// The browsers seen lately, oldest first, at most four.
class TRecentClients {
public:
    static constexpr int MaxEntries = 4;
    static constexpr int ExpiryMs = 15000; // one entry goes each time this passes

    void Add(const QString& address);
    void RemoveOldest();
    const QStringList& Entries() const { return entries_; }

private:
    QStringList entries_;
};

class THttpInterface : public QObject {
    Q_OBJECT
public:
    THttpInterface(TWebLinkServer& link, const QString& webRootPath, const TServerSettings& settings);
    ~THttpInterface() override; // waits for the requests still with a panel

    // The entry point of every request; called on the HTTP thread.
    void HTTPServerCommandGet(std::shared_ptr<THttpExchange> x);

    void SetSettings(const TServerSettings& settings);
    void SetLanguage(int index); // 0: German
    int FileChecks = 100;        // 2 ms apart before an unknown path gets the home page

signals:
    void BrowserSeen(const QString& address); // emitted on the HTTP thread

private:
    bool authorized(const THttpExchange& x) const;
    void fileOrHome(std::shared_ptr<THttpExchange> x, const QString& file, int checksLeft);
    void FrontplattePage(THttpExchange& x);
    void ActionResponse(THttpExchange& x);
    void SubmitResponse(THttpExchange& x);
    void HomePage(THttpExchange& x);
    void ReadPageFromFile(QByteArray& body, const QString& file) const;
    void errorPage(QByteArray& body) const;
    TServerSettings settings() const;

    TWebLinkServer& link_;
    QString webRoot_;
    mutable QMutex mutex_; // guards settings_ and language_
    TServerSettings settings_;
    int language_ = 0;
    QThreadPool pool_;
};

// Where a path of a request lies under the web root: the file, also when its name differs in
// the case of letters; empty when no file has that name; none for a path that leaves the root
// (dot segments, backslashes, control characters, a link pointing out).
std::optional<QString> WebRootFile(const QString& webRootPath, const QByteArray& rawPath);
// Text for HTML, every markup character escaped.
QByteArray HtmlEscaped(const QByteArray& text);
// A page template of the web root as the pages take it: its lines one after another, without
// their line ends.
void WebVorlageAnhaengen(QByteArray& Body, QIODevice& Datei);
