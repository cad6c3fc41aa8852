#pragma once
// Proof that a request which changes something comes from a page this server made. Each browser
// gets a session cookie of its own; the pages sent to it carry a token made from that session
// with a key that never leaves the server, in every action link and in every form. Another site
// can make a browser send a request, but it cannot read our pages, so it cannot know the token.

#include <QByteArray>
#include <optional>

struct THttpRequest;

class TActionTokens {
public:
    static constexpr const char* CookieName = "tessel_session";
    static constexpr const char* TokenName = "Token";

    TActionTokens(); // a fresh key: tokens of an earlier run of the server are worth nothing

    // The browser's session from its cookie; none when it sent no well-formed one.
    static std::optional<QByteArray> SessionOf(const THttpRequest& request);
    static QByteArray NewSession();
    // The Set-Cookie value for a new session.
    static QByteArray CookieFor(const QByteArray& session);

    QByteArray TokenFor(const QByteArray& session) const;
    // Compared in constant time; false without a session or a token.
    bool Valid(const std::optional<QByteArray>& session, const std::optional<QByteArray>& token) const;

    // A panel's page with the token in every action link ("/Details?") and in every form that
    // goes to "/Submit" (a hidden field, the form's first).
    static QByteArray WithToken(const QByteArray& html, const QByteArray& token);
    // Takes the token's pair out of a raw query string (the rest stays as it was); its value.
    static std::optional<QByteArray> TakeToken(QByteArray& rawQuery);

private:
    QByteArray key_;
};
