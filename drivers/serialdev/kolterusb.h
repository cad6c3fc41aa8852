#pragma once
// Kolter's mini USB modules (counter, D/A converter, relay I/O, prototyping I/O, four opto
// outputs, four opto inputs): shift registers on the handshake lines of the COM port their USB
// adapter gives, on the shared port object of the serial frame. A register write frames its bits
// with RTS, puts each on DTR and clocks it with a break pulse; a read loads the register (a DTR
// pulse) and samples CTS before each clock. One port is served per step, in turn. The modules
// are rows of one table; their ports are rows of a second.

#include "drivers/serialdev/serialboard.h"

#include <cstdint>

enum class TKolterPortArt : uint8_t {
    Zaehler,      // the 32-bit count, read as two 16-bit halves
    ZaehlerReset, // a falling edge on the pin resets the counter
    DAC,          // one 16-bit output, sent inverted
    Aus,          // `Bits` digital outputs
    Ein,          // `Bits` digital inputs
};

struct TKolterPortZeile {
    const char* Klasse;
    TKolterPortArt Art;
    int Bits;            // register width (Aus, Ein); the pin count of those ports
    const char* Name[3]; // German, English, French
    const char* Pin[3];  // pin name; followed by its number unless Erste is -1
    const char* Kurz;    // short name, followed by the number likewise
    int Erste;           // number of the first pin, -1: one pin without a number
    TKanalArt Kanal;
};

struct TKolterModulArt {
    const char* Klasse;
    const char* Name;
    const char* Praefix;
    const char* BiboName; // with a carriage return
    const char* Beschriftung;
    int OutputAnz;
    const TKolterPortZeile* Ports[2]; // in order; the second may be missing
};

extern const TKolterModulArt KolterModulArten[6];

class TKolterUSBPort : public TSerialPort {
public:
    explicit TKolterUSBPort(const TKolterPortZeile& zeile);
    QString ClassName() const override { return QString::fromLatin1(fZeile.Klasse); }
    void SimStart() override;
    const TKolterPortZeile& Zeile() const { return fZeile; }

    // One step of this port on the open port object.
    void Schritt(TCate& c);
    // The port is open (again): outputs count as unknown, so the next step sends them.
    void AusgabenUnbekannt() { altWert = -1; }

    int32_t altWert = -1;  // the word last sent; -1: unknown
    bool RSTAlt = false;    // last level of the reset pin

private:
    const TKolterPortZeile& fZeile;
};

class TKolterUSBInterface : public TSerialBoard {
public:
    explicit TKolterUSBInterface(const TKolterModulArt& art);
    QString ClassName() const override { return QString::fromLatin1(fArt.Klasse); }
    QString Praefix() override { return QString::fromLatin1(fArt.Praefix); }
    QString BiboName() override { return QString::fromUtf8(fArt.BiboName); }
    QString Beschriftung() override { return QString::fromUtf8(fArt.Beschriftung); }
    // 256000 baud, 7N1 on a closed port object (the frame's start opens it again).
    void setComParams() override;
    void SimStart() override;

    TKolterUSBPort& Port(int i) { return static_cast<TKolterUSBPort&>(*PortListe[size_t(i)]); }
    int32_t AktPort = 0; // the port served last

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    const TKolterModulArt& fArt;
};
