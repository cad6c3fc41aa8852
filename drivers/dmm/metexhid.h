#pragma once
// The M-3890D with USB, itself a HID device: each tick asks with the output report 00 41 41 and
// takes the input reports that have arrived. Two reports of 9 bytes (the second ending with 0xFA)
// carry three readings as packed decimal digits with sign, decimal-point and mode bits: channels
// 1-3 and Overrange (a blank digit in reading 1). A digit code above 9 is no number: its channel
// reads 0, and in reading 1 the error pin reads 5.0.

#include "drivers/dmm/hidmultimeter.h"

#include <QByteArray>
#include <cstdint>

constexpr int MetexHIDFrame = 18;

struct TMetexHIDWerte {
    double Wert[3] = {};       // base units; 0 for a reading that is no number
    QByteArray Text;           // reading 1 and its unit
    bool Ueberlauf = false;    // reading 1 shows a blank digit
    bool Anzeigefehler = false; // reading 1 is no number
};

// The first 18 bytes of `Frame` decoded; false when it holds fewer.
bool MetexHIDDekodieren(const uint8_t* Frame, int Laenge, TMetexHIDWerte& W);

class TMetexHID : public THIDMultimeter {
public:
    explicit TMetexHID(hidmulti::TModell Modell);
    void Request_DMM_Data() override;
    void Receive_DMM_Data() override;
    bool CreateMesswert() override;

    // Bit n of the frame, counted from 1: bit 7 - ((n - 1) mod 8) of byte (n - 1) div 8.
    static bool GetBit(const uint8_t* Frame, int n);
    // The unit of reading 1, 2 or 3 in a mode; "" for a mode of no unit.
    static const char* Einheit(int Ablesung, uint8_t Modus);
};
