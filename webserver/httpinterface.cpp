#include "webserver/httpinterface.h"

#include "webserver/httpserver.h"
#include "webserver/linereader.h"
#include "webserver/weblink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    , settings_(settings)
{
    pool_.setMaxThreadCount(8);
}

THttpInterface::~THttpInterface() { pool_.waitForDone(); }

void THttpInterface::SetSettings(const TServerSettings& settings)
{
    QMutexLocker lock(&mutex_);
    settings_ = settings;
}

void THttpInterface::SetLanguage(int index)
{
    QMutexLocker lock(&mutex_);
    language_ = index;
}

TServerSettings THttpInterface::settings() const
{
    QMutexLocker lock(&mutex_);
    return settings_;
}

bool THttpInterface::authorized(const THttpExchange& x) const
{
    const TServerSettings s = settings();
    if (!s.PasswordProtection)
        return true;
    const QByteArray auth = x.Request.Header("Authorization").value_or(QByteArray());
    if (!auth.startsWith("Basic "))
        return false;
    const QByteArray pair = QByteArray::fromBase64(auth.mid(6).trimmed());
    const qsizetype colon = pair.indexOf(':');
    if (colon < 0)
        return false;
    const QString user = QString::fromUtf8(pair.left(colon));
    // The password first, always, so the answer takes as long whichever part is wrong.
    const bool passwordOk = PasswordMatches(s, QString::fromUtf8(pair.mid(colon + 1)));
    return passwordOk && user.compare(s.UserName, Qt::CaseInsensitive) == 0;
}

void THttpInterface::HTTPServerCommandGet(std::shared_ptr<THttpExchange> x)
{
    if (!authorized(*x)) {
        THttpResponse r;
        r.Status = 401;
        r.Headers.append({"WWW-Authenticate", "Basic realm=\"" + realmOf(settings().ServerName) + "\", charset=\"UTF-8\""});
        x->Reply(r);
        return;
    }
    emit BrowserSeen(x->Peer.toString());
    const QByteArray path = x->Request.RawPath();
    using Page = void (THttpInterface::*)(THttpExchange&);
    Page page = nullptr;
    if (path == "/Front")
        page = &THttpInterface::FrontplattePage;
    else if (path == "/Details")
        page = &THttpInterface::ActionResponse;
    else if (path == "/Submit")
        page = &THttpInterface::SubmitResponse;
    if (page) {
        if (page != &THttpInterface::FrontplattePage && foreignOrigin(x->Request)) {
            THttpResponse r;
            r.Status = 403;
            x->Reply(r);
            return;
        }
        pool_.start([this, x, page] { (this->*page)(*x); });
        return;
    }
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
    pool_.start([this, x] { HomePage(*x); });
}

void THttpInterface::ReadPageFromFile(QByteArray& body, const QString& file) const
{
    body += "<TITLE>" + HtmlEscaped(settings().ServerName.toUtf8()) + "</TITLE>";
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        WebVorlageAnhaengen(body, f);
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

void THttpInterface::errorPage(QByteArray& body) const { ReadPageFromFile(body, webRoot_ + QStringLiteral("HTML/Error.html")); }

void THttpInterface::FrontplattePage(THttpExchange& x)
{
    THttpResponse r;
    const QByteArray q = x.Request.RawQuery();
    const std::optional<int> n = intParam(q, "ClientNo");
    const std::optional<int> m = intParam(q, "FPLNo");
    std::optional<QByteArray> lines;
    if (n && m)
        lines = link_.FPLContent(*n, *m, QByteArray());
    if (lines)
        r.Body = *lines;
    else
        errorPage(r.Body);
    x.Reply(r);
}

void THttpInterface::ActionResponse(THttpExchange& x)
{
    THttpResponse r;
    const QByteArray q = x.Request.RawQuery();
    const std::optional<int> n = intParam(q, "ClientNo");
    const std::optional<int> m = intParam(q, "FPLNo");
    const std::optional<QByteArray> control = QueryValue(q, "Control");
    const std::optional<int> action = intParam(q, "Action");
    // Control and action become lines of the link: a line break inside would start a new one.
    if (!n || !m || !control || !action || control->isEmpty() || hasControlChar(*control)) {
        errorPage(r.Body);
        x.Reply(r);
        return;
    }
    const bool relayed = link_.Action(*n, *control, QByteArray::number(*action));
    if (!relayed)
        errorPage(r.Body);
    if (*action == 1) {
        if (relayed) {
            if (std::optional<QByteArray> lines = link_.FPLContent(*n, *m, *control))
                r.Body = *lines;
            else
                errorPage(r.Body);
        }
    } else {
        r.DelayMs = 100; // the panel's pass shows the change before the page is fetched again
        r.Redirect(frontLocation(*n, *m));
    }
    x.Reply(r);
}

void THttpInterface::SubmitResponse(THttpExchange& x)
{
    THttpResponse r;
    // Client<n>.FPL<m>.<control>=<value>, the value still encoded as the form sent it.
    const QByteArray q = x.Request.RawQuery();
    const qsizetype p = q.indexOf('.');
    const QByteArray afterClient = p < 0 ? QByteArray() : q.mid(p + 1, 1000);
    const qsizetype dot = afterClient.indexOf('.');
    const std::optional<int> n = p < 6 ? std::nullopt : ParseWireInteger(q.mid(6, p - 6));
    const std::optional<int> m = dot < 3 ? std::nullopt : ParseWireInteger(afterClient.mid(3, dot - 3));
    const QByteArray rest = dot < 0 ? QByteArray() : afterClient.mid(dot + 1, 1000);
    if (!n || !m || rest.isEmpty() || hasControlChar(rest)) {
        errorPage(r.Body);
        x.Reply(r);
        return;
    }
    const int client = n.value_or(0);
    if (!link_.Action(client, rest, "12"))
        errorPage(r.Body);
    r.DelayMs = 10;
    r.Redirect(frontLocation(client, m.value_or(0)));
    x.Reply(r);
}

void THttpInterface::HomePage(THttpExchange& x)
{
    THttpResponse r;
    const TServerSettings s = settings();
    int language;
    {
        QMutexLocker lock(&mutex_);
        language = language_;
    }
    r.Body = HomeHead + HtmlEscaped(s.ServerName.toUtf8()) + "</TITLE>";
    ReadPageFromFile(r.Body, webRoot_ + QStringLiteral("HTML/Welcome.html"));
    // The browser's own Client value goes back into the links, encoded for a query and for HTML.
    const QByteArray client
        = HtmlEscaped(QUrl::toPercentEncoding(QString::fromUtf8(QueryValue(x.Request.RawQuery(), "Client").value_or(""))));
    const std::optional<QList<TPanelInfo>> panels = link_.HandshakeAll();
    if (!panels) {
        errorPage(r.Body);
    } else if (panels->isEmpty()) {
        r.Body += "<IMG SRC=\"\\HTML\\Search.JPG\"> ";
        r.Body += language == 0 ? "Keine Inhalte vorhanden." : "No content available.";
    } else {
        for (const TPanelInfo& panel : *panels) {
            const QByteArray number = QByteArray::number(panel.ClientNo);
            const QByteArray href = "/Front?Client=" + client + "&amp;ClientNo=" + number + "&amp;Fpl=&amp;FplNo=0";
            const QByteArray name = HtmlEscaped(panel.Name.toUtf8());
            r.Body += "<A HREF=\"" + href + "\"><IMG SRC=\"\\TempFiles\\" + number + ".JPG\" Border=\"0\" Alt=\"" + name
                    + "\"></A> ";
            r.Body += "<A HREF=\"" + href + "\">" + name + "</A></br></br>";
        }
    }
    r.Body += "</body>";
    x.Reply(r);
}
