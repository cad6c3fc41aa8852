#pragma once
// The value link's test peers: a raw socket that speaks the peer check and blocks by hand, the
// per-user folders pointed at a temporary folder, and waiting with the event loop turning.

#include "drivers/net/tsserver.h"
#include "platform/peercheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

namespace wertlinktest {

// Serves events until `fertig`, at most `ms` (a deadline a loaded machine that stops the test now
// and then does not reach); `pauseUs` between looks stands for a thread that turns to its
// sockets only that often.
inline bool warten(const std::function<bool()>& fertig, int ms = 30000, int pauseUs = 200)
{
    QElapsedTimer t;
    t.start();
    while (!fertig()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(pauseUs);
    }
    return true;
}

// The runtime folder (token) and the configuration folder (keys) of this test alone.
class Umgebung {
public:
    Umgebung()
        : altRuntime_(qgetenv("XDG_RUNTIME_DIR")), altConfig_(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(ordner_.filePath(QStringLiteral("run"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(ordner_.filePath(QStringLiteral("config"))));
        QDir(ordner_.path()).mkdir(QStringLiteral("run"));
        QFile::setPermissions(ordner_.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ~Umgebung()
    {
        qputenv("XDG_RUNTIME_DIR", altRuntime_);
        qputenv("XDG_CONFIG_HOME", altConfig_);
    }
    // The per-user token, made as a server makes it.
    QByteArray token() const { return WertLinkBeweis(QString(), true); }
    QString pfad() const { return ordner_.path(); }

private:
    QTemporaryDir ordner_;
    QByteArray altRuntime_, altConfig_;
};

// A peer of our own making on 127.0.0.1 (or the address given).
class RohPeer {
public:
    RohPeer(uint16_t port, QByteArray token, const QHostAddress& wo = QHostAddress(QHostAddress::LocalHost))
        : check_(platform::PeerCheck::Role::Client, std::move(token))
    {
        s_.connectToHost(wo, port);
    }
    bool verbunden() { return warten([&] { return s_.state() == QAbstractSocket::ConnectedState; }); }
    // The announcing line a client opens with, once connected (beweisen sends it too).
    bool ankuendigen()
    {
        if (!verbunden())
            return false;
        const QByteArray zeile = check_.announceLine();
        if (!zeile.isEmpty())
            roh(zeile + "\r\n");
        return true;
    }
    // Announces itself as a client does and answers the server's challenge; true once the server
    // has proved itself too. With `zoegernMs` each line is answered only that long after it came,
    // as by a program on a busy core.
    bool beweisen(int ms = 30000, int zoegernMs = 0)
    {
        if (!ankuendigen())
            return false;
        while (check_.state() == platform::PeerCheck::State::Waiting) {
            if (!warten([&] { return s_.canReadLine() || s_.state() == QAbstractSocket::UnconnectedState; }, ms)
                || !s_.canReadLine())
                return false;
            if (zoegernMs > 0)
                warten([] { return false; }, zoegernMs);
            QByteArray zeile = s_.readLine().trimmed();
            const QByteArray antwort = check_.take(zeile);
            if (!antwort.isEmpty())
                s_.write(antwort + "\r\n");
        }
        return check_.state() == platform::PeerCheck::State::Passed;
    }
    void roh(const QByteArray& b)
    {
        s_.write(b);
        s_.flush();
    }
    void block(const TCommBlk& b)
    {
        unsigned char r[CommBlkBytes];
        CommBlkKodieren(b, r);
        roh(QByteArray(reinterpret_cast<char*>(r), CommBlkBytes));
    }
    bool lies(TCommBlk& b)
    {
        if (!warten([&] { return s_.bytesAvailable() >= CommBlkBytes; }))
            return false;
        unsigned char r[CommBlkBytes];
        s_.read(reinterpret_cast<char*>(r), CommBlkBytes);
        b = CommBlkDekodieren(r);
        return true;
    }
    bool wirdGeschlossen(int ms = 30000)
    {
        return warten([&] { return s_.state() == QAbstractSocket::UnconnectedState; }, ms);
    }
    QTcpSocket& socket() { return s_; }

private:
    QTcpSocket s_;
    platform::PeerCheck check_;
};

// An IPv4 address of this machine that is not loopback; null when there is none.
inline QHostAddress nichtLoopbackAdresse()
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a;
    return {};
}

} // namespace wertlinktest
