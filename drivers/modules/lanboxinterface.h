#pragma once
// The frame of every driver of a network module: the module's host and port with their rows and
// the selection, the driver's own UDP socket, the request gate and the back-off.
//
// A driver sends in one pass and takes the reply in a later one; the pass never waits. The reply
// is awaited through the socket (TLanboxUdp::Nachsehen) for AntwortFrist on the run's clock: a
// lost signal delays it by milliseconds at most, and a stray datagram from the module (another
// length) is dropped and counted while the wait goes on.
// A failed send or a missing reply backs off for 20000 ms; the inputs keep their values, the
// resource line says "no answer" and the log has one line per outage, and one when the module
// answers again. Replies that arrive but are refused count as none: refused for AntwortFrist
// without an accepted one, they are an outage too, and the resource line shows their count. An empty host or
// "0.0.0.0" is no module: nothing is sent, and the resource line says so.
//
// A driver: LanboxTyp for the selection; Anfragen (Tunneln, or its own datagrams through
// UDPClient after EingangLeeren, then Angefragt or Ausfall), AntwortLaenge and Beantwortet, which
// the frame's step calls; or a step of its own on AnfrageFaellig and Antwort. Every reply is
// judged: one of the wrong length is no reply (dropped and counted here), one the driver's check
// refuses is refused there, and only an accepted one ends an outage. A datagram from the module
// still waiting when the next request goes out (a late or doubled reply) is dropped and counted.
// The record after the driver record is DeviceHost, DevicePort, then the driver's own fields.

#include "drivers/modules/netconfig.h"
#include "drivers/serial/pacing.h"
#include "hardware/iointerface.h"

#include <cstdint>
#include <memory>

class TEditProp;

class TLanboxInterface : public TIOInterface {
public:
    TLanboxInterface();
    ~TLanboxInterface() override;
    QString ClassName() const override { return QStringLiteral("TLanboxInterface"); }

    // The module type the selection lists (2 general-purpose I/O, 3 frequency, 4 encoder, ...;
    // 6 every type).
    virtual int LanboxTyp() const { return LanboxAlle; }

    // The rows of the driver, then "UDP": "IP / Host", "Port" and the selection.
    void getKonfigData() override;
    // "Port" as a decimal number 1 .. 65535, or 37155 for anything else.
    void setKonfigData() override;
    // The selection dialog from the current host and port; the choice goes into the two rows
    // while the dialog is open, otherwise into the driver.
    void SelectDevice();
    // Aims the socket, no request outstanding, a pause of 100 ms.
    void SimStart() override;
    void getResources() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    // The step of a polling driver: when Requested, the reply of AntwortLaenge bytes goes to
    // Beantwortet once it came; otherwise, when due, Anfragen. Only while the run goes on.
    void MachEsJetzt() override;

    // A module is chosen: the socket has somewhere to send to.
    bool ModulGewaehlt() const { return UDPClient->HatZiel(); }
    // In an outage: the last exchange failed and the driver backs off.
    bool Stumm() const { return fAntworten.Stumm(); }

    QString DeviceHost = QStringLiteral("0.0.0.0");
    int32_t DevicePort = LanboxStandardPort;
    QString DevicePortString;
    std::unique_ptr<TLanboxUdp> UDPClient;
    bool Requested = false;
    int32_t RequestDelay = 200;  // ms
    uint64_t RequestTime = 0;    // tick of the last request
    int32_t WaitForReconnect = 0; // ms: 20000 after a failure, 0 after a good reply
    uint32_t AntwortFrist = 3000; // ms a reply may take
    int32_t VerworfeneAntworten = 0; // replies refused in this run
    TEditProp* HostProp = nullptr; // the two rows while the dialog is open
    TEditProp* PortProp = nullptr;

protected:
    // The request of a due step (Tunneln, or datagrams of its own then Angefragt), the length of
    // the awaited reply, and the reply once it came; nothing here.
    virtual void Anfragen(uint64_t jetzt) {}
    virtual int AntwortLaenge() const { return 255; }
    // The driver's check of a reply of the right length: false refuses it (counted, no pin
    // changed), true accepts it.
    virtual bool Beantwortet(const uint8_t* antwort, int laenge) { return true; }
    // The rows of the driver's own class: "Optionen", "Request Delay [ms] " from minDelay, and
    // "Prohibit Write Access" for nurLesen.
    void OptionenZeilen(int32_t minDelay, bool* nurLesen);
    // Due: no request outstanding, a module chosen, RequestDelay + WaitForReconnect passed since
    // the last request (a tick below it restarts the wait). Then RequestTime := jetzt.
    bool AnfrageFaellig(uint64_t jetzt);
    // A tunnelled frame; outstanding when it went out, else the back-off. True when it went out.
    bool Tunneln(const uint8_t* frame, int frameLen, int replyLen, uint64_t jetzt);
    // After a datagram of the driver's own went out: its reply is awaited from now.
    void Angefragt(uint64_t jetzt);
    enum class TAntwort { Wartet, Da, Ausgefallen };
    // The reply step: Da with the reply in the buffer, for the driver's AntwortAngenommen or
    // AntwortVerworfen; Ausgefallen when none came within AntwortFrist (back-off 20000). Each
    // ends the request. Datagrams of the wrong length on the way are counted and dropped.
    TAntwort Antwort(uint8_t* puffer, int laenge, uint64_t jetzt);
    // Before a request of the driver's own: drops what waits, counting the module's datagrams.
    void EingangLeeren();
    // The driver's verdict on a reply: accepted (back-off 0, an outage ends), or refused (counted;
    // refused for AntwortFrist without an accepted one, it is an outage with its back-off).
    void AntwortAngenommen();
    void AntwortVerworfen(uint64_t jetzt);
    // A failed exchange: back-off, no request outstanding, one log line per outage.
    void Ausfall();
    // For a driver that paces its own exchanges: the device gave no answer in time (one log
    // line per outage), without the frame's back-off.
    void AntwortAusgeblieben();

private:
    QString adresse() const;
    void ausfallMelden(); // the log line of an outage
    TAntwortStand fAntworten;
    int32_t fAuswahlErgebnis = 0;
};
