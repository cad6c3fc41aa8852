#pragma once
// The logger's meter: a driver of the multimeter layer on a COM port, or a USB-HID meter driver
// made by the factory installed here. Read on the user-interface thread only, through what the
// driver hands over (its first input, its last display text, its state): the meter parses its
// frames on its own timer thread.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class TIOInterface;

namespace logger {

// What the logger reads of a USB-HID meter driver besides its first input.
class TUSBMeterSicht {
public:
    virtual ~TUSBMeterSicht() = default;
    // The display text of the last complete reading (8-bit).
    virtual QByteArray MesswertString() const = 0;
    virtual bool Bereit() const = 0;
    // The device went away or cannot be reached.
    virtual bool Getrennt() const = 0;
};

using TUSBMeterFabrik = std::function<std::unique_ptr<TIOInterface>()>;
// The USB-HID meter driver's factory; its drivers implement TUSBMeterSicht. Without one the USB
// choice gets a stand-in that says once that USB-HID meters cannot be read in this build.
void SetUSBMeterFabrik(TUSBMeterFabrik Fabrik);

// A new driver: the USB-HID meter driver, or a COM meter (TDMMInterface).
std::unique_ptr<TIOInterface> NeuerMeterTreiber(bool USB);
bool IstUSBTreiber(const TIOInterface& d);
// The COM number of a COM meter; 0 for none and for USB meters.
int MeterComIndex(const TIOInterface& d);

enum class TMeterZustand { Messwert, KeineDaten, Getrennt };

struct TMeterAnzeige {
    TMeterZustand Zustand = TMeterZustand::KeineDaten;
    QByteArray Text; // with Messwert: the meter's display text
};

// A meter whose port went away (hang-up) or cannot be opened is Getrennt; one that sends
// nothing valid has KeineDaten; a stale text is never passed on as live.
TMeterAnzeige MeterLesen(TIOInterface& d);
// What the reading display shows for a state without a reading, in the current language.
QString MeterZustandText(TMeterZustand z);

// The meter gives a reading now: it delivers and shows no overload (a COM meter on an open
// port). A driver that tells nothing of its state counts as measuring. Samples are taken only
// then.
bool MeterMisst(TIOInterface& d);
// A COM meter whose port is closed (unplugged, not there at the start) is opened again at once;
// the driver's step does the same every 2000 ms.
void MeterWiederOeffnen(TIOInterface& d);

} // namespace logger
