#pragma once
// UT803 bench meter: a 9-character line (range, four digits, function character, status) ended
// by CR LF, on a COM port at 19200 7O1 (the second version without parity) or through the
// count-byte cable, whose bytes carry the characters in their low six bits. Overload shows three
// ways, each on its own: status bit 0 (the "Overrange" channel and the text " O.L "), digit 2
// with code 10 (the number text " O.L"), and both in the text the error pin looks at.

#include "drivers/dmm/dekodermeter.h"

constexpr int UT803Frame = 9;

bool UT803Dekodieren(QByteArrayView Frame, TMeterAblesung& A);

class TUT803 : public TDekoderMeter {
public:
    explicit TUT803(TModell Modell) : TDekoderMeter(Modell, UT803Dekodieren) {}
};

class TUT803II : public TUT803 {
public:
    explicit TUT803II(TModell Modell) : TUT803(Modell) {}
};

// Count-byte cable: a line of exactly 9 characters before CR LF is a frame.
class TUT803USB : public TDekoderHIDMeter {
public:
    explicit TUT803USB(hidmulti::TModell Modell) : TDekoderHIDMeter(Modell, UT803Dekodieren)
    {
        ZeilenKabel(true, UT803Frame, UT803Frame);
    }
};

// The second version differs only in the cable's configuration byte (its table row).
class TUT803USBII : public TUT803USB {
public:
    explicit TUT803USBII(hidmulti::TModell Modell) : TUT803USB(Modell) {}
};
