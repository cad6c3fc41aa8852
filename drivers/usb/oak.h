#pragma once
// Toradex's Oak USB-HID sensors and I/O modules (vendor 1B67): one driver whose product number
// picks a row of the Oak table, which gives the name, the port and how its input reports are
// read. Sensor values come from the reports that have arrived, read without waiting and paced
// by the row's interval; settings go out as 33-byte feature reports. The registered classes are
// the rows' product numbers.

#include "hardware/geraetesuche.h"
#include "hardware/hidinterface.h"

#include <QStringList>
#include <cstdint>

struct TOakZeile;

// The sensor ports: the row's words (from byte 3 on) times the row's factors, or the bits of
// byte 3 for the optical inputs.
class THID_OAK_Port : public THIDPort {
public:
    explicit THID_OAK_Port(const TOakZeile& zeile);
    QString ClassName() const override { return QStringLiteral("THID_OAK_Port"); }
    void SimStart() override;
    void MachEsJetzt() override;

    uint64_t TAlt = 0;       // tick of the last read
    uint64_t LetzterBericht = 0; // tick of the last report taken, 0: none in this run
    int Verworfen = 0;       // reports too short for the row, in this run

private:
    const TOakZeile& fZeile;
};

// Four relays: one output report whenever a relay's level changes, in a run's first step, and
// now and then while they hold (TAuffrischung).
class TOAK_RelaisPort : public THIDPort {
public:
    TOAK_RelaisPort();
    QString ClassName() const override { return QStringLiteral("TOAK_RelaisPort"); }
    void ZustandSenden() override { AllesSenden = true; }
    void SimStart() override;
    void MachEsJetzt() override;

    // The module may have kept other levels since the last run (or been plugged in anew).
    bool AllesSenden = true;

private:
    TAuffrischung fAuffrischung;
};

// One eight-bit port of the digital I/O module; each pin an input or an output (CMOS or open
// drain, pin option 5).
class TOAK_DIOPort : public THIDPort {
public:
    TOAK_DIOPort();
    QString ClassName() const override { return QStringLiteral("TOAK_DIOPort"); }
    bool RichtungWaehlbar(const TPin&) const override { return true; }
    void SetPortChar(QChar c);
    // Directions and output modes.
    void ZustandSenden() override;
    void SetPinDirections();
    void SetPinOutputModes();
    QChar PortChar = QLatin1Char('A');
};

class THID_OAK : public THIDInterface {
public:
    static constexpr uint16_t VID = 0x1B67;

    explicit THID_OAK(uint16_t Produkt = 0);
    QString Praefix() override { return QStringLiteral("OAK"); }
    QString Beschriftung() override { return QStringLiteral("OAK"); }
    QString BiboName() override { return Name; }
    void reset() override {}
    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void getResources() override;
    void setLEDBlink(uint8_t Modus);
    void ConfigClick(TPin* pin);

protected:
    void GeraetWieder() override { anfangen(); }

public:

    // A feature report setting parameter `Nummer` to `Wert` in the module's volatile memory.
    static void FeatureSetzen(THIDHandle h, uint8_t Nummer, uint8_t Wert);

    uint16_t TheVID = VID;
    uint16_t ThePID = 0;
    int32_t TreiberInt = 0;
    QStringList TreiberStrings;

private:
    void dioSchritt();
    // What a run's start gives the open module, and again when it comes back in the run.
    void anfangen();
    const TOakZeile* fZeile;
    // The digital outputs go out in the first step with a report, changed or not.
    bool fDIOAllesSenden = true;
};

// The registered classes: one per product number of the table.
template <uint16_t Produkt>
class TOakArt : public THID_OAK {
public:
    TOakArt() : THID_OAK(Produkt) {}
};
using TOak_Feuchte = TOakArt<1>;
using TOak_Pressure = TOakArt<2>;
using TOak_Lux = TOakArt<3>;
using TOak_Distance = TOakArt<5>;
using TOak_Motion = TOakArt<6>;
using TOak_420mA = TOakArt<9>;
using TOak_Tilt = TOakArt<10>;
using TOak_MagR = TOakArt<11>;
using TOak_Relais = TOakArt<13>;
using TOak_10V = TOakArt<14>;
using TOak_OptoIn = TOakArt<15>;
using TOak_DIO = TOakArt<16>;
using TOak_Acc = TOakArt<0x100A>;
