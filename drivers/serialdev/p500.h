#pragma once
// Dostmann's P500 thermometer: asked with "A" once a second, it answers with the temperature as
// a text line ending in LF (2400 baud, 8N2, RTS on and DTR off). One request is out at a time: the
// first line after it is its answer, anything else (a second line, bytes behind the answer, input
// waiting before a request) answers nothing and is dropped and counted. An answer that is no
// number is dropped and counted, the pin keeps its value. A request without its line for
// StilleMs is given up, and the next one waits for a quiet line: "A" carries nothing a late
// answer could be told by.

#include "drivers/serial/pacing.h"
#include "drivers/serialdev/rahmensammler.h"
#include "drivers/serialdev/serialboard.h"

#include <cstdint>

class TP500 : public TSerialBoard {
public:
    static constexpr uint32_t AnfrageMs = 1000;
    static constexpr uint32_t StilleMs = 2000;

    TP500();
    QString ClassName() const override { return QStringLiteral("TP500"); }
    QString Praefix() override { return QStringLiteral("TMP-"); }
    QString BiboName() override;
    QString Beschriftung() override { return QStringLiteral("TMP"); }

    // 2400 baud, 8 data bits, no parity, 2 stop bits.
    void setComParams() override;

    TSerialPort* FuehlerPort;

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    TRahmenSammler fDaten;
    TDelayForm fTakt;
    TStaleAnswer fFrist{StilleMs};
};
