#include "drivers/usb/usbklassen.h"

#include "drivers/usb/ch341.h"
#include "drivers/usb/iowarrior.h"
#include "drivers/usb/vc880.h"

namespace {

// The FTDI base is no driver of its own: only the devices built on it are placed in circuits.
const TTreiberZeile usbZeilen[] = {
    {"TCH341A", &TKlassenRegister<TIOInterface>::Neu<TCH341A>, "hardware.bib"},
    {"TVC880", &TKlassenRegister<TIOInterface>::Neu<TVC880>, "dmm.bib"},
    {"TVC890", &TKlassenRegister<TIOInterface>::Neu<TVC890>, "dmm.bib"},
    {"TWarrior", &TKlassenRegister<TIOInterface>::Neu<TWarrior>, "CodeMercs.bib"},
    {"TWarrior56", &TKlassenRegister<TIOInterface>::Neu<TWarrior56>, "CodeMercs.bib"},
    {"TWarrior100", &TKlassenRegister<TIOInterface>::Neu<TWarrior100>, "CodeMercs.bib"},
    {"TWarrior100_adc", &TKlassenRegister<TIOInterface>::Neu<TWarrior100_adc>, "CodeMercs.bib"},
    {"TWarrior100_dac", &TKlassenRegister<TIOInterface>::Neu<TWarrior100_dac>, "CodeMercs.bib"},
    {"TWarrior100_pwm", &TKlassenRegister<TIOInterface>::Neu<TWarrior100_pwm>, "CodeMercs.bib"},
    {"TWarrior100_writeI2C", &TKlassenRegister<TIOInterface>::Neu<TWarrior100_writeI2C>, "CodeMercs.bib"},
    {"TWarrior100_readI2C", &TKlassenRegister<TIOInterface>::Neu<TWarrior100_readI2C>, "CodeMercs.bib"},
};

} // namespace

std::span<const TTreiberZeile> UsbKlassen() { return usbZeilen; }

void RegisterUsbTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(UsbKlassen()); }

