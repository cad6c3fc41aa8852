#include "drivers/usb/usbklassen.h"

#include "drivers/usb/ch341.h"
#include "drivers/usb/elvusb.h"
#include "drivers/usb/ftdimodule.h"

namespace {

// The FTDI base is no driver of its own: only the devices built on it are placed in circuits.
const TTreiberZeile usbZeilen[] = {
    {"TCH341A", &TKlassenRegister<TIOInterface>::Neu<TCH341A>, "hardware.bib"},
    {"TUIO88", &TKlassenRegister<TIOInterface>::Neu<TUIO88>, "elv.bib"},
    {"TUAD8", &TKlassenRegister<TIOInterface>::Neu<TUAD8>, "elv.bib"},
    {"TUDA7", &TKlassenRegister<TIOInterface>::Neu<TUDA7>, "elv.bib"},
    {"TSuper4Rel", &TKlassenRegister<TIOInterface>::Neu<TSuper4Rel>, "relais.bib"},
    {"TTop16", &TKlassenRegister<TIOInterface>::Neu<TTop16>, "HW_Andere.bib"},
    {"TELV_CSI8", &TKlassenRegister<TIOInterface>::Neu<TELV_CSI8>, "elv.bib"},
};

} // namespace

std::span<const TTreiberZeile> UsbKlassen() { return usbZeilen; }

void RegisterUsbTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(UsbKlassen()); }

