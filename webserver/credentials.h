#pragma once
// Basic authentication of the pages. The stored password is a slow hash on purpose, so a
// credential is checked against it once, on a thread of its own, never on the HTTP thread; the
// header that carried an accepted credential is then known for a few minutes by a keyed digest,
// compared in constant time. Requests with the same new credential wait for the one check. Wrong
// credentials from one address slow that address down, no other. The checks waiting are bounded,
// per address and in all (beyond that a request is told to come back, Busy).
//
// Which check runs next is a matter of rank, so a user gets in while others guess. An address
// where a user logged in lately goes first; the others go in the order they came, except that a
// credential carrying weight goes behind RankStep later ones for each unit of it. A wrong guess
// weighs one on its address and on each of its networks (24 and 16 bits of IPv4; 64, 56 and 48 of
// IPv6), fading by half every FadeHalfMs. A credential carries its address's weight when the
// address is known for guessing, and of each of its networks what that network holds beyond
// NetworkAllowance: its wrong guesses and its other checks waiting or running. So guessers share
// their networks' weight from their first guesses on, and a user of another network is next
// however many new addresses of one network start guessing at once; a user's own typo, or an old
// failure in its network, weighs nothing, and such a user waits as a new one does: behind at
// most the checks already waiting when it came (MaxPending - 1), also when an attack is made of
// guesses from networks that never guessed before, which rank as new users do. Nothing waits
// forever: a credential goes at the latest after RankStep later ones per unit of its weight.

#include "webserver/settings.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QThreadPool>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

enum class TLogin { Accepted, Refused, Busy };

class TCredentialCheck {
public:
    static constexpr int KeepMs = 5 * 60 * 1000; // an accepted header is known this long
    static constexpr int MaxKept = 256;
    static constexpr int FreeFailures = 3;  // wrong credentials an address may send unhindered
    static constexpr int MaxDelayMs = 8000; // the longest wait before its next check
    static constexpr int MaxPendingPerAddress = 4;
    // Checks waiting or running, in all: as many as the HTTP server holds connections (each has
    // one request at most in hand), so it is the connection limit, not this, that a flood meets.
    static constexpr int MaxPending = 256;
    static constexpr int MaxPendingGuessing = 24; // of those, from addresses known for guessing
    static constexpr int NetFailuresOfGuessers = 8; // more wrong guesses in a run make a network's failed addresses guessers
    static constexpr int MaxPendingPerNetwork = MaxPending / 4; // one network's share (IPv4 /24, IPv6 /64)
    static constexpr int MaxPendingPerWiderNetwork = MaxPending / 2; // an IPv4 /16's, an IPv6 /56's or /48's
    static constexpr int FadeHalfMs = 60 * 1000; // a wrong guess weighs half as much after this
    static constexpr int NetworkAllowance = NetFailuresOfGuessers; // what a network holds without weighing
    static constexpr int RankStep = MaxPending; // later credentials that go ahead per unit of weight
    static constexpr int TrustMs = 60 * 60 * 1000; // an address where a user logged in goes first this long
    static constexpr int MaxTrusted = 4096;
    static constexpr int RetryAfterSeconds = 5;

    TCredentialCheck();
    ~TCredentialCheck(); // Stop()

    // Waits for the checks in progress and starts none: their answers go to threads that may not
    // be there much longer. Unknown credentials are refused from then on.
    void Stop();

    // Forgets every accepted credential.
    void SetSettings(const TServerSettings& settings);

    // Whether a request with this Authorization header (empty: none) from `peer` may in. Called
    // on the thread of `context`; `done` runs there too, at once when the answer is known, else
    // once the password has been checked.
    // A check whose every asker has gone (`gone` set) is not made: a client that hangs up (its
    // connection reset or cut) costs no hash and holds no place. One that only ended its input
    // still reads, and waits for its answer.
    void Check(const QByteArray& authorization, const QHostAddress& peer, QObject* context, std::function<void(TLogin)> done,
               std::shared_ptr<const std::atomic<bool>> gone = {});
    // How many other checks started between the arrival of the last credential from `peer` that
    // was checked and its own check: how far others went ahead of it, as the server saw it.
    quint64 Overtaken(const QHostAddress& peer) const;

private:
    struct TKept {
        QByteArray digest;
        qint64 until = 0;
    };
    struct TWaiter {
        QObject* context;
        std::function<void(TLogin)> done;
        std::shared_ptr<const std::atomic<bool>> gone;
    };
    // The networks of an address at every size that ranks it, narrowest first.
    struct TNetworks {
        static constexpr int Max = 3;
        std::array<QByteArray, Max> keys;
        int count = 0;
    };
    struct TPending {
        QHostAddress peer;
        TNetworks nets;        // its address's networks
        bool guessing = false; // its address is known for guessing
        quint64 order = 0;     // as they came
        quint64 startedBefore = 0; // checks started before it came
        bool ready = false; // a guessing address's delay is over
        bool running = false;
        QByteArray authorization;
        TServerSettings settings;
        quint64 generation = 0;
        std::vector<TWaiter> waiters;
    };
    struct TFailures {
        int count = 0; // wrong guesses in a row: a run ends after a quiet while
        qint64 notBefore = 0;
        qint64 last = 0;
        double weight = 0; // every wrong guess, fading, as it stood at `last`
    };

    static TNetworks networksOf(const QHostAddress& a);
    static double weightOf(const TFailures& f, qint64 now);
    template <typename Key>
    static void forgetFaded(QHash<Key, TFailures>& table, qsizetype most, qint64 now);
    bool guessing(const QHostAddress& peer, const TNetworks& nets) const; // with mutex_ held
    QByteArray digestOf(const QByteArray& authorization) const;
    bool known(const QByteArray& digest, qint64 now) const; // with mutex_ held
    void forgetAbandoned(); // with mutex_ held: checks waiting for nobody
    void checked(const QByteArray& digest, bool accepted, quint64 generation);
    void ready(const QByteArray& digest); // its turn may come: a run of runNext() goes on, or starts
    bool runNext(); // on the pool: checks the best-ranked credential that is ready; false: none was

    const QByteArray key_;
    mutable QMutex mutex_; // guards everything below
    TServerSettings settings_;
    quint64 generation_ = 0;
    bool stopped_ = false;
    std::vector<TKept> kept_;
    QHash<QByteArray, TPending> pending_; // by digest
    quint64 arrivals_ = 0;
    quint64 started_ = 0;                      // checks started
    QHash<QHostAddress, quint64> overtaken_;   // by address: Overtaken()
    QHash<QHostAddress, TFailures> failures_;
    QHash<QByteArray, TFailures> netFailures_; // by network, of every size
    QHash<QHostAddress, qint64> trusted_;      // addresses where a user logged in, until when
    int runners_ = 0; // runs of runNext() started in the pool, at most one per thread
    QThreadPool pool_; // last: stops first, before what its checks use
};

// Whether the user name and password of a Basic Authorization header are the stored ones: the
// user name without regard to case, the password exactly. A control character (NUL included) in
// either is refused before any hashing: no browser sends one, and the hash would pad a NUL away.
bool BasicCredentialsMatch(const TServerSettings& settings, const QByteArray& authorization);
