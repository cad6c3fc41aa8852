#include "drivers/daq/daqklassen.h"

#include "drivers/daq/me4600.h"
#include "drivers/daq/me8254.h"
#include "drivers/daq/medigital.h"
#include "drivers/daq/meport.h"
#include "drivers/daq/pmd1008.h"

namespace {

const TTreiberZeile daqZeilen[] = {
    {"TPMD1008", &TKlassenRegister<TIOInterface>::Neu<TPMD1008>, "meilhaus.bib"},
    {"TME4600", &TKlassenRegister<TIOInterface>::Neu<TME4600>, "meilhaus.bib"},
    {"TME630", &TKlassenRegister<TIOInterface>::Neu<TME630>, "meilhaus.bib"},
    {"TME94", &TKlassenRegister<TIOInterface>::Neu<TME94>, "meilhaus.bib"},
    {"TME95", &TKlassenRegister<TIOInterface>::Neu<TME95>, "meilhaus.bib"},
    {"TME96", &TKlassenRegister<TIOInterface>::Neu<TME96>, "meilhaus.bib"},
    {"TME1400", &TKlassenRegister<TIOInterface>::Neu<TME1400>, "meilhaus.bib"},
    {"TME8100", &TKlassenRegister<TIOInterface>::Neu<TME8100>, "meilhaus.bib"},
    {"TME1000", &TKlassenRegister<TIOInterface>::Neu<TME1000>, "meilhaus.bib"},
    {"TME8254", &TKlassenRegister<TIOInterface>::Neu<TME8254>, "meilhaus.bib"},
};

} // namespace

std::span<const TTreiberZeile> DaqKlassen() { return daqZeilen; }

void RegisterDaqTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(DaqKlassen()); }
