#include "webserver/httpinterface.h"

#include "platform/descriptorbytes.h"
#include "webserver/credentials.h"
#include "webserver/httpserver.h"
#include "webserver/linereader.h"
#include "webserver/weblink.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* HomeHead =
    "<head><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" content=\"10\"><meta http-equiv=\"cache-control\" "
    "content=\"no-cache\"><script type=\"text/JavaScript\">function detectScrollbar(){if (navigator.appName == "
    "\"Microsoft Internet Explorer\") {window.name=document.body.scrollTop;}else "
    "{window.name=window.pageYOffset;}}function doScroll(){if (window.name) window.scrollTo(0, "
    "window.name);}</script></head><body onload=\"doScroll()\" onunload=\"detectScrollbar()\"><TITLE>";

bool hasControlChar(QByteArrayView t)
{
    for (char c : t)
        if (uchar(c) < 0x20 || c == 127)
            return true;
    return false;
}

std::optional<int> intParam(const QByteArray& query, const QByteArray& name)
{
    const std::optional<QByteArray> v = QueryValue(query, name);
    return v ? ParseWireInteger(*v) : std::nullopt;
}

// An action or form value sent from a page of another site is refused; a request naming no
// origin (typed in, or an older browser) passes.
bool foreignOrigin(const THttpRequest& r)
{
    const QByteArray host = r.Header("Host").value_or(QByteArray()).toLower();
    for (const char* name : {"Origin", "Referer"}) {
        const std::optional<QByteArray> v = r.Header(name);
        if (!v)
            continue;
        const QUrl url(QString::fromLatin1(*v));
        QByteArray authority = url.host().toLower().toLatin1();
        if (url.port() >= 0)
            authority += ':' + QByteArray::number(url.port());
        if (authority.isEmpty() || authority != host)
            return true;
    }
    return false;
}

QByteArray frontLocation(int clientNo, int tab)
{
    return "/Front?ClientNo=" + QByteArray::number(clientNo) + "&FPLNo=" + QByteArray::number(tab);
}

QByteArray realmOf(const QString& name)
{
    QByteArray r = name.toUtf8();
    r.replace('\\', "\\\\").replace('"', "\\\"");
    return r;
}

} // namespace

// A snapshot of what the pages show beside the panels' lines; a page answered late uses the one
// its request began with.
struct TPageKit {
    QString WebRoot;
    QString ServerName;
    int Language = 0; // 0 German, 1 English, 2 French

    const char* Text(const char* german, const char* english, const char* french) const
    {
        return Language == 0 ? german : Language == 1 ? english : french;
    }

    QByteArray Title() const { return "<TITLE>" + HtmlEscaped(ServerName.toUtf8()) + "</TITLE>"; }

    // The title, then the lines of the template "HTML/<name>.html" in the server's language
    // ("<name>.en.html", "<name>.fr.html"; the German one where that is missing) without line
    // breaks; a missing file adds nothing.
    QByteArray ReadPageFromFile(const char* name) const
    {
        QByteArray body = Title();
        const QString german = WebRoot + QStringLiteral("HTML/") + QLatin1String(name);
        QFile f(german + QLatin1String(Text(".html", ".en.html", ".fr.html")));
        if (Language != 0 && !f.exists())
            f.setFileName(german + QStringLiteral(".html"));
        if (f.open(QIODevice::ReadOnly))
            WebVorlageAnhaengen(body, f);
        return body;
    }

    QByteArray ErrorPage() const { return ReadPageFromFile("Error"); }

    // A page of the server's own, in its language.
    QByteArray ShortPage(const char* german, const char* english, const char* french, const QByteArray& more = {}) const
    {
        return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">" + Title() + "</head><body><p>"
             + QByteArray(Text(german, english, french)) + "</p>" + more + "</body></html>";
    }

    // What the browser gets when the panel could not answer: the error page; with 503 when the
    // panel is busy, so the browser may try again.
    void Failed(THttpResponse& r, TPanelAnswer answer) const
    {
        if (answer == TPanelAnswer::Busy) {
            r.Status = 503;
            r.Headers.append({"Retry-After", QByteArray("5")});
        }
        r.Body += ErrorPage();
    }
};

// The refresh interval each panel's pages ask for, so its error page comes back as often: a wall
// display returns to the panel once it is there again. Outlives the pages object: answers of the
// web link may come after it.
struct TRefreshSeen {
    QMutex Mutex;
    QHash<int, int> Seconds; // by client number

    int Of(int clientNo)
    {
        QMutexLocker lock(&Mutex);
        return Seconds.value(clientNo, THttpInterface::DefaultRefreshSeconds);
    }

    void Note(int clientNo, const QByteArray& page)
    {
        static const QByteArray marker = "http-equiv=\"refresh\" content=\"";
        const QByteArray head = page.left(4096).toLower();
        const qsizetype at = head.indexOf(marker);
        if (at < 0)
            return; // no refresh of its own: the interval stays as it was
        qsizetype end = at + marker.size();
        while (end < head.size() && head[end] >= '0' && head[end] <= '9' && end - at - marker.size() < 5)
            ++end;
        const int seconds = head.mid(at + marker.size(), end - at - marker.size()).toInt();
        if (seconds < 1 || seconds > 3600)
            return;
        QMutexLocker lock(&Mutex);
        if (Seconds.size() > 4096)
            Seconds.clear();
        Seconds.insert(clientNo, seconds);
    }
};

// A file of the web root as it was read: served again while the file keeps its identity, size
// and time of change.
struct THttpInterface::TCachedFile {
    QList<QByteArray> Names; // its path under the web root, name by name, in the file system's encoding
    QByteArray Bytes;
    QByteArray Type;
    struct stat Stamp {};
};

namespace {

constexpr qint64 kMaxCachedFile = 1 << 20;
constexpr qint64 kMaxCacheBytes = 32 << 20;

bool plainName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

// A plain file under the web root, opened name by name from the root: no link is followed on the
// way (a name swapped for a link fails), nothing waits on what is no plain file (a FIFO opens at
// once and is refused), and what is checked is the descriptor that is then read. -1 when it is no
// plain file there.
int openUnderRoot(const QString& root, const QList<QByteArray>& names, struct stat& out)
{
    if (names.isEmpty())
        return -1;
    int dir = ::open(QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (qsizetype i = 0; dir >= 0 && i < names.size(); ++i) {
        const QByteArray& name = names[i];
        const bool last = i == names.size() - 1;
        int next = -1;
        if (plainName(name))
            next = ::openat(dir, name.constData(),
                            (last ? O_RDONLY | O_NONBLOCK | O_NOCTTY : O_PATH | O_DIRECTORY)
                                | O_NOFOLLOW | O_CLOEXEC);
        ::close(dir);
        dir = next;
    }
    if (dir >= 0 && (::fstat(dir, &out) != 0 || !S_ISREG(out.st_mode))) {
        ::close(dir);
        dir = -1;
    }
    return dir;
}


// The stamp of a plain file under the open web root, its folders opened name by name as above and
// the file itself looked at without following a link: the few calls a served file costs to be
// known unchanged.
bool stampUnderRoot(int rootFd, const QList<QByteArray>& names, struct stat& out)
{
    if (rootFd < 0 || names.isEmpty())
        return false;
    int dir = rootFd;
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        const int next = plainName(names[i]) ? ::openat(dir, names[i].constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        if (dir != rootFd)
            ::close(dir);
        if (next < 0)
            return false;
        dir = next;
    }
    const bool found = plainName(names.last()) && ::fstatat(dir, names.last().constData(), &out, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISREG(out.st_mode);
    if (dir != rootFd)
        ::close(dir);
    return found;
}

bool sameStamp(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
        && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

QByteArray contentTypeOf(const QString& file)
{
    static const struct {
        const char* suffix;
        const char* type;
    } types[] = {
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"gif", "image/gif"},
        {"ico", "image/x-icon"},
        {"css", "text/css; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
    };
    const QString suffix = QFileInfo(file).suffix().toLower();
    for (const auto& t : types)
        if (suffix == QLatin1String(t.suffix))
            return t.type;
    return "application/octet-stream";
}

} // namespace

// The browser's session and the token its pages carry; a browser without one, or with one due
// for renewal, gets its new one with the answer.
struct THttpInterface::TSession {
    QByteArray Id;
    bool Fresh = false;
    QByteArray Token;

    void Reply(THttpExchange& x, THttpResponse r) const
    {
        if (Fresh)
            r.Headers.append({"Set-Cookie", TActionTokens::CookieFor(Id)});
        x.Reply(std::move(r));
    }

    // Answers `x` with a panel's page, the session's token in its links and forms.
    std::function<void(TPageReply)> PageAnswer(std::shared_ptr<THttpExchange> x, std::shared_ptr<const TPageKit> k) const
    {
        return [x = std::move(x), k = std::move(k), s = *this](TPageReply page) {
            THttpResponse r;
            if (page.Answer == TPanelAnswer::Ok)
                r.Body = TActionTokens::WithToken(page.Body, s.Token);
            else
                k->Failed(r, page.Answer);
            s.Reply(*x, r);
        };
    }
};

void TRecentClients::Add(const QString& address)
{
    if (entries_.contains(address))
        return;
    entries_.append(address);
    while (entries_.size() > MaxEntries)
        entries_.removeFirst();
}

void TRecentClients::RemoveOldest()
{
    if (!entries_.isEmpty())
        entries_.removeFirst();
}

QByteArray HtmlEscaped(const QByteArray& text)
{
    return QString::fromUtf8(text).toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;")).toUtf8();
}

std::optional<QString> WebRootFile(const QString& webRootPath, const QByteArray& rawPath)
{
    const QByteArray path = PercentDecode(rawPath, false);
    if (!path.startsWith('/') || path.contains('\\') || hasControlChar(path))
        return std::nullopt;
    const QList<QByteArray> segments = path.mid(1).split('/');
    for (const QByteArray& s : segments)
        if (s == ".." || s == ".")
            return std::nullopt;
    const QString root = QFileInfo(webRootPath).canonicalFilePath();
    if (root.isEmpty())
        return QString();
    auto inside = [&](const QString& file) -> std::optional<QString> {
        const QString canonical = QFileInfo(file).canonicalFilePath();
        if (canonical == root)
            return QString();
        if (!canonical.startsWith(root + QLatin1Char('/')))
            return std::nullopt;
        return QFileInfo(canonical).isFile() ? canonical : QString();
    };
    const QString exact = root + QString::fromUtf8(path);
    if (QFileInfo::exists(exact))
        return inside(exact);
    // Panels write "n.JPG" and link "n.jpg": a name missing in its case is looked up without it.
    QString at = root;
    for (const QByteArray& s : segments) {
        const QString name = QString::fromUtf8(s);
        const QStringList entries = QDir(at).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const auto match = std::find_if(entries.begin(), entries.end(),
                                        [&](const QString& e) { return e.compare(name, Qt::CaseInsensitive) == 0; });
        if (match == entries.end())
            return QString();
        at += QLatin1Char('/') + *match;
    }
    return inside(at);
}

THttpInterface::THttpInterface(TWebLinkServer& link, const QString& webRootPath, const TServerSettings& settings)
    : link_(link)
    , webRoot_(webRootPath)
    , tokens_(std::make_unique<TActionTokens>())
    , refresh_(std::make_shared<TRefreshSeen>())
    , credentials_(std::make_unique<TCredentialCheck>())
{
    const QString root = QFileInfo(webRoot_).canonicalFilePath();
    if (!root.isEmpty())
        rootFd_ = ::open(QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // The names a browser may use for this machine; any address works as well. Another name
    // would be a name of another site, pointed here to read our pages.
    const QByteArray host = QHostInfo::localHostName().toLower().toUtf8();
    const QByteArray domain = QHostInfo::localDomainName().toLower().toUtf8();
    ownNames_ << "localhost";
    if (!host.isEmpty()) {
        const QByteArray shortName = host.left(host.indexOf('.'));
        ownNames_ << host << shortName << shortName + ".local";
        if (!domain.isEmpty())
            ownNames_ << shortName + '.' + domain;
    }
    SetSettings(settings);
}

THttpInterface::~THttpInterface()
{
    if (rootFd_ >= 0)
        ::close(rootFd_);
}

void THttpInterface::Stop() { credentials_->Stop(); }

void THttpInterface::SetSettings(const TServerSettings& settings)
{
    credentials_->SetSettings(settings);
    QMutexLocker lock(&mutex_);
    auto k = std::make_shared<TPageKit>(kit_ ? *kit_ : TPageKit{webRoot_, {}, 0});
    k->ServerName = settings.ServerName;
    kit_ = std::move(k);
}

void THttpInterface::SetLanguage(int index)
{
    QMutexLocker lock(&mutex_);
    auto k = std::make_shared<TPageKit>(*kit_);
    k->Language = std::clamp(index, 0, 2);
    kit_ = std::move(k);
}

void THttpInterface::SetSessionTimes(qint64 renewMs, qint64 lifetimeMs)
{
    tokens_ = std::make_unique<TActionTokens>(renewMs, lifetimeMs);
}

std::shared_ptr<const TPageKit> THttpInterface::kit() const
{
    QMutexLocker lock(&mutex_);
    return kit_;
}

bool THttpInterface::ownHost(const THttpRequest& request) const
{
    const std::optional<QByteArray> host = request.Header("Host");
    if (!host)
        return true; // HTTP/1.0 without a name: nothing to rebind (HTTP/1.1 never gets here without one)
    QByteArray name = host->toLower();
    QByteArray port;
    if (name.startsWith('[')) {
        const qsizetype end = name.indexOf(']');
        if (end < 0)
            return false;
        port = name.mid(end + 1);
        if (!port.isEmpty() && !port.startsWith(':'))
            return false;
        name = name.mid(1, end - 1);
    } else if (const qsizetype colon = name.indexOf(':'); colon >= 0) {
        port = name.mid(colon);
        name = name.left(colon);
    }
    for (qsizetype i = 1; i < port.size(); ++i)
        if (port[i] < '0' || port[i] > '9')
            return false;
    if (name.endsWith('.'))
        name.chop(1);
    // An address names no site: no other site can be made to send it.
    return !QHostAddress(QString::fromLatin1(name)).isNull() || ownNames_.contains(name);
}

THttpInterface::TSession THttpInterface::session(const THttpRequest& request)
{
    const TActionTokens::TSession s = tokens_->PageSession(TActionTokens::SessionOf(request));
    return {s.Id, s.Fresh, s.Token};
}

// The window's list of browsers: an address asking again and again is handed over once a second,
// not with every picture.
void THttpInterface::seen(const QHostAddress& peer)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    {
        QMutexLocker lock(&mutex_);
        if (peer == lastSeen_ && now - lastSeenAt_ < 1000 && now >= lastSeenAt_)
            return;
        lastSeen_ = peer;
        lastSeenAt_ = now;
    }
    emit BrowserSeen(peer.toString());
}

void THttpInterface::HTTPServerCommandGet(std::shared_ptr<THttpExchange> x)
{
    if (!ownHost(x->Request)) {
        THttpResponse r;
        r.Status = 421;
        r.Body = kit()->ShortPage("Dieser Server kennt den Namen nicht, unter dem er gerufen wurde.",
                                  "This server does not know the name it was called by.",
                                  "Ce serveur ne connaît pas le nom sous lequel il a été appelé.");
        x->Reply(r);
        return;
    }
    const QByteArray authorization = x->Request.Header("Authorization").value_or(QByteArray());
    credentials_->Check(authorization, x->Peer, x->Context, [this, x](TLogin login) {
        if (login == TLogin::Accepted)
            return dispatch(x);
        const std::shared_ptr<const TPageKit> k = kit();
        THttpResponse r;
        if (login == TLogin::Busy) {
            // Too many credentials wait for their check: this one is not even looked at.
            r.Status = 503;
            r.Headers.append({"Retry-After", QByteArray::number(TCredentialCheck::RetryAfterSeconds)});
            r.Body = k->ShortPage("Zu viele Anmeldungen zugleich. Versuchen Sie es in einigen Sekunden wieder.",
                                  "Too many logins at once. Try again in a few seconds.",
                                  "Trop de connexions à la fois. Réessayez dans quelques secondes.");
            return x->Reply(r);
        }
        r.Status = 401;
        r.Headers.append({"WWW-Authenticate", "Basic realm=\"" + realmOf(k->ServerName) + "\", charset=\"UTF-8\""});
        // What a user who cancels the browser's prompt sees.
        r.Body = k->ShortPage("Für diese Seiten ist ein Passwort nötig. Laden Sie die Seite neu, um es einzugeben.",
                              "A password is required for these pages. Reload the page to enter it.",
                              "Un mot de passe est nécessaire pour ces pages. Rechargez la page pour le saisir.");
        x->Reply(r);
    }, x->Gone);
}

void THttpInterface::dispatch(std::shared_ptr<THttpExchange> x)
{
    seen(x->Peer);
    const QByteArray path = x->Request.RawPath();
    if (path == "/Front")
        return FrontplattePage(x);
    if (path == "/Details" || path == "/Submit") {
        if (foreignOrigin(x->Request)) {
            const bool readOnly = path == "/Details" && intParam(x->Request.RawQuery(), "Action") == 1;
            return refuse(*x, 403, {}, {}, !readOnly);
        }
        return path == "/Details" ? ActionResponse(x) : SubmitResponse(x);
    }
    if (path == "/")
        return HomePage(x);
    if (path == "/favicon.ico")
        return file(x, "/HTML/favicon.ico", 1); // the program's icon, as every browser asks for it
    file(x, path, FileChecks);
}

// A picture in "TempFiles" that a connected panel has announced (its thumbnail, written shortly
// after each handshake, or a name its page links): it may still be on its way.
bool THttpInterface::announced(const QByteArray& rawPath) const
{
    const QByteArray path = PercentDecode(rawPath, false).toLower();
    static const QByteArray folder = "/tempfiles/";
    return path.startsWith(folder) && path.size() > folder.size() && link_.Announces(path.mid(folder.size()));
}

bool THttpInterface::fromCache(THttpExchange& x, const QByteArray& key)
{
    std::shared_ptr<const TCachedFile> f;
    {
        QMutexLocker lock(&mutex_);
        forgetUnused();
        f = files_.value(key);
        if (!f)
            f = inUse_.value(key);
    }
    if (!f)
        return false;
    struct stat now {};
    if (!stampUnderRoot(rootFd_, f->Names, now) || !sameStamp(now, f->Stamp)) {
        QMutexLocker lock(&mutex_);
        if (files_.value(key) == f) {
            files_.remove(key);
            fileBytes_ -= f->Bytes.size();
        }
        if (inUse_.value(key) == f)
            inUse_.remove(key);
        return false;
    }
    THttpResponse r;
    r.Body = f->Bytes;
    r.ContentType = f->Type;
    x.Reply(std::move(r));
    return true;
}

// A file of the web root, from memory while it is unchanged. A missing picture a panel has
// announced gets a few more looks, by a timer; any other missing name is not found at once.
void THttpInterface::forgetUnused()
{
    // Bytes no answer shares any more are held by the entry alone.
    inUse_.removeIf([](const auto& entry) { return entry.value()->Bytes.isDetached(); });
}

void THttpInterface::file(std::shared_ptr<THttpExchange> x, const QByteArray& rawPath, int checksLeft)
{
    if (fromCache(*x, rawPath))
        return;
    const std::optional<QString> found = WebRootFile(webRoot_, rawPath);
    if (!found)
        return notFound(*x);
    if (found->isEmpty()) {
        if (checksLeft > 1 && announced(rawPath))
            return QTimer::singleShot(2, x->Context, [this, x, rawPath, checksLeft] { file(x, rawPath, checksLeft - 1); });
        return notFound(*x);
    }
    const QString root = QFileInfo(webRoot_).canonicalFilePath();
    if (root.isEmpty() || !found->startsWith(root + QLatin1Char('/')))
        return notFound(*x);
    auto f = std::make_shared<TCachedFile>();
    f->Names = QFile::encodeName(found->mid(root.size() + 1)).split('/');
    f->Type = contentTypeOf(*found);
    // Only the descriptor opened is read, and its stamp is taken before the bytes: a file
    // changed while it is read is read again next time.
    const int fd = openUnderRoot(root, f->Names, f->Stamp);
    if (fd < 0)
        return notFound(*x);
    f->Bytes = platform::readAllOf(fd, kMaxCachedFile);
    THttpResponse r;
    r.ContentType = f->Type;
    if (f->Bytes.size() > kMaxCachedFile) {
        // A large file is kept only while answers still send it: they all share its bytes, so
        // clients that read slowly, or not at all, hold one copy between them.
        f->Bytes += platform::readAllOf(fd);
        ::close(fd);
        r.Body = f->Bytes;
        QMutexLocker lock(&mutex_);
        inUse_.insert(rawPath, f);
        lock.unlock();
        return x->Reply(std::move(r));
    }
    ::close(fd);
    r.Body = f->Bytes;
    {
        QMutexLocker lock(&mutex_);
        if (fileBytes_ + f->Bytes.size() > kMaxCacheBytes) {
            files_.clear();
            fileBytes_ = 0;
        }
        if (const auto old = files_.value(rawPath))
            fileBytes_ -= old->Bytes.size();
        files_.insert(rawPath, f);
        fileBytes_ += f->Bytes.size();
    }
    x->Reply(std::move(r));
}

void THttpInterface::notFound(THttpExchange& x) const
{
    THttpResponse r;
    r.Status = 404;
    const std::shared_ptr<const TPageKit> k = kit();
    r.Body = k->ShortPage("Diese Seite gibt es nicht.", "This page does not exist.", "Cette page n'existe pas.",
                          "<p><a href=\"/\">" + QByteArray(k->Text("Zur Übersicht", "To the overview", "Vers l'aperçu"))
                              + "</a></p>");
    x.Reply(std::move(r));
}

// An action, or a detail page, that did not come from a page of this server; the way back to the
// panel's page.
void THttpInterface::refuse(THttpExchange& x, int status, std::optional<int> clientNo, std::optional<int> tab, bool action)
{
    const QByteArray back = clientNo && tab ? "/Front?ClientNo=" + QByteArray::number(*clientNo) + "&amp;FPLNo=" + QByteArray::number(*tab)
                                            : QByteArray("/");
    const std::shared_ptr<const TPageKit> k = kit();
    const QByteArray link = "<p><a href=\"" + back + "\">" + k->Text("Zur Seite", "Back to the page", "Retour à la page") + "</a></p>";
    THttpResponse r;
    r.Status = status;
    if (action)
        r.Body = k->ShortPage("Diese Aktion wurde nicht ausgeführt: sie kam nicht von einer aktuellen Seite dieses Servers.",
                              "This action was not carried out: it did not come from a current page of this server.",
                              "Cette action n'a pas été exécutée : elle ne venait pas d'une page actuelle de ce serveur.", link);
    else
        r.Body = k->ShortPage("Diese Seite öffnet sich nur von den Seiten dieses Servers aus.",
                              "This page opens only from the pages of this server.",
                              "Cette page ne s'ouvre qu'à partir des pages de ce serveur.", link);
    session(x.Request).Reply(x, r);
}

void THttpInterface::FrontplattePage(std::shared_ptr<THttpExchange> x)
{
    const QByteArray q = x->Request.RawQuery();
    const std::optional<int> n = intParam(q, "ClientNo");
    const std::optional<int> m = intParam(q, "FPLNo");
    const TSession s = session(x->Request);
    auto k = kit();
    if (!n || !m) {
        THttpResponse r;
        r.Body = k->ErrorPage();
        return s.Reply(*x, r);
    }
    TWebLinkServer* link = &link_;
    link_.FPLContent(*n, *m, QByteArray(), [x, k, s, link, refresh = refresh_, n = *n, m = *m](TPageReply page) {
        THttpResponse r;
        if (page.Answer == TPanelAnswer::Ok) {
            refresh->Note(n, page.Body);
            r.Body = TActionTokens::WithToken(page.Body, s.Token);
            return s.Reply(*x, r);
        }
        // A panel started again has a new number: the page of the old one leads to it.
        if (page.Answer == TPanelAnswer::Failed)
            if (const std::optional<int> next = link->Successor(n)) {
                r.Redirect(frontLocation(*next, m));
                return s.Reply(*x, r);
            }
        // A display on a wall looks again as often as the panel's own page would.
        k->Failed(r, page.Answer);
        r.Headers.append({"Refresh", QByteArray::number(refresh->Of(n))});
        s.Reply(*x, r);
    });
}

void THttpInterface::ActionResponse(std::shared_ptr<THttpExchange> x)
{
    const QByteArray q = x->Request.RawQuery();
    const std::optional<int> n = intParam(q, "ClientNo");
    const std::optional<int> m = intParam(q, "FPLNo");
    const std::optional<QByteArray> control = QueryValue(q, "Control");
    const std::optional<int> action = intParam(q, "Action");
    auto k = kit();
    // Control and action become lines of the link: a line break inside would start a new one.
    if (!n || !m || !control || !action || control->isEmpty() || hasControlChar(*control)) {
        THttpResponse r;
        r.Body = k->ErrorPage();
        return session(x->Request).Reply(*x, r);
    }
    // Action 1 only shows an element's details: a page to read, that needs no token. Any other
    // changes the panel, and needs the token of the browser's current session.
    if (*action != 1 && !tokens_->Valid(TActionTokens::SessionOf(x->Request), QueryValue(q, TActionTokens::TokenName)))
        return refuse(*x, 403, n, m);
    const TSession s = session(x->Request);
    TWebLinkServer* link = &link_;
    link_.Action(*n, *control, QByteArray::number(*action), [x, k, s, link, n = *n, m = *m, control = *control,
                                                              action = *action](TPanelAnswer relayed) {
        THttpResponse r;
        if (relayed != TPanelAnswer::Ok)
            k->Failed(r, relayed);
        if (relayed == TPanelAnswer::Busy)
            return s.Reply(*x, r); // not done: the browser is told, not sent on as if it were
        if (action != 1) {
            r.DelayMs = 100; // the panel's pass shows the change before the page is fetched again
            r.Redirect(frontLocation(n, m));
            return s.Reply(*x, r);
        }
        if (relayed != TPanelAnswer::Ok)
            return s.Reply(*x, r);
        link->FPLContent(n, m, control, s.PageAnswer(x, k));
    });
}

void THttpInterface::SubmitResponse(std::shared_ptr<THttpExchange> x)
{
    // Client<n>.FPL<m>.<control>=<value>, the value still encoded as the form sent it; the
    // token's field is not the panel's business.
    QByteArray q = x->Request.RawQuery();
    const std::optional<QByteArray> token = TActionTokens::TakeToken(q);
    const qsizetype p = q.indexOf('.');
    const QByteArray afterClient = p < 0 ? QByteArray() : q.mid(p + 1, 1000);
    const qsizetype dot = afterClient.indexOf('.');
    const std::optional<int> n = p < 6 ? std::nullopt : ParseWireInteger(q.mid(6, p - 6));
    const std::optional<int> m = dot < 3 ? std::nullopt : ParseWireInteger(afterClient.mid(3, dot - 3));
    const QByteArray rest = dot < 0 ? QByteArray() : afterClient.mid(dot + 1, 1000);
    auto k = kit();
    if (!n || !m || rest.isEmpty() || hasControlChar(rest)) {
        THttpResponse r;
        r.Body = k->ErrorPage();
        return session(x->Request).Reply(*x, r);
    }
    if (!tokens_->Valid(TActionTokens::SessionOf(x->Request), token))
        return refuse(*x, 403, n, m);
    const TSession s = session(x->Request);
    link_.Action(*n, rest, "12", [x, k, s, n = *n, m = *m](TPanelAnswer relayed) {
        THttpResponse r;
        if (relayed != TPanelAnswer::Ok)
            k->Failed(r, relayed);
        if (relayed != TPanelAnswer::Busy) {
            r.DelayMs = 10;
            r.Redirect(frontLocation(n, m));
        }
        s.Reply(*x, r);
    });
}

void THttpInterface::HomePage(std::shared_ptr<THttpExchange> x)
{
    // The browser's own Client value goes back into the links, encoded for a query and for HTML.
    const QByteArray client
        = HtmlEscaped(QUrl::toPercentEncoding(QString::fromUtf8(QueryValue(x->Request.RawQuery(), "Client").value_or(""))));
    const TSession s = session(x->Request);
    link_.HandshakeAll([x, k = kit(), s, client](const QList<TPanelInfo>& panels) {
        THttpResponse r;
        r.Body = HomeHead + HtmlEscaped(k->ServerName.toUtf8()) + "</TITLE>";
        r.Body += k->ReadPageFromFile("Welcome");
        if (panels.isEmpty()) {
            r.Body += "<IMG SRC=\"\\HTML\\Search.JPG\"> ";
            r.Body += k->Text("Keine Inhalte vorhanden.", "No content available.", "Aucun contenu disponible.");
        } else {
            for (const TPanelInfo& panel : panels) {
                const QByteArray number = QByteArray::number(panel.ClientNo);
                const QByteArray href = "/Front?Client=" + client + "&amp;ClientNo=" + number + "&amp;Fpl=&amp;FplNo=0";
                const QByteArray name = HtmlEscaped(panel.Name.toUtf8());
                r.Body += "<A HREF=\"" + href + "\"><IMG SRC=\"\\TempFiles\\" + number + ".JPG\" Border=\"0\" Alt=\""
                        + name + "\"></A> ";
                r.Body += "<A HREF=\"" + href + "\">" + name + "</A></br></br>";
            }
        }
        r.Body += "</body>";
        s.Reply(*x, r);
    });
}

void WebVorlageAnhaengen(QByteArray& Body, QIODevice& Datei)
{
    while (!Datei.atEnd()) {
        QByteArray line = Datei.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        Body += line;
    }
}
