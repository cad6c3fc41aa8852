#pragma once
// The logger's meter: a driver of the multimeter layer on a COM port (TDMMInterface) or a USB-HID
// meter (THID_DMM). Read on the user-interface thread only, through what the driver hands over
// (its first input, its last display text, its state): the meter parses its frames on its own
// timer.

#include <QByteArray>
#include <QString>
#include <memory>

class TIOInterface;

namespace logger {

// A meter of another kind (the tests' meters) tells the logger its state through this.
class TMeterSicht {
public:
    virtual ~TMeterSicht() = default;
    // The display text of the last complete reading (8-bit).
    virtual QByteArray MesswertString() const = 0;
    virtual bool Bereit() const = 0;
    // The device went away or cannot be reached.
    virtual bool Getrennt() const = 0;
};

// A new driver: the USB-HID meter driver, or a COM meter.
std::unique_ptr<TIOInterface> NeuerMeterTreiber(bool USB);
bool IstUSBTreiber(const TIOInterface& d);
// The COM number of a COM meter; 0 for none and for USB meters.
int MeterComIndex(const TIOInterface& d);
// The driver starts reading: a USB meter lists the present devices first, to find its own.
void MeterStarten(TIOInterface& d);

enum class TMeterZustand { Messwert, KeineDaten, Getrennt };

struct TMeterAnzeige {
    TMeterZustand Zustand = TMeterZustand::KeineDaten;
    QByteArray Text; // with Messwert: the meter's display text (its first line)
};

// A meter whose port or device went away, or that cannot be opened, is Getrennt; one that sends
// nothing valid has KeineDaten; a stale text is never passed on as live.
TMeterAnzeige MeterLesen(TIOInterface& d);
// What the reading display shows for a state without a reading, in the current language.
QString MeterZustandText(TMeterZustand z);

// The meter gives a reading of the logged channel (channel 1) now: a live reading whose own
// line shows a number, not an overload. Another line's overload does not count. A driver that
// tells nothing of its state counts as measuring. Samples are taken only then.
bool MeterMisst(TIOInterface& d);
// A COM meter whose port is closed (unplugged, not there at the start) is opened again at once;
// the driver's step does the same every 2000 ms (a USB meter's device, too).
void MeterWiederOeffnen(TIOInterface& d);

} // namespace logger
