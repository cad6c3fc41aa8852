/*
 * Builds a constant table that ties each module driver's class name to a factory function pointer
 * and to its palette page. The rows hold no driver objects, only what is needed to identify one
 * and the address of the register template instantiated for it. ModulKlassen hands the whole table
 * out as a read-only view.
 */
#include "drivers/modules/modulklassen.h"

#include "drivers/modules/anabo.h"
#include "drivers/modules/pinnix.h"
#include "drivers/modules/quirba_modrix.h"
#include "drivers/modules/quirbach341.h"
#include "drivers/modules/quirbafreq.h"
#include "drivers/modules/quirbarelais.h"
#include "drivers/modules/relvo9.h"
#include "drivers/modules/rotix3.h"
#include "drivers/modules/sidebox.h"
#include "drivers/modules/thermik.h"

namespace {

// The compiler checks that the class in the template argument exists, but not that the text before
// it names the same class. Both have to be changed together: a row with the text "TRelvo9" and
// another class behind Neu would still compile.
const TTreiberZeile modulZeilen[] = {
    {"TQUIRBA_Multi", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Multi>, "Quirba.bib"},
    {"TQUIRBA_Pinnix_NET", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Pinnix_NET>, "Quirba.bib"},
    {"TQUIRBA_Incr", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Incr>, "Quirba.bib"},
    {"TQUIRBA_Rotix3_NET", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Rotix3_NET>, "Quirba.bib"},
    {"TQuirbaFreq", &TKlassenRegister<TIOInterface>::Neu<TQuirbaFreq>, "Quirba.bib"},
    {"TQuirbaFreqNet", &TKlassenRegister<TIOInterface>::Neu<TQuirbaFreqNet>, "Quirba.bib"},
    {"TQUIRBA_Modrix", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Modrix>, "Quirba.bib"},
    {"TQUIRBA_Sidebox_NET", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Sidebox_NET>, "Quirba.bib"},
    {"TQUIRBA_Thermik", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Thermik>, "Quirba.bib"},
    {"TQUIRBA_ThermikNET", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_ThermikNET>, "Quirba.bib"},
    {"TQUIRBA_DAC", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_DAC>, "Quirba.bib"},
    {"TQUIRBA_Lumbo", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_Lumbo>, "Quirba.bib"},
    {"TQUIRBA_ADC", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_ADC>, "Quirba.bib"},
    {"TQUIRBA_ADC_PT100", &TKlassenRegister<TIOInterface>::Neu<TQUIRBA_ADC_PT100>, "Quirba.bib"},
    {"TRelvo9", &TKlassenRegister<TIOInterface>::Neu<TRelvo9>, "Quirba.bib"},
    {"TQuirbaRelais", &TKlassenRegister<TIOInterface>::Neu<TQuirbaRelais>, "Quirba.bib"},
    {"TADC_Anabo", &TKlassenRegister<TIOInterface>::Neu<TADC_Anabo>, "Quirba.bib"},
};

} // namespace

// The span points into the array itself and takes its length from it, so an added row needs no
// count to be adjusted.
std::span<const TTreiberZeile> ModulKlassen() { return modulZeilen; }
