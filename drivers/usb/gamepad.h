#pragma once
// A game controller of the input event interface: six axes (-100 .. 100 by default, Y up
// positive), the point-of-view hat as four direction pins and its angle, and the buttons as one
// number. The stick is chosen by its number, as the joystick driver's; one poll every 25 ms at
// most feeds all three ports, and a poll never blocks.

#include "drivers/serial/joysticknummern.h"
#include "hardware/geraetesuche.h"
#include "hardware/iointerface.h"

#include <memory>

class TGamePadAchsenPort : public TAInPort {
public:
    TGamePadAchsenPort();
    QString ClassName() const override { return QStringLiteral("TGamePadAchsenPort"); }
    void Uebernehmen(const platform::JoystickStand& s);
};

class TGamePadSteuerPort : public TDInPort {
public:
    TGamePadSteuerPort();
    QString ClassName() const override { return QStringLiteral("TGamePadSteuerPort"); }
    void Uebernehmen(const platform::JoystickStand& s);
};

class TGamePadButtonPort : public TDInPort {
public:
    TGamePadButtonPort();
    QString ClassName() const override { return QStringLiteral("TGamePadButtonPort"); }
    void Uebernehmen(const platform::JoystickStand& s);
};

class TGamePad : public TIOInterface {
public:
    static constexpr uint64_t AbfrageMs = 25;

    TGamePad();
    ~TGamePad() override;
    QString ClassName() const override { return QStringLiteral("TGamePad"); }
    QString Praefix() override { return QStringLiteral("JS"); }
    QString BiboName() override { return QStringLiteral("GamePad"); }
    QString Beschriftung() override { return QStringLiteral("GamePad"); }
    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    void SetBasisAdresse() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    void getResources() override;

    bool Aktiv() const { return fGeraet != nullptr; }
    TJoystickAuswahl JoyStrings; // the dialog's rows
    TGamePadAchsenPort* AchsenPort;
    TGamePadSteuerPort* SteuerPort;
    TGamePadButtonPort* ButtonPort;

private:
    void oeffnen();
    void verloren();
    void nummerSetzen(int n);

    std::unique_ptr<platform::JoystickGeraet> fGeraet;
    platform::JoystickStand fStand;
    QString fName;
    uint64_t t = 0; // tick of the last poll
    TGeraeteSuche fSuche;
};
