#pragma once
// Proof that a request which changes something comes from a page this server made. Each browser
// gets a session cookie of its own; the pages sent to it carry a token made from that session
// with a key that never leaves the server, in every action link and in every form. Another site
// can make a browser send a request, but it cannot read our pages, so it cannot know the token.
// Sessions live on the server: one unused for hours is gone, and one in use for a while is
// replaced by a new one, so a token that leaked (a link copied, a page left open) stops working.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <optional>

struct THttpRequest;

class TActionTokens {
public:
    static constexpr const char* CookieName = "tessel_session";
    static constexpr const char* TokenName = "Token";
    static constexpr qint64 LifetimeMs = 8 * 3600 * 1000; // a session unused this long is gone
    static constexpr qint64 RenewMs = 2 * 3600 * 1000;    // a page for an older session starts a new one
    static constexpr qsizetype MaxSessions = 8192;        // beyond that the least recently used goes

    // The session a page goes out with and the token its links and forms carry; Fresh when the
    // browser must be given its cookie.
    struct TSession {
        QByteArray Id;
        QByteArray Token;
        bool Fresh = false;
    };

    // A fresh key: tokens of an earlier run of the server are worth nothing.
    explicit TActionTokens(qint64 renewMs = RenewMs, qint64 lifetimeMs = LifetimeMs);

    // The browser's session from its cookie; none when it sent no well-formed one.
    static std::optional<QByteArray> SessionOf(const THttpRequest& request);
    // The Set-Cookie value for a new session.
    static QByteArray CookieFor(const QByteArray& session);

    // For a page: the browser's own session while it lives and is younger than renewMs (its use
    // keeps it alive); else a new one, so the tokens of the pages before are refused from now on.
    TSession PageSession(const std::optional<QByteArray>& cookie);
    // Whether an action may go ahead: the session lives and the token is its own, compared in
    // constant time; its use keeps it alive. False without a session or a token.
    bool Valid(const std::optional<QByteArray>& session, const std::optional<QByteArray>& token);

    // A panel's page with the token in every action link ("/Details?") and in every form that
    // goes to "/Submit" (a hidden field, the form's first).
    static QByteArray WithToken(const QByteArray& html, const QByteArray& token);
    // Takes the token's pair out of a raw query string (the rest stays as it was); its value.
    static std::optional<QByteArray> TakeToken(QByteArray& rawQuery);

private:
    struct TTimes {
        qint64 Issued = 0;
        qint64 Used = 0;
    };
    QByteArray tokenFor(const QByteArray& session) const;
    bool alive(const QByteArray& session, qint64 now) const; // with mutex_ held

    const QByteArray key_;
    const qint64 renewMs_;
    const qint64 lifetimeMs_;
    QElapsedTimer clock_;
    QMutex mutex_; // guards sessions_
    QHash<QByteArray, TTimes> sessions_;
};
