#pragma once
// The VC 1008, read through its USB-HID cable (status-byte reports at 9600 baud): every tick asks
// with one output report; the meter's text line ends with "Z". Characters 21-26 hold the reading
// (an "L" on overload), 27-29 the unit ("?" ohm, "u" micro). A new decimal-point position is shown
// only from its seventh frame on, an overload from its fourth; a frame too short for those columns
// or whose reading is no number is dropped and counted, and only a frame taken (shown or held
// back) keeps the meter ready.

#include "drivers/dmm/hidmultimeter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

struct TVC1008Zustand {
    int32_t PunktPosAlt = 0; // position of "." in the previous reading (0 = none)
    int32_t ErrCount = 0;    // frames still held back after the point moved
    int32_t OLCount = 0;     // overload frames held back in a row
};

enum class TVC1008Ergebnis : uint8_t { Gezeigt, Zurueckgehalten, Verworfen };

// One frame (the text up to and including "Z"). Gezeigt sets Wert (base units) and Text; the
// other results leave them alone, and Verworfen leaves the state alone too.
TVC1008Ergebnis VC1008Dekodieren(QByteArrayView Frame, TVC1008Zustand& Z, double& Wert, QByteArray& Text);

class TVC1008 : public THIDMultimeter {
public:
    explicit TVC1008(hidmulti::TModell Modell);
    // The request report, then the staleness count-down; nothing without a device.
    void Request_DMM_Data() override;
    void Receive_DMM_Data() override { StatusByteEmpfang(); }
    bool CreateMesswert() override;

    TVC1008Zustand Zustand;

protected:
    void FrameEnde(uint8_t Byte) override;
};
