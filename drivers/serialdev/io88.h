#pragma once
// ELV's IO88 module (8 digital outputs, 8 digital inputs) on a COM port. Frames start with STX
// (0x02) and end with ETX (0x03): outputs 0x02 'o' byte 0x03, the request 0x02 'I' 0x03 and its
// reply 0x02 'I' byte 0x03; a byte 0x02, 0x03 or 0x05 goes as 0x05 and the byte plus 0x10.
//
// Outputs and inputs take turns, one per step, and frames go out at least 10 ms apart (counted
// by the clock, not waited for in the step). One request is out at a time: waiting input is
// flushed before it, its reply may come in pieces over several steps, and a request left
// unanswered for 2000 ms is asked again.

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/serialboard.h"

#include <array>
#include <cstdint>
#include <optional>

constexpr uint8_t IO88_STX = 0x02;
constexpr uint8_t IO88_ETX = 0x03;
constexpr uint8_t IO88_ESC = 0x05;

struct TIO88Rahmen {
    std::array<uint8_t, 5> Bytes{};
    int Anzahl = 0;
};
// The output frame of `byte` (4 bytes, 5 with the escape).
TIO88Rahmen IO88Ausgaberahmen(uint8_t byte);
// The input byte of a reply (0x02 'I' byte 0x03, or 0x02 'I' 0x05 byte+0x10 0x03), nothing for
// anything else.
std::optional<uint8_t> IO88Antwort(const uint8_t* daten, int anzahl);

class TIO88 : public TSerialBoard {
public:
    static constexpr uint32_t RahmenAbstandMs = 10;
    static constexpr uint32_t AntwortFristMs = 2000;

    TIO88();
    QString ClassName() const override { return QStringLiteral("TIO88"); }
    QString Praefix() override { return QStringLiteral("IO88-"); }
    QString BiboName() override { return QStringLiteral("ELV - IO88"); }
    QString Beschriftung() override { return QStringLiteral("ELV - IO88"); }

    // 9600 baud, 8E1; DTR is switched on with every line setting (the module is powered by it).
    void setComParams() override;
    // The frame's start, then the line settings once more on the open port.
    void SimStart() override;

    bool ErwartetWerte() const { return fAnfrage.ErwartetWerte; }

    TSerialPort* OutPort;
    TSerialPort* InPort;
    bool DPortAktiv = false; // the outputs have the next turn

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    TChangeGate<uint8_t> fGesendet;
    TDelayForm fAbstand;       // RahmenAbstandMs between frames
    TExpectForm fAnfrage;
    TStaleAnswer fFrist{AntwortFristMs};
    TAntwortPuffer fDaten{8};
};
