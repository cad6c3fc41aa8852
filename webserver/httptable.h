#pragma once
// Who holds the places of one thread's connection table, and whom a newcomer displaces. Only the
// decision lives here, on a clock the caller gives, so it can be checked as a whole without a
// socket.
//
// The places are shared evenly among the addresses that hold or want them (an IPv4 address, an
// IPv6 /64: one host). Every connection of an address counts: busy, idle, half-open, slow. With
// every place taken, a newcomer from address A takes a place from the address B that holds the
// most, whenever B holds at least two more than A: B gives up its longest idle connection, else
// its oldest, whatever that holds in hand. So an address below its even part (the places divided
// by the addresses holding them, the newcomer's counted) always gets a place, and an address
// holds more than that only while nobody wants it. A newcomer whose address already holds as many
// as any other (less one) takes an idle place instead, of its own address or of one holding more
// than it would, the longest idle first; failing that it gets a door: its request is answered 503
// once it is in. The doors, as many as the places, are shared the same way among the addresses
// told to come back; a newcomer with no door to be had is refused at once.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <functional>

struct THttpTableLimits {
    int Places = 128;
    // Nothing in hand this long since its connect or its last answer: idle, its place may go.
    int IdleAfterMs = 1000;
    // A connection that has sent nothing yet is idle only this much later than IdleAfterMs after
    // its connect: a request lost to a full accept queue comes with the client's retransmission.
    int UnheardMs = 2000;
};

class THttpTable {
public:
    enum class TWhat { Place, Door, Refuse };
    struct TChoice {
        TWhat What = TWhat::Refuse;
        quint64 Free = 0; // the connection that gives up its place (or door) first; 0: none
    };

    explicit THttpTable(const THttpTableLimits& limits);

    // The key a connection is counted under: an IPv4 address (also one seen as ::ffff:a.b.c.d),
    // an IPv6 address's /64.
    static QByteArray AddressKey(const QHostAddress& peer);

    // What becomes of a newcomer from `address` now. `stillIdle` is asked only about the idle
    // connection that would go, and then the next: false when bytes of a request have come
    // meanwhile (the caller sees them, the table does not).
    TChoice Admit(const QByteArray& address, qint64 now, const std::function<bool(quint64)>& stillIdle = {}) const;

    void Add(quint64 id, const QByteArray& address, bool door, qint64 now);
    void Remove(quint64 id);
    // A request or an answer is in hand (busy, waiting its turn, bytes unread, an answer leaving),
    // or not any more (idle since `now`).
    void SetInHand(quint64 id, bool inHand, qint64 now);
    // A byte of it came.
    void Heard(quint64 id);

    int PlacesUsed() const { return places_; }
    int DoorsUsed() const { return doors_; }
    int Held(const QByteArray& address) const;      // places
    int HeldDoors(const QByteArray& address) const; // doors
    // The places divided evenly among the addresses holding places, `newcomer`'s counted.
    int EvenPart(const QByteArray& newcomer) const;
    const THttpTableLimits& Limits() const { return limits_; }

    struct TEntry {
        QByteArray Address;
        bool Door = false;
        bool InHand = false;
        bool Heard = false;
        qint64 ConnectedMs = 0;
        qint64 ActiveMs = 0; // connect or last answer
    };
    const QHash<quint64, TEntry>& Entries() const { return entries_; }
    bool IdleAt(const TEntry& e, qint64 now) const;

private:
    struct TCount {
        int Places = 0;
        int Doors = 0;
    };

    // The one to close among `door` entries of `address`: its longest idle, else its oldest.
    quint64 victimOf(const QByteArray& address, bool door, qint64 now, const std::function<bool(quint64)>& stillIdle) const;
    // The address other than `besides` holding the most places (doors), with how many.
    QByteArray most(bool door, const QByteArray& besides, int* held) const;

    THttpTableLimits limits_;
    QHash<quint64, TEntry> entries_;
    QHash<QByteArray, TCount> counts_;
    int places_ = 0;
    int doors_ = 0;
};
