#pragma once
// Converter boards on the handshake lines of a COM port, reached through the port object: SERAI
// 1-8, 6-10, 8-12, the Conrad 8-channel converter, the ELV ADS12 and the ELV 24-bit converter
// (LTC2400). No byte goes over the data lines; each step reads one channel (the ADS12 all eight)
// with the board's sequence of wandlerleitungen.h. The six drivers are rows of one table behind
// one class body.

#include "drivers/serial/serialinterface.h"
#include "drivers/serial/wandlerleitungen.h"

#include <cstdint>

struct TWandlerAPIArt {
    const char* Klasse;
    const char* PortKlasse;
    TWandlerBoard Board;
    bool Veraltet;
    bool Wiederverbinden; // the frame's guarded step with its recovery
    const char* Name[3];
    const char* Praefix;
    const char* BiboName[3];
    const char* Beschriftung;
    const char* PortName[3];
    TLeitungsTakt Takt;
};

extern const TWandlerAPIArt WandlerAPIArten[6];

class TWandlerAPI;

class TWandlerAPIAInPort : public TSerialPort {
public:
    TWandlerAPIAInPort(const TWandlerAPIArt& art, TWandlerAPI& treiber);
    QString ClassName() const override { return QString::fromLatin1(fArt.PortKlasse); }
    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;

    uint8_t aktKanal = 0;
    uint32_t WandlerStartZeit = 0;
    // SERAI 6-10: the converter's resolution found at the start: 10, 12, or 0 with no board.
    uint8_t ADCbits = 10;

private:
    TCate* offeneCate();

    const TWandlerAPIArt& fArt;
    TWandlerAPI& fTreiber;
};

class TWandlerAPI : public TSerialInterface {
public:
    explicit TWandlerAPI(const TWandlerAPIArt& art);
    QString ClassName() const override { return QString::fromLatin1(fArt.Klasse); }
    QString Praefix() override { return QString::fromLatin1(fArt.Praefix); }
    QString BiboName() override;
    QString Beschriftung() override { return QString::fromLatin1(fArt.Beschriftung); }
    // No line settings; the port object leaves the lines as they are when it opens.
    void setComParams() override;
    const TWandlerAPIArt& Art() const { return fArt; }
    TWandlerAPIAInPort& Port() { return *fPort; }

private:
    const TWandlerAPIArt& fArt;
    TWandlerAPIAInPort* fPort;
};
