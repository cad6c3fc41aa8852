#include "drivers/modules/modulklassen.h"

#include "drivers/modules/pinnix.h"
#include "drivers/modules/quirba_modrix.h"
#include "drivers/modules/sidebox.h"

namespace {

const TTreiberZeile modulZeilen[] = {
    {"TQUIRBA_Multi", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Multi>, "Quirba.bib"},
    {"TQUIRBA_Pinnix_NET", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Pinnix_NET>, "Quirba.bib"},
    {"TQUIRBA_Modrix", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Modrix>, "Quirba.bib"},
    {"TQUIRBA_Sidebox_NET", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Sidebox_NET>, "Quirba.bib"},
};

} // namespace

std::span<const TTreiberZeile> ModulKlassen() { return modulZeilen; }
