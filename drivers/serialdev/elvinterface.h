#pragma once
// ELV's digital I/O interfaces with one framed protocol (PC-IO 16, CSI 7002), rows of one table.
// A frame is SOH (0x01), a command letter, data bytes, a check byte (the exclusive or of SOH, the
// letter and the data) and EOT (0x04); in data and check, 0x01, 0x04 and 0x10 go as 0x10 and a
// second byte that each interface chooses. The interface acknowledges a set frame with EOT and
// answers a read frame with a frame carrying the inputs.
//
// The driver alternates: the output port sends its frame when the outputs changed and waits for
// the acknowledgement, then the input port asks and waits for the answer. Each wait ends after
// 2000 ms; the board then shows "no answer", and until it answers again its outputs go out at once
// without waiting for an acknowledgement.

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/serialboard.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

class TELVInterface;

struct TELVArt {
    const char* Klasse;
    const char* Name;
    const char* Praefix;
    const char* Beschriftung; // also the palette caption
    int Bits;                 // outputs and inputs: 16 or 8
    uint8_t Setzen;           // command letters
    uint8_t Lesen;
    uint8_t Init;             // sent at start, acknowledged like a set frame; 0: none
    std::array<uint8_t, 3> Zweitbyte; // the second byte for 0x01, 0x04, 0x10
    void (*PinsBauen)(TSerialPort& aus, TSerialPort& ein);
    TKanalArt Ausgaenge; // digital outputs or relays; the inputs are digital
};

std::span<const TELVArt> ELVArten();
const TELVArt* ELVArt(const QString& klasse);

constexpr uint8_t ELV_SOH = 0x01;
constexpr uint8_t ELV_EOT = 0x04;

struct TELVRahmen {
    std::array<uint8_t, 12> Bytes{};
    int Anzahl = 0;
};
// The frame of `befehl` with up to two data bytes.
TELVRahmen ELVRahmen(const TELVArt& art, uint8_t befehl, std::span<const uint8_t> daten = {});
// The input word of a read answer as received (at most its first 10 bytes, up to and with its
// EOT): SOH, then the low byte and, with 16 bits, the high byte, then the check byte (the
// exclusive or of SOH and the data bytes), each escaped, then EOT. Nothing when the bytes are no
// such frame: no SOH, a field missing, a wrong check byte, or the EOT anywhere but right behind
// the check byte (a byte lost or added).
std::optional<uint16_t> ELVEingaenge(const TELVArt& art, const uint8_t* daten, int anzahl);

class TELVInterface : public TSerialBoard {
public:
    static constexpr uint32_t AntwortFristMs = 2000;
    static constexpr int MaxAntwort = 10; // bytes of an answer kept

    explicit TELVInterface(const TELVArt& art);
    QString ClassName() const override { return QString::fromLatin1(fArt.Klasse); }
    QString Praefix() override { return QString::fromLatin1(fArt.Praefix); }
    QString BiboName() override { return QString::fromLatin1(fArt.Beschriftung); }
    QString Beschriftung() override { return QString::fromLatin1(fArt.Beschriftung); }
    const TELVArt& Art() const { return fArt; }

    // 38400 baud, 8 data bits, odd parity, 2 stop bits.
    void setComParams() override;
    // Inputs keep their values; the exchange starts again once the port is open.
    void reset() override {}
    void SimStart() override;

    int AktPort() const { return fAktPort; }

protected:
    // The initialisation frame, where the interface has one; outputs unknown.
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    uint16_t ausgabeWort() const;
    void sende(TCate& c, const TELVRahmen& r, bool leeren);
    void ausgabe(TCate& c, uint64_t jetzt);
    void eingabe(TCate& c, uint64_t jetzt);

    const TELVArt& fArt;
    TSerialPort* fAus;
    TSerialPort* fEin;
    int fAktPort = 0;
    bool fQuittungAus = false; // an EOT is awaited
    bool fAntwortAus = false;  // an answer frame is awaited
    TChangeGate<uint16_t> fGesendet;
    TStaleAnswer fFrist{AntwortFristMs};
    TAntwortPuffer fQuittung{16};
    TAntwortPuffer fDaten{MaxAntwort};
};
