#pragma once
// Passes of a network driver with the event loop in between, and the peers the tests start.

#include "hardware/iointerface.h"
#include "tests/support/freierport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>
#include <functional>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace nettest {

// One pass as a run makes it: queued socket events first, then the driver's step.
inline void pass(TIOInterface& d)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    d.MachEsJetzt();
}

// Passes until done() holds (true) or timeoutMs of real time have gone (false): a deadline that
// a loaded machine stopped for seconds now and then does not reach.
inline bool passesUntil(TIOInterface& d, const std::function<bool()>& done, int timeoutMs = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        pass(d);
        QThread::usleep(200);
    }
    return true;
}

// n passes with the event loop turning.
inline void passes(TIOInterface& d, int n)
{
    for (int i = 0; i < n; ++i) {
        pass(d);
        QThread::usleep(200);
    }
}

// A falling edge on a circuit-driven pin: high for one pass, then low for one.
inline void flanke(TIOInterface& d, TPin& clk)
{
    clk.SetStatus(5.0L);
    pass(d);
    clk.SetStatus(0);
    pass(d);
}

inline uint16_t freierPort() { return FreierTcpPort(); }

// Debian's pymodbus as a Modbus server (tests/drivers/net/modbus_peer.py); see there for the
// values its tables hold.
class ModbusPeer {
public:
    // TCP on a free loopback port.
    ModbusPeer() { start({QStringLiteral("tcp")}); }
    // RTU (or ASCII) on a serial device.
    ModbusPeer(const QString& device, int baud, bool ascii = false)
    {
        start({ascii ? QStringLiteral("ascii") : QStringLiteral("rtu"), device, QString::number(baud)});
    }
    ~ModbusPeer()
    {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
    bool ok() const { return ok_; }
    uint16_t port() const { return port_; }
    QByteArray fehler() { return proc_.readAllStandardError(); }

private:
    void start(QStringList args)
    {
        args.prepend(QStringLiteral(TESSEL_MODBUS_PEER));
        proc_.start(QStringLiteral("/usr/bin/python3"), args);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && proc_.state() != QProcess::NotRunning) {
            proc_.waitForReadyRead(100);
            while (proc_.canReadLine()) {
                const QByteArray zeile = proc_.readLine().trimmed();
                if (zeile.startsWith("PORT ")) {
                    port_ = uint16_t(zeile.mid(5).toUInt());
                    ok_ = true;
                    return;
                }
                if (zeile == "READY") {
                    ok_ = true;
                    return;
                }
            }
        }
    }
    QProcess proc_;
    bool ok_ = false;
    uint16_t port_ = 0;
};

// Strangers that connect and say nothing, `proSekunde` new connections a second (or as many as
// the server takes, at most `halten` open or opening at once): a thread of its own replaces each
// one the server closes. Closes them when it goes.
class VerbindungsFlut {
public:
    VerbindungsFlut(uint16_t port, int proSekunde, int halten = 500)
    {
        auto* a = reinterpret_cast<sockaddr_in*>(&ziel_);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        laenge_ = sizeof(sockaddr_in);
        starten(proSekunde, halten);
    }
    VerbindungsFlut(const QString& pfad, int proSekunde, int halten = 500)
    {
        auto* a = reinterpret_cast<sockaddr_un*>(&ziel_);
        a->sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(pfad);
        std::memcpy(a->sun_path, p.constData(), std::min<size_t>(size_t(p.size()), sizeof a->sun_path - 1));
        laenge_ = sizeof(sockaddr_un);
        starten(proSekunde, halten);
    }
    ~VerbindungsFlut()
    {
        stop_ = true;
        faden_.join();
    }
    // Connections the server has closed so far.
    int Geschlossen() const { return geschlossen_; }

private:
    void starten(int proSekunde, int halten)
    {
        faden_ = std::thread([this, proSekunde, halten] {
            std::vector<pollfd> offen;
            char muell[512];
            QElapsedTimer uhr;
            uhr.start();
            qint64 begonnen = 0;
            while (!stop_) {
                while (int(offen.size()) < halten && begonnen < uhr.elapsed() * proSekunde / 1000) {
                    ++begonnen;
                    const int fd = ::socket(ziel_.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                    if (fd < 0)
                        break;
                    // A local socket whose server's queue is full refuses at once (EAGAIN): tried again.
                    if (::connect(fd, reinterpret_cast<const sockaddr*>(&ziel_), laenge_) != 0 && errno != EINPROGRESS) {
                        ::close(fd);
                        break;
                    }
                    offen.push_back({fd, POLLIN | POLLRDHUP, 0});
                }
                if (::poll(offen.data(), offen.size(), 1) <= 0)
                    continue;
                for (size_t i = 0; i < offen.size();) {
                    // The challenge is read and dropped; the end of the connection frees its slot.
                    const bool ende = (offen[i].revents & (POLLHUP | POLLERR | POLLRDHUP))
                                      || ((offen[i].revents & POLLIN) && ::recv(offen[i].fd, muell, sizeof muell, MSG_DONTWAIT) == 0);
                    if (ende) {
                        ::close(offen[i].fd);
                        offen[i] = offen.back();
                        offen.pop_back();
                        ++geschlossen_;
                    } else {
                        offen[i++].revents = 0;
                    }
                }
            }
            for (const pollfd& p : offen)
                ::close(p.fd);
        });
    }

    sockaddr_storage ziel_{};
    socklen_t laenge_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> geschlossen_{0};
    std::thread faden_;
};

} // namespace nettest
