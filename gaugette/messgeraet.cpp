#include "gaugette/messgeraet.h"

#include "base/translate.h"
#include "drivers/dmm/dmminterface.h"
#include "drivers/dmm/hiddmm.h"
#include "drivers/dmm/metex.h"
#include "drivers/dmm/serialmultimeter.h"
#include "drivers/dmm/textmeter.h"
#include "drivers/serial/cate.h"
#include "hardware/iointerface.h"

namespace logger {

std::unique_ptr<TIOInterface> NeuerMeterTreiber(bool USB)
{
    if (USB)
        return std::make_unique<THID_DMM>();
    return std::make_unique<TDMMInterface>();
}

bool IstUSBTreiber(const TIOInterface& d) { return dynamic_cast<const THID_DMM*>(&d) != nullptr; }

int MeterComIndex(const TIOInterface& d)
{
    const auto* com = dynamic_cast<const TDMMInterface*>(&d);
    return com ? com->ComIndex() : 0;
}

void MeterStarten(TIOInterface& d)
{
    d.SimPrepare();
    d.SimStart();
}

namespace {

// A USB meter's device is wanted ("Kein" wants none) and not open, or has gone away.
bool mgUSBGetrennt(const THID_DMM& d)
{
    const TDeviceInfo& w = d.WantedDevice;
    const bool gewuenscht = w.DeviceIndex > 0 && (w.VendorID != 0 || w.ProductID != 0);
    return gewuenscht && (!d.HUSB() || d.HUSB()->Getrennt());
}

// A meter that takes its first frames without showing them (the VC 1008 waits for a steady
// range) may be ready before it has a reading: an empty display is none.
TMeterAnzeige ohneLeereAnzeige(const TMeterAnzeige& a)
{
    if (a.Zustand == TMeterZustand::Messwert && a.Text.trimmed().isEmpty())
        return {};
    return a;
}

} // namespace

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
        return ohneLeereAnzeige(a);
    }
    if (auto* usb = dynamic_cast<THID_DMM*>(&d)) {
        THIDMultimeter* m = usb->Multimeter();
        if (mgUSBGetrennt(*usb))
            a.Zustand = TMeterZustand::Getrennt;
        else if (m && m->Ready.load())
            a = {TMeterZustand::Messwert, m->MesswertString()};
        return ohneLeereAnzeige(a);
    }
    if (auto* sicht = dynamic_cast<TMeterSicht*>(&d)) {
        if (sicht->Getrennt())
            a.Zustand = TMeterZustand::Getrennt;
        else if (sicht->Bereit())
            a = {TMeterZustand::Messwert, sicht->MesswertString()};
    }
    return a;
}

bool MeterMisst(TIOInterface& d)
{
    auto* com = dynamic_cast<TDMMInterface*>(&d);
    auto* usb = dynamic_cast<THID_DMM*>(&d);
    if (!com && !usb && !dynamic_cast<TMeterSicht*>(&d))
        return true;
    const TMeterAnzeige a = MeterLesen(d);
    if (a.Zustand != TMeterZustand::Messwert || ZeigtUeberlauf(a.Text))
        return false;
    // The meter's newest frame was refused (a display that is no number, a cut frame): what it
    // shows now is not the reading its values still hold until their stale time.
    if (usb)
        return !usb->Multimeter()->Anzeigefehler() && !usb->Multimeter()->NeuesterVerworfen();
    if (com) {
        if (com->Multimeter()->NeuesterVerworfen())
            return false;
        // A meter of several lines shows line 1 in its text and raises the meter-wide flag for
        // any line: only its text speaks for the logged channel. Any other meter's flag is its
        // one display's own (an overload, a display that shows no number).
        const TSerialMultimeter* m = com->Multimeter();
        const bool mehrzeilig = dynamic_cast<const TMetex*>(m) || dynamic_cast<const TTextMeter*>(m);
        return mehrzeilig || !m->Ueberlauf();
    }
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
