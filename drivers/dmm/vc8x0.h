#pragma once
// VC 820, VC 840 and UT60E: a 14-byte frame that mirrors the display, one bit per segment or
// symbol in the low nibble of each byte; byte 13 is 232 (225 in temperature mode). On a COM port
// at 2400 8N1 or through the cable. A digit whose segments form no digit reads as overload.

#include "drivers/dmm/dekodermeter.h"

constexpr int VC8x0Frame = 14;

bool VC8x0Dekodieren(QByteArrayView Frame, TMeterAblesung& A);

class TVC8x0 : public TDekoderMeter {
public:
    explicit TVC8x0(TModell Modell) : TDekoderMeter(Modell, VC8x0Dekodieren) {}
};

// Status-byte cable: an end byte (225 or 232) closes a frame once more than 13 bytes are
// gathered; the frame is the 14 bytes up to it, a frame cut short before them is dropped.
class TVC8x0USB : public TDekoderHIDMeter {
public:
    explicit TVC8x0USB(hidmulti::TModell Modell) : TDekoderHIDMeter(Modell, VC8x0Dekodieren) {}

protected:
    void FrameEnde(uint8_t Byte) override;
};
