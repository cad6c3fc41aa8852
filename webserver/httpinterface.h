#pragma once
// The pages of the web server: the front panels of the running main programs, relayed over the
// web link, the files of the web root and the home page that lists every panel. Nothing here
// waits: a page is answered when the panel's lines or the password check are in, and the waits
// the pages need are timers on the HTTP thread, so a panel that hangs holds up only its own pages.
// A request that changes something must come from a page of this server (actiontoken.h), and
// every request must name this server, so no other site's name can be made to reach it.

#include "webserver/actiontoken.h"
#include "webserver/settings.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class QHostAddress;
class QIODevice;
class TCredentialCheck;
class THttpExchange;
struct THttpRequest;
class TWebLinkServer;
struct TPageKit; // what a page needs once the panel's answer is in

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

    // The entry point of every request; called on the HTTP thread.
    void HTTPServerCommandGet(std::shared_ptr<THttpExchange> x);

    void SetSettings(const TServerSettings& settings);
    void SetLanguage(int index); // 0: German, pages in English for every other
    // Waits for the password checks in progress and starts none; before the HTTP server stops.
    void Stop();
    int FileChecks = 100; // 2 ms apart before an unknown path gets the home page

signals:
    void BrowserSeen(const QString& address); // emitted on the HTTP thread

private:
    struct TSession;
    std::shared_ptr<const TPageKit> kit() const;
    bool ownHost(const THttpRequest& request) const;
    TSession session(const THttpRequest& request) const;
    void dispatch(std::shared_ptr<THttpExchange> x);
    void fileOrHome(std::shared_ptr<THttpExchange> x, const QString& file, int checksLeft);
    void FrontplattePage(std::shared_ptr<THttpExchange> x);
    void ActionResponse(std::shared_ptr<THttpExchange> x);
    void SubmitResponse(std::shared_ptr<THttpExchange> x);
    void HomePage(std::shared_ptr<THttpExchange> x);
    void refuse(THttpExchange& x, int status, std::optional<int> clientNo = {}, std::optional<int> tab = {}) const;

    TWebLinkServer& link_;
    const QString webRoot_;
    QList<QByteArray> ownNames_; // this machine's names, lower case
    const TActionTokens tokens_;
    mutable QMutex mutex_; // guards kit_
    std::shared_ptr<const TPageKit> kit_;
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
