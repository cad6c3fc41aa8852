#include "drivers/daq/daqklassen.h"

#include "drivers/daq/pmd1008.h"
#include "drivers/daq/pmdboxen.h"
#include "drivers/daq/redlab.h"

namespace {

const TTreiberZeile daqZeilen[] = {
    {"TPMD1008", &TKlassenRegister<TIOInterface>::Neu<TPMD1008>, "meilhaus.bib"},
    {"TPMD1208LS", &TKlassenRegister<TIOInterface>::Neu<TPMD1208LS>, "meilhaus.bib"},
    {"TPMD1208FS", &TKlassenRegister<TIOInterface>::Neu<TPMD1208FS>, "meilhaus.bib"},
    {"TPMD1408FS", &TKlassenRegister<TIOInterface>::Neu<TPMD1408FS>, "meilhaus.bib"},
    {"TPMD1608", &TKlassenRegister<TIOInterface>::Neu<TPMD1608>, "meilhaus.bib"},
    {"TPMD1024", &TKlassenRegister<TIOInterface>::Neu<TPMD1024>, "meilhaus.bib"},
    {"TPMD_Temp", &TKlassenRegister<TIOInterface>::Neu<TPMD_Temp>, "meilhaus.bib"},
    {"TPMD_RL5201", &TKlassenRegister<TIOInterface>::Neu<TPMD_RL5201>, "meilhaus.bib"},
    {"TPMD_RL5203", &TKlassenRegister<TIOInterface>::Neu<TPMD_RL5203>, "meilhaus.bib"},
    {"TPMD_RLTempAI", &TKlassenRegister<TIOInterface>::Neu<TPMD_RLTempAI>, "meilhaus.bib"},
    {"TPMD_31xx", &TKlassenRegister<TIOInterface>::Neu<TPMD_31xx>, "meilhaus.bib"},
};

} // namespace

std::span<const TTreiberZeile> DaqKlassen() { return daqZeilen; }

void RegisterDaqTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(DaqKlassen()); }
