#include "drivers/serial/ports/portklassen.h"

#include "drivers/serial/ports/chip8255.h"
#include "drivers/serial/ports/k8000.h"
#include "drivers/serial/ports/lptinterface.h"
#include "drivers/serial/ports/portregister.h"
#include "drivers/serial/ports/wandlerports.h"

namespace {

template <size_t I> TIOInterface* neuerWandlerPort() { return new TWandlerPort(WandlerPortArten[I]); }

// All on the port access page.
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
    {"TK8000", &TKlassenRegister<TIOInterface>::Neu<TK8000>, "Velleman.bib"},
    {"TK8000N", &TKlassenRegister<TIOInterface>::Neu<TK8000N>, "Velleman.bib"},
};

} // namespace

std::span<const TTreiberZeile> PortTreiberKlassen() { return zeilen; }

void RegisterPortTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(PortTreiberKlassen()); }
