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
    // What was taken goes only once it is the larger part: a pipelined backlog is not moved
    // along with every request.
    if (at_ > 0 && at_ >= buffer_.size() / 2) {
        buffer_.remove(0, at_);
        scanned_ -= at_;
        if (lineEnd_ >= 0)
            lineEnd_ -= at_;
        at_ = 0;
    }
    buffer_ += bytes;
    if (complete_)
        return State::Complete;
    return inBody_ ? readBody() : parseHead();
}

qsizetype THttpRequestReader::Room() const
{
    if (complete_)
        return 0;
    const qsizetype most = limits_.MaxRequestLine + limits_.MaxHeaders + limits_.MaxBody + 4;
    return std::max<qsizetype>(0, most - (buffer_.size() - at_));
}

THttpRequest THttpRequestReader::Take()
{
    THttpRequest r = std::move(current_);
    current_ = {};
    complete_ = false;
    if (buffer_.size() > at_)
        Append({}); // a pipelined request may already be whole; the caller asks again
    return r;
}

THttpRequestReader::State THttpRequestReader::parseHead()
{
    const qsizetype size = buffer_.size();
    const char* const b = buffer_.constData();
    if (lineEnd_ < 0) {
        // Blank lines before a request are tolerated, as the protocol asks.
        while (at_ < size && (b[at_] == '\n' || (b[at_] == '\r' && at_ + 1 < size && b[at_ + 1] == '\n')))
            at_ += b[at_] == '\r' ? 2 : 1;
        scanned_ = std::max(scanned_, at_);
        const qsizetype lineEnd = buffer_.indexOf('\n', scanned_);
        if (lineEnd < 0) {
            scanned_ = size;
            return size - at_ > limits_.MaxRequestLine ? State::Bad : State::Incomplete;
        }
        if (lineEnd - at_ > limits_.MaxRequestLine)
            return State::Bad;
        lineEnd_ = lineEnd;
        scanned_ = lineEnd;
    }
    // The head ends at its first empty line (a line ends at LF; a CR before it is dropped). Only
    // what came since the last look is looked at, and never more than the head may hold.
    qsizetype headEnd = -1; // where the empty line begins
    qsizetype next = -1;    // the first byte after it
    for (qsizetype nl = scanned_; nl >= 0; nl = buffer_.indexOf('\n', nl + 1)) {
        scanned_ = nl;
        if (nl - lineEnd_ > limits_.MaxHeaders)
            return State::Bad;
        if (nl + 1 >= size || (b[nl + 1] == '\r' && nl + 2 >= size))
            break; // the line after it is not here yet
        if (b[nl + 1] == '\n' || (b[nl + 1] == '\r' && b[nl + 2] == '\n')) {
            headEnd = nl + 1;
            next = nl + (b[nl + 1] == '\n' ? 2 : 3);
            break;
        }
    }
    if (headEnd < 0)
        return size - lineEnd_ > limits_.MaxHeaders ? State::Bad : State::Incomplete;

    const QByteArray head = buffer_.mid(at_, headEnd - 1 - at_); // without the last line's LF
    at_ = next;
    scanned_ = next;
    lineEnd_ = -1;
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
    const qsizetype take = qsizetype(std::min<qint64>(bodyLeft_, buffer_.size() - at_));
    current_.Body += QByteArrayView(buffer_).sliced(at_, take);
    at_ += take;
    scanned_ = at_;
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
