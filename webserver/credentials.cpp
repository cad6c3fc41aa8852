#include "webserver/credentials.h"

#include "platform/clock.h"
#include "platform/peercheck.h"

#include <QMessageAuthenticationCode>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

qint64 nowMs() { return qint64(platform::tickCount64()); }

QByteArray freshKey()
{
    QByteArray key(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), 8);
    return key;
}

// Answers a waiting request on its own thread.
void answer(QObject* context, std::function<void(TLogin)> done, bool accepted)
{
    QMetaObject::invokeMethod(context, [done = std::move(done), accepted] { done(accepted ? TLogin::Accepted : TLogin::Refused); });
}

} // namespace

// The networks an address belongs to, the narrowest first: 24 and 16 bits of an IPv4 address,
// 64, 56 and 48 of an IPv6 one. One holder usually has all of the narrowest; one host may use
// every address of a wider IPv6 one (a /56 holds 256 /64s, a /48 65,536), and a provider hands
// out neighbouring IPv4 /24s. Each key starts with its prefix length, so no two sizes meet.
TCredentialCheck::TNetworks TCredentialCheck::networksOf(const QHostAddress& a)
{
    TNetworks nets;
    auto add = [&nets](const char* bytes, int bits) {
        nets.keys[nets.count++] = char(bits) + QByteArray(bytes, bits / 8);
    };
    bool v4 = false;
    const quint32 four = a.toIPv4Address(&v4);
    if (v4) {
        const char b[2] = {char(four >> 24), char(four >> 16)};
        const char c[3] = {b[0], b[1], char(four >> 8)};
        add(c, 24);
        add(b, 16);
        return nets;
    }
    const Q_IPV6ADDR six = a.toIPv6Address();
    for (int bits : {64, 56, 48})
        add(reinterpret_cast<const char*>(six.c), bits);
    return nets;
}

namespace {

bool hasControlCharacter(QByteArrayView text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x20 || c == 127; });
}

} // namespace

bool BasicCredentialsMatch(const TServerSettings& settings, const QByteArray& authorization)
{
    if (!authorization.startsWith("Basic "))
        return false;
    const QByteArray pair = QByteArray::fromBase64(authorization.mid(6).trimmed());
    const qsizetype colon = pair.indexOf(':');
    if (colon < 0 || hasControlCharacter(pair))
        return false;
    // The password first, always, so the answer takes as long whichever part is wrong.
    const bool passwordOk = PasswordMatches(settings, QString::fromUtf8(pair.mid(colon + 1)));
    return passwordOk && QString::fromUtf8(pair.left(colon)).compare(settings.UserName, Qt::CaseInsensitive) == 0;
}

TCredentialCheck::TCredentialCheck()
    : key_(freshKey())
{
    pool_.setMaxThreadCount(2);
}

TCredentialCheck::~TCredentialCheck() { Stop(); }

void TCredentialCheck::SetSettings(const TServerSettings& settings)
{
    QMutexLocker lock(&mutex_);
    settings_ = settings;
    ++generation_;
    kept_.clear();
}

QByteArray TCredentialCheck::digestOf(const QByteArray& authorization) const
{
    return QMessageAuthenticationCode::hash(authorization, key_, QCryptographicHash::Sha256);
}

bool TCredentialCheck::known(const QByteArray& digest, qint64 now) const
{
    // Every entry is compared, each in constant time: the answer's time says nothing of the header.
    bool found = false;
    for (const TKept& k : kept_)
        found |= platform::constantTimeEqual(k.digest, digest) & (k.until > now);
    return found;
}

void TCredentialCheck::forgetAbandoned()
{
    pending_.removeIf([](const auto& entry) {
        const TPending& p = entry.value();
        return !p.running && std::all_of(p.waiters.begin(), p.waiters.end(), [](const TWaiter& w) { return w.gone && *w.gone; });
    });
}

void TCredentialCheck::Check(const QByteArray& authorization, const QHostAddress& peer, QObject* context,
                             std::function<void(TLogin)> done, std::shared_ptr<const std::atomic<bool>> gone)
{
    QMutexLocker lock(&mutex_);
    const bool open = !settings_.PasswordProtection;
    if (open || authorization.isEmpty() || stopped_) {
        lock.unlock();
        return done(open ? TLogin::Accepted : TLogin::Refused); // no credential: the browser asks its user then
    }
    const qint64 now = nowMs();
    const QByteArray digest = digestOf(authorization);
    if (known(digest, now)) {
        lock.unlock();
        return done(TLogin::Accepted);
    }
    if (auto it = pending_.find(digest); it != pending_.end())
        return it->waiters.push_back({context, std::move(done), std::move(gone)});
    forgetAbandoned();
    const auto failed = failures_.constFind(peer);
    const TNetworks nets = networksOf(peer);
    const bool guessing = this->guessing(peer, nets);
    int fromPeer = 0;
    std::array<int, TNetworks::Max> fromNet{};
    int fromGuessing = 0;
    for (const TPending& p : std::as_const(pending_)) {
        fromPeer += p.peer == peer;
        for (int i = 0; i < nets.count; ++i)
            fromNet[size_t(i)] += p.nets.keys[size_t(i)] == nets.keys[size_t(i)];
        fromGuessing += p.guessing;
    }
    // No browser tries this many credentials at once; one network holds only its share, at every
    // size (a wider one more, as it may hold more users); and guessing addresses together never
    // take the places a user's credential needs.
    bool full = fromPeer >= MaxPendingPerAddress || pending_.size() >= MaxPending || (guessing && fromGuessing >= MaxPendingGuessing);
    for (int i = 0; i < nets.count; ++i)
        full |= fromNet[size_t(i)] >= (i == 0 ? MaxPendingPerNetwork : MaxPendingPerWiderNetwork);
    if (full) {
        lock.unlock();
        return done(TLogin::Busy);
    }
    TPending& p = pending_[digest];
    p.peer = peer;
    p.nets = nets;
    p.guessing = guessing;
    p.order = ++arrivals_;
    p.startedBefore = started_;
    p.authorization = authorization;
    p.settings = settings_;
    p.generation = generation_;
    p.waiters.push_back({context, std::move(done), std::move(gone)});
    const qint64 wait = failed != failures_.cend() ? failed->notBefore - now : 0;
    lock.unlock();
    // An address that guessed wrong before waits its turn.
    if (wait > 0)
        QTimer::singleShot(int(wait), context, [this, digest] { ready(digest); });
    else
        ready(digest);
}

// Guessing: an address past its free failures, or one that failed in a network where many
// failed. A user's typo in a quiet network makes no guesser, and an address that has not failed
// is never one: a network's guesses only rank its credentials then (runNext).
bool TCredentialCheck::guessing(const QHostAddress& peer, const TNetworks& nets) const
{
    const auto own = failures_.constFind(peer);
    const int ownFailures = own != failures_.cend() ? own->count : 0;
    const auto net = netFailures_.constFind(nets.keys[0]);
    const int netFailures = net != netFailures_.cend() ? net->count : 0;
    return ownFailures > FreeFailures || (ownFailures > 0 && netFailures > NetFailuresOfGuessers);
}

double TCredentialCheck::weightOf(const TFailures& f, qint64 now)
{
    return now <= f.last ? f.weight : f.weight * std::exp2(-double(now - f.last) / FadeHalfMs);
}

// A full table forgets the faintest weights first, those of runs that are over; at least half of
// it goes when it can.
template <typename Key>
void TCredentialCheck::forgetFaded(QHash<Key, TFailures>& table, qsizetype most, qint64 now)
{
    if (table.size() <= most)
        return;
    for (double below = 1.0 / 64; table.size() > most / 2 && below < 1 << 20; below *= 4)
        table.removeIf([now, below](const auto& entry) {
            const TFailures& f = entry.value();
            return f.last + MaxDelayMs * 4 < now && weightOf(f, now) < below;
        });
}

void TCredentialCheck::ready(const QByteArray& digest)
{
    QMutexLocker lock(&mutex_);
    const auto it = pending_.find(digest);
    if (it == pending_.end())
        return;
    it->ready = true;
    if (stopped_) {
        lock.unlock();
        return checked(digest, false, 0);
    }
    // The runs pick whichever is best when a thread is free, not this one. One run per thread
    // goes on while any is ready: a flood of credentials queues no task of its own in the pool.
    if (runners_ >= pool_.maxThreadCount())
        return;
    ++runners_;
    pool_.start([this] {
        while (runNext()) {
        }
    });
}

bool TCredentialCheck::runNext()
{
    QMutexLocker lock(&mutex_);
    forgetAbandoned();
    // Which credential goes next is decided now, by what is known now: an address where a user
    // logged in goes first; the others in the order they came, each put behind RankStep later
    // ones per unit of its weight: its address's fading wrong guesses when the address is known
    // for guessing, and of each of its networks what the network holds beyond its allowance
    // (fading wrong guesses, other credentials waiting or running). The guessers of a network
    // rank behind a user of another from their first guesses on, before any has failed, at every
    // size: one host that takes a new address for every guess is one guesser. A user's own typo
    // weighs nothing, and nobody waits for ever.
    const qint64 now = nowMs();
    QHash<QByteArray, int> busyNets;
    for (const TPending& p : std::as_const(pending_))
        for (int i = 0; i < p.nets.count; ++i)
            ++busyNets[p.nets.keys[size_t(i)]];
    TPending* best = nullptr;
    QByteArray digest;
    bool bestTrusted = false;
    double bestRank = 0;
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        TPending& p = *it;
        if (!p.ready || p.running)
            continue;
        const auto own = failures_.constFind(p.peer);
        const bool trusted = trusted_.value(p.peer, 0) > now && (own == failures_.cend() || own->count <= FreeFailures);
        double weight = own != failures_.cend() && guessing(p.peer, p.nets) ? weightOf(*own, now) : 0;
        for (int i = 0; i < p.nets.count; ++i) {
            const QByteArray& key = p.nets.keys[size_t(i)];
            const auto net = netFailures_.constFind(key);
            const double held = (net != netFailures_.cend() ? weightOf(*net, now) : 0) + busyNets.value(key) - 1;
            weight += std::max(0.0, held - NetworkAllowance);
        }
        const double rank = double(p.order) + double(RankStep) * weight;
        if (!best || (trusted && !bestTrusted)
            || (trusted == bestTrusted && (rank < bestRank || (rank == bestRank && p.order < best->order)))) {
            best = &p;
            digest = it.key();
            bestTrusted = trusted;
            bestRank = rank;
        }
    }
    if (!best) {
        --runners_; // under the lock: a credential made ready from now on starts a run again
        return false;
    }
    best->running = true;
    if (overtaken_.size() >= MaxTrusted)
        overtaken_.clear();
    overtaken_.insert(best->peer, started_ - best->startedBefore);
    ++started_;
    const QByteArray authorization = best->authorization;
    const TServerSettings settings = best->settings;
    const quint64 generation = best->generation;
    const bool stopped = stopped_;
    lock.unlock();
    checked(digest, !stopped && BasicCredentialsMatch(settings, authorization), generation);
    return true;
}

quint64 TCredentialCheck::Overtaken(const QHostAddress& peer) const
{
    QMutexLocker lock(&mutex_);
    return overtaken_.value(peer, 0);
}

void TCredentialCheck::Stop()
{
    {
        QMutexLocker lock(&mutex_);
        stopped_ = true;
    }
    pool_.waitForDone();
}

void TCredentialCheck::checked(const QByteArray& digest, bool accepted, quint64 generation)
{
    QMutexLocker lock(&mutex_);
    TPending p = pending_.take(digest);
    const qint64 now = nowMs();
    if (accepted) {
        failures_.remove(p.peer);
        if (trusted_.size() >= MaxTrusted)
            trusted_.removeIf([now](const auto& entry) { return entry.value() <= now; });
        if (trusted_.size() < MaxTrusted)
            trusted_.insert(p.peer, now + TrustMs);
        if (generation == generation_) {
            std::erase_if(kept_, [now](const TKept& k) { return k.until <= now; });
            if (kept_.size() >= MaxKept)
                kept_.erase(kept_.begin());
            kept_.push_back({digest, now + KeepMs});
        }
    } else {
        auto failedOnce = [now](TFailures& f) {
            f.count = f.last + MaxDelayMs * 4 < now ? 1 : f.count + 1; // a run ends after a quiet while
            f.weight = weightOf(f, now) + 1;
            f.last = now;
        };
        TFailures& f = failures_[p.peer];
        failedOnce(f);
        if (f.count > FreeFailures)
            f.notBefore = now + std::min(MaxDelayMs, 250 << std::min(f.count - FreeFailures - 1, 5));
        for (int i = 0; i < p.nets.count; ++i)
            failedOnce(netFailures_[p.nets.keys[size_t(i)]]);
        forgetFaded(failures_, 4096, now);
        forgetFaded(netFailures_, 4096 * TNetworks::Max, now);
    }
    lock.unlock();
    for (TWaiter& w : p.waiters)
        answer(w.context, std::move(w.done), accepted);
}
