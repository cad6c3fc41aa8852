#include "gaugette/messgeraet.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/dmm/dmminterface.h"
#include "drivers/dmm/serialmultimeter.h"
#include "drivers/serial/cate.h"
#include "hardware/hardwaredienste.h"
#include "hardware/iointerface.h"

namespace logger {

namespace {

// Takes the USB choice until the USB-HID meter driver is installed: it keeps the driver's
// record (the base record, then vendor and product id as two raw bytes each), reads nothing and
// says once per start that USB-HID meters cannot be read here.
class TUSBMeterErsatz final : public TIOInterface, public TUSBMeterSicht {
public:
    TUSBMeterErsatz()
    {
        SetKlassenName(QStringLiteral("THID_DMM"));
        Name = QStringLiteral("USB-DMM");
        OutputAnz = 0;
    }
    void SimStart() override
    {
        TIOInterface::SimStart();
        IOWarnung(QStringLiteral("Gaugette"),
                  SprachText("USB-HID-Multimeter werden von diesem Programm noch nicht unterstützt.",
                             "USB-HID meters are not supported by this program yet.",
                             "Les multimètres USB-HID ne sont pas encore pris en charge par ce programme."));
    }
    long double getInput(int) override { return 0; }
    void writeToStream(TWriter& w) override
    {
        TIOInterface::writeToStream(w);
        w.Write(&VendorID, 2);
        w.Write(&ProductID, 2);
    }
    void readFromStream(TReader& r) override
    {
        TIOInterface::readFromStream(r);
        r.Read(&VendorID, 2);
        r.Read(&ProductID, 2);
    }
    QByteArray MesswertString() const override { return {}; }
    bool Bereit() const override { return false; }
    bool Getrennt() const override { return true; }

    uint16_t VendorID = 0, ProductID = 0;
};

TUSBMeterFabrik& usbFabrik()
{
    static TUSBMeterFabrik f;
    return f;
}

} // namespace

void SetUSBMeterFabrik(TUSBMeterFabrik Fabrik) { usbFabrik() = std::move(Fabrik); }

std::unique_ptr<TIOInterface> NeuerMeterTreiber(bool USB)
{
    if (!USB)
        return std::make_unique<TDMMInterface>();
    if (usbFabrik())
        if (auto d = usbFabrik()())
            return d;
    return std::make_unique<TUSBMeterErsatz>();
}

bool IstUSBTreiber(const TIOInterface& d) { return dynamic_cast<const TUSBMeterSicht*>(&d) != nullptr; }

int MeterComIndex(const TIOInterface& d)
{
    const auto* com = dynamic_cast<const TDMMInterface*>(&d);
    return com ? com->ComIndex() : 0;
}

TMeterAnzeige MeterLesen(TIOInterface& d)
{
    TMeterAnzeige a;
    if (auto* com = dynamic_cast<TDMMInterface*>(&d)) {
        TSerialMultimeter* m = com->Multimeter();
        if (!m)
            return a;
        if (com->ComIndex() != 0 && !m->Comm->isOpen())
            a.Zustand = TMeterZustand::Getrennt;
        else if (m->Ready.load())
            a = {TMeterZustand::Messwert, m->MesswertString()};
        return a;
    }
    if (auto* usb = dynamic_cast<TUSBMeterSicht*>(&d)) {
        if (usb->Getrennt())
            a.Zustand = TMeterZustand::Getrennt;
        else if (usb->Bereit())
            a = {TMeterZustand::Messwert, usb->MesswertString()};
    }
    return a;
}

bool MeterMisst(TIOInterface& d)
{
    if (auto* com = dynamic_cast<TDMMInterface*>(&d))
        return MeterLesen(d).Zustand == TMeterZustand::Messwert && !com->Multimeter()->Ueberlauf();
    if (dynamic_cast<TUSBMeterSicht*>(&d))
        return MeterLesen(d).Zustand == TMeterZustand::Messwert;
    return true;
}

void MeterWiederOeffnen(TIOInterface& d)
{
    auto* com = dynamic_cast<TDMMInterface*>(&d);
    if (com && com->SimGestartet && com->ComIndex() != 0)
        com->PortWiederOeffnen();
}

QString MeterZustandText(TMeterZustand z)
{
    switch (z) {
    case TMeterZustand::Getrennt:
        return SprachText("Multimeter getrennt", "Meter disconnected", "Multimètre déconnecté");
    case TMeterZustand::KeineDaten:
        return SprachText("Keine Daten", "No data", "Pas de données");
    case TMeterZustand::Messwert:
        break;
    }
    return {};
}

} // namespace logger
