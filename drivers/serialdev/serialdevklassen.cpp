#include "drivers/serialdev/serialdevklassen.h"

#include "core/klassenregister.h"
#include "drivers/serialdev/compulab.h"
#include "drivers/serialdev/elvinterface.h"
#include "drivers/serialdev/htronic.h"
#include "drivers/serialdev/hygrosens.h"
#include "drivers/serialdev/io88.h"
#include "drivers/serialdev/k8056.h"
#include "drivers/serialdev/modulbus.h"
#include "drivers/serialdev/p500.h"
#include "drivers/serialdev/serrelais.h"
#include "drivers/serialdev/sla1.h"
#include "drivers/serialdev/userinterface.h"
#include "drivers/serialdev/wettersensor.h"

namespace {

// A driver family's row by its index in the family's table.
template <size_t I> TIOInterface* neuerEinByte() { return new TCompuLab(EinByteArten()[I]); }
template <size_t I> TIOInterface* neuerELV() { return new TELVInterface(ELVArten()[I]); }
template <size_t I> TIOInterface* neueModulBusAusgabe() { return new TModulBusAusgabe(ModulBusAusgabeArten()[I]); }
template <size_t I> TIOInterface* neuesHTronicBT() { return new THTronic_BT_Modul(HTronicBTArten()[I]); }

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
    // Sensor receivers.
    {"THTronic_USB_Modul", &TKlassenRegister<TIOInterface>::Neu<THTronic_USB_Modul>, "Htronic.bib"},
    {"THTronic_BT_Modul", &neuesHTronicBT<0>, "Htronic.bib"},
    {"THTronic_HB627", &neuesHTronicBT<1>, "Htronic.bib"},
    {"THTronic_HB628", &neuesHTronicBT<2>, "Htronic.bib"},
    {"TWettersensor", &TKlassenRegister<TIOInterface>::Neu<TWettersensor>, "elv.bib"},
    {"TELV_SLA1", &TKlassenRegister<TIOInterface>::Neu<TELV_SLA1>, "elv.bib"},
    {"THT_Temp16", &TKlassenRegister<TIOInterface>::Neu<THT_Temp16>, "Hygrosens.bib"},
    {"THT_Feuchte", &TKlassenRegister<TIOInterface>::Neu<THT_Feuchte>, "Hygrosens.bib"},
    {"THT_Wetter", &TKlassenRegister<TIOInterface>::Neu<THT_Wetter>, "Hygrosens.bib"},
    {"TP500", &TKlassenRegister<TIOInterface>::Neu<TP500>, "HW_Andere.bib"},
    {"TUserInterface", &TKlassenRegister<TIOInterface>::Neu<TUserInterface>, "hardware.bib"},
};

} // namespace

std::span<const TTreiberZeile> SerialDevKlassen() { return zeilen; }

// With their palette pages.
void RegisterSerialDevTreiber(TKlassenRegister<TIOInterface>& Treiber) { RegisterTreiber(SerialDevKlassen(), Treiber); }
