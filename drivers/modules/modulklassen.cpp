#include "drivers/modules/modulklassen.h"

#include "drivers/modules/anabo.h"
#include "drivers/modules/pinnix.h"
#include "drivers/modules/quirbach341.h"
#include "drivers/modules/quirbarelais.h"
#include "drivers/modules/relvo9.h"
#include "drivers/modules/sidebox.h"

namespace {

const TTreiberZeile modulZeilen[] = {
    {"TQUIRBA_Multi", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Multi>, "Quirba.bib"},
    {"TQUIRBA_Pinnix_NET", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Pinnix_NET>, "Quirba.bib"},
    {"TQUIRBA_Sidebox_NET", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Sidebox_NET>, "Quirba.bib"},
    {"TQUIRBA_DAC", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_DAC>, "Quirba.bib"},
    {"TQUIRBA_Lumbo", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Lumbo>, "Quirba.bib"},
    {"TQUIRBA_ADC", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_ADC>, "Quirba.bib"},
    {"TQUIRBA_ADC_PT100", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_ADC_PT100>, "Quirba.bib"},
    {"TRelvo9", &TKlassenRegister<TIOInterface>::Neu<TRelvo9>, "Quirba.bib"},
    {"TQuirbaRelais", &TKlassenRegister<TIOInterface>::Neu<TQuirbaRelais>, "Quirba.bib"},
    {"TADC_Anabo", &TKlassenRegister<TIOInterface>::Neu<TADC_Anabo>, "Quirba.bib"},
};

} // namespace

std::span<const TTreiberZeile> ModulKlassen() { return modulZeilen; }
