#include "drivers/serial/ports/portklassen.h"

#include "drivers/serial/ports/chip8255.h"
#include "drivers/serial/ports/lptinterface.h"
#include "drivers/serial/ports/portregister.h"

namespace {

const TTreiberZeile zeilen[] = {
    {"TLPTInterface", &TKlassenRegister<TIOInterface>::Neu<TLPTInterface>},
    {"T8255Interface", &TKlassenRegister<TIOInterface>::Neu<T8255Interface>},
    {"TwPort", &TKlassenRegister<TIOInterface>::Neu<TwPort>},
    {"TrPort", &TKlassenRegister<TIOInterface>::Neu<TrPort>},
    {"TrPort16", &TKlassenRegister<TIOInterface>::Neu<TrPort16>},
    {"TwPort16", &TKlassenRegister<TIOInterface>::Neu<TwPort16>},
};

} // namespace

std::span<const TTreiberZeile> PortTreiberKlassen() { return zeilen; }

void RegisterPortTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(PortTreiberKlassen()); }
