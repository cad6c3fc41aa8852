#pragma once
// VC 830 and VC 850: a line of digit nibbles and flag bytes whose bits are the display's unit
// and prefix symbols, ended by CR LF; on a COM port at 2400 8O1 with DTR on and RTS off, or
// through the count-byte cable. Digit 1 with code 15 is the overload ("Overrange" channel); a
// prefix nibble other than M, K, m and micro is none. A line whose digits show no number is
// refused. Every other byte may be anything, so only the meter's own line length tells a piece
// glued before a line.

#include "drivers/dmm/dekodermeter.h"

constexpr int VC850FrameMin = 12;

bool VC850Dekodieren(QByteArrayView Frame, TMeterAblesung& A);

class TVC850 : public TDekoderMeter {
public:
    explicit TVC850(TModell Modell) : TDekoderMeter(Modell, VC850Dekodieren) {}
};

// Count-byte cable, bytes unmasked: a line of more than 10 characters before CR LF is a frame.
class TVC850USB : public TDekoderHIDMeter {
public:
    explicit TVC850USB(hidmulti::TModell Modell) : TDekoderHIDMeter(Modell, VC850Dekodieren)
    {
        ZeilenKabel(false, 11, int(hidmulti::MaxRest));
    }
};
