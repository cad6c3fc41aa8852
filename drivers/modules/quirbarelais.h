#pragma once
// The maker's USB relay card on a COM port: each step serves one of its eight relays in turn and
// sends one byte, the relay's number (off) or number + 0x80 (on), when that relay's input differs
// from what was last sent to it. The first visit of each relay in a run (and after the adapter
// came back) sends its state whatever it is: the card may hold other relays.

#include "drivers/serial/serialinterface.h"

#include <cstdint>

class TQuirbaRelaisOutPort : public TSerialPort {
public:
    TQuirbaRelaisOutPort();
    QString ClassName() const override { return QStringLiteral("TQuirbaRelaisOutPort"); }
    void MachEsJetzt() override;
    void SimStart() override;
    void Wiederverbunden() override { fUnbekannt = 0xFF; }

    uint8_t Relais = 1; // the relay served next, 1 .. 8

private:
    uint8_t fUnbekannt = 0xFF; // bit r-1: relay r's state on the card is not known
};

class TQuirbaRelais : public TSerialInterface {
public:
    TQuirbaRelais();
    QString ClassName() const override { return QStringLiteral("TQuirbaRelais"); }
    QString Praefix() override { return QStringLiteral("Relka1-"); }
    QString BiboName() override;
    QString Beschriftung() override { return BiboName(); }
    // 9600 baud, 8N1.
    void setComParams() override;
    // The driver record, then the COM index (Integer).
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    TQuirbaRelaisOutPort* OutPort;
};
