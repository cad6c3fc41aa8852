#pragma once
// Kolter V-Modul boards: shift registers on the handshake lines of a COM port of their own. RTS
// frames a transfer, DTR carries data to the board, CTS data from it; the RS232 boards clock with
// a break pulse, the USB boards (256000 baud, 7N1) with the start bit of one byte 0x00. Six
// drivers, rows of one table: the 16-bit digital I/O board, its USB twin, the USB prototyping
// board, the 16-channel A/D board, its USB twin and the one-channel mini A/D board.
//
// Each driver opens its COM number itself (through the COM table, exclusively) at the start and
// closes it at the stop; no other driver shares that port. A port that does not open, or fails
// during the run, leaves every pin as it is, shows the reason on the resource line and is tried
// again every 2000 ms. Every transfer runs whole inside the step, with waits of microseconds
// between the line changes.

#include "hardware/iointerface.h"

#include <QStringList>
#include <cstdint>
#include <memory>

class TCate;
class TComboProp;
struct TLeitungsTakt;
enum class TSchiebeTakt : uint8_t;

// The range jumper of the A/D boards (the pins' value range; the converter gives 0 .. 65535).
enum TADSpannung : int32_t { VoltPM10, Volt10, VoltPM5, Volt5, Volt2Komma5, Strom25 };
constexpr int ADSpannungAnzahl = 6;

struct TVModulArt {
    const char* Klasse;
    bool AD;  // the A/D board, else the digital I/O board
    bool Usb; // clocked by a written byte at 256000 baud, 7N1
    const char* Name;
    const char* Praefix;
    const char* BiboName; // with a carriage return
    const char* Beschriftung;
    // The output port (I/O boards): class, names, pin name (followed by 1 .. 16) and short name.
    const char* AusKlasse;
    const char* AusName[3];
    const char* AusPin[3];
    const char* AusKurz;
    // The input port: class, names; the A/D boards' pin names (followed by 0 .. 15, or alone on a
    // one-channel board).
    const char* EinKlasse;
    const char* EinName[3];
    int Kanaele; // A/D channels
    TKanalArt AusKanal; // what the output port's pins are: relays or TTL outputs
};

extern const TVModulArt VModulArten[6];

class TVModul;

// The common part of the three port kinds: the driver's open port and its line pacing.
class TVModulPort : public TIOPort {
public:
    TVModulPort(const char* klasse, TVModul& treiber) : fKlasse(klasse), fTreiber(treiber) {}
    QString ClassName() const override { return QString::fromLatin1(fKlasse); }

protected:
    const char* fKlasse;
    TVModul& fTreiber;
};

class TVModulOutPort : public TVModulPort {
public:
    TVModulOutPort(const TVModulArt& art, TVModul& treiber);
    void MachEsJetzt() override;
    void SimStart() override;
    // The word last sent; -1: unknown (after a start), so the next step sends the circuit's word.
    int32_t PortStatusAlt = -1;
};

class TVModulInPort : public TVModulPort {
public:
    TVModulInPort(const TVModulArt& art, TVModul& treiber);
    void MachEsJetzt() override;
    void SimStart() override;
    uint64_t t = 0; // tick (ms) of the last read
};

class TVModulADAInPort : public TVModulPort {
public:
    TVModulADAInPort(const TVModulArt& art, TVModul& treiber);
    void MachEsJetzt() override;
    void SimStart() override;
    // Every pin takes the converter range 0 .. 65535 and the value range of the jumper.
    void SetADSpannung(TADSpannung bereich);

    bool erwartetWerte = false; // a channel was requested; its reading comes next
    uint8_t aktKanal = 0;       // the channel being read, from 0
    uint64_t tDelay = 0;        // tick (ms) of the last action
};

class TVModul : public TIOInterface {
public:
    explicit TVModul(const TVModulArt& art);
    ~TVModul() override;
    QString ClassName() const override { return QString::fromLatin1(fArt.Klasse); }
    QString Praefix() override { return QString::fromLatin1(fArt.Praefix); }
    QString BiboName() override { return QString::fromUtf8(fArt.BiboName); }
    QString Beschriftung() override { return QString::fromUtf8(fArt.Beschriftung); }

    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void reset() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void getResources() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;

    const TVModulArt& Art() const { return fArt; }
    // The open port, or nullptr (no COM number, not opened, or failed during the run).
    TCate* Offen() const;
    const TLeitungsTakt& Takt() const;
    TSchiebeTakt Schiebetakt() const;
    // A line failed during the run: the port is closed until the next start, said once.
    void Ausfall(const QString& grund);

    TADSpannung ADSpannung = VoltPM10;
    int32_t VoltInt = 0; // the range row while the dialog is open
    // Why the port did not open or was closed during the run; empty while open or unused.
    QString NichtOffen;

private:
    bool oeffnen(); // true when open; NichtOffen says why not
    void schliessen();
    void freigeben(); // the boards' line reset

    const TVModulArt& fArt;
    std::unique_ptr<TCate> fComm;
    uint64_t fVersuch = 0; // tick (ms) of the last opening attempt
};
