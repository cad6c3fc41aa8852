#include "drivers/daq/daqklassen.h"

#include "drivers/daq/meids.h"
#include "drivers/daq/openlayers.h"
#include "drivers/daq/pmd1008.h"

namespace {

const TTreiberZeile daqZeilen[] = {
    {"TPMD1008", &TKlassenRegister<TIOInterface>::Neu<TPMD1008>, "meilhaus.bib"},
    {"TOpenLayer_AD", &TKlassenRegister<TIOInterface>::Neu<TOpenLayer_AD>, "DataTranslation.bib"},
    {"TOpenLayer_DA", &TKlassenRegister<TIOInterface>::Neu<TOpenLayer_DA>, "DataTranslation.bib"},
    {"TOpenLayer_DIN", &TKlassenRegister<TIOInterface>::Neu<TOpenLayer_DIN>, "DataTranslation.bib"},
    {"TOpenLayer_DOUT", &TKlassenRegister<TIOInterface>::Neu<TOpenLayer_DOUT>, "DataTranslation.bib"},
    {"TOpenLayer_CT", &TKlassenRegister<TIOInterface>::Neu<TOpenLayer_CT>, "DataTranslation.bib"},
    {"TIDSInterface", &TKlassenRegister<TIOInterface>::Neu<TIDSInterface>, "meilhaus.bib"},
};

} // namespace

std::span<const TTreiberZeile> DaqKlassen() { return daqZeilen; }

void RegisterDaqTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(DaqKlassen()); }
