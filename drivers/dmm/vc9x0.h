#pragma once
// VC 920, VC 940 and VC 960: a frame of digit, range, function and status nibbles (bytes 0-4
// digits, 5 range, 6 function, 8 status with the sign in bit 2), on a COM port at 2400 8N1 or
// through the cable. Digit codes 10-15 show as ":" to "?"; digit 2 showing ":" is the overload.

#include "drivers/dmm/dekodermeter.h"

constexpr int VC9x0FrameMin = 9;

bool VC9x0Dekodieren(QByteArrayView Frame, TMeterAblesung& A);

class TVC9x0 : public TDekoderMeter {
public:
    explicit TVC9x0(TModell Modell) : TDekoderMeter(Modell, VC9x0Dekodieren) {}
};

// Status-byte cable. A frame runs from the previous frame's line feed (0x8A, bit 7 set), or from
// a pause of the meter, to the CR; the line feed survives the pause that follows it. The first
// bytes after the start follow neither: that frame is dropped. Frames of another length than the
// meter's (learnt from its frames) are pieces glued before a frame: dropped.
class TVC9x0USB : public TDekoderHIDMeter {
public:
    explicit TVC9x0USB(hidmulti::TModell Modell) : TDekoderHIDMeter(Modell, VC9x0Dekodieren) {}

protected:
    void FrameEnde(uint8_t Byte) override;
    void Stille(bool MeterPause) override;

private:
    bool fCRWartet = false; // a frame came to its CR, then a quiet tick: its line feed may follow
};
