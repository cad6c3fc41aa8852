#include "drivers/usb/usbklassen.h"

#include "drivers/usb/ch341.h"
#include "drivers/usb/midi.h"

namespace {

// The FTDI base is no driver of its own: only the devices built on it are placed in circuits.
const TTreiberZeile usbZeilen[] = {
    {"TCH341A", &TKlassenRegister<TIOInterface>::Neu<TCH341A>, "hardware.bib"},
    {"TMIDIInterface", &TKlassenRegister<TIOInterface>::Neu<TMIDIInterface>, "MIDI.bib"},
    {"TMIDIReceiveInterface", &TKlassenRegister<TIOInterface>::Neu<TMIDIReceiveInterface>, "MIDI.bib"},
    {"TMIDIThruInterface", &TKlassenRegister<TIOInterface>::Neu<TMIDIThruInterface>, "MIDI.bib"},
};

} // namespace

std::span<const TTreiberZeile> UsbKlassen() { return usbZeilen; }

void RegisterUsbTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(UsbKlassen()); }

