#pragma once
// Meters that stream short fixed frames of digit characters with a function and a range byte,
// read by polling the port on the meter timer thread: TDPM8xx (Trumeter panel meters), TBenningMM10,
// TPeakTech3430, TPeakTech2025A (2025A, 2035A, 2040). Each tick takes what waits, cuts frames,
// decodes them and counts ticks without a frame; at the class's count every value is cleared and
// the meter is not ready. The value is the displayed count times a power of ten chosen by
// function and range. A frame whose digits are no number is dropped and counted; the PeakTech
// meters skip the first frame after each change of range.

#include "drivers/dmm/lcdmeter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

// 11 bytes: range, four digits, function, status (bit 2 minus), two more, CR LF.
constexpr int DPMLaenge = 11;
// Verworfen also for a frame without CR LF in place.
TFrameErgebnis DPMDekodieren(QByteArrayView Frame, TMultimeter& M);
// 11 bytes (bit 7 cleared): range (low nibble c), four digits, function, status (bit 2 minus).
constexpr int BenningLaenge = 11;
TFrameErgebnis BenningDekodieren(QByteArrayView Frame, TMultimeter& M);
// 14 bytes ended by CR LF; two channels (value, Overrange). RangeAlt: the range (3430) or point
// code (2025A) of the previous frame.
constexpr int PeakTechLaenge = 14;
TFrameErgebnis PeakTech3430Dekodieren(QByteArrayView Frame, int32_t& RangeAlt, TMultimeter& M);
TFrameErgebnis PeakTech2025ADekodieren(QByteArrayView Frame, int32_t& RangeAlt, TMultimeter& M);

// The row of its number (line, channels; the frame timer column is the poll period), polled
// from creation; no request.
class TPollMeter : public TSerialMultimeter {
public:
    explicit TPollMeter(TModell Modell);
    ~TPollMeter() override;
    void Request_DMM_Data() override {}
};

class TDPM8xx : public TPollMeter {
public:
    using TPollMeter::TPollMeter;
    bool CreateMesswert() override;
    void OnReceiveTimer() override;
};

class TBenningMM10 : public TPollMeter {
public:
    using TPollMeter::TPollMeter;
    bool CreateMesswert() override;
    void OnReceiveTimer() override;
};

class TPeakTech3430 : public TPollMeter {
public:
    using TPollMeter::TPollMeter;
    ~TPeakTech3430() override { TimerStoppen(); } // before the fields a tick uses go
    bool CreateMesswert() override;
    void OnReceiveTimer() override;

    int32_t RangeAlt = 0;
};

class TPeakTech2025A : public TPollMeter {
public:
    using TPollMeter::TPollMeter;
    ~TPeakTech2025A() override { TimerStoppen(); }
    bool CreateMesswert() override;
    // Realigns by dropping one character at a time until CR LF stand at 12 and 13.
    void OnReceiveTimer() override;

    int32_t RangeAlt = 0;
};
