#include "drivers/serialdev/serialdevklassen.h"

#include "core/klassenregister.h"
#include "drivers/serialdev/compulab.h"
#include "drivers/serialdev/digi35.h"
#include "drivers/serialdev/elvinterface.h"
#include "drivers/serialdev/io88.h"
#include "drivers/serialdev/ir365rf.h"
#include "drivers/serialdev/k8056.h"
#include "drivers/serialdev/lcr4080.h"
#include "drivers/serialdev/modulbus.h"
#include "drivers/serialdev/motech.h"
#include "drivers/serialdev/mxg9810a.h"
#include "drivers/serialdev/psvc.h"
#include "drivers/serialdev/serrelais.h"

namespace {

// A driver family's row by its index in the family's table.
template <size_t I> TIOInterface* neuerEinByte() { return new TCompuLab(EinByteArten()[I]); }
template <size_t I> TIOInterface* neuerELV() { return new TELVInterface(ELVArten()[I]); }
template <size_t I> TIOInterface* neueModulBusAusgabe() { return new TModulBusAusgabe(ModulBusAusgabeArten()[I]); }

const TTreiberZeile zeilen[] = {
    {"TK8056", &TKlassenRegister<TIOInterface>::Neu<TK8056>, "relais.bib"},
    {"TSerRelais", &TKlassenRegister<TIOInterface>::Neu<TSerRelais>, "relais.bib"},
    {"TCompuLab", &neuerEinByte<0>, "HW_Andere.bib"},
    {"TSios", &neuerEinByte<1>, "HW_Andere.bib"},
    {"TELVInterface", &neuerELV<0>, "elv.bib"},
    {"TCSI7002", &neuerELV<1>, "elv.bib"},
    {"TIO88", &TKlassenRegister<TIOInterface>::Neu<TIO88>, "elv.bib"},
    {"TAD210", &TKlassenRegister<TIOInterface>::Neu<TAD210>, "modulbus.bib"},
    {"TWR64", &neueModulBusAusgabe<0>, "modulbus.bib"},
    {"TRD30", &TKlassenRegister<TIOInterface>::Neu<TRD30>, "modulbus.bib"},
    {"TRelInt", &neueModulBusAusgabe<1>, "modulbus.bib"},
    // Instruments and power supplies.
    {"TLCR4080", &TKlassenRegister<TIOInterface>::Neu<TLCR4080>, "HW_Andere.bib"},
    {"TAN80", &TKlassenRegister<TIOInterface>::Neu<TAN80>, "HW_Andere.bib"},
    {"TVoltcraft_MXG9810A", &TKlassenRegister<TIOInterface>::Neu<TVoltcraft_MXG9810A>, "HW_Andere.bib"},
    {"TIR365RF", &TKlassenRegister<TIOInterface>::Neu<TIR365RF>, "HW_Andere.bib"},
    {"TMotech_LPS305", &TKlassenRegister<TIOInterface>::Neu<TMotech_LPS305>, "HW_Andere.bib"},
    {"TVoltcraft_Digi35CPU", &TKlassenRegister<TIOInterface>::Neu<TVoltcraft_Digi35CPU>, "HW_Andere.bib"},
    {"TPSVC", &TKlassenRegister<TIOInterface>::Neu<TPSVC>, "HW_Andere.bib"},
};

} // namespace

std::span<const TTreiberZeile> SerialDevKlassen() { return zeilen; }

// With their palette pages.
void RegisterSerialDevTreiber(TKlassenRegister<TIOInterface>& Treiber) { RegisterTreiber(SerialDevKlassen(), Treiber); }
