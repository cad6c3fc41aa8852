#pragma once
// The Thermik module in a circuit, on a COM port (TQUIRBA_Thermik) or over UDP
// (TQUIRBA_ThermikNET): twelve inputs from the module's value texts, twelve digital outputs sent
// with every status request. The run starts at once; the configuration upload (Auto-Upload) and
// then the polling run as a sequence over passes, one request out and its reply taken in a later
// pass. A module that does not answer leaves the inputs as they were, shows "no answer" on the
// resource line, and is tried again (upload first, with Auto-Upload) after a 20 s back-off.

#include "drivers/modules/lanboxinterface.h"
#include "drivers/modules/thermikconfig.h"
#include "drivers/serial/pacing.h"
#include "drivers/serial/serialinterface.h"

#include <array>
#include <memory>

class QObject;

// ---- transports ------------------------------------------------------------------------------

// The serial module: a reply is a line up to its line feed, within 2000 ms of the request.
class TThermikSerielleLeitung : public TThermikLeitung {
public:
    static constexpr uint32_t FristMs = 2000;
    TThermikSerielleLeitung() : fPuffer(256), fFrist(FristMs) {}
    // The port object of this step (the driver's may change with a recovery); nullptr: none.
    void SetCate(TCate* c) { fCate = c; }
    // The driver that counts input waiting before a request and holds its line quiet after it
    // (none: only dropped).
    TSerialInterface* Treiber = nullptr;
    bool Offen() override;
    void Leeren() override;
    bool Bereit(uint64_t jetzt) override;
    bool Senden(const TThermikAnfrage& anfrage, uint64_t jetzt) override;
    Empfang Empfangen(uint64_t jetzt) override;
    const uint8_t* Antwort() const override { return fPuffer.Daten(); }
    int AntwortLaenge() const override { return fPuffer.Anzahl(); }
    bool Angefangen() const override { return fPuffer.Anzahl() > 0 && !fPuffer.Fertig(); }
    bool MitVorlauf() const override { return true; }

private:
    TCate* fCate = nullptr;
    TAntwortPuffer fPuffer;
    TStaleAnswer fFrist;
};

// The network module: the request tunnelled through the driver's or dialog's socket ("TXDATA",
// reply length 226), its reply one datagram of 226 bytes, a status line, within 3000 ms, awaited
// as every module's reply (TLanboxUdp::Nachsehen).
class TThermikLanboxLeitung : public TThermikLeitung {
public:
    static constexpr uint32_t FristMs = 3000;
    explicit TThermikLanboxLeitung(TLanboxUdp* udp = nullptr) : fUdp(udp) {}
    bool Offen() override { return fUdp && fUdp->HatZiel(); }
    void Leeren() override;
    bool Senden(const TThermikAnfrage& anfrage, uint64_t jetzt) override;
    Empfang Empfangen(uint64_t jetzt) override;
    const uint8_t* Antwort() const override { return fAntwort.data(); }
    int AntwortLaenge() const override { return ThermikStatusLaenge; }
    bool EepromMitAntwort() const override { return false; }
    // Datagrams of the module dropped: waiting when a request went out (late or doubled
    // replies), or no reply (another length, no status line) while one was awaited.
    int32_t Spaete = 0;

private:
    TLanboxUdp* fUdp;
    std::array<uint8_t, ThermikStatusLaenge> fAntwort{};
};

// ---- the run ---------------------------------------------------------------------------------

// Upload and polling of one driver, stepped once per pass.
class TThermikLauf {
public:
    static constexpr uint32_t BackOffMs = 20000;
    enum class Phase : uint8_t { Upload, Abfrage, Pause };

    // The run starts: with Auto-Upload the upload comes first, else polling at once.
    void Start(TThermikConfig& config, bool autoUpload, TThermikLeitung& l, uint64_t jetzt);
    // One pass. A status request carries the logic levels of the six pins of `outB` and `outC`
    // ('1'/'0'), or 'x' for all twelve with `nurLesen`. True when Werte changed.
    bool Schritt(TThermikConfig& config, TThermikLeitung& l, uint64_t jetzt, const TIOPort& outB,
                 const TIOPort& outC, bool nurLesen);

    uint32_t RequestDelay = 0;
    // The pause after a failed exchange before the module is tried again; a serial line is tried
    // sooner (its quiet line already keeps late replies out).
    uint32_t PauseMs = BackOffMs;
    bool AutoUpload = true;
    bool KeineAntwort = false;   // the last exchange failed; cleared by a good reply
    int32_t Verworfen = 0;       // replies dropped (wrong length, no CR at byte 224)
    int32_t Uploads = 0;         // uploads completed in this run
    std::array<long double, 12> Werte{};
    Phase phase() const { return fPhase; }
    // A request is out and its reply awaited.
    bool Ausstehend() const { return fAusstehend; }

private:
    void ausgefallen(TThermikConfig& config, uint64_t jetzt);
    void abfrageBeginnen(uint64_t jetzt);

    Phase fPhase = Phase::Abfrage;
    TThermikUpload fUpload;
    bool fAusstehend = false;
    bool fSofort = true;
    uint64_t fRequestTime = 0;
    uint64_t fPauseSeit = 0;
};

// ---- the configuration dialog as the drivers see it -------------------------------------------

class TThermikDialog {
public:
    virtual ~TThermikDialog() = default;
    // What the "Konfiguration" row opens.
    virtual QObject* Dialog() = 0;
    virtual TThermikConfig& Config() = 0;
    // Serial form: the COM number of its upload.
    virtual void SetComNummer(int32_t com) { (void)com; }
    virtual int32_t ComNummer() const { return 0; }
    // Network form: the module's address as its edits hold it.
    virtual void SetAdresse(const QString& host, const QString& port) { (void)host; (void)port; }
    virtual QString Host() const { return {}; }
    virtual QString PortText() const { return {}; }
};
// The form of the serial (netz false) or network driver, made on first use by the factory the
// program installs (drivers/modules/ui/thermikconfigdlg.h) and kept; nullptr without one.
TThermikDialog* ThermikDialog(bool netz);
void SetThermikDialogFabrik(std::function<TThermikDialog*(bool netz)> fabrik);

// ---- drivers ---------------------------------------------------------------------------------

// The four pin groups: 'B'/'C' the digital outputs ("Digital Out B", DB0..), 'D'/'E' the inputs
// of port B/C ("Read B", B0..).
void ThermikPortBauen(TIOPort& port, char c);

class TQUIRBA_ThermikDigitalPort : public TSerialPort {
public:
    TQUIRBA_ThermikDigitalPort() { ThermikPortBauen(*this, 'B'); }
    QString ClassName() const override { return QStringLiteral("TQUIRBA_ThermikDigitalPort"); }
    void setPortChar(char c) { ThermikPortBauen(*this, c); }
};

class TQUIRBA_ThermikNETDigitalPort : public TIOPort {
public:
    TQUIRBA_ThermikNETDigitalPort() { ThermikPortBauen(*this, 'B'); }
    QString ClassName() const override { return QStringLiteral("TQUIRBA_ThermikNETDigitalPort"); }
    void setPortChar(char c) { ThermikPortBauen(*this, c); }
};

class TQUIRBA_Thermik : public TSerialInterface {
public:
    static constexpr uint32_t SeriellPauseMs = 2000;

    TQUIRBA_Thermik();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_Thermik"); }
    QString Praefix() override { return QStringLiteral("Vexo"); }
    QString BiboName() override { return QStringLiteral("Vexo / Thermik"); }
    QString Beschriftung() override { return QStringLiteral("Vexo / Thermik"); }

    // 57600 baud, 8N1, meter lines off.
    void setComParams() override;
    void getKonfigData() override;
    void SimStart() override;
    void MachEsJetzt() override;
    void getResources() override;
    // Base record with the COM index as a raw byte, RequestDelay, configuration, AutoUpload.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    TThermikConfig MyConfig;
    bool AutoUpload = true;
    int32_t RequestDelay = 0;
    TIOPort *PortInB, *PortInC, *PortOutB, *PortOutC;
    TThermikLauf Lauf;
    TThermikSerielleLeitung Leitung;

protected:
    // The module may have been powered anew: the run's sequence starts again (upload first).
    void Wiederverbunden() override;

private:
    int32_t fDialogErgebnis = 2;
    bool fLaufBereit = false; // the run's upload is set up: polling may begin
};

// On the frame of the network modules: host, port and selection rows, the socket, the record's
// address; the run (upload, polling, back-off) is the module's own sequence.
class TQUIRBA_ThermikNET : public TLanboxInterface {
public:
    TQUIRBA_ThermikNET();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_ThermikNET"); }
    QString Praefix() override { return QStringLiteral("Lanbox"); }
    QString BiboName() override { return QStringLiteral("Lanbox / Thermik"); }
    QString Beschriftung() override { return QStringLiteral("Lanbox / Thermik"); }
    int LanboxTyp() const override { return LanboxThermik; }

    void getKonfigData() override;
    void SimStart() override;
    void MachEsJetzt() override;
    void getResources() override;
    // The frame's record (with DeviceHost, DevicePort), RequestDelay, configuration,
    // AutoUpload, NurLesen.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    // The dialog's address: the port must be a number 1 .. 65535, else nothing is taken and the
    // user is told. True when taken (into the sheet's rows while they are open).
    bool AdresseUebernehmen(const QString& host, const QString& portText);

    TThermikConfig MyConfig;
    bool AutoUpload = true;
    bool NurLesen = true;
    TIOPort *PortInB, *PortInC, *PortOutB, *PortOutC;
    TThermikLauf Lauf;
    TThermikLanboxLeitung Leitung;

private:
    int32_t fDialogErgebnis = 2;
    bool fLaufBereit = false; // the run's upload is set up: polling may begin
};
