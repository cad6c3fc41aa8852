#include "webserver/httprequest.h"

#include <gtest/gtest.h>

namespace {

using State = THttpRequestReader::State;

TEST(HttpRequestReaderTest, ReadsRequestsInAnyPiecesOneAfterAnother)
{
    const QByteArray bytes = "GET /Front?ClientNo=1&FplNo=2 HTTP/1.1\r\nHost: a:80\r\nConnection: close\r\n\r\n"
                             "POST /x HTTP/1.0\nContent-Length: 3\n\nabc";
    for (qsizetype piece : {qsizetype(1), qsizetype(7), bytes.size()}) {
        THttpRequestReader reader({});
        QList<THttpRequest> got;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            for (State s = reader.Append(bytes.mid(at, piece)); s == State::Complete; s = reader.Append({}))
                got.append(reader.Take());
        ASSERT_EQ(got.size(), 2) << piece;
        EXPECT_EQ(got[0].RawPath(), "/Front");
        EXPECT_EQ(got[0].RawQuery(), "ClientNo=1&FplNo=2");
        EXPECT_EQ(got[0].Header("host"), QByteArray("a:80"));
        EXPECT_FALSE(got[0].KeepAlive());
        EXPECT_EQ(got[1].Method, "POST");
        EXPECT_EQ(got[1].Body, "abc");
        EXPECT_FALSE(got[1].KeepAlive());
    }
}

// A backlog of pipelined requests, some with bodies, blank lines between and every line ending
// there is, taken one by one while more arrive in pieces: each comes out whole and in order, and
// the reader never takes more than one request's worth ahead of what it has handed out.
TEST(HttpRequestReaderTest, APipelinedBacklogIsTakenRequestByRequest)
{
    QByteArray backlog;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray n = QByteArray::number(i);
        switch (i % 4) {
        case 0: backlog += "GET /a" + n + " HTTP/1.1\r\nHost: h\r\nX-N: " + n + "\r\n\r\n"; break;
        case 1: backlog += "POST /b" + n + " HTTP/1.1\nHost: h\nContent-Length: " + QByteArray::number(n.size()) + "\n\n" + n; break;
        case 2: backlog += "\r\n\nGET /c" + n + " HTTP/1.1\r\nHost: h\n\r\n"; break;
        default: backlog += "GET /d" + n + " HTTP/1.0\r\n\r\n"; break;
        }
    }
    THttpLimits limits;
    for (qsizetype piece : {qsizetype(1), qsizetype(61), qsizetype(4096), backlog.size()}) {
        THttpRequestReader reader(limits);
        int taken = 0;
        qsizetype at = 0;
        while (taken < 3000) {
            // As the server does: more bytes only as far as the reader has room.
            const qsizetype take = std::min({piece, reader.Room(), backlog.size() - at});
            State s = reader.Append(backlog.mid(at, take));
            at += take;
            ASSERT_NE(s, State::Bad) << piece << " at request " << taken;
            for (; s == State::Complete; s = reader.Append({})) {
                const THttpRequest r = reader.Take();
                const QByteArray n = QByteArray::number(taken);
                const char kind = "abcd"[taken % 4];
                ASSERT_EQ(r.RawPath(), "/" + QByteArray(1, kind) + n) << piece;
                if (kind == 'a')
                    EXPECT_EQ(r.Header("X-N"), n);
                if (kind == 'b')
                    EXPECT_EQ(r.Body, n);
                ++taken;
            }
            ASSERT_TRUE(take > 0 || taken == 3000) << "stuck at request " << taken << ", piece " << piece;
        }
        EXPECT_EQ(at, backlog.size());
    }
}

TEST(HttpRequestReaderTest, BoundsAndMalformedRequests)
{
    THttpLimits limits;
    limits.MaxRequestLine = 32;
    limits.MaxHeaders = 64;
    limits.MaxBody = 4;
    const struct {
        QByteArray bytes;
        State state;
    } cases[] = {
        {"GET /" + QByteArray(40, 'a'), State::Bad},
        {"GET / HTTP/1.1\r\nX: " + QByteArray(80, 'b'), State::Bad},
        {"GET / HTTP/1.1\r\nX: 1\r\n", State::Incomplete},
        {"GET /\r\n\r\n", State::Bad},
        {"GET / FTP/1.0\r\n\r\n", State::Bad},
        {"GET / HTTP/1.1\r\nHost: h\r\nno colon\r\n\r\n", State::Bad},
        {"GET / HTTP/1.1\r\nHost: h\r\nContent-Length: -1\r\n\r\n", State::Bad},
        {"GET / HTTP/1.1\r\nHost: h\r\nContent-Length: +1\r\n\r\n", State::Bad},
        {"GET / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n", State::Bad},
        {"GET /a\x01 HTTP/1.1\r\nHost: h\r\n\r\n", State::Bad},
        {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\n\r\n12", State::Incomplete},
        // Whoever reads the length differently would take the rest for another request.
        {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", State::Bad},
        {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1,2\r\n\r\nab", State::Bad},
        {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\nTransfer-Encoding: x\r\n\r\nab", State::Bad},
        {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab", State::Complete},
        {"GET / HTTP/1.1\r\n\r\n", State::Bad},
        {"GET / HTTP/1.1\r\nHost: h\r\nHost: h\r\n\r\n", State::Bad},
        // A bad line is bad as soon as it is whole, before the head ends.
        {"BLAH\r\n", State::Bad},
        {"GET / HTTP/1.1\r\nHost: h\r\nX: a\x01" "b\r\n", State::Bad},
        {"GET / HTTP/1.0\r\n\r\n", State::Complete},
        // A body beyond the bound is not read at all: the connection ends.
        {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\n", State::TooLarge},
    };
    for (const auto& c : cases) {
        THttpRequestReader reader(limits);
        EXPECT_EQ(reader.Append(c.bytes), c.state) << c.bytes.toStdString();
    }
}

// A bad request behind a good one, in any pieces: the good one comes out with its own headers
// only, then the reader is bad for good, whatever comes after, and takes no more bytes.
TEST(HttpRequestReaderTest, ABadRequestBehindAGoodOneEndsTheReading)
{
    const QByteArray bytes = "GET /a HTTP/1.1\r\nHost: h\r\n\r\n"
                             "GET /b HTTP/1.1\r\nHost: h\r\nAuthorization: Basic eA==\r\nConnection: close\r\nX: \x7f\r\n\r\n"
                             "GET /c HTTP/1.1\r\nHost: h\r\n\r\n";
    for (qsizetype piece : {qsizetype(1), qsizetype(13), bytes.size()}) {
        THttpRequestReader reader({});
        QList<THttpRequest> got;
        State last = State::Incomplete;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            for (last = reader.Append(bytes.mid(at, piece)); last == State::Complete; last = reader.Append({}))
                got.append(reader.Take());
        ASSERT_EQ(got.size(), 1) << piece;
        EXPECT_EQ(got[0].RawPath(), "/a");
        EXPECT_EQ(got[0].Headers.size(), 1);
        EXPECT_EQ(last, State::Bad) << piece;
        EXPECT_TRUE(reader.Failed());
        EXPECT_EQ(reader.Room(), 0);
        EXPECT_EQ(reader.Append("GET /d HTTP/1.1\r\nHost: h\r\n\r\n"), State::Bad);
    }
}

TEST(HttpRequestReaderTest, QueryValuesAreDecodedOnceNamesWithoutCase)
{
    const QByteArray q = "ClientNo=3&FPLNo=0&Control=LED%201&Action=1&Text=a+b%252";
    EXPECT_EQ(QueryValue(q, "fplno"), QByteArray("0"));
    EXPECT_EQ(QueryValue(q, "Control"), QByteArray("LED 1"));
    EXPECT_EQ(QueryValue(q, "Text"), QByteArray("a b%2"));
    EXPECT_EQ(QueryValue(q, "Missing"), std::nullopt);
    EXPECT_EQ(PercentDecode("%2e%2E%zz%4", false), QByteArray("..%zz%4"));
}

} // namespace
