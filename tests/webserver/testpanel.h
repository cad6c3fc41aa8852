#pragma once
// A front panel of the tests' own on the web link: a blocking client that reads every line the
// server sends, keep-alives included, so a test sees exactly what went over the wire.

#include "platform/peercheck.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

class TestPanel {
public:
    static constexpr int WaitMs = 30000; // only a broken server (or a machine stalled as long) ever waits this long

    // What the panel said is a seed of the server's line reader (the first byte: piece size).
    ~TestPanel() { FuzzKorpusAblegen("weblinklines", '\x10' + sent); }

    bool Connect(quint16 port, const QByteArray& token)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(WaitMs))
            return false;
        // The panel sends a reply's lines one write each: without this each waits for the
        // server's delayed ack, as the program's panel (one write a reply) never does.
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return platform::clientPeerCheck(socket, token, WaitMs);
    }

    // The next line as sent (empty for a keep-alive); nullopt when the server hung up or went silent.
    std::optional<QByteArray> Line()
    {
        while (!socket.canReadLine())
            if (!socket.waitForReadyRead(WaitMs))
                return std::nullopt;
        QByteArray line = socket.readLine();
        line.chop(line.endsWith("\r\n") ? 2 : 1);
        return line;
    }

    // The next line that is not a keep-alive: where a message starts; nullopt also when only
    // keep-alives came for WaitMs (a server that never says it goes on its keep-alives forever).
    std::optional<QByteArray> Message()
    {
        const QDeadlineTimer deadline(WaitMs);
        while (!deadline.hasExpired()) {
            std::optional<QByteArray> line = Line();
            if (!line || !line->isEmpty())
                return line;
        }
        return std::nullopt;
    }

    void Send(const QByteArray& line)
    {
        sent += line + "\r\n";
        socket.write(line + "\r\n");
        socket.waitForBytesWritten(WaitMs);
    }

    // Answers the server's "Name?" (already read) with a name and a number; returns the number the
    // server writes back, or -1.
    int AnswerHandshake(const QByteArray& name, int number, QByteArray* webRoot = nullptr)
    {
        const std::optional<QByteArray> root = Line();
        if (!root)
            return -1;
        if (webRoot)
            *webRoot = *root;
        Send(name);
        Send(QByteArray::number(number));
        const std::optional<QByteArray> back = Line();
        bool ok = false;
        const int n = back ? back->toInt(&ok) : -1;
        return ok ? n : -1;
    }

    // Reads a page request for `tab` and `control`, answers it with the count and the lines, and
    // reads the server's closing line; false where any of it differs.
    bool ServePage(int tab, const QByteArray& control, const QList<QByteArray>& lines)
    {
        if (Message() != "FPL=" + QByteArray::number(tab) || Line() != control)
            return false;
        Send(QByteArray::number(lines.size()));
        for (const QByteArray& line : lines)
            Send(line);
        const std::optional<QByteArray> end = Message();
        return end && !end->isEmpty();
    }

    // Connects, passes the peer check and runs the connect handshake.
    int Join(quint16 port, const QByteArray& token, const QByteArray& name, int number)
    {
        if (!Connect(port, token) || Message() != QByteArray("Name?"))
            return -1;
        return AnswerHandshake(name, number);
    }

    // Whether the server has closed the connection; what it sent meanwhile is kept in `rest`.
    bool ClosedByServer()
    {
        while (socket.state() == QAbstractSocket::ConnectedState) {
            rest += socket.readAll();
            if (!socket.waitForReadyRead(WaitMs) && socket.state() == QAbstractSocket::ConnectedState)
                return false;
        }
        rest += socket.readAll();
        return true;
    }

    QTcpSocket socket;
    QByteArray rest;
    QByteArray sent;
};
