#pragma once
// The receiver of the Voltcraft IR-365 RF infrared thermometer: a stream of bytes whose low four
// bits are the nibbles of a record; a byte 0xE0 or above ends a record of 14 nibbles. Records of
// another length, or whose temperature is beyond the receiver's range, are dropped and counted. At most 105 bytes are read per step (the rest waits
// for the next one); a receiver silent for 2000 ms keeps its readings and shows "no answer".

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/geraetetext.h"
#include "drivers/serialdev/serialboard.h"

#include <array>
#include <cstdint>

struct TIR365Wert {
    long double Temperatur;
    bool Fahrenheit; // the °C/°F pin's high level
    int Modus;
};
// The record of 14 nibbles.
TIR365Wert IR365Record(const uint8_t* nibbles);
// The temperature lies within what the thermometer measures (-50 .. 1050 °C, in °F likewise).
bool IR365ImBereich(const TIR365Wert& w);

class TIR365RF : public TSerialBoard {
public:
    static constexpr int32_t MaxLesen = 105;
    static constexpr uint32_t StilleMs = 2000;

    TIR365RF();
    QString ClassName() const override { return QStringLiteral("TIR365RF"); }
    QString Praefix() override { return QStringLiteral("IR365-"); }
    QString BiboName() override { return QStringLiteral("Voltcraft IR-365 RF"); }
    QString Beschriftung() override { return QStringLiteral("IR-365 RF"); }
    // 2400 baud, 8N1.
    void setComParams() override;

    TSerialPort* DataPort;

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    TStaleAnswer fStille{StilleMs};
    TEmpfang fEmpfang;
    std::array<uint8_t, MaxLesen> fLesen{};
    std::array<uint8_t, 14> fNibbles{};
    int fAnzahl = 0; // nibbles since the last record's end, also those past 14
};
