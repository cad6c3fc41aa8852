#pragma once
// The pages of the web server: the front panels of the running main programs, relayed over the
// web link, the files of the web root and the home page that lists every panel. Nothing here
// waits: a page is answered when the panel's lines or the password check are in, and the waits
// the pages need are timers on the HTTP threads, so a panel that hangs holds up only its own pages.
// A request that changes something must come from a page of this server (actiontoken.h), and
// every request must name this server, so no other site's name can be made to reach it. Files of
// the web root are kept in memory while they stay as they are on disk, and answered on the HTTP
// threads without a turn of their queues: they are the bulk of what browsers ask for.

#include "webserver/actiontoken.h"
#include "webserver/settings.h"

#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class QIODevice;
class TCredentialCheck;
class THttpExchange;
struct THttpRequest;
class TWebLinkServer;
struct TPageKit; // what a page needs once the panel's answer is in
struct TRefreshSeen;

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
    ~THttpInterface() override;

    // The entry point of every request; called on any of the HTTP threads, at once.
    void HTTPServerCommandGet(std::shared_ptr<THttpExchange> x);

    void SetSettings(const TServerSettings& settings);
    void SetLanguage(int index); // 0: German, 1: English, 2 and above: French
    // Waits for the password checks in progress and starts none; before the HTTP server stops.
    void Stop();
    const TCredentialCheck& Credentials() const { return *credentials_; }
    // How long a session lives unused, and after how long in use it is renewed (actiontoken.h).
    void SetSessionTimes(qint64 renewMs, qint64 lifetimeMs);
    // A picture a connected panel may still be writing is looked for this often, 2 ms apart, by
    // a timer, before it is not found; any other missing name is not found at once.
    int FileChecks = 100;
    static constexpr int DefaultRefreshSeconds = 5; // the panels' own default

signals:
    void BrowserSeen(const QString& address); // emitted on an HTTP thread

private:
    struct TSession;
    struct TCachedFile;
    std::shared_ptr<const TPageKit> kit() const;
    bool ownHost(const THttpRequest& request) const;
    TSession session(const THttpRequest& request);
    void seen(const QHostAddress& peer);
    void dispatch(std::shared_ptr<THttpExchange> x);
    bool announced(const QByteArray& rawPath) const;
    bool fromCache(THttpExchange& x, const QByteArray& key);
    void forgetUnused(); // with mutex_ held
    void file(std::shared_ptr<THttpExchange> x, const QByteArray& rawPath, int checksLeft);
    void notFound(THttpExchange& x) const;
    void FrontplattePage(std::shared_ptr<THttpExchange> x);
    void ActionResponse(std::shared_ptr<THttpExchange> x);
    void SubmitResponse(std::shared_ptr<THttpExchange> x);
    void HomePage(std::shared_ptr<THttpExchange> x);
    // An action (or, with `action` false, the detail page) that did not come from a page of ours.
    void refuse(THttpExchange& x, int status, std::optional<int> clientNo = {}, std::optional<int> tab = {}, bool action = true);

    TWebLinkServer& link_;
    const QString webRoot_;
    QList<QByteArray> ownNames_; // this machine's names, lower case
    std::unique_ptr<TActionTokens> tokens_;
    mutable QMutex mutex_; // guards kit_, files_ and the four below
    std::shared_ptr<const TPageKit> kit_;
    std::shared_ptr<TRefreshSeen> refresh_;
    QHash<QByteArray, std::shared_ptr<const TCachedFile>> files_; // by the raw path asked for
    qint64 fileBytes_ = 0;
    int rootFd_ = -1; // the web root (its canonical path), open: cached files are looked at from it
    QHash<QByteArray, std::shared_ptr<const TCachedFile>> inUse_; // files too large to keep, while answers send them
    QHostAddress lastSeen_;
    qint64 lastSeenAt_ = 0;
    std::unique_ptr<TCredentialCheck> credentials_;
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
