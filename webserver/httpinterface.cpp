#include "webserver/httpinterface.h"

#include "webserver/credentials.h"
#include "webserver/httpserver.h"
#include "webserver/linereader.h"
#include "webserver/weblink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QTimer>
#include <QUrl>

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
    bool German = true;

    QByteArray Title() const { return "<TITLE>" + HtmlEscaped(ServerName.toUtf8()) + "</TITLE>"; }

    // The title, then the lines of a template without line breaks; a missing file adds nothing.
    QByteArray ReadPageFromFile(const QString& name) const
    {
        QByteArray body = Title();
        QFile f(WebRoot + name);
        if (f.open(QIODevice::ReadOnly))
            WebVorlageAnhaengen(body, f);
        return body;
    }

    QByteArray ErrorPage() const { return ReadPageFromFile(QStringLiteral("HTML/Error.html")); }

    // A page of the server's own, in its language.
    QByteArray ShortPage(const char* german, const char* english, const QByteArray& more = {}) const
    {
        return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">" + Title() + "</head><body><p>"
             + QByteArray(German ? german : english) + "</p>" + more + "</body></html>";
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

// The browser's session and the token its pages carry; a browser without one gets one with the
// answer.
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
    , credentials_(std::make_unique<TCredentialCheck>())
{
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

THttpInterface::~THttpInterface() = default;

void THttpInterface::Stop() { credentials_->Stop(); }

void THttpInterface::SetSettings(const TServerSettings& settings)
{
    credentials_->SetSettings(settings);
    QMutexLocker lock(&mutex_);
    auto k = std::make_shared<TPageKit>(kit_ ? *kit_ : TPageKit{webRoot_, {}, true});
    k->ServerName = settings.ServerName;
    kit_ = std::move(k);
}

void THttpInterface::SetLanguage(int index)
{
    QMutexLocker lock(&mutex_);
    auto k = std::make_shared<TPageKit>(*kit_);
    k->German = index == 0;
    kit_ = std::move(k);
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

THttpInterface::TSession THttpInterface::session(const THttpRequest& request) const
{
    TSession s;
    if (const std::optional<QByteArray> id = TActionTokens::SessionOf(request)) {
        s.Id = *id;
    } else {
        s.Id = TActionTokens::NewSession();
        s.Fresh = true;
    }
    s.Token = tokens_.TokenFor(s.Id);
    return s;
}

void THttpInterface::HTTPServerCommandGet(std::shared_ptr<THttpExchange> x)
{
    if (!ownHost(x->Request)) {
        THttpResponse r;
        r.Status = 421;
        r.Body = kit()->ShortPage("Dieser Server kennt den Namen nicht, unter dem er gerufen wurde.",
                                  "This server does not know the name it was called by.");
        x->Reply(r);
        return;
    }
    const QByteArray authorization = x->Request.Header("Authorization").value_or(QByteArray());
    credentials_->Check(authorization, x->Peer, x->Context, [this, x](bool accepted) {
        if (accepted)
            return dispatch(x);
        const std::shared_ptr<const TPageKit> k = kit();
        THttpResponse r;
        r.Status = 401;
        r.Headers.append({"WWW-Authenticate", "Basic realm=\"" + realmOf(k->ServerName) + "\", charset=\"UTF-8\""});
        // What a user who cancels the browser's prompt sees.
        r.Body = k->ShortPage("Für diese Seiten ist ein Passwort nötig. Laden Sie die Seite neu, um es einzugeben.",
                              "A password is required for these pages. Reload the page to enter it.");
        x->Reply(r);
    });
}

void THttpInterface::dispatch(std::shared_ptr<THttpExchange> x)
{
    emit BrowserSeen(x->Peer.toString());
    const QByteArray path = x->Request.RawPath();
    if (path == "/Front")
        return FrontplattePage(x);
    if (path == "/Details" || path == "/Submit") {
        if (foreignOrigin(x->Request))
            return refuse(*x, 403);
        return path == "/Details" ? ActionResponse(x) : SubmitResponse(x);
    }
    if (path == "/")
        return HomePage(x); // no file is awaited under the root itself
    const std::optional<QString> file = WebRootFile(webRoot_, path);
    if (!file) {
        THttpResponse r;
        r.Status = 404;
        x->Reply(r);
        return;
    }
    fileOrHome(x, *file, FileChecks);
}

// A panel writes its thumbnail shortly after a handshake: a missing file gets a few more looks,
// by a timer, before the home page answers instead.
void THttpInterface::fileOrHome(std::shared_ptr<THttpExchange> x, const QString& file, int checksLeft)
{
    const QString found = file.isEmpty() || !QFileInfo(file).isFile()
                              ? WebRootFile(webRoot_, x->Request.RawPath()).value_or(QString())
                              : file;
    if (!found.isEmpty()) {
        QFile f(found);
        THttpResponse r;
        if (f.open(QIODevice::ReadOnly))
            r.Body = f.readAll();
        const QString suffix = QFileInfo(found).suffix().toLower();
        if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
            r.ContentType = "image/jpeg";
        else if (suffix == QLatin1String("png"))
            r.ContentType = "image/png";
        else if (suffix == QLatin1String("gif"))
            r.ContentType = "image/gif";
        else if (suffix == QLatin1String("css"))
            r.ContentType = "text/css; charset=utf-8";
        else if (suffix == QLatin1String("js"))
            r.ContentType = "text/javascript; charset=utf-8";
        else if (suffix != QLatin1String("html") && suffix != QLatin1String("htm"))
            r.ContentType = "application/octet-stream";
        x->Reply(r);
        return;
    }
    if (checksLeft > 1) {
        QTimer::singleShot(2, x->Context, [this, x, checksLeft] { fileOrHome(x, QString(), checksLeft - 1); });
        return;
    }
    HomePage(x);
}

// An action that did not come from a page of this server; the way back to the panel's page.
void THttpInterface::refuse(THttpExchange& x, int status, std::optional<int> clientNo, std::optional<int> tab) const
{
    const QByteArray back = clientNo && tab ? "/Front?ClientNo=" + QByteArray::number(*clientNo) + "&amp;FPLNo=" + QByteArray::number(*tab)
                                            : QByteArray("/");
    const std::shared_ptr<const TPageKit> k = kit();
    THttpResponse r;
    r.Status = status;
    r.Body = k->ShortPage("Diese Aktion wurde nicht ausgeführt: sie kam nicht von einer aktuellen Seite dieses Servers.",
                          "This action was not carried out: it did not come from a current page of this server.",
                          "<p><a href=\"" + back + "\">" + (k->German ? "Zur Seite" : "Back to the page") + "</a></p>");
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
    link_.FPLContent(*n, *m, QByteArray(), s.PageAnswer(x, k));
}

void THttpInterface::ActionResponse(std::shared_ptr<THttpExchange> x)
{
    const QByteArray q = x->Request.RawQuery();
    const std::optional<int> n = intParam(q, "ClientNo");
    const std::optional<int> m = intParam(q, "FPLNo");
    const std::optional<QByteArray> control = QueryValue(q, "Control");
    const std::optional<int> action = intParam(q, "Action");
    const TSession s = session(x->Request);
    auto k = kit();
    // Control and action become lines of the link: a line break inside would start a new one.
    if (!n || !m || !control || !action || control->isEmpty() || hasControlChar(*control)) {
        THttpResponse r;
        r.Body = k->ErrorPage();
        return s.Reply(*x, r);
    }
    if (s.Fresh || !tokens_.Valid(s.Id, QueryValue(q, TActionTokens::TokenName)))
        return refuse(*x, 403, n, m);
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
    const TSession s = session(x->Request);
    auto k = kit();
    if (!n || !m || rest.isEmpty() || hasControlChar(rest)) {
        THttpResponse r;
        r.Body = k->ErrorPage();
        return s.Reply(*x, r);
    }
    if (s.Fresh || !tokens_.Valid(s.Id, token))
        return refuse(*x, 403, n, m);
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
    link_.HandshakeAll([x, k = kit(), s, client](std::optional<QList<TPanelInfo>> panels) {
        THttpResponse r;
        r.Body = HomeHead + HtmlEscaped(k->ServerName.toUtf8()) + "</TITLE>";
        r.Body += k->ReadPageFromFile(QStringLiteral("HTML/Welcome.html"));
        if (!panels) {
            r.Body += k->ErrorPage();
        } else if (panels->isEmpty()) {
            r.Body += "<IMG SRC=\"\\HTML\\Search.JPG\"> ";
            r.Body += k->German ? "Keine Inhalte vorhanden." : "No content available.";
        } else {
            for (const TPanelInfo& panel : *panels) {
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
