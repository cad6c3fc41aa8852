#pragma once
// A flood of connections that say nothing, to a TCP port on loopback or a local socket, from a
// thread of its own: what a broken client or a script does to a server.

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testkit {

// Strangers that connect and say nothing, `proSekunde` new connections a second (or as many as
// the server takes, at most `halten` open or opening at once): a thread of its own replaces each
// one the server closes. Closes them when it goes, or after `dauerMs` of its own (0: for as long as
// it lives).
class VerbindungsFlut {
public:
    VerbindungsFlut(uint16_t port, int proSekunde, int halten = 500, int dauerMs = 0)
    {
        auto* a = reinterpret_cast<sockaddr_in*>(&ziel_);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        laenge_ = sizeof(sockaddr_in);
        starten(proSekunde, halten, dauerMs);
    }
    VerbindungsFlut(const QString& pfad, int proSekunde, int halten = 500, int dauerMs = 0)
    {
        auto* a = reinterpret_cast<sockaddr_un*>(&ziel_);
        a->sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(pfad);
        std::memcpy(a->sun_path, p.constData(), std::min<size_t>(size_t(p.size()), sizeof a->sun_path - 1));
        laenge_ = sizeof(sockaddr_un);
        starten(proSekunde, halten, dauerMs);
    }
    ~VerbindungsFlut()
    {
        stop_ = true;
        faden_.join();
    }
    // Connections the server has closed so far.
    int Geschlossen() const { return geschlossen_; }
    // Until its time is out (and its connections are closed).
    bool Laeuft() const { return !vorbei_; }

private:
    void starten(int proSekunde, int halten, int dauerMs)
    {
        faden_ = std::thread([this, proSekunde, halten, dauerMs] {
            std::vector<pollfd> offen;
            char muell[512];
            QElapsedTimer uhr;
            uhr.start();
            qint64 begonnen = 0;
            while (!stop_ && !(dauerMs > 0 && uhr.hasExpired(dauerMs))) {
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
            vorbei_ = true;
        });
    }

    sockaddr_storage ziel_{};
    socklen_t laenge_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> geschlossen_{0};
    std::atomic<bool> vorbei_{false};
    std::thread faden_;
};

} // namespace testkit
