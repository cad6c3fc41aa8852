#include "drivers/daq/daqklassen.h"

#include "drivers/daq/pmd1008.h"

namespace {

const TTreiberZeile daqZeilen[] = {
    {"TPMD1008", &TKlassenRegister<TIOInterface>::Neu<TPMD1008>, "meilhaus.bib"},
};

} // namespace

std::span<const TTreiberZeile> DaqKlassen() { return daqZeilen; }

void RegisterDaqTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(DaqKlassen()); }
