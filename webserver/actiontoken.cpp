/*
 * Ties action requests to a browser session by a token that is a keyed hash of the session id, so
 * the table keeps times only and no tokens. For a page, SessionOf reads the cookie, PageSession
 * keeps or replaces the session and WithToken writes the token into the HTML; for an action,
 * TakeToken pulls it out of the query and Valid checks it. PageSession and Valid share sessions_
 * under mutex_, while the static helpers touch no state.
 */
#include "webserver/actiontoken.h"

#include "platform/peercheck.h"
#include "webserver/httprequest.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

constexpr qsizetype kSessionBytes = 16;

// n must be a multiple of 4, as whole 32-bit words are filled: 16 bytes take 4 words, 32 take 8. A
// remainder would stay uninitialized.
QByteArray randomBytes(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
    return b;
}

// Lower case only, as toHex() writes the ids that way.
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

TActionTokens::TActionTokens(qint64 renewMs, qint64 lifetimeMs)
    : key_(randomBytes(32))
    , renewMs_(renewMs)
    , lifetimeMs_(lifetimeMs)
{
    clock_.start();
}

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

QByteArray TActionTokens::CookieFor(const QByteArray& session)
{
    return QByteArray(CookieName) + '=' + session + "; Path=/; HttpOnly; SameSite=Strict";
}

QByteArray TActionTokens::tokenFor(const QByteArray& session) const
{
    return QMessageAuthenticationCode::hash(session, key_, QCryptographicHash::Sha256).left(16).toHex();
}

bool TActionTokens::alive(const QByteArray& session, qint64 now) const
{
    const auto it = sessions_.constFind(session);
    return it != sessions_.cend() && now - it->Used < lifetimeMs_;
}

TActionTokens::TSession TActionTokens::PageSession(const std::optional<QByteArray>& cookie)
{
    QMutexLocker lock(&mutex_);
    const qint64 now = clock_.elapsed();
    if (cookie && alive(*cookie, now)) {
        TTimes& t = sessions_[*cookie];
        // Age counts from Issued, not Used: with the default times a session in steady use is kept
        // at 1 h 59 min and replaced at 2 h.
        if (now - t.Issued < renewMs_) {
            t.Used = now;
            return {*cookie, tokenFor(*cookie), false};
        }
    }
    if (cookie)
        sessions_.remove(*cookie);
    // Dead sessions go first; only if none was dead does the least recently used one make room, so
    // the insert below never takes the table past MaxSessions.
    if (sessions_.size() >= MaxSessions) {
        sessions_.removeIf([&](const auto& s) { return now - s.value().Used >= lifetimeMs_; });
        if (sessions_.size() >= MaxSessions) {
            auto oldest = sessions_.begin();
            for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
                if (it->Used < oldest->Used)
                    oldest = it;
            sessions_.erase(oldest);
        }
    }
    const QByteArray id = randomBytes(kSessionBytes).toHex();
    sessions_.insert(id, {now, now});
    return {id, tokenFor(id), true};
}

bool TActionTokens::Valid(const std::optional<QByteArray>& session, const std::optional<QByteArray>& token)
{
    if (!session || !token)
        return false;
    QMutexLocker lock(&mutex_);
    const qint64 now = clock_.elapsed();
    if (!alive(*session, now) || !platform::constantTimeEqual(tokenFor(*session), *token))
        return false;
    // Reached only with the right token, so a refused one does not prolong the session. Issued
    // stays, so actions do not put off the renewal.
    sessions_[*session].Used = now;
    return true;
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
        // Tells a form from a longer tag name such as "<formula>". The position exists, since the
        // '>' found lies behind the five characters of "<form".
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
        // The name is decoded before the comparison, so "%54oken" counts too. From
        // "a=1&Token=ab&b=2" the query becomes "a=1&b=2" and "ab" is returned; of several tokens
        // the first counts and all are taken out.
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
