#pragma once
// UNI-T meters whose frames carry the display digits as nibbles beside a function code, a range
// code and status bits; the decimal point, the unit and its prefix are looked up from function
// and range. UT61E: 14 characters ending in CR LF at 19200 7O1, also through its count-byte
// cable (six-bit bytes); UT70B: 12 characters or more at 2400 7O1; UT70D: 12 bytes or more at
// 9600 8N1, answering the request byte 0x89. An overload reads " O.L" with 0 and the
// "Overrange" channel at 5.0; digits that are no number drop the frame.

#include "drivers/dmm/dekodermeter.h"

constexpr int UT61EFrame = 14;
constexpr int UT70Frame = 12;

bool UT61EDekodieren(QByteArrayView Frame, TMeterAblesung& A);
bool UT70BDekodieren(QByteArrayView Frame, TMeterAblesung& A);
bool UT70DDekodieren(QByteArrayView Frame, TMeterAblesung& A);

// The meter streams frames back to back; its row's shape cuts them at CR LF.
class TUT61E : public TDekoderMeter {
public:
    explicit TUT61E(TModell Modell) : TDekoderMeter(Modell, UT61EDekodieren) {}
    // DTR on and RTS off while the port is open: the cable's optocoupler lives on them.
    void Request_DMM_Data() override;
};

class TUT70B : public TDekoderMeter {
public:
    explicit TUT70B(TModell Modell) : TDekoderMeter(Modell, UT70BDekodieren) {}
};

class TUT70D : public TDekoderMeter {
public:
    explicit TUT70D(TModell Modell) : TDekoderMeter(Modell, UT70DDekodieren) {}
    // Writes 0x89. A failed write ends this request only; the port goes to the driver's
    // recovery as a failed read would.
    void Request_DMM_Data() override;
};

// Count-byte cable: a line of exactly 12 characters before CR LF is a frame.
class TUT61EUSB : public TDekoderHIDMeter {
public:
    explicit TUT61EUSB(hidmulti::TModell Modell) : TDekoderHIDMeter(Modell, UT61EDekodieren)
    {
        ZeilenKabel(true, UT61EFrame - 2, UT61EFrame - 2);
    }
};
