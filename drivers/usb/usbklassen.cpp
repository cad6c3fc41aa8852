#include "drivers/usb/usbklassen.h"

#include "drivers/usb/ch341.h"
#include "drivers/usb/velleman.h"

namespace {

// The FTDI base is no driver of its own: only the devices built on it are placed in circuits.
const TTreiberZeile usbZeilen[] = {
    {"TCH341A", &TKlassenRegister<TIOInterface>::Neu<TCH341A>, "hardware.bib"},
    {"TK8055", &TKlassenRegister<TIOInterface>::Neu<TK8055>, "Velleman.bib"},
    {"TK8061", &TKlassenRegister<TIOInterface>::Neu<TK8061>, "Velleman.bib"},
};

} // namespace

std::span<const TTreiberZeile> UsbKlassen() { return usbZeilen; }

void RegisterUsbTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(UsbKlassen()); }

