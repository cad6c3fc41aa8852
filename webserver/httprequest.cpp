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
    if (Failed())
        return state_;
    // What was taken goes only once it is the larger part: a pipelined backlog is not moved
    // along with every request.
    if (at_ > 0 && at_ >= buffer_.size() / 2) {
        buffer_.remove(0, at_);
        scanned_ -= at_;
        searched_ -= at_;
        if (lineEnd_ >= 0)
            lineEnd_ -= at_;
        at_ = 0;
    }
    buffer_ += bytes;
    if (state_ == State::Complete)
        return State::Complete;
    return inBody_ ? readBody() : parseHead();
}

qsizetype THttpRequestReader::Room() const
{
    if (state_ != State::Incomplete)
        return 0;
    const qsizetype most = limits_.MaxRequestLine + limits_.MaxHeaders + limits_.MaxBody + 4;
    return std::max<qsizetype>(0, most - (buffer_.size() - at_));
}

THttpRequest THttpRequestReader::Take()
{
    THttpRequest r = std::move(current_);
    current_ = {};
    state_ = State::Incomplete;
    if (buffer_.size() > at_)
        Append({}); // a pipelined request may already be whole, or bad; the caller asks again
    return r;
}

THttpRequestReader::State THttpRequestReader::fail(State why)
{
    state_ = why;
    inBody_ = false;
    current_ = {};
    return why;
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
            return size - at_ > limits_.MaxRequestLine ? fail(State::Bad) : State::Incomplete;
        }
        // A request line is judged as soon as it is whole: a client that sends a bad one and
        // waits hears so at once.
        if (lineEnd - at_ > limits_.MaxRequestLine || !requestLine(lineOf(at_, lineEnd)))
            return fail(State::Bad);
        lineEnd_ = lineEnd;
        scanned_ = lineEnd;
        searched_ = lineEnd + 1;
    }
    // The head ends at its first empty line (a line ends at LF; a CR before it is dropped). Each
    // header line is judged once whole; only what came since the last look is looked at, and
    // never more than the head may hold.
    qsizetype headEnd = -1; // where the empty line begins
    qsizetype next = -1;    // the first byte after it
    for (;;) {
        const qsizetype start = scanned_ + 1; // the line after the last one judged
        if (start < size && b[start] == '\n') {
            headEnd = start;
            next = start + 1;
            break;
        }
        if (start + 1 < size && b[start] == '\r' && b[start + 1] == '\n') {
            headEnd = start;
            next = start + 2;
            break;
        }
        const qsizetype nl = buffer_.indexOf('\n', std::max(start, searched_));
        if (nl < 0) {
            searched_ = size;
            return size - lineEnd_ > limits_.MaxHeaders ? fail(State::Bad) : State::Incomplete;
        }
        if (nl - lineEnd_ > limits_.MaxHeaders || !headerLine(lineOf(start, nl)))
            return fail(State::Bad);
        scanned_ = nl;
        searched_ = nl + 1;
    }

    // The request is built from its own head alone.
    THttpRequest r;
    const QList<QByteArray> parts = lineOf(at_, lineEnd_).trimmed().split(' ');
    r.Method = parts[0];
    r.Target = parts[1];
    r.Version = parts[2];
    for (qsizetype from = lineEnd_ + 1; from < headEnd;) {
        const qsizetype nl = buffer_.indexOf('\n', from);
        const QByteArray line = lineOf(from, nl);
        const qsizetype colon = line.indexOf(':');
        r.Headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        from = nl + 1;
    }
    at_ = next;
    scanned_ = next;
    searched_ = next;
    lineEnd_ = -1;
    if (r.Header("Transfer-Encoding"))
        return fail(State::Bad); // no browser sends a chunked request to these pages
    if (r.HeaderCount("Host") > 1 || (r.Version != "HTTP/1.0" && !r.Header("Host")))
        return fail(State::Bad);
    // Every Content-Length, repeated or as a list, must name the same number.
    std::optional<qint64> length;
    for (const auto& [name, value] : std::as_const(r.Headers)) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& part : value.split(',')) {
            const QByteArray digits = part.trimmed();
            bool ok = !digits.isEmpty() && digits.size() <= 18;
            for (char c : digits)
                ok = ok && c >= '0' && c <= '9';
            if (!ok || (length && *length != digits.toLongLong()))
                return fail(State::Bad);
            length = digits.toLongLong();
        }
    }
    bodyLeft_ = length.value_or(0);
    if (bodyLeft_ > limits_.MaxBody)
        return fail(State::TooLarge);
    current_ = std::move(r);
    inBody_ = true;
    return readBody();
}

QByteArray THttpRequestReader::lineOf(qsizetype from, qsizetype lf) const
{
    const qsizetype end = lf > from && buffer_[lf - 1] == '\r' ? lf - 1 : lf;
    return buffer_.mid(from, end - from);
}

bool THttpRequestReader::requestLine(const QByteArray& line)
{
    const QList<QByteArray> parts = line.trimmed().split(' ');
    return parts.size() == 3 && isToken(parts[0]) && !parts[1].isEmpty() && !hasControlButTab(parts[1])
        && parts[2].startsWith("HTTP/1.");
}

bool THttpRequestReader::headerLine(const QByteArray& line)
{
    const qsizetype colon = line.indexOf(':');
    return colon > 0 && isToken(line.left(colon)) && !hasControlButTab(QByteArrayView(line).sliced(colon + 1));
}

THttpRequestReader::State THttpRequestReader::readBody()
{
    const qsizetype take = qsizetype(std::min<qint64>(bodyLeft_, buffer_.size() - at_));
    current_.Body += QByteArrayView(buffer_).sliced(at_, take);
    at_ += take;
    scanned_ = at_;
    searched_ = at_;
    bodyLeft_ -= take;
    if (bodyLeft_ > 0)
        return State::Incomplete;
    inBody_ = false;
    state_ = State::Complete;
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
