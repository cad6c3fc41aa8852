/*
 * Builds mail messages and carries out SMTP and HTTPS requests on one libcurl handle that is kept
 * between calls. Each request first resets the handle and sets the shared options, then adds its
 * own, blocks in curl_easy_perform, collects the results and resets the handle again. That last
 * reset also drops pointers to local buffers and callback data, so it has to come before the
 * function returns. Failures are reported in the result as libcurl's code, a coarser category and
 * a message.
 */
#include "platform/curlsession.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// Codes without a case of their own become Other, including an abort through the cancel flag and a
// transfer ended by the write callback.
CurlFailure curlFailureOf(CURLcode res)
{
    switch (res) {
    case CURLE_OK: return CurlFailure::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return CurlFailure::HostUnknown;
    case CURLE_COULDNT_CONNECT: return CurlFailure::NoAnswer;
    case CURLE_OPERATION_TIMEDOUT: return CurlFailure::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED: return CurlFailure::Secure;
    default: return CurlFailure::Other;
    }
}


void curlGlobalInit()
{
    static std::once_flag once;
    // The global set-up belongs to the process, not to a session; call_once lets sessions be
    // created on several threads at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A line break inside a value would end the header and let the rest be read as another one. Each
// CR and LF becomes its own blank, so a CR LF pair leaves two.
QString curlHeaderSafe(const QString& s)
{
    QString t = s;
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

bool curlIsAscii(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// An encoded word where the text is not plain printable ASCII.
QByteArray curlHeaderText(const QString& s)
{
    const QString t = curlHeaderSafe(s);
    if (curlIsAscii(t))
        return t.toLatin1();
    // The text is encoded as UTF-8 and then base64: "ü" becomes "=?UTF-8?B?w7w=?=".
    return "=?UTF-8?B?" + t.toUtf8().toBase64() + "?=";
}

QByteArray curlBase64Lines(const QByteArray& data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    // Room for the text, two bytes for each full line and two for a shorter last one. 100 bytes
    // give 136 characters, in lines of 76 and 60, and 140 bytes are reserved.
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

// Refers to the message without copying it, so the bytes must stay unchanged until the transfer
// ends.
struct CurlUpload {
    const QByteArray* data;
    qsizetype pos = 0;
};

size_t curlRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* u = static_cast<CurlUpload*>(user);
    // Hands out at most what is left. Once pos reaches the end this is 0, which tells libcurl that
    // the upload is complete; an empty message ends at the first call.
    const size_t n = std::min<size_t>(size * count, size_t(u->data->size() - u->pos));
    std::memcpy(buffer, u->data->constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

int curlProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* flag = static_cast<const std::atomic<bool>*>(user);
    // A non-zero result makes libcurl abort with CURLE_ABORTED_BY_CALLBACK. Without a flag the
    // transfer cannot be cancelled.
    return flag && flag->load() ? 1 : 0;
}

struct CurlHttpsSink {
    CURL* curl;
    qint64 max;
    qint64 got = 0;
    bool tooLarge = false;
    bool stopped = false;
    const std::function<bool(const char*, qint64)>* sink;
};

// Returning n accepts the block, while returning 0 for a block with data makes libcurl end the
// transfer with a write error. Bodies of other statuses are accepted but dropped, so the request
// finishes normally and its status can be reported.
size_t curlHttpsWrite(char* data, size_t size, size_t count, void* user)
{
    auto* s = static_cast<CurlHttpsSink*>(user);
    const size_t n = size * count;
    long status = 0;
    curl_easy_getinfo(s->curl, CURLINFO_RESPONSE_CODE, &status);
    // The bodies of redirects and error pages are not the file.
    if (status != 200)
        return n;
    // Checked before the sink is called, so it never receives more than max bytes: with max 1000
    // and 900 received, a block of 200 is refused whole. This also bounds answers that announce no
    // length.
    if (s->got + qint64(n) > s->max) {
        s->tooLarge = true;
        return 0;
    }
    s->got += qint64(n);
    if (s->sink && !(*s->sink)(data, qint64(n))) {
        s->stopped = true;
        return 0;
    }
    return n;
}

} // namespace

// Gives a single text part when no attachment could be read, otherwise a multipart message with
// the text first. A file that cannot be opened does not stop the mail; its path goes into
// unreadable if the caller passed a list.
QByteArray buildMailMessage(const MailContent& mail, QStringList* unreadable)
{
    QByteArray h;
    QByteArray from = "<" + curlHeaderSafe(mail.fromAddress).toUtf8() + ">";
    if (!mail.fromName.isEmpty())
        from = curlHeaderText(mail.fromName) + " " + from;
    h += "From: " + from + "\r\n";
    QByteArrayList to;
    for (const QString& a : mail.to)
        to << "<" + curlHeaderSafe(a).toUtf8() + ">";
    if (!to.isEmpty())
        h += "To: " + to.join(", ") + "\r\n";
    h += "Subject: " + curlHeaderText(mail.subject) + "\r\n";
    h += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    h += "MIME-Version: 1.0\r\n";
    // The lines are joined with CR LF before encoding, so the decoded text has mail line ends
    // whatever the 76-character wrapping does.
    const QByteArray text = curlBase64Lines(mail.bodyLines.join(QStringLiteral("\r\n")).toUtf8());
    const QByteArray textHeaders = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n";

    QList<QPair<QString, QByteArray>> parts;
    for (const QString& path : mail.attachments) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            if (unreadable)
                *unreadable << path;
            continue;
        }
        // The whole file is held in memory, and only its name without the folder goes into the
        // mail.
        parts.append({QFileInfo(path).fileName(), f.readAll()});
    }
    if (parts.isEmpty())
        return h + textHeaders + "\r\n" + text;

    // The boundary must not occur in any part. Base64 has no underscore, so no encoded line can
    // match it.
    const QByteArray boundary =
        "=_tessel_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + "_";
    h += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    // A delimiter has to start its own line. curlBase64Lines ends each line with CR LF, and an
    // empty body leaves the blank line after the headers, so the next delimiter is placed
    // correctly in both cases.
    h += "--" + boundary + "\r\n" + textHeaders + "\r\n" + text;
    for (const auto& [name, data] : parts) {
        QString safe = curlHeaderSafe(name);
        // Quote and backslash have a meaning inside the quoted name below, so they are replaced
        // before any encoding; base64 adds neither back.
        safe.replace(QLatin1Char('"'), QLatin1Char('_'));
        safe.replace(QLatin1Char('\\'), QLatin1Char('_'));
        const QByteArray n = curlHeaderText(safe);
        h += "--" + boundary + "\r\n";
        h += "Content-Type: application/octet-stream; name=\"" + n + "\"\r\n";
        h += "Content-Transfer-Encoding: base64\r\n";
        h += "Content-Disposition: attachment; filename=\"" + n + "\"\r\n\r\n";
        h += curlBase64Lines(data);
    }
    h += "--" + boundary + "--\r\n";
    return h;
}

CurlSession::CurlSession()
{
    curlGlobalInit();
    // This may yield null. The constructor does not report it; each request tests the handle and
    // answers with CURLE_FAILED_INIT.
    curl_ = curl_easy_init();
}

CurlSession::~CurlSession()
{
    if (curl_)
        curl_easy_cleanup(static_cast<CURL*>(curl_));
}

// Needs a valid handle and must run before a request sets its own options, since the reset wipes
// them. The reset keeps open connections, so a following request to the same host can reuse one.
void CurlSession::setCommon()
{
    auto* c = static_cast<CURL*>(curl_);
    curl_easy_reset(c);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process when
    // requests run on several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs_);
    // A peer that stops answering is given up after 30 s without progress.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
    // Two separate checks: the certificate must lead to a known authority, and it must be issued
    // for the host that was asked for.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // This sets the lowest version accepted, so newer ones can still be agreed on.
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    // libcurl copies string options, so the temporary that encodeName returns may die at the end
    // of its statement.
    if (!caFile_.isEmpty()) {
        // The system's folder of authorities stays in use beside the extra file.
        curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(caFile_).constData());
        curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    // The progress callback runs only while progress is switched on, and cancelling depends on it.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &curlProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel_));
}

CurlResult CurlSession::sendMail(const SmtpJob& job)
{
    CurlResult r;
    auto* c = static_cast<CURL*>(curl_);
    if (!c) {
        r.code = CURLE_FAILED_INIT;
        r.failure = CurlFailure::Other;
        r.message = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
        return r;
    }
    setCommon();
    // The URL's path is the name the client greets with.
    const QByteArray url = "smtp://" + job.host.toUtf8() + ":" + QByteArray::number(job.port) + "/"
                           + QUrl::toPercentEncoding(job.heloName);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // The connection starts as plain SMTP. With requireTls the request fails if the server does
    // not switch to TLS, which is reported as Secure; without it no switch is attempted.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(job.requireTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    const QByteArray user = job.user.toUtf8();
    const QByteArray password = job.password.toUtf8();
    // Without a user name no login is attempted, and a password on its own is ignored.
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = "<" + job.from.toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_slist* rcpt = nullptr;
    QByteArrayList keep;
    for (const QString& a : job.recipients) {
        keep << "<" + a.toUtf8() + ">";
        rcpt = curl_slist_append(rcpt, keep.last().constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    CurlUpload up{&job.message};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &curlRead);
    curl_easy_setopt(c, CURLOPT_READDATA, &up);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    // libcurl keeps the address of this array until the reset. It starts empty because not every
    // failure writes a text, and the general text for the code is used then.
    char fehler[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, fehler);
    const CURLcode res = curl_easy_perform(c);
    // The handle refers to the recipient list without copying it, so the list can be freed only
    // after the transfer.
    curl_slist_free_all(rcpt);
    // Nothing of the job (password, addresses) stays in the handle.
    curl_easy_reset(c);
    r.ok = res == CURLE_OK;
    r.code = int(res);
    r.failure = curlFailureOf(res);
    if (!r.ok)
        r.message = QString::fromUtf8(fehler[0] ? fehler : curl_easy_strerror(res));
    return r;
}

bool CurlSession::isHttpsUrl(const QString& url)
{
    return url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) && QUrl(url).isValid();
}

HttpsResult CurlSession::httpsHead(const QString& url) { return httpsRequest(url, true, 0, nullptr); }

// The sink runs on the calling thread, once for each accepted block. When it returns false the
// transfer ends and the result is not ok.
HttpsResult CurlSession::httpsGet(const QString& url, qint64 maxBytes,
                                  const std::function<bool(const char*, qint64)>& sink)
{
    return httpsRequest(url, false, maxBytes, &sink);
}

HttpsResult CurlSession::httpsGet(const QString& url, qint64 maxBytes, QByteArray* body)
{
    // Cleared even if the request is then refused. After a transfer that breaks off, body holds
    // the part received so far.
    body->clear();
    const std::function<bool(const char*, qint64)> sink = [body](const char* d, qint64 n) {
        body->append(d, n);
        return true;
    };
    return httpsRequest(url, false, maxBytes, &sink);
}

HttpsResult CurlSession::httpsRequest(const QString& url, bool head, qint64 maxBytes,
                                      const std::function<bool(const char*, qint64)>* sink)
{
    HttpsResult r;
    auto* c = static_cast<CURL*>(curl_);
    if (!c) {
        r.code = CURLE_FAILED_INIT;
        r.failure = CurlFailure::Other;
        r.message = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
        return r;
    }
    if (!isHttpsUrl(url)) {
        r.code = CURLE_UNSUPPORTED_PROTOCOL;
        r.failure = CurlFailure::Other;
        r.message = QStringLiteral("only https addresses are allowed");
        return r;
    }
    setCommon();
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    // The first list covers the address given, the second every redirect target. A redirect to
    // another scheme therefore ends with CURLE_UNSUPPORTED_PROTOCOL, which is examined after the
    // transfer.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
    const QByteArray user = user_.toUtf8();
    const QByteArray password = password_.toUtf8();
    if (!user.isEmpty()) {
        // libcurl sends this login to the original host only, not to another host reached by a
        // redirect.
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    CurlHttpsSink s{c, maxBytes, 0, false, false, sink};
    if (head) {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        // A length announced beyond the bound is refused before the body comes.
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
        // Still needed beside the size option: an answer may announce no length, and libcurl takes
        // a limit of 0 as none, while the callback then refuses the first byte.
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &curlHttpsWrite);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &s);
    }
    char fehler[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, fehler);
    const CURLcode res = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Stays -1 when the server names no length; the same holds for the file time below.
    curl_off_t length = -1;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    curl_off_t zeit = -1;
    curl_easy_getinfo(c, CURLINFO_FILETIME_T, &zeit);
    QString umleitung;
    // The address was already checked for https, so this code normally comes from a redirect. If
    // no differing address is found, umleitung stays empty and the ordinary libcurl text is
    // reported.
    if (res == CURLE_UNSUPPORTED_PROTOCOL) {
        // Where a refused redirect led: the effective address (or the one it names).
        const char* ziel = nullptr;
        if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &ziel) != CURLE_OK || !ziel || QByteArray(ziel) == u)
            curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &ziel);
        // ziel points to memory owned by the handle, so its text is copied before the reset. A
        // login contained in the address is left out of the message.
        if (ziel && QByteArray(ziel) != u)
            umleitung = QUrl(QString::fromUtf8(ziel)).toDisplayString(QUrl::RemoveUserInfo);
    }
    // Nothing of the request (login) stays in the handle.
    curl_easy_reset(c);
    r.status = int(status);
    r.length = length;
    if (zeit >= 0)
        r.lastModified = QDateTime::fromSecsSinceEpoch(qint64(zeit), QTimeZone::utc());
    // Either the callback counted past the bound or libcurl refused the size itself.
    r.tooLarge = s.tooLarge || res == CURLE_FILESIZE_EXCEEDED;
    r.cancelled = res == CURLE_ABORTED_BY_CALLBACK;
    r.code = int(res);
    r.failure = curlFailureOf(res);
    // Only status 200 counts as success. A 404 is no error to libcurl: code and failure then
    // report none, ok is false and the message is "HTTP 404".
    r.ok = res == CURLE_OK && status == 200;
    // Tested first, so the refused target replaces libcurl's general text and the Other category.
    if (!umleitung.isEmpty()) {
        r.failure = CurlFailure::Redirect;
        r.message = QStringLiteral("redirect to %1 refused: only https addresses are allowed").arg(umleitung);
    }
    else if (res != CURLE_OK)
        r.message = QString::fromUtf8(fehler[0] ? fehler : curl_easy_strerror(res));
    else if (status != 200)
        r.message = QStringLiteral("HTTP %1").arg(status);
    return r;
}

} // namespace platform
