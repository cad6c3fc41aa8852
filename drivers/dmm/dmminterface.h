#pragma once
// The multimeter driver: a meter on a COM port as a circuit's inputs. The user picks the model
// by name; the name selects the protocol number, the number the protocol object. One pin per
// channel, an error pin (5.0 = no valid data or overload) and, in the text variant, the display
// text. The protocol object's own port object is the one the port table holds for the driver's
// COM number, so the reconnect test watches the port the meter is read from.

#include "drivers/dmm/multimeter.h"
#include "drivers/serial/serialinterface.h"
#include "hardware/treiberklassen.h"

#include <QStringList>
#include <cstdint>
#include <memory>
#include <span>

class TSerialMultimeter;

class TDMMInPort : public TSerialPort {
public:
    TDMMInPort();
    ~TDMMInPort() override;
    QString ClassName() const override { return QStringLiteral("TDMMInPort"); }
    long double getInput(int index) override;
    int64_t getTimeCount(int index) override;
    virtual void setKanalPins();
    // A read failure of a polling meter goes to the frame's recovery (an ECommError here).
    void MachEsJetzt() override;
    // 5.0 while the meter delivers nothing valid or shows an overload, else 0.0.
    long double Fehlerwert() const;

    std::unique_ptr<TSerialMultimeter> Multimeter; // the driver makes and replaces it
};

class TDMMStringPort : public TDMMInPort {
public:
    QString ClassName() const override { return QStringLiteral("TDMMStringPort"); }
    void setKanalPins() override;
    QString getStringInput(int index) override;
};

class TDMMInterface : public TSerialInterface {
public:
    TDMMInterface();
    ~TDMMInterface() override;
    QString ClassName() const override { return QStringLiteral("TDMMInterface"); }

    TModell Modell() const { return fModell; }
    virtual void setDMMListe(QStringList& Liste);
    // The protocol number of a model name (the last equal entry); MetexStandard for any other.
    virtual TModell FindeModell(const QString& Name);
    virtual TSerialMultimeter* CreateMultimeter(int Modell);
    void SetModell(TModell m);
    TSerialMultimeter* Multimeter() const;

    TCate* getCate() override;
    void SetBasisAdresse() override;
    void SimStart() override;
    void SimStop() override;
    void reset() override {}
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    QString Praefix() override { return QStringLiteral("DMM"); }
    QString Beschriftung() override { return QStringLiteral("DMM"); }
    QString BiboName() override;

    int32_t ErrorPinIndex() const { return letzterPin(QStringLiteral("ERR")); }
    int32_t StringPinIndex() const { return letzterPin(QStringLiteral("$D")); }
    int32_t OLPinIndex() const { return letzterPin(QStringLiteral("OL")); }

    QStringList ModellStrings; // sorted, made by the first dialog
    int32_t ModellInt = 0;
    TDMMInPort* DMMPort = nullptr;
    QStringList DMMListe;

protected:
    // The port is open again: the meter is asked anew, and what it showed before it went
    // counts as no reading until its first frame.
    void Wiederverbunden() override;
    // The driver around `port`, the measured-value port of a derived class.
    explicit TDMMInterface(std::unique_ptr<TDMMInPort> port);
    // A fresh protocol object of fModell in place of the current one, whose timers stop and
    // whose port closes; its port object takes the table slot of the COM number.
    void multimeterErsetzen();

    TModell fModell = MetexStandard;

private:
    void portEintragen(); // the protocol object's port object into the COM number's slot
    int32_t letzterPin(const QString& kurz) const;
    bool imStart_ = false;
};

class TDMMStringInterface : public TDMMInterface {
public:
    TDMMStringInterface();
    QString ClassName() const override { return QStringLiteral("TDMMStringInterface"); }
    TDMMStringPort* StringPort = nullptr;
};

// Trumeter's DPM812 / DPM822 panel meters: the meter driver fixed to the DPM protocol, whatever
// model name is stored.
class TTrumeter : public TDMMInterface {
public:
    TTrumeter();
    QString ClassName() const override { return QStringLiteral("TTrumeter"); }
    QString Praefix() override { return QStringLiteral("DPM"); }
    QString BiboName() override { return QStringLiteral("Trumeter\rpanel meter"); }
    QString Beschriftung() override { return QStringLiteral("DPM"); }
    void setDMMListe(QStringList& Liste) override;
    TModell FindeModell(const QString& Name) override;
    void getKonfigData() override;
};

// The driver rows of the meter library (class, factory, palette page).
std::span<const TTreiberZeile> DMMTreiberZeilen();
void RegisterDMMTreiber(TKlassenRegister<TIOInterface>& Treiber = TreiberKlassen());
