#pragma once
// The Elexol USB I/O 24 module on its virtual COM port: ports A, B and C of eight bits, each a
// whole input or output port. At the start (and after a reconnect) each port gets its direction
// ('!', letter, 0xFF input or 0x00 output); an output port is written (letter, byte) when its
// byte changed; input ports are polled in turn with their lower-case letter, one request out at
// a time, and the module answers with the port's byte.
//
// Before each request waiting input is flushed (and counted), so a late answer cannot pass for
// the next port's; an answer left out for AntwortFristMs is given up and polling moves on to the
// next port, so a silent module holds up neither the other inputs nor the outputs. Each input
// port answers or not on its own: while one is silent (or refused for the stale time) the module
// shows "no answer" with that port's name, and the silent port is asked only every
// StummAbstandMs, so the others keep their pace.
// An answer carries no port, so a port given up is asked again before any other, every
// AntwortFristMs for SpaetMs, and the next port waits until the replies of every ask came or
// SpaetMs passed after the last (TNachfrage): a late answer lands only on its own port. A silent
// port's retry holds the other ports for up to twice SpaetMs every StummAbstandMs. What waits is
// read before an answer's time is judged, so a stall of the program is no silent port.

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/serialboard.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

class TComboProp;

// The port byte of an answer: exactly one byte, nothing for anything else.
std::optional<uint8_t> USBIO24Antwort(const uint8_t* daten, int anzahl);

class TRavar_USB_IO24_Port : public TSerialPort {
public:
    TRavar_USB_IO24_Port();
    QString ClassName() const override { return QStringLiteral("TRavar_USB_IO24_Port"); }
    // The dialog makes each port an input or an output port.
    bool RichtungWaehlbar(const TPin&) const override { return true; }
    // Names the port and its pins after its letter.
    void SetPortChar(char c);
    char PortChar() const { return fPortChar; }

    TChangeGate<uint8_t> PortStatusAlt; // the byte last written; unknown after a (re)start
    bool ErwartetWerte = false;         // a read command is out
    TAntwortStand Antworten;            // whether this port answers
    uint64_t GefragtUm = 0;             // tick of its last read command

private:
    char fPortChar = 'A';
};

class TRavar_USB_IO24 : public TSerialBoard {
public:
    // The module's answer time: it answers within milliseconds (a USB frame and the adapter's
    // latency timer of 16 ms); a quarter second is plenty and keeps a retry short.
    static constexpr uint32_t AntwortFristMs = 250;
    static constexpr uint32_t SpaetMs = 6 * AntwortFristMs;
    static constexpr uint32_t StummAbstandMs = 5000;

    TRavar_USB_IO24();
    QString ClassName() const override { return QStringLiteral("TRavar_USB_IO24"); }
    QString Praefix() override { return QStringLiteral("USB-IO"); }
    QString BiboName() override { return QStringLiteral("Elexol\rUSB I/O 24 II"); }
    QString Beschriftung() override { return QStringLiteral("USB I/O 24 II"); }

    // 9600 baud, 8N1.
    void setComParams() override;
    void getKonfigData() override;
    void setKonfigData() override;
    // The frame's record; the directions travel in the port records.
    void readFromStream(TReader& r) override;
    void SimStart() override;
    // The frame's line; while ports are silent, their names.
    void getResources() override;

    // 8 for every output port.
    int OutputPinCount() const;
    TRavar_USB_IO24_Port& Port(int i) { return *fPorts[size_t(i)]; }

    QStringList DirStrings;
    int32_t DirAInt = 0, DirBInt = 0, DirCInt = 0;
    uint8_t ActivePort = 0; // the port polled next

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    void weiter() { ActivePort = uint8_t(ActivePort >= 2 ? 0 : ActivePort + 1); }
    void anfragen(TCate& c, TRavar_USB_IO24_Port& p, uint64_t jetzt);
    void beantwortet(TRavar_USB_IO24_Port& p);
    bool einerStumm() const;

    std::array<TRavar_USB_IO24_Port*, 3> fPorts{};
    TAntwortPuffer fDaten{1};
};
