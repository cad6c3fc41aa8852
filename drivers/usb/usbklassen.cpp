/*
 * Lists the USB drivers as constant rows and hands them to a driver register. A row ties a class
 * name held as text to a function that makes a new object of that class, and to the name of a .bib
 * file. Control runs one way: RegisterUsbTreiber takes the table from UsbKlassen and passes it to
 * Register, and no driver object is built on that path, since the rows carry only the addresses of
 * the making functions. A new driver needs its header included above and a row in the table; the
 * compiler does not compare the text with the class beside it, so the two have to be kept equal by
 * hand.
 */
#include "drivers/usb/usbklassen.h"

#include "drivers/usb/adusb.h"
#include "drivers/usb/ch341.h"
#include "drivers/usb/easybus.h"
#include "drivers/usb/elvbat.h"
#include "drivers/usb/elvusb.h"
#include "drivers/usb/ezusb.h"
#include "drivers/usb/ftdimodule.h"
#include "drivers/usb/gamepad.h"
#include "drivers/usb/hygrosensusb.h"
#include "drivers/usb/iowarrior.h"
#include "drivers/usb/midi.h"
#include "drivers/usb/oak.h"
#include "drivers/usb/phidgets.h"
#include "drivers/usb/robo.h"
#include "drivers/usb/vc880.h"
#include "drivers/usb/velleman.h"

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
    {"TMIDIInterface", &TKlassenRegister<TIOInterface>::Neu<TMIDIInterface>, "MIDI.bib"},
    {"TMIDIReceiveInterface", &TKlassenRegister<TIOInterface>::Neu<TMIDIReceiveInterface>, "MIDI.bib"},
    {"TMIDIThruInterface", &TKlassenRegister<TIOInterface>::Neu<TMIDIThruInterface>, "MIDI.bib"},
    {"TK8055", &TKlassenRegister<TIOInterface>::Neu<TK8055>, "Velleman.bib"},
    {"TK8061", &TKlassenRegister<TIOInterface>::Neu<TK8061>, "Velleman.bib"},
    {"TSerai812_USB", &TKlassenRegister<TIOInterface>::Neu<TSerai812_USB>, "HW_Andere.bib"},
    {"TCompulab_USB", &TKlassenRegister<TIOInterface>::Neu<TCompulab_USB>, "HW_Andere.bib"},
    {"THT_USB_REL", &TKlassenRegister<TIOInterface>::Neu<THT_USB_REL>, "Hygrosens.bib"},
    {"THT_USB_32In32Out", &TKlassenRegister<TIOInterface>::Neu<THT_USB_32In32Out>, "Hygrosens.bib"},
    {"THT_USB_8841", &TKlassenRegister<TIOInterface>::Neu<THT_USB_8841>, "Hygrosens.bib"},
    {"TEasyBus", &TKlassenRegister<TIOInterface>::Neu<TEasyBus>, "HW_Andere.bib"},
    {"TRoboInterface", &TKlassenRegister<TIOInterface>::Neu<TRoboInterface>, "fischertechnik.bib"},
    {"TPhidgets_IFK", &TKlassenRegister<TIOInterface>::Neu<TPhidgets_IFK>, "phidgets.bib"},
    {"TPhidgets_ACCEL", &TKlassenRegister<TIOInterface>::Neu<TPhidgets_ACCEL>, "phidgets.bib"},
    {"TPhidgets_TEMP", &TKlassenRegister<TIOInterface>::Neu<TPhidgets_TEMP>, "phidgets.bib"},
    {"TPhidgets_Servo", &TKlassenRegister<TIOInterface>::Neu<TPhidgets_Servo>, "phidgets.bib"},
    {"TPhidgets_Encoder", &TKlassenRegister<TIOInterface>::Neu<TPhidgets_Encoder>, "phidgets.bib"},
    {"TPhidgets_Spatial", &TKlassenRegister<TIOInterface>::Neu<TPhidgets_Spatial>, "phidgets.bib"},
    {"TPhidgets_Motor", &TKlassenRegister<TIOInterface>::Neu<TPhidgets_Motor>, "phidgets.bib"},
    {"TPhidgets_AdvancedServo", &TKlassenRegister<TIOInterface>::Neu<TPhidgets_AdvancedServo>, "phidgets.bib"},
    {"TELV_BAT", &TKlassenRegister<TIOInterface>::Neu<TELV_BAT>, "elv.bib"},
    {"TGamePad", &TKlassenRegister<TIOInterface>::Neu<TGamePad>, "hardware.bib"},
    {"THID_OAK", &TKlassenRegister<TIOInterface>::Neu<THID_OAK>, "Toradex.bib"},
    {"TOak_Feuchte", &TKlassenRegister<TIOInterface>::Neu<TOak_Feuchte>, "Toradex.bib"},
    {"TOak_Pressure", &TKlassenRegister<TIOInterface>::Neu<TOak_Pressure>, "Toradex.bib"},
    {"TOak_Lux", &TKlassenRegister<TIOInterface>::Neu<TOak_Lux>, "Toradex.bib"},
    {"TOak_Distance", &TKlassenRegister<TIOInterface>::Neu<TOak_Distance>, "Toradex.bib"},
    {"TOak_Motion", &TKlassenRegister<TIOInterface>::Neu<TOak_Motion>, "Toradex.bib"},
    {"TOak_420mA", &TKlassenRegister<TIOInterface>::Neu<TOak_420mA>, "Toradex.bib"},
    {"TOak_Tilt", &TKlassenRegister<TIOInterface>::Neu<TOak_Tilt>, "Toradex.bib"},
    {"TOak_MagR", &TKlassenRegister<TIOInterface>::Neu<TOak_MagR>, "Toradex.bib"},
    {"TOak_Relais", &TKlassenRegister<TIOInterface>::Neu<TOak_Relais>, "Toradex.bib"},
    {"TOak_10V", &TKlassenRegister<TIOInterface>::Neu<TOak_10V>, "Toradex.bib"},
    {"TOak_OptoIn", &TKlassenRegister<TIOInterface>::Neu<TOak_OptoIn>, "Toradex.bib"},
    {"TOak_DIO", &TKlassenRegister<TIOInterface>::Neu<TOak_DIO>, "Toradex.bib"},
    {"TOak_Acc", &TKlassenRegister<TIOInterface>::Neu<TOak_Acc>, "Toradex.bib"},
    // Kept in projects, not driven here.
    {"TVoltcraft_AD_USB3", &NeuerAdUsbTreiber<0>, "HW_Andere.bib"},
    {"TVoltcraft_AD_USB4", &NeuerAdUsbTreiber<1>, "HW_Andere.bib"},
};

} // namespace

// The table sits in an unnamed namespace, so this view is how other code reaches it. The span
// copies nothing: it points at the static array, which lasts as long as the program, so a caller
// may keep it or pointers to its rows. Its length comes from the array type, so a row added to or
// taken from the table changes the span without a count to adjust. The rows are const and come in
// the order in which they are written above.
std::span<const TTreiberZeile> UsbKlassen() { return usbZeilen; }

// Passes the whole table on in one call, so a driver listed above needs no registration code of
// its own. The header gives the argument a default, the register returned by TreiberKlassen(),
// which is looked up at each call that names none; a caller with a register of its own gets the
// same rows put there instead. Nothing is checked or remembered here: a second call passes the
// same rows again, and what a repeated name means is up to Register.
void RegisterUsbTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(UsbKlassen()); }

