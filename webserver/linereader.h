#pragma once
// Splits the bytes of a web-link connection into lines: LF ends a line, a CR directly before it
// is dropped, the other bytes pass unchanged. A line longer than the limit marks the reader as
// overlong: the connection is then cut off rather than buffered without end.

#include <QByteArray>
#include <optional>

class TLineReader {
public:
    explicit TLineReader(qsizetype maxLine)
        : maxLine_(maxLine)
    {}

    void Append(const QByteArray& bytes);
    // The next complete line, if any; none once the reader is overlong.
    bool Next(QByteArray& line);
    bool Overlong() const { return overlong_; }
    qsizetype Pending() const { return buffer_.size() - pos_; }

private:
    QByteArray buffer_;
    qsizetype pos_ = 0;  // first byte not yet handed out
    qsizetype scan_ = 0; // bytes before it hold no LF
    qsizetype maxLine_;
    bool overlong_ = false;
};

// A number line: optional '-', decimal digits, within 32 bits. Blanks, '+' or anything else make
// it no number.
std::optional<int> ParseWireInteger(const QByteArray& line);
