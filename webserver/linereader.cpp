/*
 * Gathers bytes as they come and cuts lines out of them; a separate function turns one line into a
 * number. One appended piece may complete several lines, so Next is to be called until it returns
 * false.
 */
#include "webserver/linereader.h"

#include <limits>

void TLineReader::Append(const QByteArray& bytes)
{
    if (overlong_)
        return;
    // Handed-out bytes are dropped once they are the larger part, so a long page costs no copying
    // per line.
    if (pos_ > 0 && pos_ >= buffer_.size() / 2) {
        buffer_.remove(0, pos_);
        scan_ -= pos_;
        pos_ = 0;
    }
    buffer_.append(bytes);
}

bool TLineReader::Next(QByteArray& line)
{
    if (overlong_)
        return false;
    const qsizetype lf = buffer_.indexOf('\n', scan_);
    if (lf < 0) {
        // The next search goes on from here, so a line that comes in many pieces is scanned only
        // once.
        scan_ = buffer_.size();
        if (buffer_.size() - pos_ > maxLine_)
            overlong_ = true;
        return false;
    }
    qsizetype end = lf;
    if (end > pos_ && buffer_[end - 1] == '\r')
        --end;
    if (end - pos_ > maxLine_) {
        overlong_ = true;
        return false;
    }
    line = buffer_.mid(pos_, end - pos_);
    pos_ = scan_ = lf + 1;
    return true;
}

std::optional<int> ParseWireInteger(const QByteArray& line)
{
    qsizetype i = 0;
    const bool negative = !line.isEmpty() && line[0] == '-';
    if (negative)
        ++i;
    // Eleven digits at most keep the sum below far inside 64 bits, so it cannot overflow before
    // the range check.
    if (i == line.size() || line.size() - i > 11)
        return std::nullopt;
    long long v = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    // The sign comes before the range check, so -2147483648 passes and 2147483648 does not.
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}
