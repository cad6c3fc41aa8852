#pragma once
// One browser's connection as the HTTP server reads and writes it, on the thread that made it.
// The end of the peer's input ends only the reading: a client that half-closes after its
// requests still gets every answer (a QTcpSocket would close both ways at once and drop them).
// The connection is gone only when the system says so (a reset, a failed write) or Abort().
// Bytes to write wait here as they were handed over, shared with whoever else holds them, until
// the system takes them.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>

#include <deque>
#include <functional>

class THttpSocket : public QObject {
public:
    // Takes the connected descriptor; reads at most `readLimit` bytes ahead of the caller.
    THttpSocket(int descriptor, qint64 readLimit);
    ~THttpSocket() override; // Abort()

    int Descriptor() const { return fd_; }
    QHostAddress PeerAddress() const { return peer_; }
    QHostAddress LocalAddress() const { return local_; }

    // Reads what the system holds now (also before the event loop reports it).
    void ReadNow();
    qint64 BytesAvailable() const { return in_.size(); }
    QByteArray Read(qint64 max);
    // The peer will send nothing more; what it sent before is still here to read.
    bool InputEnded() const { return ended_; }

    // Hands the bytes to the system as far as it takes them now; the rest goes as it makes room.
    void Write(const QByteArray& bytes);
    qint64 BytesToWrite() const { return unsent_; }

    // Closes the descriptor at once; nothing more is reported.
    void Abort();

    // Called on the socket's thread; each may abort and delete the socket (deleteLater).
    std::function<void()> OnReadable;     // new bytes, or the end of input
    std::function<void(qint64)> OnWritten; // the system took this many more bytes of what was written
    std::function<void()> OnFailed;       // reset or another error: the connection is gone

private:
    void readable();
    void writable();
    qint64 sendNow(); // -1: failed
    void fail();

    int fd_;
    qint64 readLimit_;
    QHostAddress peer_;
    QHostAddress local_;
    QSocketNotifier readNotifier_;
    QSocketNotifier writeNotifier_;
    QByteArray in_;
    bool ended_ = false;
    bool failed_ = false;
    std::deque<QByteArray> out_;
    qsizetype outAt_ = 0; // sent of out_.front()
    qint64 unsent_ = 0;
};
