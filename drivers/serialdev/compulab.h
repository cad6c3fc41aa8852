#pragma once
// Small serial I/O boards that speak one-byte commands (CompuLAB, SIOS): an output command is
// followed by its data byte and never answered; an input command is answered with one byte. Each
// board is a row of one table: its ports, its output commands in the order they take turns, and
// its input requests in the order they are asked.
//
// One request is out at a time (the expect form): waiting input is flushed before it, and only a
// reply of exactly one byte is taken. A request left unanswered for 2000 ms is asked again, and
// the board shows "no answer" meanwhile; the next request waits until every ask was answered or
// SpaetMs passed (TNachfrage), so an answer up to SpaetMs late answers its own request. Outputs never wait for an answer: while a request is
// out, an output whose value changed goes out at once.

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/serialboard.h"

#include <array>
#include <cstdint>
#include <span>

// A pin of an analog port: names in three languages, range 0 .. Hoch with converter 0 .. 255,
// adjustable.
struct TEinBytePinArt {
    const char* De;
    const char* En;
    const char* Fr;
    const char* Kurz;
    float Hoch;
};

// A port: its names and direction; without analog pins the eight digital pins "Bit i".
struct TEinBytePortArt {
    const char* De;
    const char* En;
    const char* Fr;
    bool Eingang;
    std::span<const TEinBytePinArt> Analog;
};

// A command and the pins it carries: Pin < 0 is the port's eight pins as a byte (bit i = pin i),
// else the converter value of that pin.
struct TEinByteBefehl {
    uint8_t Befehl;
    uint8_t Port;
    int8_t Pin;
};

struct TEinByteArt {
    const char* Klasse;
    const char* Name;
    const char* Praefix;
    const char* BiboName;
    const char* Beschriftung;
    bool Veraltet;
    std::span<const TEinBytePortArt> Ports;
    std::span<const TEinByteBefehl> Ausgaben;   // every output command once
    std::span<const uint8_t> AusgabeFolge;      // Ausgaben indices, in the order they take turns
    std::span<const TEinByteBefehl> Abfragen;   // the input requests, in the order they are asked
    std::span<const uint8_t> ResetBytes;        // written by reset on an open port
};

std::span<const TEinByteArt> EinByteArten();
const TEinByteArt* EinByteArt(const QString& klasse);

class TCompuLab : public TSerialBoard {
public:
    static constexpr uint32_t AntwortFristMs = 2000;
    // The latest an answer may come and still land on its request (asked again meanwhile).
    static constexpr uint32_t SpaetMs = 6 * AntwortFristMs;

    explicit TCompuLab(const TEinByteArt& art);
    QString ClassName() const override { return QString::fromLatin1(fArt.Klasse); }
    QString Praefix() override { return QString::fromLatin1(fArt.Praefix); }
    QString BiboName() override { return QString::fromLatin1(fArt.BiboName); }
    QString Beschriftung() override { return QString::fromLatin1(fArt.Beschriftung); }
    const TEinByteArt& Art() const { return fArt; }

    // 19200 baud, 8N2, lines left as they are.
    void setComParams() override;
    // The request cycle starts again; the frame's reset (queues flushed, pins 0), then the
    // board's reset bytes when the port is open.
    void reset() override;
    void SimStart() override;

    // The request whose answer is awaited next (index into Abfragen).
    int AktAbfrage() const { return fAbfrage; }
    bool ErwartetWerte() const { return fAbfrageAus.ErwartetWerte; }

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    uint8_t wert(const TEinByteBefehl& b) const;
    void schreibe(TCate& c, const TEinByteBefehl& b);
    void antwort(const TEinByteBefehl& b, uint8_t wert);

    const TEinByteArt& fArt;
    int fAbfrage = 0;       // next request (or the one out)
    int fAusgabe = 0;       // next output command in AusgabeFolge
    TExpectForm fAbfrageAus;
    TAntwortPuffer fAntwort{1};
    std::array<TChangeGate<uint8_t>, 4> fGesendet; // per output command
};
