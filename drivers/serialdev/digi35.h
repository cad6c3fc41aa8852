#pragma once
// The Voltcraft DIGI 35 CPU power supply: output voltage ("V" and three digits in tenths of a
// volt), current limit ("C" and three digits in hundredths of an ampere), keyboard lock ("L")
// and unlock ("E"). It only listens. A command goes out once per change (all three at the start
// and after the port came back), each followed by a 75 ms pause in which the driver sends
// nothing; the stop unlocks the keyboard, and says so once when that could not be sent.

#include "drivers/serialdev/netzgeraet.h"
#include "drivers/serialdev/serialboard.h"

#include <QByteArray>

// The three digits of v × 10, rounded half to even ("050" for 5).
QByteArray CPUFormat(long double v);

class TVoltcraft_Digi35CPU : public TSerialBoard {
public:
    static constexpr uint32_t PauseMs = 75;

    TVoltcraft_Digi35CPU();
    QString ClassName() const override { return QStringLiteral("TVoltcraft_Digi35CPU"); }
    QString Praefix() override { return QStringLiteral("PS"); }
    QString BiboName() override { return QStringLiteral("Voltcraft\rDIGI 35 CPU"); }
    QString Beschriftung() override { return QStringLiteral("DIGI 35"); }
    // 9600 baud, 8N1, no flow control, RTS and DTR left to the driver.
    void setComParams() override;
    void SimStart() override;
    void SimStop() override;

    TSerialPort* StatusPort;

protected:
    void PortGeoeffnet(TCate& c, uint64_t jetzt) override;
    void Austausch(TCate& c, uint64_t jetzt) override;

private:
    TSendePause fPause;
    long double fVOUT = 0, fIOUT = 0; // the pin values last sent, unlimited
    int32_t fEN = 0;
};
