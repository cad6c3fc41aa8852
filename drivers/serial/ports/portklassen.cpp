/*
 * Holds one constant table that ties a driver's class name to a function creating it and to the
 * name of a .bib file. PortTreiberKlassen hands the table out as a span, and RegisterPortTreiber
 * passes that span to a class register, which by default is the one from TreiberKlassen(). Nothing
 * is created here: the table carries function pointers, and a driver comes into being when one of
 * them is called.
 */
#include "drivers/serial/ports/portklassen.h"

#include "drivers/serial/ports/chip8255.h"
#include "drivers/serial/ports/elvkarten.h"
#include "drivers/serial/ports/joystick.h"
#include "drivers/serial/ports/k8000.h"
#include "drivers/serial/ports/kolterisa.h"
#include "drivers/serial/ports/kolterpci.h"
#include "drivers/serial/ports/lcd.h"
#include "drivers/serial/ports/lptinterface.h"
#include "drivers/serial/ports/parallelgeraete.h"
#include "drivers/serial/ports/portregister.h"
#include "drivers/serial/ports/relaiskarte.h"
#include "drivers/serial/ports/wandlerports.h"

namespace {

// The converter drivers share the class TWandlerPort and differ in the row of WandlerPortArten
// given to its constructor. The row index is a template argument because the table needs a plain
// function without parameters for each driver. The result is a raw pointer to a new object.
template <size_t I> TIOInterface* neuerWandlerPort() { return new TWandlerPort(WandlerPortArten[I]); }

// A new driver needs one row here. The numbers given to neuerWandlerPort are positions in
// WandlerPortArten, so reordering that array would attach a class name such as "TSerai18", bound
// to position 0, to another converter.
const TTreiberZeile zeilen[] = {
    {"TLPTInterface", &TKlassenRegister<TIOInterface>::Neu<TLPTInterface>, "ports.bib"},
    {"TwPort", &TKlassenRegister<TIOInterface>::Neu<TwPort>, "ports.bib"},
    {"TrPort", &TKlassenRegister<TIOInterface>::Neu<TrPort>, "ports.bib"},
    {"TwPort16", &TKlassenRegister<TIOInterface>::Neu<TwPort16>, "ports.bib"},
    {"TrPort16", &TKlassenRegister<TIOInterface>::Neu<TrPort16>, "ports.bib"},
    {"T8255Interface", &TKlassenRegister<TIOInterface>::Neu<T8255Interface>, "ports.bib"},
    {"TSerai18", &neuerWandlerPort<0>, "ports.bib"},
    {"TSerai610", &neuerWandlerPort<1>, "ports.bib"},
    {"TSerai812", &neuerWandlerPort<2>, "ports.bib"},
    {"T8KanalInterface", &neuerWandlerPort<3>, "ports.bib"},
    {"TADS12", &neuerWandlerPort<4>, "ports.bib"},
    // Plug-in cards, on their makers' pages.
    {"TADA8", &TKlassenRegister<TIOInterface>::Neu<TADA8>, "elv.bib"},
    {"TADA162", &TKlassenRegister<TIOInterface>::Neu<TADA162>, "elv.bib"},
    {"TPIO32", &TKlassenRegister<TIOInterface>::Neu<TPIO32>, "elv.bib"},
    {"TAD12LC", &TKlassenRegister<TIOInterface>::Neu<TAD12LC>, "kolter.bib"},
    {"TADGVT", &TKlassenRegister<TIOInterface>::Neu<TADGVT>, "kolter.bib"},
    {"TDAC4", &TKlassenRegister<TIOInterface>::Neu<TDAC4>, "kolter.bib"},
    {"TOpto3", &TKlassenRegister<TIOInterface>::Neu<TOpto3>, "kolter.bib"},
    {"TPCIAnalogkarte", &TKlassenRegister<TIOInterface>::Neu<TPCIAnalogkarte>, "kolter.bib"},
    {"TPCIDigitalkarte", &TKlassenRegister<TIOInterface>::Neu<TPCIDigitalkarte>, "kolter.bib"},
    {"TCounter1", &TKlassenRegister<TIOInterface>::Neu<TCounter1>, "kolter.bib"},
    {"TDAC416", &TKlassenRegister<TIOInterface>::Neu<TDAC416>, "kolter.bib"},
    // Devices on the parallel port, the printer device and the input events.
    {"TELVAnalyser", &TKlassenRegister<TIOInterface>::Neu<TELVAnalyser>, "elv.bib"},
    {"TCSI7001", &TKlassenRegister<TIOInterface>::Neu<TCSI7001>, "elv.bib"},
    {"TWatchdogRel", &TKlassenRegister<TIOInterface>::Neu<TWatchdogRel>, "relais.bib"},
    {"TRelaiskarte", &TKlassenRegister<TIOInterface>::Neu<TRelaiskarte>, "relais.bib"},
    {"TJoystick", &TKlassenRegister<TIOInterface>::Neu<TJoystick>, "hardware.bib"},
    {"TK8000", &TKlassenRegister<TIOInterface>::Neu<TK8000>, "Velleman.bib"},
    {"TK8000N", &TKlassenRegister<TIOInterface>::Neu<TK8000N>, "Velleman.bib"},
    // The character LCD on the parallel port.
    {"TLCD", &TKlassenRegister<TIOInterface>::Neu<TLCD>, "ports.bib"},
};

} // namespace

// The span refers to the static table and copies nothing; it stays valid as long as the program
// runs.
std::span<const TTreiberZeile> PortTreiberKlassen() { return zeilen; }

// Registration happens when this is called, not at program start by itself, so it has to run
// before these class names are looked up in the register.
void RegisterPortTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(PortTreiberKlassen()); }
