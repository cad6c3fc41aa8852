#include "drivers/daq/daqklassen.h"

#include "drivers/daq/pmd1008.h"
#include "drivers/daq/visa.h"
#include "drivers/daq/wasco.h"

namespace {

const TTreiberZeile daqZeilen[] = {
    {"TPMD1008", &TKlassenRegister<TIOInterface>::Neu<TPMD1008>, "meilhaus.bib"},
    {"TVisaInterface", &TKlassenRegister<TIOInterface>::Neu<TVisaInterface>, "HW_Andere.bib"},
    {"TVisaInterfaceEx", &TKlassenRegister<TIOInterface>::Neu<TVisaInterfaceEx>, "HW_Andere.bib"},
    {"TWasco", &TKlassenRegister<TIOInterface>::Neu<TWasco>, "HW_Andere.bib"},
};

} // namespace

std::span<const TTreiberZeile> DaqKlassen() { return daqZeilen; }

void RegisterDaqTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(DaqKlassen()); }
