#pragma once
// The value link between running programs: 12-byte blocks on 256 channels over TCP, one server
// object per listening port and one client connection per host text and port, all event-driven
// on the user-interface thread. Received values land between passes and are read in the next.
//
// Before its first block each side proves itself with the peer check of platform/peercheck.h.
// With no shared key the proof is the per-user token and the server listens on 127.0.0.1 only;
// with a shared key (kept in an owner-only file, never in the project) the key is the proof and
// the server listens on all interfaces, so two machines can link.
//
// A server keeps at most 64 proven or proving connections. A client opens with the check's
// announcing line, so the server knows a holder of the token before any round trip. A newcomer
// makes room by closing a stranger (neither proven nor announced): the longest idle one of the
// address holding the most, never one taken in the same turn or whose bytes wait unread. So
// strangers from a partner's own address push out each other however fast they come, while the
// partner, once its first line is in, keeps its place until it has answered the challenge: a
// flood costs a partner at most a new connect for each time strangers pushed it out before its
// first line came (TTSClient connects again at once). A peer that announced itself is never
// closed for a newcomer, a proven link only when all 64 places are proven links. A peer that
// fails the check or says nothing for 2 s is closed (one that announced itself has 30 s from
// then, as a partner on a starved machine may take seconds to answer). Blocks are taken whenever 12 bytes are there; nothing more is kept than the part of the
// next block.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class QTcpServer;
class QTcpSocket;
class QTimer;

enum TCommand : uint8_t { cValue = 0, cChannelRequest = 1 };

constexpr int CommBlkBytes = 12;
constexpr uint16_t WertLinkStandardPort = 30000;
constexpr int MaxWertLinkVerbindungen = 64;
// The time a peer has to connect and prove itself.
constexpr int WertLinkPruefMs = 2000;
// The block on the wire: the value as 80-bit extended (little-endian), command, channel.
struct TCommBlk {
    long double Value = 0;
    uint8_t Command = cValue;
    uint8_t ChannelNo = 0;
};

void CommBlkKodieren(const TCommBlk& b, unsigned char out[CommBlkBytes]);
TCommBlk CommBlkDekodieren(const unsigned char in[CommBlkBytes]);

// The proof a side gives: the shared key when one is set, else the per-user token (the server
// makes it when there is none; a client only reads it). Empty, with the reason, when there is
// none to be had.
QByteArray WertLinkBeweis(const QString& sharedKey, bool server, QString* why = nullptr);
// Where the per-user token lives.
QString WertLinkTokenPfad();

// Shared keys, one per link end ("server/<port>" or "client/<host>:<port>"), in an owner-only file
// of the user's configuration folder. Empty when none is set.
QString WertLinkSchluesselDatei();
QString WertLinkSchluesselName(bool server, const QString& host, uint16_t port);
QString WertLinkSchluessel(const QString& name);
// Sets (or with an empty key removes) a key; false with the reason when the file cannot be saved.
bool WertLinkSchluesselSetzen(const QString& name, const QString& key, QString* why = nullptr);
// The file's text: a line "<name>=<key as hex>" per key, and the keys such a text holds.
QByteArray WertLinkSchluesselText(const QMap<QString, QString>& Schluessel);
QMap<QString, QString> WertLinkSchluesselLesen(QIODevice& Datei);

class TTSServer {
public:
    TTSServer(uint16_t port, const QString& sharedKey);
    ~TTSServer();
    TTSServer(const TTSServer&) = delete;
    TTSServer& operator=(const TTSServer&) = delete;

    uint16_t Port() const { return port_; }
    bool MitSchluessel() const { return !key_.isEmpty(); }
    // Listening on or off; off closes every connection. A failure is reported once, with why.
    bool SetActive(bool on, QString* why = nullptr);
    bool Lauscht() const;
    // Connections that have proved themselves.
    int32_t ServerClients() const;
    // Writes the block to every proven connection.
    void AnAlle(const TCommBlk& b);

    // The last value received per channel.
    std::array<double, 256> ReceivedData{};
    // Channels asked for and not yet answered: each waits for its own answer, so two requests
    // close together are both answered. RequestedChannel is the last one asked for, -1 when
    // none waits.
    bool Angefragt(uint8_t kanal) const { return (angefragt_[kanal / 64] >> (kanal % 64)) & 1u; }
    void AnfrageErledigt(uint8_t kanal);
    int32_t RequestedChannel = -1;
    // Connections closed for a failed or missing proof, and for want of room (to make room, or
    // a newcomer while every place was taken).
    int32_t Abgewiesen = 0;
    int32_t Verdraengt = 0;
    // The address of the peer last refused; each address is logged once per server.
    QString LetzterAbgewiesen;

private:
    struct Verbindung;
    void neueVerbindungen();
    void lesen(Verbindung& v);
    void abweisen(Verbindung& v);
    void schliessen(Verbindung& v);
    bool platzMachen(qintptr neu); // for the newcomer's descriptor; false: no place may be freed

    std::array<uint64_t, 4> angefragt_{};
    uint16_t port_;
    QString key_;
    QByteArray beweis_;
    std::unique_ptr<QTcpServer> server_;
    std::vector<std::unique_ptr<Verbindung>> verbindungen_;
    uint64_t runde_ = 0; // turns that took new connections
    QStringList gemeldet_; // addresses logged as refused (bounded)
};

class TServers {
public:
    ~TServers();
    // The server of this port, made on first use (listening at once while the list is active).
    // The first driver of a port decides whether it uses a shared key.
    TTSServer* getServer(uint16_t port, const QString& sharedKey = {});
    void setActive(bool on);
    void Clear();
    size_t Count() const { return liste_.size(); }
    bool factive = false;

private:
    std::vector<std::unique_ptr<TTSServer>> liste_;
};

class TTSClient {
public:
    TTSClient(uint16_t port, const QString& host, const QString& sharedKey);
    ~TTSClient();
    TTSClient(const TTSClient&) = delete;
    TTSClient& operator=(const TTSClient&) = delete;

    uint16_t Port() const { return port_; }
    const QString& Host() const { return host_; }
    // Connected and both sides proven.
    bool Verbunden() const { return bewiesen_; }
    // Starts a connect unless one is under way or the link is up; returns at once. A connect and
    // its proof that have not finished within timeoutMs are given up.
    void Verbinden(int32_t timeoutMs = WertLinkPruefMs);
    void Trennen();
    // One write of the 12 bytes; false when the link is not up.
    bool Senden(const TCommBlk& b);

    // Drivers using the connection; the last one to leave closes it.
    int32_t Nutzer = 0;
    std::array<double, 256> ReceivedData{};
    int32_t Versuche = 0;
    // Connects made again within an attempt, after a server closed one before its proof went out.
    int32_t Nachgeholt = 0;
    // Why the last attempt failed (empty while none did), in the program's language.
    QString Fehler;
    // The server hung up on this end's proof: a wrong shared key, or another user's server. It
    // stays so until a link is proven.
    bool Abgewiesen() const { return abgewiesen_; }

private:
    void verbunden();
    void lesen();
    void aufgeben(const QString& why);
    void nochmal();

    uint16_t port_;
    QString host_;
    QString key_;
    std::unique_ptr<QTcpSocket> socket_;
    std::unique_ptr<QTimer> frist_;
    struct Pruefung;
    std::unique_ptr<Pruefung> pruefung_;
    bool bewiesen_ = false;
    bool beweisGesendet_ = false;
    bool abgewiesen_ = false;
    uint64_t versuchBis_ = 0; // tick: the attempt connects again until then
};

class TClients {
public:
    ~TClients();
    // The connection of this port and host text (exact comparison), made on first use. The
    // first driver of it decides whether it uses a shared key.
    TTSClient* getClient(uint16_t port, const QString& host, const QString& sharedKey = {});
    // A driver joins (once per run) or leaves; the last to leave closes the connection and
    // nobody else loses it.
    void Anmelden(TTSClient* client);
    void Abmelden(TTSClient* client);
    void Clear();
    size_t Count() const { return liste_.size(); }

private:
    std::vector<std::unique_ptr<TTSClient>> liste_;
};

// The program's two lists, freed while the application object still exists.
TServers& LinkServers();
TClients& LinkClients();
