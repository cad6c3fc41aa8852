#pragma once
// Transfers through libcurl: one handle owned by the worker thread that creates and uses it,
// certificates and host names checked (the system's authorities plus an optional CA file),
// a connect time-out and an overall one, and cancellation from another thread through a flag
// that the transfer's progress callback reads. Mail goes by SMTP; the message is built here too.
// Files come by HTTPS alone: plain addresses and redirects away from https are refused, and
// every body is bounded.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace platform {

// What kind of failure a transfer had, for a message of the program's own in its language.
enum class CurlFailure {
    None,
    HostUnknown, // the name could not be resolved (no network, or a wrong name)
    NoAnswer,    // nothing accepted the connection
    TimedOut,    // the peer went silent
    Secure,      // TLS could not be set up or the certificate was refused
    Redirect,    // a redirect to an address that is not https was refused
    Other
};

struct CurlResult {
    bool ok = false;
    int code = 0;    // libcurl's result code; 0 on success
    QString message; // libcurl's text for it, without secrets
    CurlFailure failure = CurlFailure::None;
};

struct SmtpJob {
    QString host;
    int port = 587;
    QString user;
    QString password;
    bool requireTls = true; // STARTTLS required, TLS 1.2 or later
    QString heloName;       // the name the client greets with
    QString from;           // envelope sender
    QStringList recipients; // envelope recipients
    QByteArray message;     // the whole message, CRLF line ends
};

// One message: headers are made safe (no line breaks); texts are UTF-8.
struct MailContent {
    QString fromAddress;
    QString fromName;
    QStringList to;
    QString subject;
    QStringList bodyLines;
    QStringList attachments; // file paths; a file that cannot be read is left out
};
// The message in MIME form (multipart with attachments); skipped attachment paths go to
// *unreadable when given.
QByteArray buildMailMessage(const MailContent& mail, QStringList* unreadable = nullptr);

// What an HTTPS request found. status is the HTTP status of the last response (0 when none
// came); a request that was answered with another status than 200 is not ok.
struct HttpsResult : CurlResult {
    int status = 0;
    bool tooLarge = false;  // the body went beyond the bound given
    bool cancelled = false; // the cancel flag stopped it
    qint64 length = -1;     // Content-Length, -1 when not announced
    QDateTime lastModified; // invalid when not announced
};

class CurlSession {
public:
    CurlSession();
    ~CurlSession();
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    void setCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }
    void setConnectTimeoutMs(long ms) { connectTimeoutMs_ = ms; }
    void setTimeoutMs(long ms) { timeoutMs_ = ms; }
    // Trusted besides the system's authorities; empty for none.
    void setExtraCaFile(const QString& file) { caFile_ = file; }

    CurlResult sendMail(const SmtpJob& job);

    // Basic authentication for the HTTPS requests; sent only over TLS and never to another
    // host a redirect leads to.
    void setHttpsLogin(const QString& user, const QString& password)
    {
        user_ = user;
        password_ = password;
    }
    // Only "https://" addresses are requested; a redirect may lead to https only.
    static bool isHttpsUrl(const QString& url);
    // Size and date of a file without its body.
    HttpsResult httpsHead(const QString& url);
    // The body, in pieces as they come, at most maxBytes in all; sink returns false to stop.
    // Pieces of responses other than 200 (redirects, errors) never reach the sink.
    HttpsResult httpsGet(const QString& url, qint64 maxBytes, const std::function<bool(const char*, qint64)>& sink);
    // The whole body into memory.
    HttpsResult httpsGet(const QString& url, qint64 maxBytes, QByteArray* body);

private:
    HttpsResult httpsRequest(const QString& url, bool head, qint64 maxBytes,
                             const std::function<bool(const char*, qint64)>* sink);

    void setCommon();

    void* curl_ = nullptr;
    const std::atomic<bool>* cancel_ = nullptr;
    long connectTimeoutMs_ = 5000;
    long timeoutMs_ = 120000;
    QString caFile_;
    QString user_;
    QString password_;
};

} // namespace platform
