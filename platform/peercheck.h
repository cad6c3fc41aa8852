#pragma once
// Checks that the peer of a local connection is one of our own programs. The server keeps a
// random token in an owner-only file of the per-user runtime folder; before anything else is said
// on a connection, each side proves with an HMAC-SHA256 over fresh challenges that it could read
// that file. The token itself never crosses the wire. Lines end in CR LF:
//
//   server -> client  "TesselPeer " + server challenge (32 hex digits)
//   client -> server  client challenge (32 hex) + " " + HMAC(token, "C" + both challenges) (64 hex)
//   server -> client  HMAC(token, "S" + both challenges, client's first) (64 hex)
//
// A client may open with a line of its own, before the server's challenge has come:
//
//   client -> server  "TesselPeer! " + nonce (32 hex) + " " + HMAC(token, "A" + nonce) (64 hex)
//
// It proves nothing fresh yet, but it shows at once, before any round trip, that the connection
// comes from a holder of the token (a server takes each nonce once: a copy announces nothing): a full server keeps the place of
// such a peer against strangers while it answers (peerPlaceToFree). A wrong one is passed over.
//
// A side that gets a wrong line, or nothing within PeerCheck::TimeoutMs, hangs up.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

class QIODevice;

namespace platform {

// Per-user runtime folder (XDG_RUNTIME_DIR), where tokens and instance sockets live.
QString peerRuntimeDir();
QString peerTokenPath(const QString& service);      // <runtime>/<service>.token
QString instanceSocketPath(const QString& service); // <runtime>/<service>.socket

// Server: a fresh token, saved atomically to an owner-only file. Empty on failure, with the reason.
QByteArray createPeerToken(const QString& path, QString* error = nullptr);
// Client: the token of a file that belongs to this user and is readable by nobody else; empty
// (with the reason) otherwise.
QByteArray readPeerToken(const QString& path, QString* error = nullptr);

// The token that every program of this user shares for one kind of link (<runtime>/<name>.token).
// A server makes it when there is none yet; it never replaces one, as other programs use it. A
// client only reads it. Empty, with the reason, when there is none to be had.
QByteArray sharedPeerToken(const QString& name, bool server, QString* error = nullptr);

// One line of the check out of a device: true with the line (without its CR LF) when a whole one
// is there; `tooLong` when the peer sends more than a line of the check may hold.
bool readPeerCheckLine(QIODevice& device, QByteArray& line, bool& tooLong);

// Equal bytes, compared in a time that tells nothing about where they differ (proofs, passwords).
bool constantTimeEqual(const QByteArray& a, const QByteArray& b);

// Whether a program listens on the local socket at that path (the single-instance check).
bool instanceRunning(const QString& socketPath);

// The process at the other end of a connected local socket (its descriptor); 0 when unknown.
qint64 peerProcessId(qintptr socketDescriptor);

// Whether bytes the peer sent wait unread on a connected socket (they stay there).
bool socketBytesWaiting(qintptr descriptor);

// One connection of a server whose peers prove themselves, as its connection limit sees it.
struct PeerPlace {
    bool proven = false;
    bool announced = false;   // opened with a right announcing line (PeerCheck::announced)
    bool fresh = false;       // taken in the same turn as the newcomer
    uint64_t activeMs = 0;    // tick of its last bytes (of the connect while it said nothing)
    QString address;          // of its peer; empty where there is none (a local socket)
    qintptr descriptor = -1;  // looked at only when it would go: bytes waiting there spare it
};
// A full server and a newcomer: the connection to close for it, or -1 when the newcomer is to be
// refused. A stranger (neither proven nor announced) goes first; among strangers the address
// holding the most gives up its longest idle one. Spared are strangers taken in the newcomer's own
// turn and those whose bytes wait unread (an announcing line or a proof may be among them), so a
// partner that opens with its announcing line keeps its place whatever the rate of strangers
// behind it: they push out each other, by count, not by time. A peer that announced itself is
// never closed for a newcomer; a proven link goes only when every place holds a proven link (the
// longest idle of the address holding the most: a partner restarted after its link died gets in).
// A newcomer whose bytes already wait (`newcomerSpoke`: its announcing line may be among them)
// may also push out a stranger of its own turn that said nothing.
int peerPlaceToFree(const std::vector<PeerPlace>& places, bool newcomerSpoke = false);
// The listen queue of a local-socket server of such peers (the system may grant less): a full
// one refuses a connect at once, and strangers that fill it again each time it empties would shut
// out a partner's connect; deep enough that a flood's waiting connects do not fill it. (A TCP
// listener keeps the usual queue: a connect that finds it full is only delayed, and a deep one
// makes a partner's connect wait behind every stranger in it.)
constexpr int PeerListenBacklog = 4096;

// One side of the check, line by line, for any transport.
class PeerCheck {
public:
    enum class Role { Server, Client };
    enum class State { Waiting, Passed, Failed };
    static constexpr int TimeoutMs = 2000;
    // How long a server waits for the answer of a peer that announced itself: a guard against one
    // that never answers, not a pace, as a partner on a starved machine may take seconds.
    static constexpr int AnnouncedTimeoutMs = 30000;
    static constexpr int MaxLineLength = 200; // longer lines are never part of the check

    PeerCheck(Role role, QByteArray token);
    // The server's opening line; empty for the client, which speaks only when asked.
    QByteArray firstLine();
    // One received line without its line end; returns the line to send back (empty: nothing).
    QByteArray take(const QByteArray& line);
    // The client's announcing line (see above), to send right after the connect; empty for the
    // server, after the first call, or once lines were taken.
    QByteArray announceLine();
    State state() const { return state_; }
    // The server took a right announcing line: the peer holds the token (not yet proven fresh).
    bool announced() const { return announced_; }

private:
    QByteArray proof(char side, const QByteArray& first, const QByteArray& second) const;
    QByteArray fail();

    Role role_;
    QByteArray token_;
    QByteArray ownChallenge_;
    QByteArray peerChallenge_;
    State state_ = State::Waiting;
    bool announced_ = false;
    bool announcing_ = false; // the client sent its announcing line
};

// Feeds the check every whole line waiting on a device and writes its answers, without waiting:
// the check's state afterwards, Failed also for a line too long. `answered` is set once a line
// went out.
PeerCheck::State feedPeerCheck(QIODevice& device, PeerCheck& check, bool* answered = nullptr);

// The client's side on a connected device, blocking: true once the server has proved itself. It
// opens with the announcing line.
// False on a wrong proof, an empty token, a line too long, or silence beyond timeoutMs.
bool clientPeerCheck(QIODevice& device, const QByteArray& token, int timeoutMs = PeerCheck::TimeoutMs);

} // namespace platform
