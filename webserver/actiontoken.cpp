#include "webserver/actiontoken.h"

#include "platform/peercheck.h"
#include "webserver/httprequest.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

constexpr qsizetype kSessionBytes = 16;

QByteArray randomBytes(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
    return b;
}

bool isSession(const QByteArray& v)
{
    if (v.size() != 2 * kSessionBytes)
        return false;
    for (char c : v)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

TActionTokens::TActionTokens()
    : key_(randomBytes(32))
{}

std::optional<QByteArray> TActionTokens::SessionOf(const THttpRequest& request)
{
    for (const auto& [name, value] : request.Headers) {
        if (name.compare("Cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& pair : value.split(';')) {
            const QByteArray p = pair.trimmed();
            const qsizetype eq = p.indexOf('=');
            if (eq > 0 && p.left(eq) == CookieName && isSession(p.mid(eq + 1)))
                return p.mid(eq + 1);
        }
    }
    return std::nullopt;
}

QByteArray TActionTokens::NewSession() { return randomBytes(kSessionBytes).toHex(); }

QByteArray TActionTokens::CookieFor(const QByteArray& session)
{
    return QByteArray(CookieName) + '=' + session + "; Path=/; HttpOnly; SameSite=Lax";
}

QByteArray TActionTokens::TokenFor(const QByteArray& session) const
{
    return QMessageAuthenticationCode::hash(session, key_, QCryptographicHash::Sha256).left(16).toHex();
}

bool TActionTokens::Valid(const std::optional<QByteArray>& session, const std::optional<QByteArray>& token) const
{
    return session && token && platform::constantTimeEqual(TokenFor(*session), *token);
}

QByteArray TActionTokens::WithToken(const QByteArray& html, const QByteArray& token)
{
    const QByteArray pair = QByteArray(TokenName) + '=' + token;
    QByteArray page = html;
    page.replace("/Details?", "/Details?" + pair + '&');
    const QByteArray hidden = "<input type=\"hidden\" name=\"" + QByteArray(TokenName) + "\" value=\"" + token + "\">";
    const QByteArray lower = page.toLower(); // ASCII letters only: positions stay
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype at = lower.indexOf("<form"); at >= 0; at = lower.indexOf("<form", at + 1)) {
        const qsizetype end = lower.indexOf('>', at);
        if (end < 0)
            break;
        const char next = lower.at(at + 5);
        const QByteArray tag = lower.mid(at, end - at);
        if ((next != ' ' && next != '>' && next != '\t' && next != '\n')
            || !(tag.contains("action=\"/submit\"") || tag.contains("action='/submit'") || tag.contains("action=/submit")))
            continue;
        out += page.mid(from, end + 1 - from) + hidden;
        from = end + 1;
    }
    return out + page.mid(from);
}

std::optional<QByteArray> TActionTokens::TakeToken(QByteArray& rawQuery)
{
    std::optional<QByteArray> token;
    QList<QByteArray> kept;
    for (const QByteArray& pair : rawQuery.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq >= 0 && PercentDecode(pair.left(eq), true).compare(TokenName, Qt::CaseInsensitive) == 0) {
            if (!token)
                token = PercentDecode(pair.mid(eq + 1), true);
            continue;
        }
        kept.append(pair);
    }
    if (token)
        rawQuery = kept.join('&');
    return token;
}
