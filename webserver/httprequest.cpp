#include "webserver/httprequest.h"

#include "base/hexziffer.h"

namespace {

bool isToken(const QByteArray& t)
{
    if (t.isEmpty())
        return false;
    for (char c : t)
        if (c <= ' ' || c >= 127 || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c))
            return false;
    return true;
}

// Control characters other than the tab, which header values may hold.
bool hasControlButTab(QByteArrayView t)
{
    for (char c : t)
        if ((uchar(c) < 0x20 && c != '\t') || c == 127)
            return true;
    return false;
}

} // namespace

QByteArray THttpRequest::RawPath() const
{
    const qsizetype q = Target.indexOf('?');
    return q < 0 ? Target : Target.left(q);
}

QByteArray THttpRequest::RawQuery() const
{
    const qsizetype q = Target.indexOf('?');
    return q < 0 ? QByteArray() : Target.mid(q + 1);
}

std::optional<QByteArray> THttpRequest::Header(const QByteArray& name) const
{
    for (const auto& [n, v] : Headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return std::nullopt;
}

int THttpRequest::HeaderCount(const QByteArray& name) const
{
    int n = 0;
    for (const auto& header : Headers)
        n += header.first.compare(name, Qt::CaseInsensitive) == 0;
    return n;
}

bool THttpRequest::KeepAlive() const
{
    const QByteArray connection = Header("Connection").value_or(QByteArray()).toLower();
    if (Version == "HTTP/1.0")
        return connection.contains("keep-alive");
    return !connection.contains("close");
}

THttpRequestReader::State THttpRequestReader::Append(const QByteArray& bytes)
{
    buffer_ += bytes;
    if (complete_)
        return State::Complete;
    return inBody_ ? readBody() : parseHead();
}

THttpRequest THttpRequestReader::Take()
{
    THttpRequest r = std::move(current_);
    current_ = {};
    complete_ = false;
    if (!buffer_.isEmpty())
        Append({}); // a pipelined request may already be whole; the caller asks again
    return r;
}

THttpRequestReader::State THttpRequestReader::parseHead()
{
    // Blank lines before a request are tolerated, as the protocol asks.
    while (buffer_.startsWith("\r\n") || buffer_.startsWith('\n'))
        buffer_.remove(0, buffer_[0] == '\r' ? 2 : 1);
    const qsizetype lineEnd = buffer_.indexOf('\n');
    if (lineEnd < 0)
        return buffer_.size() > limits_.MaxRequestLine ? State::Bad : State::Incomplete;
    if (lineEnd > limits_.MaxRequestLine)
        return State::Bad;
    qsizetype headEnd = buffer_.indexOf("\r\n\r\n", lineEnd - 1);
    qsizetype headLen = 4;
    const qsizetype bare = buffer_.indexOf("\n\n", lineEnd - 1);
    if (bare >= 0 && (headEnd < 0 || bare < headEnd)) {
        headEnd = bare;
        headLen = 2;
    }
    if (headEnd < 0)
        return buffer_.size() - lineEnd > limits_.MaxHeaders ? State::Bad : State::Incomplete;
    if (headEnd - lineEnd > limits_.MaxHeaders)
        return State::Bad;

    const QByteArray head = buffer_.left(headEnd);
    buffer_.remove(0, headEnd + headLen);
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> parts = lines[0].trimmed().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty() || hasControlButTab(parts[1])
        || !parts[2].startsWith("HTTP/1."))
        return State::Bad;
    current_.Method = parts[0];
    current_.Target = parts[1];
    current_.Version = parts[2];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon)) || hasControlButTab(line.mid(colon + 1)))
            return State::Bad;
        current_.Headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    if (current_.Header("Transfer-Encoding"))
        return State::Bad; // no browser sends a chunked request to these pages
    if (current_.HeaderCount("Host") > 1 || (current_.Version != "HTTP/1.0" && !current_.Header("Host")))
        return State::Bad;
    // Every Content-Length, repeated or as a list, must name the same number.
    std::optional<qint64> length;
    for (const auto& [name, value] : std::as_const(current_.Headers)) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& part : value.split(',')) {
            const QByteArray digits = part.trimmed();
            bool ok = !digits.isEmpty() && digits.size() <= 18;
            for (char c : digits)
                ok = ok && c >= '0' && c <= '9';
            if (!ok || (length && *length != digits.toLongLong()))
                return State::Bad;
            length = digits.toLongLong();
        }
    }
    bodyLeft_ = length.value_or(0);
    if (bodyLeft_ > limits_.MaxBody)
        return State::TooLarge;
    inBody_ = true;
    return readBody();
}

THttpRequestReader::State THttpRequestReader::readBody()
{
    const qsizetype take = qsizetype(std::min<qint64>(bodyLeft_, buffer_.size()));
    current_.Body += buffer_.left(take);
    buffer_.remove(0, take);
    bodyLeft_ -= take;
    if (bodyLeft_ > 0)
        return State::Incomplete;
    inBody_ = false;
    complete_ = true;
    return State::Complete;
}

QByteArray PercentDecode(const QByteArray& text, bool plusIsSpace)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size() && HexZiffer(text[i + 1]) >= 0 && HexZiffer(text[i + 2]) >= 0) {
            out += char(HexZiffer(text[i + 1]) * 16 + HexZiffer(text[i + 2]));
            i += 2;
        } else {
            out += (plusIsSpace && c == '+') ? ' ' : c;
        }
    }
    return out;
}

std::optional<QByteArray> QueryValue(const QByteArray& rawQuery, const QByteArray& name)
{
    for (const QByteArray& pair : rawQuery.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = PercentDecode(eq < 0 ? pair : pair.left(eq), true);
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return PercentDecode(eq < 0 ? QByteArray() : pair.mid(eq + 1), true);
    }
    return std::nullopt;
}
