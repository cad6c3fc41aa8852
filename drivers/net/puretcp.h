#pragma once
// Raw TCP: the program-wide servers (one per port, listening on all addresses: their peers are
// the user's devices) and client connections (one per host text and port), and the driver
// TPureTCP, a text link that works as client or server. The Modbus TCP masters and the
// AVR-NET-IO driver stand on its client connection and settings.
//
// Everything runs on the user-interface thread and is event-driven: a connect starts and returns,
// the pass sees "Connected" once it has succeeded, and gives it up after its time-out on the
// system clock. A closed client connection is tried again only in seconds 0 and 30 of a minute.
//
// Received bytes are cut into messages at a separator, every n bytes, or as they come; a message
// without separator is cut at 64 KiB. A server keeps at most 64 connections: a new one closes
// the longest idle connection of the address that holds the most.

#include "hardware/iointerface.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class QTcpServer;
class TComboProp;
class TProp;
class QTcpSocket;

enum TRecMode : int32_t { rmSync, rmNBytes, rmAll };
enum TcsType : int32_t { csClient, csServer };

constexpr int MaxTcpNachricht = 65536;
constexpr int MaxServerVerbindungen = 64;

// Cuts one connection's byte stream into messages.
class TNachrichtenSchnitt {
public:
    void Einstellen(TRecMode modus, const QByteArray& trenner, int32_t anzahl);
    // Appends what came and hands every complete message to Ziel.
    template <class F> void Hinzu(const QByteArray& bytes, F&& Ziel)
    {
        rest_.append(bytes);
        QByteArray m;
        while (naechste(m))
            Ziel(m);
    }
    int32_t Rest() const { return int32_t(rest_.size()); }
    void Leeren() { rest_.clear(); }

private:
    bool naechste(QByteArray& m);
    TRecMode modus_ = rmSync;
    QByteArray trenner_{"\r"};
    int32_t anzahl_ = 1;
    QByteArray rest_;
};

// The last messages of a server or client, numbered from 1 on, so every driver on it reads all
// of them in order from where it stands.
class TNachrichtenLog {
public:
    static constexpr size_t Max = 256;
    void Hinzu(const QByteArray& m);
    // The first message after number `gelesen` (skipping those no longer kept); false when none.
    bool Naechste(uint64_t& gelesen, QByteArray& m) const;
    uint64_t Letzte() const { return erste_ + log_.size() - 1; }

private:
    std::deque<QByteArray> log_;
    uint64_t erste_ = 1; // the number of log_.front()
};

class TPureClient {
public:
    TPureClient(uint16_t port, const QString& host);
    ~TPureClient();
    TPureClient(const TPureClient&) = delete;
    TPureClient& operator=(const TPureClient&) = delete;

    QTcpSocket* Client() const { return client_.get(); }
    const QString& Host() const { return host_; }
    uint16_t Port() const { return port_; }
    bool Verbunden() const;
    // Starts a connect unless one is under way or the connection is open; given up after
    // timeoutMs on the clock (Pruefen).
    void Verbinden(int32_t timeoutMs);
    // A connect that ran past its time-out is aborted.
    void Pruefen();
    void Trennen();
    // Cuts what arrived by the receive settings into Log (the text link's client).
    void Empfangen();

    TRecMode aRecMode = rmSync;
    QByteArray aSyncStr{"\r"};
    int32_t aNumBytes = 1;
    int32_t ReadTimeout = 1000;
    TNachrichtenLog Log;
    // Connect attempts started.
    int32_t Versuche = 0;
    // The second of the day of the last reconnect: one attempt per reconnect second, however
    // many passes fall into it and however fast a refusal comes.
    int64_t WiederverbindenSekunde = -1;

private:
    uint16_t port_;
    QString host_;
    std::unique_ptr<QTcpSocket> client_;
    TNachrichtenSchnitt schnitt_;
    uint64_t connectStart_ = 0;
    int32_t connectTimeout_ = 0;
};

class TPureClients {
public:
    ~TPureClients();
    // The connection of this port and host text (exact comparison), made on first use.
    TPureClient* getClient(uint16_t port, const QString& host);
    void Clear();
    size_t Count() const { return liste_.size(); }

private:
    std::vector<std::unique_ptr<TPureClient>> liste_;
};

class TPureServer {
public:
    explicit TPureServer(uint16_t port);
    ~TPureServer();
    TPureServer(const TPureServer&) = delete;
    TPureServer& operator=(const TPureServer&) = delete;

    uint16_t Port() const { return port_; }
    QTcpServer* Server() const { return server_.get(); }
    // Listening on all addresses on or off; off closes every connection.
    bool SetActive(bool on);
    bool Lauscht() const;
    int32_t ServerClients() const { return int32_t(verbindungen_.size()); }
    // Writes to every connection.
    void AnAlle(const QByteArray& bytes);
    void Einstellen(TRecMode modus, const QByteArray& trenner, int32_t anzahl);

    TRecMode RecMode = rmSync;
    QByteArray SyncStr{"\r"};
    int32_t NumBytes = 1;
    TNachrichtenLog Log;
    // Connections closed to make room for new ones.
    int32_t Verdraengt = 0;

private:
    struct Verbindung {
        QTcpSocket* Socket;
        TNachrichtenSchnitt Schnitt;
        uint64_t Aktiv; // tick of the last bytes
    };
    void neueVerbindungen();
    void platzMachen();
    void entfernen(QTcpSocket* s);
    void lesen(QTcpSocket* s);

    uint16_t port_;
    std::unique_ptr<QTcpServer> server_;
    std::vector<std::unique_ptr<Verbindung>> verbindungen_;
};

class TPureServers {
public:
    ~TPureServers();
    // The server of this port, made on first use (listening at once when the list is active).
    TPureServer* getServer(uint16_t port);
    void setActive(bool on);
    void Clear();
    bool factive = false;
    size_t Count() const { return liste_.size(); }

private:
    std::vector<std::unique_ptr<TPureServer>> liste_;
};

// The program's two lists; cleared when the application object goes.
TPureServers& PureServers();
TPureClients& PureClients();

// Ports of the text link and the drivers built on it: the last seen clock states.
class TPureTCPPort : public TIOPort {
public:
    QString ClassName() const override { return QStringLiteral("TPureTCPPort"); }
    bool SNDCLK_Alt = false;
    bool RECCLK_Alt = false;
};

class TPureTCPOutPort : public TPureTCPPort {
public:
    TPureTCPOutPort();
    QString ClassName() const override { return QStringLiteral("TPureTCPOutPort"); }
};

class TPureTCPInPort : public TPureTCPPort {
public:
    TPureTCPInPort();
    QString ClassName() const override { return QStringLiteral("TPureTCPInPort"); }
};

// A falling edge: the pin was high when last seen and is low now; `alt` takes the new state.
bool FallendeFlanke(const TPin& pin, bool& alt);

class TPureTCP : public TIOInterface {
public:
    TPureTCP();
    QString ClassName() const override { return QStringLiteral("TPureTCP"); }
    QString Praefix() override { return QStringLiteral("$TCP"); }
    QString Beschriftung() override { return QStringLiteral("$TCP"); }
    QString BiboName() override { return Name; }

    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    void DialogChange();
    void MachServer();
    void MachClient();

    // Dialog support.
    QStringList TypeStrings, RecModeStrings;
    // The rows DialogChange enables by type and receive mode; valid while the dialog is open.
    TComboProp* TypeCombo = nullptr;
    TComboProp* ModusCombo = nullptr;
    TProp* HostZeile = nullptr;
    TProp* TrennZeile = nullptr;
    TProp* AnzahlZeile = nullptr;
    int32_t TypeInt = 0;
    int32_t RecModeInt = 0;
    QString PortStr;

    QString PrefixString, SuffixString;
    QByteArray SyncString{"13"};
    std::vector<uint8_t> PrefixBuffer, SuffixBuffer, SyncBuffer;
    int32_t NBytes = 1;
    TRecMode RecMode = rmSync;
    TPureServer* TheServer = nullptr;
    TPureClient* TheClient = nullptr;
    TcsType csType = csClient;
    QString Hostname{"127.0.0.1"};
    uint16_t TCP_Port = 31000;
    int32_t Timeout = 1000;
    TPureTCPInPort* InPort = nullptr;
    TPureTCPOutPort* OutPort = nullptr;

protected:
    // The separator as the connections take it: the sync bytes up to the first zero byte.
    QByteArray Trenner() const;
    // The shared client, and in seconds 0 and 30 of a minute a new connect when it is closed.
    void Wiederverbinden(int32_t connectTimeoutMs);
    void ClientEinstellen();
    // Prefix, text of "Transmit Data" in the ANSI code page, suffix.
    QByteArray Sendetext() const;

private:
    void nachrichtNehmen(const TNachrichtenLog& log);
    bool fBusy = false;
    uint64_t fGelesen = 0; // number of the last message taken
};

// Samples of the send clock of all server drivers, at most one per millisecond.
bool SendeTaktAbtasten();
