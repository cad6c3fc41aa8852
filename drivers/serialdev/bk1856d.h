#pragma once
// BK Precision's 1856D frequency counter: remote mode, function, gate time and hold from the
// circuit, and the displayed reading with its unit back. Commands are three bytes ending in CR:
// "R1"/"R0" remote, "F0" "F2" "F3" "F4" "F5" for MODE 0 .. 4, "G0" .. "G3" gate, "H0"/"H1" for
// /HOLD high/low, "D0" asks for the display. The counter needs 100 ms after each command: the
// control port sends one command per step and skips the steps in between, so the circuit keeps
// its pass rate. A reply (ended by CR) holds the reading in characters 1 - 10 and the unit in
// 11 - 14; one of another length or whose reading is no number is dropped and counted, and VALUE
// keeps its value. One "D0" is out at a time: the first line after it is its reply, a line nobody
// asked for is dropped and counted; a "D0" without its reply for 2000 ms is given up, and the
// next waits until the line has been quiet as long (a reply carries nothing of its request).

#include "drivers/serial/pacing.h"
#include "drivers/serial/serialinterface.h"

#include <QByteArray>
#include <cstdint>

// The value of a reading and its unit text: "10.0000000" with " kHz" gives 10000. False when the
// reading is no number.
bool BK1856DWert(const QByteArray& Anzeige, const QByteArray& Einheit, long double& Wert);

class TBKDataPort;

class TBKControlPort : public TSerialPort {
public:
    TBKControlPort();
    QString ClassName() const override { return QStringLiteral("TControlPort"); }
    void SimStart() override;
    // The next command that is due: REMOTE when it changed; while remote, MODE and GATE when they
    // changed (or REMOTE just went on) and /HOLD when it changed; then "D0" unless one is out.
    void MachEsJetzt() override;
    TBKDataPort* Daten = nullptr; // the port that takes the reply to "D0"

private:
    enum Schritt : uint8_t { Remote, Mode, Gate, Hold, Display };
    void senden(const char* befehl, uint64_t jetzt);
    // MODE or GATE: rounded, limited, written back to its pin and sent when it differs from the
    // value last sent (or REMOTE just went on). True when it sent.
    bool zahlSenden(int pin, int hoechstens, int32_t& alt, uint64_t jetzt);

    Schritt fSchritt = Remote;
    bool fRemote = false;
    bool fHold = false;
    bool fGeaendert = false; // REMOTE changed in this round
    int32_t fMode = -1;
    int32_t fGate = -1;
    uint64_t fWartenBis = 0;
};

class TBKDataPort : public TSerialPort {
public:
    TBKDataPort();
    QString ClassName() const override { return QStringLiteral("TDataPort"); }
    void SimStart() override;
    // Collects the reply; at its CR sets VALUE, $DATA and $UNIT. A reply that is no reading
    // raises a check error (the driver counts it).
    void MachEsJetzt() override;
    // Right before "D0": what waits answers no request and is dropped and counted; part of a line
    // already taken means the line is not quiet, and false: no "D0" now.
    bool Gefragt(TCate& c, uint64_t jetzt);
    // The "D0" out got no reply for FristMs (the counter answers within 100 ms): given up, once.
    // `angefangen`: part of a reply had come.
    bool Aufgegeben(uint64_t jetzt, bool& angefangen);
    static constexpr uint32_t FristMs = 2000;
    bool Erwartet = false;   // a "D0" is out
    bool Angenommen = false; // a reply was taken since the driver last looked
    TSerialInterface* Geraet = nullptr; // counts what answers no request

private:
    TAntwortPuffer fAntwort{64};
    uint64_t fGefragt = 0;
};

class TBK1856D : public TSerialInterface {
public:
    TBK1856D();
    QString ClassName() const override { return QStringLiteral("TBK1856D"); }
    QString Praefix() override { return QStringLiteral("BKP-"); }
    QString BiboName() override { return QStringLiteral("BK PRECISION\r1856D"); }
    QString Beschriftung() override { return QStringLiteral("BKP 1856D"); }
    // 9600 baud, 8N1, DTR on; the port stays open for other drivers of the line.
    void setComParams() override;
    // The driver record, then the COM index as a tagged integer.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    // The frame's step, then the counter's answer state: "(keine Antwort)" on the frame's line
    // while a running counter is silent or refused (VALUE keeps its value meanwhile), one log line
    // each way.
    void MachEsJetzt() override;

    TBKControlPort* ControlPort;
    TBKDataPort* DataPort;
};
