#pragma once
// The web server's connection table (webserver/httptable.h) under a mix of clients, on a clock of
// its own: pipeliners that never read (a request always in hand), slow readers, idle browsers,
// half-open connections that never send, resets, guessers waiting for their check, users; from a
// few busy addresses and from many others, IPv4 and IPv6 networks. The episode keeps its own
// tally of who holds what and checks every choice of the table against it:
//  - a newcomer from an address holding less than its even part (the places divided among the
//    addresses holding them, its own counted) gets a place;
//  - a newcomer that waits (a door, or refused) comes from an address holding at least its even
//    part, and no other address holds more than one place beyond it;
//  - a request in hand gives up its place only to a newcomer from an address holding at least two
//    fewer; an idle place goes only to its own address or one holding fewer;
//  - a door or a refusal only with every place (every door) taken.
// The random source `pick(n)` gives a number below n; the episode ends when `steps` are done.

#include "webserver/httptable.h"

#include <QHostAddress>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace httptablesim {

enum class Kind { Pipeliner, SlowReader, Idle, HalfOpen, Reset, Guesser, User };

struct Client {
    Kind Was = Kind::User;
    QByteArray Address;
    bool Door = false;
    bool InHand = false;
    bool Heard = false;
    qint64 ConnectedMs = 0;
    qint64 ActiveMs = 0;
};

// What went wrong, empty while every check holds.
struct Outcome {
    std::string Fault;
    int Newcomers = 0;
    int Displaced = 0; // a request in hand gave up its place
    int Waited = 0;    // doors and refusals
};

inline Outcome RunEpisode(const std::function<uint32_t(uint32_t)>& pick, int steps)
{
    Outcome out;
    THttpTableLimits limits;
    limits.Places = 2 + int(pick(40));
    limits.IdleAfterMs = int(pick(3)) * 500;
    limits.UnheardMs = int(pick(3)) * 1000;
    THttpTable table(limits);

    // A few busy addresses and many others: IPv4 hosts, and IPv6 hosts that may take a new
    // address of their /64 for every connection (one host, one key).
    std::vector<QHostAddress> hosts;
    const int busy = 1 + int(pick(4));
    const int others = int(pick(60));
    for (int i = 0; i < busy + others; ++i) {
        if (pick(4) == 0)
            hosts.emplace_back(QStringLiteral("2001:db8:%1::%2").arg(i, 0, 16).arg(1 + pick(200), 0, 16));
        else
            hosts.emplace_back(QStringLiteral("10.%1.%2.%3").arg(pick(3)).arg(i / 200).arg(1 + i % 200));
    }
    std::map<quint64, Client> held;
    quint64 lastId = 0;
    qint64 now = 0;

    auto counts = [&](bool door) {
        std::map<QByteArray, int> n;
        for (const auto& [id, c] : held)
            if (c.Door == door)
                ++n[c.Address];
        return n;
    };
    auto fail = [&](const std::string& why) {
        if (out.Fault.empty())
            out.Fault = why + " (step at " + std::to_string(now) + " ms, " + std::to_string(limits.Places) + " places)";
    };
    auto idle = [&](const Client& c) {
        return !c.Door && !c.InHand && now - c.ActiveMs >= limits.IdleAfterMs
            && (c.Heard || now - c.ConnectedMs >= limits.IdleAfterMs + limits.UnheardMs);
    };
    auto remove = [&](quint64 id) {
        held.erase(id);
        table.Remove(id);
    };

    auto arrive = [&](int host, Kind kind) {
        ++out.Newcomers;
        QHostAddress peer = hosts[size_t(host)];
        if (peer.protocol() == QAbstractSocket::IPv6Protocol && pick(2)) {
            Q_IPV6ADDR a = peer.toIPv6Address();
            a.c[15] = quint8(pick(256));
            a.c[14] = quint8(pick(256));
            peer = QHostAddress(a);
        }
        const QByteArray address = THttpTable::AddressKey(peer);
        const std::map<QByteArray, int> places = counts(false);
        const std::map<QByteArray, int> doors = counts(true);
        const int own = places.count(address) ? places.at(address) : 0;
        const int holders = int(places.size()) + (own == 0);
        const int even = limits.Places / std::max(1, holders);
        int usedPlaces = 0, usedDoors = 0;
        for (const auto& [a, n] : places)
            usedPlaces += n;
        for (const auto& [a, n] : doors)
            usedDoors += n;
        const THttpTable::TChoice choice = table.Admit(address, now);
        if (own < even && choice.What != THttpTable::TWhat::Place)
            fail("a newcomer holding " + std::to_string(own) + " of an even part of " + std::to_string(even) + " got no place");
        if (choice.What != THttpTable::TWhat::Place) {
            ++out.Waited;
            if (usedPlaces < limits.Places)
                fail("a newcomer waits beside a free place");
            for (const auto& [a, n] : places)
                if (a != address && n > own + 1)
                    fail("an address holds " + std::to_string(n) + " places while a newcomer from one holding " + std::to_string(own) + " waits");
        }
        if (choice.What == THttpTable::TWhat::Refuse && usedDoors < limits.Places)
            fail("a newcomer is refused beside a free door");
        if (choice.Free != 0) {
            const auto v = held.find(choice.Free);
            if (v == held.end()) {
                fail("the table frees a connection it does not hold");
                return;
            }
            const Client& victim = v->second;
            const bool forDoor = choice.What == THttpTable::TWhat::Door;
            if (victim.Door != forDoor)
                fail("a place and a door are mixed up");
            const int theirs = forDoor ? doors.at(victim.Address) : places.at(victim.Address);
            const int mine = forDoor ? (doors.count(address) ? doors.at(address) : 0) : own;
            const bool richer = victim.Address != address && theirs >= mine + 2;
            if (!richer && (forDoor || !idle(victim) || !(victim.Address == address || theirs > own)))
                fail("a connection gave up its place to a newcomer from an address holding as many");
            if (!forDoor && usedPlaces < limits.Places)
                fail("a connection is closed beside a free place");
            out.Displaced += victim.InHand;
            remove(choice.Free);
        }
        if (choice.What == THttpTable::TWhat::Refuse)
            return;
        const quint64 id = ++lastId;
        Client c;
        c.Was = kind;
        c.Address = address;
        c.Door = choice.What == THttpTable::TWhat::Door;
        c.ConnectedMs = c.ActiveMs = now;
        held[id] = c;
        table.Add(id, address, c.Door, now);
    };

    // What a client of its kind does next: true when it is gone.
    auto act = [&](quint64 id, Client& c) {
        if (c.Door) {
            // Told to come back once its request is in, or out of time.
            if (c.Was != Kind::HalfOpen || now - c.ConnectedMs >= 10000) {
                remove(id);
                return true;
            }
            return false;
        }
        const auto hear = [&] {
            c.Heard = true;
            table.Heard(id);
        };
        const auto inHand = [&](bool yes) {
            if (c.InHand && !yes)
                c.ActiveMs = now;
            c.InHand = yes;
            table.SetInHand(id, yes, now);
        };
        switch (c.Was) {
        case Kind::Pipeliner: // its next request is always there
            hear();
            inHand(true);
            return false;
        case Kind::SlowReader: // an answer leaving: nothing in hand
            hear();
            inHand(pick(4) == 0);
            return false;
        case Kind::Idle:
            hear();
            inHand(false);
            return false;
        case Kind::HalfOpen:
            if (pick(8) == 0)
                hear(); // a byte now and then, never a request
            return false;
        case Kind::Reset:
            remove(id);
            return true;
        case Kind::Guesser:
        case Kind::User:
            hear();
            if (!c.InHand) {
                if (pick(3) == 0) {
                    remove(id);
                    return true;
                }
                inHand(true);
            } else {
                inHand(false);
            }
            return false;
        }
        return false;
    };

    for (int step = 0; step < steps && out.Fault.empty(); ++step) {
        now += pick(4) == 0 ? qint64(pick(3000)) : qint64(pick(50));
        const uint32_t what = pick(10);
        if (what < 5) {
            // Busy addresses send the floods; the others bring users, guessers, a few of each kind.
            const bool flood = pick(3) != 0 || others == 0;
            const int host = flood ? int(pick(uint32_t(busy))) : busy + int(pick(uint32_t(others)));
            const Kind kind = flood ? Kind(pick(7)) : (pick(3) ? Kind::User : Kind(pick(7)));
            arrive(host, kind);
        } else if (!held.empty()) {
            auto it = held.begin();
            std::advance(it, pick(uint32_t(held.size())));
            act(it->first, it->second);
        }
        if (table.PlacesUsed() > limits.Places || table.DoorsUsed() > limits.Places)
            fail("the table holds more than its places");
    }
    return out;
}

} // namespace httptablesim
