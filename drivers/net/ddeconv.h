#pragma once
// DDE links between our own programs (tessel40, compiled programs, a second instance): a
// program serves its items under the topic "DDE" and its service name (the program file's name
// without extension, matched without regard to case) on a per-user local socket,
// <runtime folder>/<service>.dde, owner-only. Within one program a client reaches its own items
// by direct call.
//
// Before anything else on a connection both sides pass the peer check (platform/peercheck.h,
// token "TesselDDE"). Then frames: a 32-bit little-endian payload length, and as payload one byte
// kind, one byte name length, the name (topic or item, at most 255 bytes), and the text up to the
// end (at most 64 KiB). Names and texts travel in Windows-1252. Kinds:
//   client -> server  Link (topic), Advise (item), Unadvise (item), Poke (item, text)
//   server -> client  LinkAntwort (text "1" or "0"), Daten (item, text): the item's text at once on
//                     an advise, then on every change.
// A peer that fails the check, says nothing for 2 s during it, or sends a frame over the limit is
// closed; other connections go on (one that opened with the check's announcing line has 30 s
// from then to answer, as a partner on a starved machine may take seconds). A client opens with that line, so the server knows a holder of the token before any
// round trip. Beyond 64 connections a stranger (neither proven nor announced) makes room: the
// longest idle one, never one taken in the same turn or whose bytes wait unread. So strangers
// push out each other however fast they come, while a partner, once its first line is in, keeps
// its place until it has answered: a flood costs a partner at most a new connect for each time
// strangers pushed it out before its first line came (the client connects again at once). A
// peer that announced itself is never closed for a newcomer, a proven link only when all 64 are
// proven links. A partner that leaves more than DDEMaxUngesendet unread is reported (its process
// id) and closed.
// Everything runs on the user-interface thread.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QTimer;

// ---- frames ----------------------------------------------------------------------------------

enum class TDDEArt : uint8_t { Link = 1, LinkAntwort = 2, Advise = 3, Unadvise = 4, Poke = 5, Daten = 6 };

constexpr int DDEMaxNameBytes = 255;
constexpr int DDEMaxTextBytes = 64 * 1024;
constexpr int DDEMaxNutzlast = 2 + DDEMaxNameBytes + DDEMaxTextBytes;
constexpr int DDEMaxVerbindungen = 64;
constexpr int DDEPruefMs = 2000;
constexpr int DDEWiederholMs = 3000;
// Data not yet taken by a partner, per connection: 1 MiB (16 frames of the largest size). A
// partner that stops reading is cut off when an update would go past it.
constexpr int DDEMaxUngesendet = 1024 * 1024;

struct TDDENachricht {
    TDDEArt Art = TDDEArt::Link;
    QByteArray Name;
    QByteArray Text;
};

// A frame; a name over 255 bytes or a text over 64 KiB is cut.
QByteArray DDERahmen(TDDEArt Art, const QByteArray& Name, const QByteArray& Text = {});
enum class TDDELesen : uint8_t { Unvollstaendig, Fertig, Fehler };
// Takes one frame off the front of Puffer. Fehler: a length over the limit, an unknown kind or a
// name running past the payload; the connection is then closed.
TDDELesen DDERahmenLesen(QByteArray& Puffer, TDDENachricht& N);

// ---- server side -----------------------------------------------------------------------------

class TDDEServerItem;

// Someone holding hot links on items: a connection of another program or a client item of this
// program.
class TDDEAbnehmer {
public:
    virtual ~TDDEAbnehmer() = default;
    virtual void DDENeuerText(const TDDEServerItem& Item) = 0;
};

// One published item. Owned by its component; attached to the program's server conversation.
class TDDEServerItem {
public:
    explicit TDDEServerItem(const QString& Name);
    ~TDDEServerItem();
    TDDEServerItem(const TDDEServerItem&) = delete;
    TDDEServerItem& operator=(const TDDEServerItem&) = delete;

    const QString& Name() const { return name_; }
    const QString& Schluessel() const { return schluessel_; }
    const QString& Text() const { return text_; }
    // A different text is taken and sent to every hot link; the same text touches nothing.
    void SetText(const QString& T);

    std::vector<TDDEAbnehmer*> Abnehmer;

private:
    QString name_, schluessel_, text_ = QStringLiteral("0");
};

// The program's one server conversation, topic "DDE", with its listener.
class TDDEServerConv {
public:
    TDDEServerConv();
    ~TDDEServerConv();

    void Anhaengen(TDDEServerItem* Item);
    void Abhaengen(TDDEServerItem* Item);
    TDDEServerItem* Suchen(const QString& Name) const;
    // A hot link on an item (waiting for it when it does not exist yet): its text at once.
    void Advise(TDDEAbnehmer* A, const QString& Item);
    void Unadvise(TDDEAbnehmer* A, const QString& Item);
    void Entfernen(TDDEAbnehmer* A);
    void Poke(const QString& Item, const QString& Text);
    const std::vector<TDDEServerItem*>& Items() const { return items_; }

    // Opens the listener unless it is open or this name was found taken. A live program of the
    // same name keeps it: then this one does not serve and says so once. False when not serving.
    bool Lauschen();
    bool Lauscht() const;
    bool Belegt() const { return belegt_; }
    int32_t Verbindungen() const { return int32_t(verbindungen_.size()); }
    // Connections closed for a failed check, silence, an oversize frame, and for want of room
    // (to make room, or a newcomer while every place was held).
    int32_t Abgewiesen = 0;
    int32_t Verdraengt = 0;
    // Connections closed because the partner stopped reading (DDEMaxUngesendet).
    int32_t Ueberlaufen = 0;
    // How long a peer may take over the check (tests shorten it).
    int32_t PruefMs = DDEPruefMs;

private:
    struct Verbindung;
    void neueVerbindungen();
    void lesen(Verbindung& V);
    void nachricht(Verbindung& V, const TDDENachricht& N);
    void schliessen(Verbindung& V);
    // The partner of V takes nothing: reported, closed after the current update.
    void ueberlaufen(Verbindung& V);

    std::vector<TDDEServerItem*> items_;
    std::vector<std::pair<QString, TDDEAbnehmer*>> advises_; // case-folded item name
    std::unique_ptr<QLocalServer> server_;
    std::vector<std::unique_ptr<Verbindung>> verbindungen_;
    uint64_t runde_ = 0; // turns that took new connections
    QByteArray token_;
    bool versucht_ = false;
    bool belegt_ = false;
};

// The program's server conversation, made by the first DDE server component.
TDDEServerConv& DDEServerConv();
bool DDEServerConvDa();
// Drops it (tests, between fixtures with their own runtime folders); no item may be attached.
void DDEServerConvFreigeben();

// The service name this program serves under; tests set another (empty: the program's own).
QString DDEDienstName();
void SetDDEDienstName(const QString& Name);
// <runtime folder>/<service, lower case>.dde
QString DDESocketPfad(const QString& Dienst);

// ---- client side -----------------------------------------------------------------------------

class TDDEClientConv;

// One component's link to an item: the text last received. Stand counts arrivals, so a
// component sees a new text without comparing strings.
class TDDEClientItem : public TDDEAbnehmer {
public:
    ~TDDEClientItem() override;
    // Attaches to a conversation (nullptr detaches), asking for the item when it is linked.
    void SetDdeConv(TDDEClientConv* Conv);
    TDDEClientConv* DdeConv() const { return conv_; }
    // (Re)asks for the item's hot link: the server answers with its current text.
    void SetDdeItem(const QString& Item);
    const QString& DdeItem() const { return item_; }
    void DDENeuerText(const TDDEServerItem& Item) override;
    // A text from the server; tests record every one.
    virtual void Empfangen(const QString& T);

    QString Text;
    uint32_t Stand = 0;
    // The owner's link flag, set and cleared by the conversation.
    bool* LinkOK = nullptr;

private:
    friend class TDDEClientConv;
    TDDEClientConv* conv_ = nullptr;
    QString item_;
};

// A conversation with one service and topic, shared by every client of them. With another program
// it links over its socket without waiting; with this program it links at once.
class TDDEClientConv {
public:
    TDDEClientConv(const QString& Dienst, const QString& Thema);
    ~TDDEClientConv();
    TDDEClientConv(const TDDEClientConv&) = delete;
    TDDEClientConv& operator=(const TDDEClientConv&) = delete;

    const QString& Dienst() const { return dienst_; }
    const QString& Thema() const { return thema_; }
    bool Lokal() const { return lokal_; }
    bool Verbunden() const { return verbunden_; }
    // Starts a link unless one is up or under way; returns at once. True when linked now.
    bool SetLink();
    // Sends the text (Windows-1252, cut at its first zero byte by the receiver); the result means
    // only that it went out.
    bool PokeData(const QString& Item, const QByteArray& Text);
    void Trennen();

    // Why the last attempt failed, in the program's language; empty while none did.
    QString Fehler;
    int32_t Versuche = 0;
    // Connects made again within an attempt, after the server closed one before its proof went out.
    int32_t Nachgeholt = 0;

private:
    friend class TDDEClientItem;
    void anhaengen(TDDEClientItem* I);
    void abhaengen(TDDEClientItem* I);
    void advise(TDDEClientItem* I);
    void unadvise(TDDEClientItem* I);
    void lesen();
    void aufgeben(const QString& Warum);
    void verloren();
    void verbundenSetzen();
    void senden(TDDEArt Art, const QString& Name, const QByteArray& Text = {});
    bool ohnePlatz() const;
    void nochmal();

    QString dienst_, thema_;
    bool lokal_ = false;
    bool verbunden_ = false;
    bool gemeldet_ = false;
    std::vector<TDDEClientItem*> items_;
    std::unique_ptr<QLocalSocket> socket_;
    std::unique_ptr<QTimer> frist_;
    struct Pruefung;
    std::unique_ptr<Pruefung> pruefung_;
    QByteArray puffer_;
    bool geantwortet_ = false; // this connect's answer to the challenge went out
    uint64_t versuchBis_ = 0;  // tick: the attempt connects again until then
};

// The conversation of a service and topic (compared without regard to case), opened on first use.
TDDEClientConv* DDEKonversation(const QString& Dienst, const QString& Thema);
size_t DDEKonversationenAnzahl();
