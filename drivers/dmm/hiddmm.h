#pragma once
// The USB-HID meter driver: a meter on a HID cable (or a HID meter) as a circuit's inputs. The
// user picks the model from the 13 names of the HID table and the device from the present HID
// devices; the model decides the protocol object, which reads the device the driver opens at the
// start of a run. One pin per channel, then the error pin (5.0 while no valid reading, on
// overload, or when the display shows no number).

#include "drivers/dmm/hidmultimeter.h"
#include "drivers/dmm/meterpins.h"
#include "hardware/hidinterface.h"

#include <QStringList>
#include <cstdint>
#include <memory>

class THIDDMMInPort : public THIDPort {
public:
    THIDDMMInPort();
    ~THIDDMMInPort() override;
    QString ClassName() const override { return QStringLiteral("THIDDMMInPort"); }
    long double getInput(int index) override;
    int64_t getTimeCount(int index) override;
    void SetUSBHandle(THIDHandle Handle) override;
    void setKanalPins();
    long double Fehlerwert() const;

    std::unique_ptr<THIDMultimeter> Multimeter; // the driver makes and replaces it
};

class THID_DMM : public THIDInterface {
public:
    THID_DMM();
    ~THID_DMM() override;
    QString ClassName() const override { return QStringLiteral("THID_DMM"); }

    hidmulti::TModell Modell() const { return fModell; }
    virtual THIDMultimeter* CreateMultimeter(hidmulti::TModell Modell);
    // The protocol number of a model name (the last equal entry); M3890D for any other.
    virtual hidmulti::TModell FindeModell(const QString& Name);
    virtual void setDMMListe(QStringList& Liste);
    void SetModell(hidmulti::TModell m);
    THIDMultimeter* Multimeter() const { return DMMPort->Multimeter.get(); }

    void SetBasisAdresse() override;
    void SimStart() override;
    void SimStop() override;
    void reset() override {}
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    QString Praefix() override { return QStringLiteral("DMM"); }
    QString Beschriftung() override { return QStringLiteral("DMM"); }
    QString BiboName() override;

    int32_t ErrorPinIndex() const { return LetzterEingangsPin(PinListe, QStringLiteral("ERR")); }
    int32_t OLPinIndex() const { return LetzterEingangsPin(PinListe, QStringLiteral("OL")); }

    int32_t TreiberInt = 0;     // the dialog's device row
    int32_t ModellInt = 0;      // the dialog's model row
    QStringList ModellStrings;  // the model names in table order, made by the first dialog
    QStringList TreiberStrings; // the device list's names, made at every dialog
    QStringList DMMListe;
    THIDDMMInPort* DMMPort = nullptr;

protected:
    void GeraetGetrennt() override;
    void GeraetWieder() override { meterStarten(); }

private:
    // A fresh protocol object of fModell; the old one stops first.
    void multimeterErsetzen();
    // The protocol object on the driver's device, as at a run's start.
    void meterStarten();

    hidmulti::TModell fModell = hidmulti::M3890D;
};
