/*
 * Supplies the fixed table through which the program can create each acquisition driver listed
 * here by its class name. A row joins the name text, the address of a function that returns a new
 * driver object, and the name of a .bib file. Building the table creates no driver; an object
 * comes into being when a row's function is called. DaqKlassen exposes the rows as a view, and
 * RegisterDaqTreiber hands that view to a class registry. The driver headers are included because
 * a creating function needs the complete class it constructs.
 */
#include "drivers/daq/daqklassen.h"

#include "drivers/daq/bmc.h"
#include "drivers/daq/delib.h"
#include "drivers/daq/etdl.h"
#include "drivers/daq/labjack.h"
#include "drivers/daq/labjacku12.h"
#include "drivers/daq/me4600.h"
#include "drivers/daq/me8254.h"
#include "drivers/daq/medigital.h"
#include "drivers/daq/meids.h"
#include "drivers/daq/meport.h"
#include "drivers/daq/openlayers.h"
#include "drivers/daq/pmd1008.h"
#include "drivers/daq/pmdboxen.h"
#include "drivers/daq/quancom.h"
#include "drivers/daq/quancomusb.h"
#include "drivers/daq/redlab.h"
#include "drivers/daq/ulfunktion.h"
#include "drivers/daq/visa.h"
#include "drivers/daq/wasco.h"

namespace {

const TTreiberZeile daqZeilen[] = {
    {"TPMD1008", &TKlassenRegister<TIOInterface>::Neu<TPMD1008>, "meilhaus.bib"},
    {"TULInterface", &TKlassenRegister<TIOInterface>::Neu<TULInterface>, "meilhaus.bib"},
    {"TDEDITEC_ReadDI", &TKlassenRegister<TIOInterface>::Neu<TDEDITEC_ReadDI>, "Deditec.bib"},
    {"TDEDITEC_WriteDO", &TKlassenRegister<TIOInterface>::Neu<TDEDITEC_WriteDO>, "Deditec.bib"},
    {"TDEDITEC_WriteDA", &TKlassenRegister<TIOInterface>::Neu<TDEDITEC_WriteDA>, "Deditec.bib"},
    {"TDEDITEC_ReadAD", &TKlassenRegister<TIOInterface>::Neu<TDEDITEC_ReadAD>, "Deditec.bib"},
    {"TDEDITEC_Timeout", &TKlassenRegister<TIOInterface>::Neu<TDEDITEC_Timeout>, "Deditec.bib"},
    {"TDEDITEC_SpecialCmd", &TKlassenRegister<TIOInterface>::Neu<TDEDITEC_SpecialCmd>, "Deditec.bib"},
    {"TDEDITEC_GetCounter", &TKlassenRegister<TIOInterface>::Neu<TDEDITEC_GetCounter>, "Deditec.bib"},
    {"TETDL_ReadDI", &TKlassenRegister<TIOInterface>::Neu<TETDL_ReadDI>, "HW_Andere.bib"},
    {"TETDL_WriteDO", &TKlassenRegister<TIOInterface>::Neu<TETDL_WriteDO>, "HW_Andere.bib"},
    {"TETDL_ReadAI", &TKlassenRegister<TIOInterface>::Neu<TETDL_ReadAI>, "HW_Andere.bib"},
    {"TQuancom_USBREL8", &TKlassenRegister<TIOInterface>::Neu<TQuancom_USBREL8>, "Quancom.bib"},
    {"TQuancom_ReadDI", &TKlassenRegister<TIOInterface>::Neu<TQuancom_ReadDI>, "Quancom.bib"},
    {"TQuancom_WriteDO", &TKlassenRegister<TIOInterface>::Neu<TQuancom_WriteDO>, "Quancom.bib"},
    {"TQuancom_WriteDA", &TKlassenRegister<TIOInterface>::Neu<TQuancom_WriteDA>, "Quancom.bib"},
    {"TQuancom_ReadAD", &TKlassenRegister<TIOInterface>::Neu<TQuancom_ReadAD>, "Quancom.bib"},
    {"TQuancom_SpecialFunc", &TKlassenRegister<TIOInterface>::Neu<TQuancom_SpecialFunc>, "Quancom.bib"},
    {"TLabJack_U12", &TKlassenRegister<TIOInterface>::Neu<TLabJack_U12>, "labjack.bib"},
    {"TLabJack_UE9", &TKlassenRegister<TIOInterface>::Neu<TLabJack_UE9>, "labjack.bib"},
    {"TLabJack_UE9_Timer_Counter", &TKlassenRegister<TIOInterface>::Neu<TLabJack_UE9_Timer_Counter>, "labjack.bib"},
    {"TLabJack_U3", &TKlassenRegister<TIOInterface>::Neu<TLabJack_U3>, "labjack.bib"},
    {"TLabJack_U6", &TKlassenRegister<TIOInterface>::Neu<TLabJack_U6>, "labjack.bib"},
    {"TME4600", &TKlassenRegister<TIOInterface>::Neu<TME4600>, "meilhaus.bib"},
    {"TME630", &TKlassenRegister<TIOInterface>::Neu<TME630>, "meilhaus.bib"},
    {"TME94", &TKlassenRegister<TIOInterface>::Neu<TME94>, "meilhaus.bib"},
    {"TME95", &TKlassenRegister<TIOInterface>::Neu<TME95>, "meilhaus.bib"},
    {"TME96", &TKlassenRegister<TIOInterface>::Neu<TME96>, "meilhaus.bib"},
    {"TME1400", &TKlassenRegister<TIOInterface>::Neu<TME1400>, "meilhaus.bib"},
    {"TME8100", &TKlassenRegister<TIOInterface>::Neu<TME8100>, "meilhaus.bib"},
    {"TME1000", &TKlassenRegister<TIOInterface>::Neu<TME1000>, "meilhaus.bib"},
    {"TME8254", &TKlassenRegister<TIOInterface>::Neu<TME8254>, "meilhaus.bib"},
    {"TOpenLayer_AD", &TKlassenRegister<TIOInterface>::Neu<TOpenLayer_AD>, "DataTranslation.bib"},
    {"TOpenLayer_DA", &TKlassenRegister<TIOInterface>::Neu<TOpenLayer_DA>, "DataTranslation.bib"},
    {"TOpenLayer_DIN", &TKlassenRegister<TIOInterface>::Neu<TOpenLayer_DIN>, "DataTranslation.bib"},
    {"TOpenLayer_DOUT", &TKlassenRegister<TIOInterface>::Neu<TOpenLayer_DOUT>, "DataTranslation.bib"},
    {"TOpenLayer_CT", &TKlassenRegister<TIOInterface>::Neu<TOpenLayer_CT>, "DataTranslation.bib"},
    {"TIDSInterface", &TKlassenRegister<TIOInterface>::Neu<TIDSInterface>, "meilhaus.bib"},
    {"TVisaInterface", &TKlassenRegister<TIOInterface>::Neu<TVisaInterface>, "HW_Andere.bib"},
    {"TVisaInterfaceEx", &TKlassenRegister<TIOInterface>::Neu<TVisaInterfaceEx>, "HW_Andere.bib"},
    {"TWasco", &TKlassenRegister<TIOInterface>::Neu<TWasco>, "HW_Andere.bib"},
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
    // BMC's devices are kept in projects but not driven here.
    {"TBMC_LIBADX", &TKlassenRegister<TIOInterface>::Neu<TBMC_LIBADX>, "bmc.bib"},
    {"TBMC_AD25A", &TKlassenRegister<TIOInterface>::Neu<TBMC_AD25A>, "bmc.bib"},
    {"TBMCMEMPIO", &TKlassenRegister<TIOInterface>::Neu<TBMCMEMPIO>, "bmc.bib"},
    {"TBMCUSBPIO", &TKlassenRegister<TIOInterface>::Neu<TBMCUSBPIO>, "bmc.bib"},
    {"TBMC_PC20", &TKlassenRegister<TIOInterface>::Neu<TBMC_PC20>, "bmc.bib"},
    {"TBMCMEMADFO", &NeuerBMCTreiber<BMCZeileMEMADFO>, "bmc.bib"},
    {"TBMCMEMADDA", &NeuerBMCTreiber<BMCZeileMEMADDA>, "bmc.bib"},
    {"TBMC_USB_AD12", &NeuerBMCTreiber<BMCZeileUSBAD12>, "bmc.bib"},
    {"TAD16f", &TKlassenRegister<TIOInterface>::Neu<TAD16f>, "bmc.bib"},
};

} // namespace

// The span points into the static array and copies nothing, so it stays valid for as long as the
// program runs. Its length comes from the array type, which means a row added above is included
// without a count to adjust. Callers can read the rows but not change them.
std::span<const TTreiberZeile> DaqKlassen() { return daqZeilen; }

// Passes the complete table to the registry in one call, in the order of the rows. Called without
// an argument it fills the registry that TreiberKlassen() returns, by the default in the header; a
// caller with a registry of its own passes that instead, and the table itself stays the same.
void RegisterDaqTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(DaqKlassen()); }
