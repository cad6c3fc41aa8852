/*
 * Decides who gets a place or a door from the counts per address and from the time each connection
 * was last active. Admit changes nothing: it names the outcome and the connection that has to go,
 * and leaves it to the caller to call Remove and then Add, which does not check the limits again.
 * Add and Remove alone change the entries, the counts per address and the two totals, and keep
 * them in step.
 */
#include "webserver/httptable.h"

#include <QtEndian>
#include <algorithm>

THttpTable::THttpTable(const THttpTableLimits& limits)
    : limits_(limits)
{
    // With no places at all, Admit would find neither a place nor a door and refuse everyone.
    limits_.Places = std::max(1, limits_.Places);
}

QByteArray THttpTable::AddressKey(const QHostAddress& peer)
{
    bool v4 = false;
    const quint32 a = peer.toIPv4Address(&v4);
    if (v4) {
        const quint32 big = qToBigEndian(a);
        return QByteArray(reinterpret_cast<const char*>(&big), 4);
    }
    const Q_IPV6ADDR six = peer.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(six.c), 8); // one host holds a /64
}

bool THttpTable::IdleAt(const TEntry& e, qint64 now) const
{
    return !e.Door && !e.InHand && now - e.ActiveMs >= limits_.IdleAfterMs
        && (e.Heard || now - e.ConnectedMs >= limits_.IdleAfterMs + limits_.UnheardMs);
}

int THttpTable::Held(const QByteArray& address) const { return counts_.value(address).Places; }

int THttpTable::HeldDoors(const QByteArray& address) const { return counts_.value(address).Doors; }

int THttpTable::EvenPart(const QByteArray& newcomer) const
{
    // A newcomer that holds no place yet counts as one more holder: 128 places with two holders
    // and a new address give 128 / 3 = 42. With more holders than places the result is 0.
    int holders = Held(newcomer) == 0;
    for (const TCount& n : counts_)
        holders += n.Places > 0;
    return limits_.Places / std::max(1, holders);
}

QByteArray THttpTable::most(bool door, const QByteArray& besides, int* held) const
{
    QByteArray which;
    *held = 0;
    for (auto it = counts_.cbegin(); it != counts_.cend(); ++it) {
        const int n = door ? it->Doors : it->Places;
        if (it.key() != besides && n > *held) {
            *held = n;
            which = it.key();
        }
    }
    return which;
}

quint64 THttpTable::victimOf(const QByteArray& address, bool door, qint64 now, const std::function<bool(quint64)>& stillIdle) const
{
    std::vector<std::pair<qint64, quint64>> idle;
    quint64 oldest = 0;
    qint64 oldestAt = 0;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        const TEntry& e = *it;
        if (e.Door != door || e.Address != address)
            continue;
        if (!door && IdleAt(e, now))
            idle.emplace_back(e.ActiveMs, it.key());
        // Id 0 means that nothing was found yet, so no connection may carry it. Equal connect
        // times go to the lower id, which keeps the choice independent of the hash order.
        if (oldest == 0 || e.ConnectedMs < oldestAt || (e.ConnectedMs == oldestAt && it.key() < oldest)) {
            oldest = it.key();
            oldestAt = e.ConnectedMs;
        }
    }
    std::sort(idle.begin(), idle.end());
    for (const auto& [at, id] : idle)
        if (!stillIdle || stillIdle(id))
            return id;
    return oldest;
}

THttpTable::TChoice THttpTable::Admit(const QByteArray& address, qint64 now, const std::function<bool(quint64)>& stillIdle) const
{
    if (places_ < limits_.Places)
        return {TWhat::Place, 0};
    const int own = Held(address);
    int held = 0;
    const QByteArray richest = most(false, address, &held);
    // At a gap of one, taking a place would only swap the sides: 3 and 2 would become 2 and 3, and
    // the two could displace each other in turn. From 4 and 2 both end at 3.
    if (held >= own + 2)
        return {TWhat::Place, victimOf(richest, false, now, stillIdle)};
    // Nobody holds more than this address would: an idle place, of its own or of an address that
    // holds at least as many, the longest idle first.
    std::vector<std::pair<qint64, quint64>> idle;
    // The largest other holder has at most own + 1 places here, so another address passes only
    // with exactly that many. Addresses level with the newcomer are left alone.
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        if (IdleAt(*it, now) && (it->Address == address || Held(it->Address) > own))
            idle.emplace_back(it->ActiveMs, it.key());
    std::sort(idle.begin(), idle.end());
    for (const auto& [at, id] : idle)
        if (!stillIdle || stillIdle(id))
            return {TWhat::Place, id};
    if (doors_ < limits_.Places)
        return {TWhat::Door, 0};
    const int ownDoors = HeldDoors(address);
    const QByteArray knocking = most(true, address, &held);
    // IdleAt never calls a door idle, so the oldest door goes and there is nothing to ask
    // stillIdle.
    if (held >= ownDoors + 2)
        return {TWhat::Door, victimOf(knocking, true, now, {})};
    return {TWhat::Refuse, 0};
}

void THttpTable::Add(quint64 id, const QByteArray& address, bool door, qint64 now)
{
    TEntry e;
    e.Address = address;
    e.Door = door;
    e.ConnectedMs = now;
    e.ActiveMs = now;
    entries_.insert(id, e);
    TCount& n = counts_[address];
    (door ? n.Doors : n.Places) += 1;
    (door ? doors_ : places_) += 1;
}

void THttpTable::Remove(quint64 id)
{
    const auto it = entries_.constFind(id);
    if (it == entries_.cend())
        return;
    const auto n = counts_.find(it->Address);
    (it->Door ? n->Doors : n->Places) -= 1;
    (it->Door ? doors_ : places_) -= 1;
    // Only addresses with a connection keep a count, so the hash does not grow with every address
    // ever seen. The entry goes last because its address and kind are read above.
    if (n->Places == 0 && n->Doors == 0)
        counts_.erase(n);
    entries_.erase(it);
}

void THttpTable::SetInHand(quint64 id, bool inHand, qint64 now)
{
    const auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    // Only the change from busy to idle restarts the idle clock; reporting idle again does not
    // lengthen the stay.
    if (it->InHand && !inHand)
        it->ActiveMs = now;
    it->InHand = inHand;
}

void THttpTable::Heard(quint64 id)
{
    const auto it = entries_.find(id);
    if (it != entries_.end())
        it->Heard = true;
}
