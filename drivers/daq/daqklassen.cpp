#include "drivers/daq/daqklassen.h"

#include "drivers/daq/labjack.h"
#include "drivers/daq/labjacku12.h"
#include "drivers/daq/pmd1008.h"

namespace {

const TTreiberZeile daqZeilen[] = {
    {"TPMD1008", &TKlassenRegister<TIOInterface>::Neu<TPMD1008>, "meilhaus.bib"},
    {"TLabJack_U12", &TKlassenRegister<TIOInterface>::Neu<TLabJack_U12>, "labjack.bib"},
    {"TLabJack_UE9", &TKlassenRegister<TIOInterface>::Neu<TLabJack_UE9>, "labjack.bib"},
    {"TLabJack_UE9_Timer_Counter", &TKlassenRegister<TIOInterface>::Neu<TLabJack_UE9_Timer_Counter>, "labjack.bib"},
    {"TLabJack_U3", &TKlassenRegister<TIOInterface>::Neu<TLabJack_U3>, "labjack.bib"},
    {"TLabJack_U6", &TKlassenRegister<TIOInterface>::Neu<TLabJack_U6>, "labjack.bib"},
};

} // namespace

std::span<const TTreiberZeile> DaqKlassen() { return daqZeilen; }

void RegisterDaqTreiber(TKlassenRegister<TIOInterface>& Treiber) { Treiber.Register(DaqKlassen()); }
