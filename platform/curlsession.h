#pragma once
// Transfers through libcurl: one handle owned by the worker thread that creates and uses it,
// certificates and host names checked (the system's authorities plus an optional CA file),
// a connect time-out and an overall one, and cancellation from another thread through a flag
// that the transfer's progress callback reads. Mail goes by SMTP; the message is built here too.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

namespace platform {

struct CurlResult {
    bool ok = false;
    int code = 0;    // libcurl's result code; 0 on success
    QString message; // libcurl's text for it, without secrets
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

private:
    void setCommon();

    void* curl_ = nullptr;
    const std::atomic<bool>* cancel_ = nullptr;
    long connectTimeoutMs_ = 5000;
    long timeoutMs_ = 120000;
    QString caFile_;
};

} // namespace platform
