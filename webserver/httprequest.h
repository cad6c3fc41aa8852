#pragma once
// Reads HTTP/1.1 requests from the bytes of one browser connection, within fixed bounds: an
// overlong request line or header block makes the request bad, a body announced beyond its bound
// makes it too large (the connection then ends, unread). A request whose length is in doubt (two
// different lengths, a length beside a transfer coding) or an HTTP/1.1 request without one Host is
// bad, so no proxy in front can read the bytes differently. Several requests may follow each
// other on one connection; each is taken in turn, and finding one costs time in proportion to its
// own bytes, never to those waiting behind it. Each request is read from a clean state, and a bad
// one ends the reading: the reader stays bad, so nothing of it or behind it becomes a request.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <optional>

struct THttpLimits {
    qsizetype MaxRequestLine = 8 * 1024;
    qsizetype MaxHeaders = 16 * 1024;
    qsizetype MaxBody = 64 * 1024;
    int CompleteMs = 10000; // from a request's first byte to its last
    int IdleMs = 30000;     // between requests
    // A connection that moves fewer bytes a second than this, on average, is cut: each byte that
    // arrives or leaves buys its share of a second, up to the time above (CompleteMs while a
    // request comes in, IdleMs while an answer leaves).
    int MinBytesPerSecond = 1024;
    int MaxConnections = 256; // in all, shared evenly by the threads, and by the addresses (httptable.h)
    // A connection with nothing in hand makes room for a newcomer only this long after its connect
    // or its last answer (three times as long after its connect while it has sent nothing): a
    // client on its way with its request keeps its place.
    int IdleAfterMs = 1000;
    int Threads = 2;          // the connections' threads: files need no more than the socket work
};

struct THttpRequest {
    QByteArray Method;
    QByteArray Target; // as received: path and query
    QByteArray Version;
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body; // at most MaxBody bytes

    QByteArray RawPath() const;  // before '?', still encoded
    QByteArray RawQuery() const; // after '?', still encoded
    // The first header of that name (any case), blanks around the value removed.
    std::optional<QByteArray> Header(const QByteArray& name) const;
    int HeaderCount(const QByteArray& name) const;
    bool KeepAlive() const;
};

class THttpRequestReader {
public:
    enum class State { Incomplete, Complete, Bad, TooLarge };

    explicit THttpRequestReader(const THttpLimits& limits)
        : limits_(limits)
    {}

    // Once Bad or TooLarge, always so: the bytes are not looked at any more.
    State Append(const QByteArray& bytes);
    // The request just completed; the reader then goes on with the bytes after it.
    THttpRequest Take();
    // Whether part of a request (not yet complete) has arrived.
    bool Started() const { return buffer_.size() > at_ || inBody_; }
    // Whether a whole request waits to be taken (one that came right behind the last).
    bool Complete() const { return state_ == State::Complete; }
    // Whether what came behind the requests taken is bad: the next Append says how.
    bool Failed() const { return state_ == State::Bad || state_ == State::TooLarge; }
    // How many more bytes it takes now: none while a whole request waits or after a bad one, else
    // enough for the largest request. What waits in a reader is so bounded, however fast a client
    // sends.
    qsizetype Room() const;

private:
    State parseHead();
    State readBody();
    State fail(State why);
    QByteArray lineOf(qsizetype from, qsizetype lf) const; // without its CR LF
    static bool requestLine(const QByteArray& line);
    static bool headerLine(const QByteArray& line);

    THttpLimits limits_;
    QByteArray buffer_;
    qsizetype at_ = 0;        // where the unread bytes begin: what was taken is cut off only now and then
    qsizetype scanned_ = 0;   // the end (LF) of the current head's last line judged
    qsizetype searched_ = 0;  // how far the line after it has been looked through for its end
    qsizetype lineEnd_ = -1;  // the end of its request line, once found
    THttpRequest current_; // filled only once its head has been read whole and found good
    bool inBody_ = false;
    State state_ = State::Incomplete; // Complete until taken; Bad and TooLarge for good
    qint64 bodyLeft_ = 0;
};

// Percent-decoding, once; with `plusIsSpace` a '+' is a blank (form values). A '%' not followed by
// two hex digits stays as it is.
QByteArray PercentDecode(const QByteArray& text, bool plusIsSpace);
// The decoded value of the first query parameter of that name (names without regard to case).
std::optional<QByteArray> QueryValue(const QByteArray& rawQuery, const QByteArray& name);
