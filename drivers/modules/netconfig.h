#pragma once
// The maker's network modules ("Lanbox"): the UDP client every module command goes through, the
// module client TLanbox with its commands, the probe of one host, discovery by broadcast and the
// external device list, and the tunnelling of device frames ("TXDATA").
//
// All of it runs on the user-interface thread. The waits here (probe, discovery, version,
// status) serve dialogs: they keep the windows painting (user input waits) and take datagrams
// only from the host and port they asked. The drivers never wait: they send with
// LanboxSendTxData and take the reply with TLanboxUdp::Abholen in a later pass.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QObject;
class QUdpSocket;

constexpr uint16_t LanboxStandardPort = 37155;

// The places and times of discovery. The defaults are those of the modules; tests set their own
// (a loopback fake on a free port, short waits).
struct TLanboxSuche {
    // Where the query goes: empty means 255.255.255.255 and the broadcast address of every
    // interface that is up (Linux sends the limited broadcast out of one interface only).
    QList<QHostAddress> Ziele;
    uint16_t Port = LanboxStandardPort;   // discovery, and the probes of the modules it found
    int32_t AntwortMs = 3000;             // a probe's answer, configuration, version
    int32_t AuxMs = 1000;                 // "GETAUX"
    int32_t SucheMs = 1000;               // discovery ends after this long without an answer
    QString ListenDatei;                  // empty: LanboxConfigFolder() + "ExternalDeviceList.csv"
};
TLanboxSuche& LanboxSuche();

// One UDP socket aimed at one module. Sends only to a chosen module: an empty host or "0.0.0.0"
// is none (Linux would deliver it to this machine). Replies count only from the host and port
// it is aimed at.
class TLanboxUdp {
public:
    TLanboxUdp();
    ~TLanboxUdp();
    TLanboxUdp(const TLanboxUdp&) = delete;
    TLanboxUdp& operator=(const TLanboxUdp&) = delete;

    // Aims at host:port; a host name is looked up here (once). False when there is no module
    // there to send to (none chosen, or the name is unknown).
    bool Ziel(const QString& host, uint16_t port);
    bool HatZiel() const { return !ziel_.isNull(); }
    const QString& Host() const { return host_; }
    uint16_t Port() const { return port_; }

    // One datagram to the module; false when none is chosen or the socket refused it.
    bool Senden(const QByteArray& daten);
    // One datagram to every address of `ziele` on `port` (broadcast allowed); false when not one
    // went out.
    bool Rundsenden(const QByteArray& daten, const QList<QHostAddress>& ziele, uint16_t port);
    // Throws away what is waiting; the number of datagrams from the module among it (a late or
    // doubled reply, which the driver counts as refused).
    int Leeren();
    // Without waiting: the next datagram from the module, when one has come. A datagram of
    // another length than `laenge` (255: any non-empty one, up to 255 bytes) is a wrong reply:
    // Falsch, the buffer untouched. Datagrams from anyone else are dropped on the way.
    enum class TErgebnis { Fehlt, Da, Falsch };
    TErgebnis Abholen(uint8_t* puffer, int laenge, int* gelesen = nullptr);
    // Something arrived since the last look (no system call: the socket's signal set it).
    bool Eingetroffen() const { return eingetroffen_; }

    // The reply a run awaits, taken over the run's steps without waiting. Erwarten: a request
    // went out at `jetzt`, its reply may take `fristMs`. Nachsehen, once a step: Da with the
    // reply in the buffer (otherwise its bytes are none), Ausgeblieben once the time is over
    // without it, else Wartet. A step costs a flag test and a clock compare: the socket's signal
    // raises the flag, and the socket itself is asked only every NachsehenMs and at the end of
    // the time, so a lost or late signal delays a reply by milliseconds, not to the time limit.
    // A datagram from the module that is not the reply (another length, or a shape `form`
    // refuses) is dropped and counted in `fremde`, and the wait goes on for the reply.
    static constexpr uint32_t NachsehenMs = 10;
    enum class TStand { Wartet, Da, Ausgeblieben };
    using TForm = bool (*)(const uint8_t* antwort, int laenge);
    void Erwarten(uint64_t jetzt, uint32_t fristMs);
    TStand Nachsehen(uint8_t* puffer, int laenge, uint64_t jetzt, int32_t& fremde, TForm form = nullptr);
    // Waits up to `ms` (windows keep painting) for a datagram from the module; as Abholen.
    TErgebnis Warten(uint8_t* puffer, int laenge, int ms, int* gelesen = nullptr);
    // Waits up to `ms` for a datagram from anyone (discovery); empty when none came.
    QByteArray WartenAufJeden(int ms, QHostAddress* von);

private:
    QUdpSocket& sock();
    std::unique_ptr<QUdpSocket> socket_;
    QString host_;
    uint16_t port_ = 0;
    QHostAddress ziel_;
    bool eingetroffen_ = false;
    uint64_t erwartetSeit_ = 0;   // the awaited reply's request
    uint32_t frist_ = 0;
    uint64_t nachgesehenUm_ = 0;  // the last look at the socket while it is awaited
};

using T_IP = std::array<uint8_t, 4>;
using T_MAC = std::array<uint8_t, 6>;

// The reply to "GETCONFIG", 40 bytes as on the wire (little-endian port).
struct TConfigData {
    uint16_t UDPPort = 0;
    T_IP IP{};
    T_MAC MAC{};
    T_IP Gateway_IP{};
    T_MAC GateWay_MAC{};
    std::array<char, 18> friendlyname{};
    static constexpr int Groesse = 40;
    static TConfigData Aus(const uint8_t* b);
    QByteArray Bytes() const;
};

// The reply to "VERSINFO", 8 bytes.
struct TVersInfo {
    uint8_t Version = 0;
    uint8_t DevType = 0;
    T_MAC FactoryMAC{};
    static constexpr int Groesse = 8;
    static TVersInfo Aus(const uint8_t* b);
    QByteArray Bytes() const;
};

// Device types of VERSINFO; 6 is only a filter: every type.
enum : int { LanboxClear = 0, LanboxThermik = 1, LanboxPinnix = 2, LanboxFreq = 3, LanboxRotix3 = 4,
             LanboxModrix = 5, LanboxAlle = 6 };
QString LanboxDeviceTypeName(int typ);

// One module. Every command goes through UDP (not owned), pointed at the module first.
class TLanbox {
public:
    virtual ~TLanbox() = default;
    TLanboxUdp* UDP = nullptr;
    TConfigData ConfigData;
    TVersInfo DeviceInfo;

    virtual QString GetHost() const;
    virtual int32_t GetPort() const;
    virtual bool Extern() const { return false; }

    // Each returns whether its datagram went out; the local record changes only then.
    bool SendCommand(const QByteArray& aCommand);
    // The reply, or `alt` unchanged when none of 8 bytes came; all 255 when nothing could be sent.
    TVersInfo GetVersInfo(const TVersInfo& alt = {});
    // ParseHexWord of the 4-character reply; false when none came.
    bool GetAuxStatus(uint16_t& wert);
    bool ToggleLED();
    bool changeName(const QString& newName);
    bool changeMAC(const T_MAC& NewMAC);
    bool changeFactoryMAC(const T_MAC& NewMAC, uint8_t aVersion, uint8_t aDevType);
    bool changePort(uint16_t NewPort);
    bool changeIP(const T_IP& newIP);
    bool changeGateway(const T_IP& NewGatway);
    // Six hexadecimal groups separated by "-" into ConfigData.MAC; a group that is not
    // hexadecimal counts as 1. False when a group or a separator is missing (bytes then 0).
    bool StringToMAC(const QString& aString);

private:
    bool zielen();
    bool binaer(const QByteArray& befehl);
};

// A module of the external device list, which broadcasts do not reach.
class TExtLanbox : public TLanbox {
public:
    QString Hostname;
    int32_t UDPPort = 0;
    QString GetHost() const override { return Hostname; }
    int32_t GetPort() const override { return UDPPort; }
    bool Extern() const override { return true; }
};

using TLanboxListe = std::vector<std::unique_ptr<TLanbox>>;

// The module at one address: a TLanbox (nothing when it does not answer as a module), or for an
// external one always a TExtLanbox (LanboxDeviceValid false while it never answered).
std::unique_ptr<TLanbox> ProbeLanboxDevice(const QString& host, int32_t port, bool external);
// Discovery: the modules that answered the broadcast, in the order of their answers, then those
// of the external device list; of type devType, or of every type for 6.
TLanboxListe FindLanboxDevices(int devType);
bool LanboxDeviceValid(const TLanbox* obj);
// The lines of the external device list: host and port of each (the last two fields; a port
// that is not a decimal number gives host "invalid", port 0).
struct TLanboxAdresse {
    QString Host;
    int32_t Port = 0;
};
std::vector<TLanboxAdresse> LeseExternalDeviceList(const QString& datei);
// "LANBOX_CONFIG/" beside the settings, made when missing.
QString LanboxConfigFolder();

// The selection dialog, installed by the program (none in a program without widgets).
class TLanboxAuswahl {
public:
    virtual ~TLanboxAuswahl() = default;
    // The dialog a configuration row opens.
    virtual QObject* Dialog() = 0;
    // Discovers the modules of devType and lists them, OK disabled.
    virtual void Fuellen(int devType) = 0;
    // After the dialog closed with OK: the chosen module's host and port; false when none.
    virtual bool Gewaehlt(QString& host, int32_t& port) const = 0;
    // Fuellen, the modal dialog, Gewaehlt; host and port keep their values unless one was chosen.
    virtual bool Auswaehlen(int devType, QString& host, int32_t& port) = 0;
};
TLanboxAuswahl* LanboxAuswahl();
void SetLanboxAuswahl(TLanboxAuswahl* auswahl); // not owned; nullptr: none
bool SelectLanboxDevice(int devType, QString& host, int32_t& port);

// Tunnelling: "TXDATA", the frame, the reply length, `extra` (0). False when it did not go out.
bool LanboxSendTxData(TLanboxUdp& client, const uint8_t* frame, int frameLen, int replyLen, uint8_t extra = 0);
// Waits for the reply (windows keep painting): true with a datagram of replyLen bytes (255: any
// non-empty one), copied to the buffer; otherwise false and the buffer untouched.
bool LanboxReceiveData(TLanboxUdp& client, uint8_t* buffer, int replyLen, int* gelesen = nullptr);
bool LanboxTransfer(TLanboxUdp& client, const uint8_t* frame, int frameLen, uint8_t* buffer, int replyLen,
                    uint8_t extra = 0);

// Helpers of the protocol.
void DrainUdpInput(TLanboxUdp& client);
// Upper case; more than 8 characters give 0; each character adds its hexadecimal value times 16
// to the power of its place from the right, any other character adds nothing but keeps its place.
int32_t ParseHexWord(const QString& text);
QString IpToDottedText(const T_IP& ip);
QByteArray CommandToBytes(const QString& text);
