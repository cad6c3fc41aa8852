#pragma once
// VC 870: a main and a sub display in one frame of digit nibbles, function, select and range
// codes and status bits, sent by the meter by itself; on a COM port at 9600 8N1 with DTR on (23
// bytes or more) or through the count-byte cable (a line of more than 20 characters before
// CR LF). Three channels: main value, sub value, "Overrange". After a turn of the switch, a new
// range or the sub display coming or going, the meter sends frames from before the change
// settled: each changed code costs one frame before values flow again.

#include "drivers/dmm/dekodermeter.h"

#include <cstdint>

constexpr int VC870Frame = 21;       // the bytes the decoder reads
constexpr int VC870SeriellMin = 23;  // a frame on the line, with its CR LF

bool VC870Dekodieren(QByteArrayView Frame, TMeterAblesung& A);

// The codes of the last frame: a frame whose function, range or sub-display flag differs
// replaces the first one that differs and is held back. All start at 0, so the first frames
// after opening only set them.
struct TVC870Schalter {
    int32_t RangeAlt = 0;
    int32_t DrehschalterAlt = 0;
    bool SubDisplayAlt = false;
    // True when the frame (VC870Frame bytes or more) is to be held back.
    bool Geaendert(QByteArrayView Frame);
};

class TVC870 : public TDekoderMeter {
public:
    explicit TVC870(TModell Modell) : TDekoderMeter(Modell, VC870Dekodieren) {}
    bool CreateMesswert() override;

protected:
    bool Zurueckhalten(QByteArrayView Frame) override { return Schalter.Geaendert(Frame); }

public:
    TVC870Schalter Schalter; // the meter timer thread's alone
};

class TVC870USB : public TDekoderHIDMeter {
public:
    explicit TVC870USB(hidmulti::TModell Modell) : TDekoderHIDMeter(Modell, VC870Dekodieren)
    {
        ZeilenKabel(false, VC870Frame, int(hidmulti::MaxRest));
    }

protected:
    bool Zurueckhalten(QByteArrayView Frame) override { return Schalter.Geaendert(Frame); }

public:
    TVC870Schalter Schalter;
};
