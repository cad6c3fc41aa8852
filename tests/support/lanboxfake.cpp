/*
 * Plays the network module over UDP with one worker thread and two sockets, the second only for
 * sending from a foreign port. The worker takes a datagram, records it, looks up the rule for its
 * prefix, works out the module's answer, lets the rule change it and then sends it or queues it
 * until due. Test threads change rules and read results through the public methods, which share
 * the mutex with the worker.
 */
#include "tests/support/lanboxfake.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace serialkit {

namespace {

using LanboxUhr = std::chrono::steady_clock;

// Returns a bound UDP socket that the caller must close. Port 0 lets the system choose a free one.
// Failure throws, after closing the socket if it was already open.
int lanboxFakeSocket(const QString& address, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("LanboxFake: no socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        throw std::runtime_error("LanboxFake: cannot bind");
    }
    return fd;
}

} // namespace

// The mutex m guards what changes while the worker runs. The sockets, address and port are set
// before the thread starts and stay as they are, so they are read without it; stop is atomic.
struct LanboxFake::Impl {
    // What is to happen to the datagrams that begin with one key. The settings combine; lauf
    // applies them in the order drop, silent, override_, form, vorweg, delay.
    struct Regel {
        bool silent = false;
        int drop = 0;
        int delayMs = 0;
        bool otherPort = false;
        // Separate from reply because an empty reply is a valid override: it means no answer at
        // all.
        bool override_ = false;
        QByteArray reply;
        std::function<QByteArray(const QByteArray&)> form;
        std::function<QByteArray(const QByteArray&)> vorweg;
    };
    struct Ausstehend {
        LanboxUhr::time_point due;
        sockaddr_in to;
        QByteArray data;
        bool other;
        QByteArray vorweg; // a stray datagram sent right before
    };

    mutable std::mutex m;
    int fd = -1;
    int fdOther = -1;
    QString address;
    uint16_t port = 0;
    uint8_t devType = 2;
    uint8_t version = 1;
    QByteArray name = QByteArray("Fake", 4).leftJustified(18, ' ');
    QString carried;
    uint16_t auxWord = 0;
    Device device;
    std::map<QByteArray, Regel> regeln;
    bool allSilent = false;
    QList<QByteArray> empfangen;
    int gesendet = 0;
    std::vector<Ausstehend> ausstehend;
    std::atomic<bool> stop{false};
    std::thread thread;

    // The longest matching key wins: with rules for "GET" and "GETAUX", the datagram "GETAUX" gets
    // the second. Null if no key matches.
    Regel* regel(const QByteArray& d)
    {
        Regel* best = nullptr;
        size_t laenge = 0;
        for (auto& [k, r] : regeln)
            if (d.startsWith(k) && size_t(k.size()) >= laenge) {
                best = &r;
                laenge = size_t(k.size());
            }
        return best;
    }

    QByteArray ip(const QString& text) const
    {
        in_addr a{};
        ::inet_pton(AF_INET, text.toLatin1().constData(), &a);
        return QByteArray(reinterpret_cast<const char*>(&a), 4);
    }

    // The module's answer to one datagram, empty for none; under the lock.
    QByteArray antwort(const QByteArray& d)
    {
        if (d == "Lanbox?")
            return QByteArrayLiteral("Lanbox!") + ip(carried.isEmpty() ? address : carried);
        if (d == "GETCONFIG") {
            // Port with the low byte first, address, 6 bytes, address, 6 bytes, name: 2 + 4 + 6 +
            // 4 + 6 + 18 = 40.
            QByteArray c;
            c.append(char(port & 0xFF)).append(char(port >> 8));
            c.append(ip(address));
            c.append(QByteArray::fromHex("020000000001"));
            c.append(ip(QStringLiteral("127.0.0.254")));
            c.append(QByteArray::fromHex("020000000002"));
            c.append(name);
            return c;
        }
        if (d == "VERSINFO")
            return QByteArray(1, char(version)) + char(devType) + QByteArray::fromHex("020000000001");
        // Padded to four digits: 0x3F05 gives "3F05", 5 gives "0005".
        if (d == "GETAUX")
            return QByteArray::number(auxWord, 16).rightJustified(4, '0').toUpper();
        if (d.startsWith("AUXD") && d.size() >= 7) {
            // The digit is the bit number, 2 to 7: "AUXD4ON" sets bit 4 (0x10). Any other text
            // than "ON" after the digit clears the bit. These commands get no answer, hence the
            // empty return.
            const int n = d[4] - '0';
            if (n >= 2 && n <= 7)
                auxWord = d.mid(5) == "ON" ? uint16_t(auxWord | 1u << n) : uint16_t(auxWord & ~(1u << n));
            return {};
        }
        if (d == "LEDON" || d == "LEDOFF" || d == "LEDTOGGLE") {
            // The LED is bit 0 of the same word that GETAUX reports.
            auxWord = d == "LEDON" ? uint16_t(auxWord | 1) : d == "LEDOFF" ? uint16_t(auxWord & ~1u) : uint16_t(auxWord ^ 1);
            return {};
        }
        // 10 characters of command and exactly 18 of name, so the name keeps the width GETCONFIG
        // needs.
        if (d.startsWith("CHANGENAME") && d.size() == 28) {
            name = d.mid(10);
            return {};
        }
        // Between the 6 characters of the command and the last two bytes lies the frame; the first
        // of those two is the reply length. A datagram of 13 bytes carries a frame of 5 and the
        // length at index 11. The device runs with the lock held, so it must not call methods of
        // the fake that lock.
        if (d.startsWith("TXDATA") && d.size() >= 8 && device) {
            const QByteArray frame = d.mid(6, d.size() - 8);
            return device(frame, uint8_t(d[d.size() - 2]));
        }
        return {};
    }

    // Under the lock. On loopback a datagram is in the receiver's socket when sendto returns.
    void senden(const sockaddr_in& to, const QByteArray& data, bool other, const QByteArray& vorweg = {})
    {
        // The stray goes out first through the same socket. The inner call has no stray of its
        // own, so the recursion ends there, and both datagrams are counted.
        if (!vorweg.isEmpty())
            senden(to, vorweg, other);
        ::sendto(other ? fdOther : fd, data.constData(), size_t(data.size()), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
        ++gesendet;
    }

    // Each pass first sends the delayed answers that are due, then waits briefly for one datagram
    // and handles it.
    void lauf()
    {
        char puffer[2048];
        while (!stop) {
            // Milliseconds to wait in poll. The limit lets the loop notice stop and is cut to 1
            // while answers are queued, so they leave close to their due time.
            int warte = 10;
            {
                std::lock_guard<std::mutex> l(m);
                const auto jetzt = LanboxUhr::now();
                // The index stays put after an erase, since the next entry has moved into its
                // place.
                for (size_t i = 0; i < ausstehend.size();) {
                    if (ausstehend[i].due <= jetzt) {
                        senden(ausstehend[i].to, ausstehend[i].data, ausstehend[i].other, ausstehend[i].vorweg);
                        ausstehend.erase(ausstehend.begin() + long(i));
                    } else {
                        ++i;
                    }
                }
                if (!ausstehend.empty())
                    warte = 1;
            }
            // Waits without the lock, so that test threads can change rules meanwhile.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, warte) <= 0)
                continue;
            // Taken and answered under the lock: a datagram is either still in the socket or
            // answered (answeredAll).
            std::lock_guard<std::mutex> l(m);
            sockaddr_in von{};
            socklen_t laenge = sizeof von;
            // MSG_DONTWAIT keeps the call from blocking with the lock held, should there be
            // nothing to read after all.
            const ssize_t n = ::recvfrom(fd, puffer, sizeof puffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&von), &laenge);
            if (n < 0)
                continue;
            const QByteArray d(puffer, int(n));
            empfangen << d;
            if (allSilent)
                continue;
            Regel* r = regel(d);
            // Comes before antwort, so a dropped command has no effect either: a lost "AUXD4ON"
            // leaves the word unchanged. A count of 2 loses two datagrams and the third is
            // handled.
            if (r && r->drop > 0) {
                --r->drop;
                continue;
            }
            if (r && r->silent)
                continue;
            // Runs even when the reply is overridden, so the command still switches its lines or
            // reaches the device.
            QByteArray a = antwort(d);
            if (r && r->override_)
                a = r->reply;
            // Sees the overridden reply if there is one. If it returns nothing, neither an answer
            // nor a stray is sent.
            if (r && r->form && !a.isEmpty())
                a = r->form(a);
            if (a.isEmpty())
                continue;
            const bool other = r && r->otherPort;
            const QByteArray vorweg = r && r->vorweg ? r->vorweg(a) : QByteArray();
            if (r && r->delayMs > 0)
                ausstehend.push_back({LanboxUhr::now() + std::chrono::milliseconds(r->delayMs), von, a, other, vorweg});
            else
                senden(von, a, other, vorweg);
        }
    }
};

// The thread starts last, once both sockets and the port are in place, because lauf uses them
// without further checks.
LanboxFake::LanboxFake(const QString& address, uint16_t port) : d_(std::make_unique<Impl>())
{
    d_->address = address;
    d_->fd = lanboxFakeSocket(address, port);
    d_->fdOther = lanboxFakeSocket(address, 0);
    sockaddr_in a{};
    socklen_t l = sizeof a;
    ::getsockname(d_->fd, reinterpret_cast<sockaddr*>(&a), &l);
    // With port 0 only the system knows the number, so it is read back from the socket.
    d_->port = ntohs(a.sin_port);
    d_->thread = std::thread([this] { d_->lauf(); });
}

// The thread must have ended before its sockets are closed. Delayed answers still queued are
// discarded.
LanboxFake::~LanboxFake()
{
    d_->stop = true;
    d_->thread.join();
    ::close(d_->fd);
    ::close(d_->fdOther);
}

QString LanboxFake::address() const { return d_->address; }
uint16_t LanboxFake::port() const { return d_->port; }

void LanboxFake::setType(uint8_t devType, uint8_t version)
{
    std::lock_guard<std::mutex> l(d_->m);
    d_->devType = devType;
    d_->version = version;
}

void LanboxFake::setName(const QByteArray& name)
{
    std::lock_guard<std::mutex> l(d_->m);
    // The last argument also cuts longer names to 18, which keeps the GETCONFIG answer at 40
    // bytes.
    d_->name = name.leftJustified(18, ' ', true);
}

void LanboxFake::setCarriedAddress(const QString& address)
{
    std::lock_guard<std::mutex> l(d_->m);
    // An empty address goes back to the module's own.
    d_->carried = address;
}

void LanboxFake::setAux(uint16_t word)
{
    std::lock_guard<std::mutex> l(d_->m);
    d_->auxWord = word;
}

uint16_t LanboxFake::aux() const
{
    std::lock_guard<std::mutex> l(d_->m);
    return d_->auxWord;
}

void LanboxFake::setDevice(Device device)
{
    std::lock_guard<std::mutex> l(d_->m);
    d_->device = std::move(device);
}

void LanboxFake::silent(const QByteArray& command, bool on)
{
    std::lock_guard<std::mutex> l(d_->m);
    // The rule is created at first use and stays when switched off, so it still takes precedence
    // over a rule with a shorter key.
    d_->regeln[command].silent = on;
}

void LanboxFake::dropNext(const QByteArray& command, int count)
{
    std::lock_guard<std::mutex> l(d_->m);
    d_->regeln[command].drop = count;
}

void LanboxFake::shape(const QByteArray& command, std::function<QByteArray(const QByteArray&)> form)
{
    std::lock_guard<std::mutex> l(d_->m);
    d_->regeln[command].form = std::move(form);
}

void LanboxFake::strayBefore(const QByteArray& command, std::function<QByteArray(const QByteArray&)> form)
{
    std::lock_guard<std::mutex> l(d_->m);
    d_->regeln[command].vorweg = std::move(form);
}

void LanboxFake::delay(const QByteArray& command, int ms)
{
    std::lock_guard<std::mutex> l(d_->m);
    d_->regeln[command].delayMs = ms;
}

void LanboxFake::replyFromOtherPort(const QByteArray& command, bool on)
{
    std::lock_guard<std::mutex> l(d_->m);
    d_->regeln[command].otherPort = on;
}

void LanboxFake::replyOverride(const QByteArray& command, const QByteArray& reply)
{
    std::lock_guard<std::mutex> l(d_->m);
    d_->regeln[command].override_ = true;
    d_->regeln[command].reply = reply;
}

void LanboxFake::setSilent(bool on)
{
    std::lock_guard<std::mutex> l(d_->m);
    d_->allSilent = on;
}

QList<QByteArray> LanboxFake::received() const
{
    std::lock_guard<std::mutex> l(d_->m);
    return d_->empfangen;
}

int LanboxFake::count(const QByteArray& command) const
{
    std::lock_guard<std::mutex> l(d_->m);
    int n = 0;
    // Counts by prefix: "AUXD" covers "AUXD4ON" and "AUXD4OFF" alike.
    for (const QByteArray& d : d_->empfangen)
        n += d.startsWith(command);
    return n;
}

bool LanboxFake::answeredAll() const
{
    std::lock_guard<std::mutex> l(d_->m);
    pollfd p{d_->fd, POLLIN, 0};
    // Holding the lock rules out a datagram that is taken but not yet answered. Also true before
    // anything has arrived.
    return ::poll(&p, 1, 0) == 0 && d_->ausstehend.empty();
}

int LanboxFake::sent() const
{
    std::lock_guard<std::mutex> l(d_->m);
    return d_->gesendet;
}

void LanboxFake::clearReceived()
{
    std::lock_guard<std::mutex> l(d_->m);
    d_->empfangen.clear();
}

void LanboxFake::sendTo(const QString& host, uint16_t port, const QByteArray& data, bool fromOtherPort)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, host.toLatin1().constData(), &a.sin_addr);
    std::lock_guard<std::mutex> l(d_->m);
    d_->senden(a, data, fromOtherPort);
}

} // namespace serialkit
