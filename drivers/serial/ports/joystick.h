#pragma once
// A joystick of the input event interface: three axes (-100 .. 100, up positive) and four
// buttons, the stick chosen by its number (drivers/serial/joysticknummern.h).

#include "drivers/serial/joysticknummern.h"
#include "hardware/iointerface.h"


class TJoystick;

// What both ports share: inactive unless the run's start found the stick, and a poll at most
// every 25 ms.
template <class Basis>
class TJoystickPort : public Basis {
public:
    explicit TJoystickPort(TJoystick& treiber) : treiber_(treiber) {}
    void SimStart() override;

    bool ErrorFlag = true;
    uint64_t t = 0; // tick of the last poll

protected:
    // The stick's state when a poll is due and the stick reads; else none.
    const platform::JoystickStand* Abfrage();

private:
    TJoystick& treiber_;
};

class TJoystickAInPort : public TJoystickPort<TAInPort> {
public:
    explicit TJoystickAInPort(TJoystick& treiber);
    QString ClassName() const override { return QStringLiteral("TJoystickAInPort"); }
    void MachEsJetzt() override;
};

class TJoystickDInPort : public TJoystickPort<TDInPort> {
public:
    explicit TJoystickDInPort(TJoystick& treiber);
    QString ClassName() const override { return QStringLiteral("TJoystickDInPort"); }
    void MachEsJetzt() override;
};

class TJoystick : public TIOInterface {
public:
    TJoystick();
    ~TJoystick() override;
    QString ClassName() const override { return QStringLiteral("TJoystick"); }
    QString Praefix() override { return QStringLiteral("JS"); }
    QString BiboName() override { return QStringLiteral("Joystick"); }
    QString Beschriftung() override { return QStringLiteral("Joystick"); }
    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;

    // The state of this poll; none when the stick is not read (ports then keep their values).
    const platform::JoystickStand* Abfragen();

    TJoystickAuswahl Auswahl; // the dialog's rows

private:
    void inaktiv(bool an);

    TJoystickAInPort* achsen_;
    TJoystickDInPort* knoepfe_;
    std::unique_ptr<platform::JoystickGeraet> geraet_;
    platform::JoystickStand stand_;
    QString geraeteName_;
};
