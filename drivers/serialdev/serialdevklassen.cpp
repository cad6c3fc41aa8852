#include "drivers/serialdev/serialdevklassen.h"

#include "drivers/serialdev/k8056.h"

namespace {

const TTreiberZeile zeilen[] = {
    {"TK8056", &TKlassenRegister<TIOInterface>::Neu<TK8056>, "relais.bib"},
};

} // namespace

std::span<const TTreiberZeile> SerialDevKlassen() { return zeilen; }

void RegisterSerialDevTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(SerialDevKlassen()); }
