#include "drivers/serialdev/serialdevklassen.h"

#include "core/klassenregister.h"
#include "drivers/serialdev/bk1856d.h"
#include "drivers/serialdev/compulab.h"
#include "drivers/serialdev/elvinterface.h"
#include "drivers/serialdev/ibp.h"
#include "drivers/serialdev/io88.h"
#include "drivers/serialdev/k8056.h"
#include "drivers/serialdev/modulbus.h"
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
    {"TIBP", &TKlassenRegister<TIOInterface>::Neu<TIBP>, "HW_Andere.bib"},
    {"TBK1856D", &TKlassenRegister<TIOInterface>::Neu<TBK1856D>, "HW_Andere.bib"},
};

} // namespace

std::span<const TTreiberZeile> SerialDevKlassen() { return zeilen; }

// With their palette pages.
void RegisterSerialDevTreiber(TKlassenRegister<TIOInterface>& Treiber) { RegisterTreiber(SerialDevKlassen(), Treiber); }
