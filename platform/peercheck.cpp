/*
 * Proves over a line-based connection that both ends hold the same token, and manages the token
 * file they read it from. PeerCheck is a state machine without any I/O: take() gets one received
 * line and returns the answer, moving from Waiting to Passed or Failed for good. clientPeerCheck
 * drives it blocking, feedPeerCheck drives it with whatever lines have already arrived. A server
 * sends firstLine() before it feeds the client's proof. The remaining functions look at local
 * sockets and choose which connection a full server gives up.
 */
#include "platform/peercheck.h"

#include "platform/library.h"
#include "platform/systemgrund.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace platform {
namespace {

constexpr int kTokenBytes = 32;
constexpr int kChallengeBytes = 16;
const QByteArray kGreeting = QByteArrayLiteral("TesselPeer ");
const QByteArray kAnnounce = QByteArrayLiteral("TesselPeer! ");

// The buffer is filled in 32-bit words, so count must be a multiple of 4; a remainder would stay
// uninitialized. Both lengths used here, 32 and 16, fit.
QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(out.data()), count / 4);
    return out;
}

// Strict lower-case hex of exactly `bytes` bytes, so no two spellings of one value pass.
QByteArray fromHexExactly(const QByteArray& hex, int bytes)
{
    if (hex.size() != 2 * bytes)
        return {};
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
    return QByteArray::fromHex(hex);
}

} // namespace

bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    // Differences are gathered with OR and looked at only after the loop, so the run time depends
    // on the shorter length and not on where the first mismatch lies. Unequal sizes preset the
    // result to unequal.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString peerRuntimeDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString peerTokenPath(const QString& service) { return peerRuntimeDir() + service + QStringLiteral(".token"); }

QString instanceSocketPath(const QString& service) { return peerRuntimeDir() + service + QStringLiteral(".socket"); }

// The file holds 64 hex digits and a newline, while the caller gets the 32 raw bytes. Until
// commit() succeeds, a file already at the path stays as it was.
QByteArray createPeerToken(const QString& path, QString* error)
{
    const QByteArray token = randomBytes(kTokenBytes);
    QSaveFile f(path);
    // The rights are narrowed before the first byte is written, on the file that is renamed later.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || f.write(token.toHex() + '\n') < 0 || !f.commit()) {
        if (error)
            *error = meldungsText("Die Schlüsseldatei \"%1\" kann nicht geschrieben werden: %2").arg(path, systemGrund(f.errorString(), "Schreibfehler"));
        return {};
    }
    return token;
}

QByteArray readPeerToken(const QString& path, QString* error)
{
    auto refuse = [&](const QString& why) {
        if (error)
            *error = meldungsText("Die Schlüsseldatei \"%1\" wird nicht verwendet: %2").arg(path, why);
        return QByteArray();
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(systemGrund(f.errorString(), "Lesefehler"));
    const QFileInfo info(path);
    if (info.ownerId() != ::geteuid())
        return refuse(meldungsText("sie gehört einem anderen Benutzer"));
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (f.permissions() & others)
        return refuse(meldungsText("andere Benutzer haben Zugriff darauf"));
    // Reads at most 66 bytes, enough for 64 digits and a CR LF. Trimming removes the line end; 65
    // or 66 digits then fail the exact length check instead of being cut to a valid token.
    const QByteArray token = fromHexExactly(f.read(2 * kTokenBytes + 2).trimmed(), kTokenBytes);
    if (token.isEmpty())
        return refuse(meldungsText("ihr Inhalt ist kein Schlüssel"));
    return token;
}

// The connect itself is the test: a socket file left behind by a program that ended refuses it and
// counts as not running. A running program sees a connection that closes without sending a byte.
bool instanceRunning(const QString& socketPath)
{
    const QByteArray name = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name must be shorter than sun_path, so that the zeroed structure still ends it with a
    // NUL.
    if (name.isEmpty() || name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool listening = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return listening;
}

PeerCheck::PeerCheck(Role role, QByteArray token)
    : role_(role)
    , token_(std::move(token))
{
    // Without a token the check is over before it starts: firstLine, announceLine and take all
    // return nothing once the state has left Waiting.
    if (token_.isEmpty())
        state_ = State::Failed;
}

QByteArray PeerCheck::firstLine()
{
    // A challenge already made marks the greeting as sent, so a second call returns nothing and
    // cannot replace the challenge the client is answering.
    if (role_ != Role::Server || state_ != State::Waiting || !ownChallenge_.isEmpty())
        return {};
    ownChallenge_ = randomBytes(kChallengeBytes);
    return kGreeting + ownChallenge_.toHex();
}

// The side letter separates the three uses of the token, so a proof made for 'C' cannot be played
// back as 'S' or 'A'. The challenges have a fixed 16 bytes each, which makes joining them without
// a separator unambiguous; their order must match on both sides.
QByteArray PeerCheck::proof(char side, const QByteArray& first, const QByteArray& second) const
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, token_);
    mac.addData(QByteArray(1, side));
    mac.addData(first);
    mac.addData(second);
    return mac.result();
}

QByteArray PeerCheck::fail()
{
    state_ = State::Failed;
    return {};
}

namespace {

// The nonces of the announcing lines taken lately, in this process: a line copied off the wire
// announces nothing again, so only a holder of the token (who makes a fresh one) can keep a place
// against strangers. Bounded: the oldest is forgotten once 4096 newer came.
bool neueAnkuendigung(const QByteArray& nonce)
{
    // Shared by all checks in the process, hence the lock. The queue keeps the order of arrival
    // and the set answers the lookup; both must always hold the same nonces.
    static std::mutex lock;
    static std::deque<QByteArray> folge;
    static std::set<QByteArray> gesehen;
    const std::lock_guard<std::mutex> g(lock);
    if (!gesehen.insert(nonce).second)
        return false;
    folge.push_back(nonce);
    // The 4097th nonce pushes out the first, so both containers return to 4096 entries.
    if (folge.size() > 4096) {
        gesehen.erase(folge.front());
        folge.pop_front();
    }
    return true;
}

} // namespace

QByteArray PeerCheck::announceLine()
{
    if (role_ != Role::Client || state_ != State::Waiting || announcing_ || !ownChallenge_.isEmpty() || !peerChallenge_.isEmpty())
        return {};
    announcing_ = true;
    const QByteArray nonce = randomBytes(kChallengeBytes);
    return kAnnounce + nonce.toHex() + ' ' + proof('A', nonce, {}).toHex();
}

QByteArray PeerCheck::take(const QByteArray& line)
{
    if (state_ != State::Waiting)
        return {};
    // Handled before the challenge is looked at, so an announcement may come before or after
    // firstLine(). It leaves the state at Waiting in either case.
    if (role_ == Role::Server && line.startsWith(kAnnounce)) {
        // "<nonce> <proof>". A wrong one only leaves the peer a stranger: the answer decides, so
        // a client with a refused token learns it as before.
        const QByteArray rest = line.mid(kAnnounce.size());
        // 32 digits, a space and 64 digits make 97 characters; with another length the line is
        // passed over.
        if (rest.size() == 2 * kChallengeBytes + 1 + 64 && rest[2 * kChallengeBytes] == ' ') {
            const QByteArray nonce = fromHexExactly(rest.left(2 * kChallengeBytes), kChallengeBytes);
            const QByteArray theirs = fromHexExactly(rest.mid(2 * kChallengeBytes + 1), 32);
            // The order matters: the nonce is recorded only after its proof was right, so wrong
            // lines cannot crowd remembered nonces out. Once set, the flag stays set, and later
            // announcements on this connection are not examined.
            announced_ = announced_ || (!nonce.isEmpty() && !theirs.isEmpty() &&
                                        constantTimeEqual(theirs, proof('A', nonce, {})) && neueAnkuendigung(nonce));
        }
        return {};
    }
    if (role_ == Role::Server) {
        // "<client challenge> <proof>"
        if (ownChallenge_.isEmpty() || line.size() != 2 * kChallengeBytes + 1 + 64 || line[2 * kChallengeBytes] != ' ')
            return fail();
        peerChallenge_ = fromHexExactly(line.left(2 * kChallengeBytes), kChallengeBytes);
        const QByteArray theirs = fromHexExactly(line.mid(2 * kChallengeBytes + 1), 32);
        if (peerChallenge_.isEmpty() || theirs.isEmpty() || !constantTimeEqual(theirs, proof('C', ownChallenge_, peerChallenge_)))
            return fail();
        // The server passes before its own proof has gone out; the caller still has to send the
        // returned line, or the client keeps waiting.
        state_ = State::Passed;
        return proof('S', peerChallenge_, ownChallenge_).toHex();
    }
    // For the client, an empty own challenge means the greeting is still due; once it is filled,
    // the next line must be the server's proof.
    if (ownChallenge_.isEmpty()) {
        if (!line.startsWith(kGreeting))
            return fail();
        peerChallenge_ = fromHexExactly(line.mid(kGreeting.size()), kChallengeBytes);
        if (peerChallenge_.isEmpty())
            return fail();
        ownChallenge_ = randomBytes(kChallengeBytes);
        return ownChallenge_.toHex() + ' ' + proof('C', peerChallenge_, ownChallenge_).toHex();
    }
    const QByteArray theirs = fromHexExactly(line, 32);
    if (theirs.isEmpty() || !constantTimeEqual(theirs, proof('S', ownChallenge_, peerChallenge_)))
        return fail();
    state_ = State::Passed;
    return {};
}

// An empty token makes the check start as Failed, so nothing is written, the loop is skipped and
// the result is false. One deadline covers the whole exchange, not each line.
bool clientPeerCheck(QIODevice& device, const QByteArray& token, int timeoutMs)
{
    PeerCheck check(PeerCheck::Role::Client, token);
    const QDeadlineTimer deadline(timeoutMs);
    if (!token.isEmpty())
        device.write(check.announceLine() + "\r\n");
    while (check.state() == PeerCheck::State::Waiting) {
        while (!device.canReadLine()) {
            if (device.bytesAvailable() > PeerCheck::MaxLineLength || deadline.hasExpired()
                || !device.waitForReadyRead(int(deadline.remainingTime())))
                return false;
        }
        // The limit of 202 is 200 characters plus CR LF. A result without a newline at its end
        // means the line was longer.
        QByteArray line = device.readLine(PeerCheck::MaxLineLength + 2);
        if (!line.endsWith('\n'))
            return false;
        line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray answer = check.take(line);
        if (!answer.isEmpty()) {
            device.write(answer + "\r\n");
            if (device.bytesToWrite() > 0 && !device.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 0))))
                return false;
        }
    }
    return check.state() == PeerCheck::State::Passed;
}

QByteArray sharedPeerToken(const QString& name, bool server, QString* error)
{
    const QString path = peerTokenPath(name);
    QString why;
    QByteArray token = readPeerToken(path, &why);
    // Creation needs the file to be absent: one that exists but was refused, for example because
    // of its permissions, stays in place and its reason goes to the caller.
    if (token.isEmpty() && server && !QFileInfo::exists(path))
        token = createPeerToken(path, &why);
    if (token.isEmpty() && error)
        *error = why;
    return token;
}

// False with tooLong unset means that the line is not complete yet: nothing was consumed, and the
// caller tries again when more bytes arrive.
bool readPeerCheckLine(QIODevice& device, QByteArray& line, bool& tooLong)
{
    tooLong = false;
    if (!device.canReadLine()) {
        tooLong = device.bytesAvailable() > PeerCheck::MaxLineLength;
        return false;
    }
    line = device.readLine(PeerCheck::MaxLineLength + 2);
    if (!line.endsWith('\n')) {
        tooLong = true;
        return false;
    }
    line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return true;
}

// Use the returned state: after a line too long it is Failed, while the check object itself still
// says Waiting. Lines that follow the deciding one stay unread in the device for whatever protocol
// comes next.
PeerCheck::State feedPeerCheck(QIODevice& device, PeerCheck& check, bool* answered)
{
    while (check.state() == PeerCheck::State::Waiting) {
        QByteArray line;
        bool tooLong = false;
        if (!readPeerCheckLine(device, line, tooLong))
            return tooLong ? PeerCheck::State::Failed : PeerCheck::State::Waiting;
        const QByteArray answer = check.take(line);
        if (!answer.isEmpty()) {
            device.write(answer + "\r\n");
            if (answered)
                *answered = true;
        }
    }
    return check.state();
}

qint64 peerProcessId(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return 0;
    ucred cred{};
    socklen_t laenge = sizeof cred;
    if (getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &laenge) != 0 || laenge != sizeof cred)
        return 0;
    return cred.pid;
}

bool socketBytesWaiting(qintptr descriptor)
{
    char byte = 0;
    // Peeking leaves the byte in the queue, and the call does not block. A peer that closed yields
    // 0 and an error yields -1; both count as nothing waiting.
    return descriptor >= 0 && ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// First marks the places that may go at all, then repeatedly picks a candidate and checks its
// socket until one can be closed or none is left. An empty list gives -1.
int peerPlaceToFree(const std::vector<PeerPlace>& places, bool newcomerSpoke)
{
    const auto stranger = [](const PeerPlace& p) { return !p.proven && !p.announced; };
    const bool strangers = std::any_of(places.begin(), places.end(), stranger);
    const bool allProven = std::all_of(places.begin(), places.end(), [](const PeerPlace& p) { return p.proven; });
    std::vector<bool> may(places.size());
    // With strangers present only they are candidates, fresh ones just when the newcomer spoke.
    // Without strangers, a single announced but unproven peer makes allProven false, so nothing
    // may go.
    for (size_t i = 0; i < places.size(); ++i)
        may[i] = strangers ? stranger(places[i]) && (!places[i].fresh || newcomerSpoke) : allProven;
    for (;;) {
        std::map<QString, int> perAddress;
        // Counts candidates, not all connections of the address, so spared places do not weigh
        // against it.
        for (size_t i = 0; i < places.size(); ++i)
            perAddress[places[i].address] += may[i];
        int most = 0;
        for (const auto& [address, n] : perAddress)
            most = std::max(most, n);
        if (most == 0)
            return -1;
        int chosen = -1;
        // The strict comparison lets the lower index win when two have been idle equally long.
        for (size_t i = 0; i < places.size(); ++i)
            if (may[i] && perAddress[places[i].address] == most && (chosen < 0 || places[i].activeMs < places[size_t(chosen)].activeMs))
                chosen = int(i);
        const PeerPlace& p = places[size_t(chosen)];
        if (p.proven || !socketBytesWaiting(p.descriptor))
            return chosen;
        // The spared place leaves the count too, so another address may come up next. Say A has
        // candidates last active at 50 and 70 and B one at 10: A's 50 is chosen first; if bytes
        // wait there, both addresses hold one and B's 10 is next. Each round removes a candidate,
        // so the loop ends.
        may[size_t(chosen)] = false;
    }
}

} // namespace platform
