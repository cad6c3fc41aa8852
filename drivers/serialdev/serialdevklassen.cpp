/*
 * Lists the serial device drivers in one table and hands it out for registration. Each row joins a
 * class name with a factory function and the name of a palette file. Drivers with a C++ class of
 * their own use the register's Neu template; families that share one class use the small templates
 * below, which pick a description from the family's own table by a fixed index.
 * RegisterSerialDevTreiber passes the same rows to the register that SerialDevKlassen returns.
 */
#include "drivers/serialdev/serialdevklassen.h"

#include "core/klassenregister.h"
#include "drivers/serialdev/bk1856d.h"
#include "drivers/serialdev/chromoflex.h"
#include "drivers/serialdev/compulab.h"
#include "drivers/serialdev/digi35.h"
#include "drivers/serialdev/dlpio.h"
#include "drivers/serialdev/elvinterface.h"
#include "drivers/serialdev/ftintelligent.h"
#include "drivers/serialdev/htronic.h"
#include "drivers/serialdev/hygrosens.h"
#include "drivers/serialdev/ibp.h"
#include "drivers/serialdev/io88.h"
#include "drivers/serialdev/ir365rf.h"
#include "drivers/serialdev/k8056.h"
#include "drivers/serialdev/kolterusb.h"
#include "drivers/serialdev/lcr4080.h"
#include "drivers/serialdev/m232.h"
#include "drivers/serialdev/modulbus.h"
#include "drivers/serialdev/motech.h"
#include "drivers/serialdev/mxg9810a.h"
#include "drivers/serialdev/p500.h"
#include "drivers/serialdev/psvc.h"
#include "drivers/serialdev/serrelais.h"
#include "drivers/serialdev/sla1.h"
#include "drivers/serialdev/usbio24.h"
#include "drivers/serialdev/vmodul.h"
#include "drivers/serialdev/userinterface.h"
#include "drivers/serialdev/wandlerapi.h"
#include "drivers/serialdev/wettersensor.h"

namespace {

// A driver family's row by its index in the family's table.
template <size_t I> TIOInterface* neuerEinByte() { return new TCompuLab(EinByteArten()[I]); }
// The index is a template argument, so every variant gets a function of its own that needs no
// arguments and can stand in a row. ELVArten is called when a driver is created, not when the
// table is set up.
template <size_t I> TIOInterface* neuerELV() { return new TELVInterface(ELVArten()[I]); }
// Six rows share this factory, with indices 0 to 5 in WandlerAPIArten, although they are spread
// over three palette files.
template <size_t I> TIOInterface* neuerWandlerAPI() { return new TWandlerAPI(WandlerAPIArten[I]); }
// The index counts within the family's table, not among the rows here: TWR64 is 0 and TRelInt is
// 1, even though TRD30 stands between them.
template <size_t I> TIOInterface* neueModulBusAusgabe() { return new TModulBusAusgabe(ModulBusAusgabeArten()[I]); }
// THTronic_BT_Modul, THTronic_HB627 and THTronic_HB628 are entries 0, 1 and 2 of HTronicBTArten
// and differ only by the entry passed to the constructor.
template <size_t I> TIOInterface* neuesHTronicBT() { return new THTronic_BT_Modul(HTronicBTArten()[I]); }
// TMini_AD belongs here as entry 5 of VModulArten, while the other TMini_ rows are built by
// neuesKolterModul.
template <size_t I> TIOInterface* neuesVModul() { return new TVModul(VModulArten[I]); }
// Entries 0 to 5 of KolterModulArten, from TMini_Counter to TOpto4In. As with the other families,
// the caller receives a raw pointer to a new object and has to take ownership of it.
template <size_t I> TIOInterface* neuesKolterModul() { return new TKolterUSBInterface(KolterModulArten[I]); }

// The name in a row is plain text and need not match the C++ class that is built: "TSios" creates
// a TCompuLab with entry 1 of EinByteArten. Nothing here checks that a name and an index belong
// together, so inserting or reordering entries in a family's table means adjusting the indices in
// these rows too; otherwise a name would create another variant.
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
    {"TSerai18_API", &neuerWandlerAPI<0>, "wandler.bib"},
    {"TSerai610_API", &neuerWandlerAPI<1>, "wandler.bib"},
    {"TSerai812_API", &neuerWandlerAPI<2>, "wandler.bib"},
    {"T8KanalInterface_API", &neuerWandlerAPI<3>, "Conrad.bib"},
    {"TADS12_API", &neuerWandlerAPI<4>, "elv.bib"},
    {"TLTC2400", &neuerWandlerAPI<5>, "elv.bib"},
    // Kolter shift-register boards on the handshake lines.
    {"TVModul", &neuesVModul<0>, "kolter.bib"},
    {"TVModulUSB", &neuesVModul<1>, "kolter.bib"},
    {"TxcomUSB", &neuesVModul<2>, "kolter.bib"},
    {"TVModulAD", &neuesVModul<3>, "kolter.bib"},
    {"TVModulADUSB", &neuesVModul<4>, "kolter.bib"},
    {"TMini_AD", &neuesVModul<5>, "kolter.bib"},
    {"TMini_Counter", &neuesKolterModul<0>, "kolter.bib"},
    {"TMini_DAC", &neuesKolterModul<1>, "kolter.bib"},
    {"TMini_IO", &neuesKolterModul<2>, "kolter.bib"},
    {"TMini_Proto", &neuesKolterModul<3>, "kolter.bib"},
    {"TOpto4Out", &neuesKolterModul<4>, "kolter.bib"},
    {"TOpto4In", &neuesKolterModul<5>, "kolter.bib"},
    {"TM232", &TKlassenRegister<TIOInterface>::Neu<TM232>, "elv.bib"},
    // I/O modules on virtual COM ports.
    {"TRavar_USB_IO24", &TKlassenRegister<TIOInterface>::Neu<TRavar_USB_IO24>, "HW_Andere.bib"},
    {"TDLP_IO8", &TKlassenRegister<TIOInterface>::Neu<TDLP_IO8>, "HW_Andere.bib"},
    {"TDLP_IOR4", &TKlassenRegister<TIOInterface>::Neu<TDLP_IOR4>, "relais.bib"},
    {"TFT_Intelligent", &TKlassenRegister<TIOInterface>::Neu<TFT_Intelligent>, "fischertechnik.bib"},
    {"TFT_IntelligentExtension", &TKlassenRegister<TIOInterface>::Neu<TFT_IntelligentExtension>, "fischertechnik.bib"},
    {"TChromoFlex", &TKlassenRegister<TIOInterface>::Neu<TChromoFlex>, "HW_Andere.bib"},
    {"TIBP", &TKlassenRegister<TIOInterface>::Neu<TIBP>, "HW_Andere.bib"},
    {"TBK1856D", &TKlassenRegister<TIOInterface>::Neu<TBK1856D>, "HW_Andere.bib"},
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

// The span points at the static table, so it stays valid for the whole run, and its length follows
// the array: a new row needs no count changed anywhere.
std::span<const TTreiberZeile> SerialDevKlassen() { return zeilen; }

// With their palette pages.
void RegisterSerialDevTreiber(TKlassenRegister<TIOInterface>& Treiber) { RegisterTreiber(SerialDevKlassen(), Treiber); }
