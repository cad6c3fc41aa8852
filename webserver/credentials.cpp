#include "webserver/credentials.h"

#include "platform/peercheck.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

namespace {

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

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
    const int ownFailures = failed != failures_.cend() ? failed->count : 0;
    // Guessing: an address past its free failures, or one that failed in a network where many
    // failed. A user's typo in a quiet network makes no guesser, and an address that has not
    // failed is never one: a network's guesses only rank its credentials then (runNext).
    const TNetworks nets = networksOf(peer);
    const auto netFailed = netFailures_.constFind(nets.keys[0]);
    const int netFailures = netFailed != netFailures_.cend() ? netFailed->count : 0;
    const bool guessing = ownFailures > FreeFailures || (ownFailures > 0 && netFailures > NetFailuresOfGuessers);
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
    // The run picks whichever is best when a thread is free, not this one.
    pool_.start([this] { runNext(); });
}

void TCredentialCheck::runNext()
{
    QMutexLocker lock(&mutex_);
    forgetAbandoned();
    // Which credential goes next is decided now, by what is known now: an address where a user
    // logged in goes first; then the fewer wrong guesses its address and each of its networks have
    // made, and the fewer other credentials of each of its networks wait or run, the sooner; the
    // oldest of equals first. The guessers of a network rank behind a user of another from their
    // first guesses on, before any has failed, at every size: one host that takes a new address
    // for every guess is one guesser. A user's own typo weighs one.
    const qint64 now = nowMs();
    QHash<QByteArray, int> busyNets;
    for (const TPending& p : std::as_const(pending_))
        for (int i = 0; i < p.nets.count; ++i)
            ++busyNets[p.nets.keys[size_t(i)]];
    TPending* best = nullptr;
    QByteArray digest;
    qint64 bestScore = 0;
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        TPending& p = *it;
        if (!p.ready || p.running)
            continue;
        const auto own = failures_.constFind(p.peer);
        const int ownFailures = own != failures_.cend() ? own->count : 0;
        const bool trusted = trusted_.value(p.peer, 0) > now && ownFailures <= FreeFailures;
        qint64 score = ownFailures;
        for (int i = 0; i < p.nets.count; ++i) {
            const QByteArray& key = p.nets.keys[size_t(i)];
            const auto net = netFailures_.constFind(key);
            score += (net != netFailures_.cend() ? net->count : 0) + busyNets.value(key) - 1;
        }
        if (trusted)
            score = -1;
        if (!best || score < bestScore || (score == bestScore && p.order < best->order)) {
            best = &p;
            digest = it.key();
            bestScore = score;
        }
    }
    if (!best)
        return;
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
        TFailures& f = failures_[p.peer];
        f.count = f.last + MaxDelayMs * 4 < now ? 1 : f.count + 1; // a run ends after a quiet while
        f.last = now;
        if (f.count > FreeFailures)
            f.notBefore = now + std::min(MaxDelayMs, 250 << std::min(f.count - FreeFailures - 1, 5));
        for (int i = 0; i < p.nets.count; ++i) {
            TFailures& n = netFailures_[p.nets.keys[size_t(i)]];
            n.count = n.last + MaxDelayMs * 4 < now ? 1 : n.count + 1;
            n.last = now;
        }
        if (failures_.size() > 4096)
            failures_.removeIf([now](const auto& entry) { return entry.value().last + MaxDelayMs * 4 < now; });
        if (netFailures_.size() > 4096 * TNetworks::Max)
            netFailures_.removeIf([now](const auto& entry) { return entry.value().last + MaxDelayMs * 4 < now; });
    }
    lock.unlock();
    for (TWaiter& w : p.waiters)
        answer(w.context, std::move(w.done), accepted);
}
