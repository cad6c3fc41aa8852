#pragma once
// Converter boards on the handshake lines of a PC serial port, reached through the UART's
// registers by port I/O instead of the system's serial driver: SERAI 1-8, 6-10, 8-12, the Conrad
// 8-channel converter and the ELV ADS12, with the board sequences of wandlerleitungen.h. The
// five drivers are rows of one table behind one class body.
//
// Bit-banging a UART that the system's serial driver serves would fight it: a base address below
// 255 (no serial port) does nothing, and a UART whose tty this program has open is refused with
// a message that points to the board's driver on the COM port.

#include "drivers/serial/ports/tvicinterface.h"
#include "drivers/serial/wandlerleitungen.h"

struct TWandlerPortArt {
    const char* Klasse;
    const char* PortKlasse;
    TWandlerBoard Board;
    const char* Name[3];
    const char* Praefix;
    const char* BiboName[3]; // empty: the base's
    const char* Beschriftung;
    const char* PortName[3];
    int Register; // ports from the base address on
    const char* ComVariante; // the name of the board's driver on the COM port
    TLeitungsTakt Takt;
};

extern const TWandlerPortArt WandlerPortArten[5];

// Where the system lists its serial ports with their I/O base ("<root>/<tty>/port"); tests point
// it elsewhere.
extern QString UartSysfsWurzel; // "/sys/class/tty"
// The device path of a tty this process has open whose UART sits at `basis`; empty when none.
QString UartGeraetOffen(uint16_t basis);

class TWandlerPortAInPort : public TIOPort {
public:
    explicit TWandlerPortAInPort(const TWandlerPortArt& art);
    QString ClassName() const override { return QString::fromLatin1(fArt.PortKlasse); }
    void MachEsJetzt() override;
    void SimStart() override;

    uint8_t aktKanal = 0;
    uint32_t WandlerStartZeit = 0;

private:
    const TWandlerPortArt& fArt;
};

class TWandlerPort : public TTVicInterface {
public:
    explicit TWandlerPort(const TWandlerPortArt& art);
    QString ClassName() const override { return QString::fromLatin1(fArt.Klasse); }
    QString Praefix() override { return QString::fromLatin1(fArt.Praefix); }
    QString BiboName() override;
    QString Beschriftung() override { return QString::fromLatin1(fArt.Beschriftung); }
    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;
    const TWandlerPortArt& Art() const { return fArt; }
    TWandlerPortAInPort& Port() { return *fPort; }

    // Why the last start left the driver inactive without touching a port (empty: it did not).
    QString Abgelehnt;

protected:
    int PortAnzahl() const override { return fArt.Register; }

private:
    const TWandlerPortArt& fArt;
    TWandlerPortAInPort* fPort;
};
