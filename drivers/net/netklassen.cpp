/*
 * Makes the network drivers known to the program and ties their shared servers and clients to the
 * run. A constant table pairs each class name with a factory and a palette file;
 * RegisterNetTreiber enters it into a driver register, then adds the DDE component rows and two
 * pairs of start and stop actions. Those actions reach the server and client lists through their
 * accessor functions when they are called, so nothing is opened at registration.
 */
#include "drivers/net/netklassen.h"

#include "core/klassenregister.h"
#include "core/lauf.h"
#include "drivers/net/ddebauteile.h"
#include "drivers/net/modbusliste.h"
#include "drivers/net/modbusrtu.h"
#include "drivers/net/modbustcp.h"
#include "drivers/net/netavr.h"
#include "drivers/net/opcclient.h"
#include "drivers/net/puretcp.h"
#include "drivers/net/teracom.h"
#include "drivers/net/tcp.h"
#include "drivers/net/tsserver.h"

namespace {

// One Modbus class per function; the driver names itself after it.
template <class T, int F> TIOInterface* neuerModbusTreiber() { return new T(F); }
// A factory in the table takes no arguments, so the device type is fixed as a template argument;
// each row thereby gets a function of its own for the one shared class.
template <TTeracomTyp T> TIOInterface* neuerTeracomTreiber() { return new TTeracomSNMP(T); }

// The name is what projects store, so renaming a row would cut old projects off from their driver.
// It need not be a C++ class: "TModbus_WriteCoils" builds a TModbusTCP with function 15. The
// number must therefore fit the name in its row. The two rows with function 0 have no palette
// file; they serve projects that name the bare base class.
const TTreiberZeile netZeilen[] = {
    {"TTCP", &TKlassenRegister<TIOInterface>::Neu<TTCP>, "hardware.bib"},
    {"TPureTCP", &TKlassenRegister<TIOInterface>::Neu<TPureTCP>, "hardware.bib"},
    {"TModbusTCP", &neuerModbusTreiber<TModbusTCP, 0>, nullptr},
    {"TModbus_ReadCoils", &neuerModbusTreiber<TModbusTCP, 1>, "ModbusTCP.bib"},
    {"TModbus_ReadDiscreteInputs", &neuerModbusTreiber<TModbusTCP, 2>, "ModbusTCP.bib"},
    {"TModbus_ReadRegs", &neuerModbusTreiber<TModbusTCP, 3>, "ModbusTCP.bib"},
    {"TModbus_ReadInputRegs", &neuerModbusTreiber<TModbusTCP, 4>, "ModbusTCP.bib"},
    {"TModbus_WriteSingleCoil", &neuerModbusTreiber<TModbusTCP, 5>, "ModbusTCP.bib"},
    {"TModbus_WriteSingleReg", &neuerModbusTreiber<TModbusTCP, 6>, "ModbusTCP.bib"},
    {"TModbus_WriteCoils", &neuerModbusTreiber<TModbusTCP, 15>, "ModbusTCP.bib"},
    {"TModbus_WriteRegs", &neuerModbusTreiber<TModbusTCP, 16>, "ModbusTCP.bib"},
    {"TModbusRTU", &neuerModbusTreiber<TModbusRTU, 0>, nullptr},
    {"TModbusRTU_ReadCoils", &neuerModbusTreiber<TModbusRTU, 1>, "ModbusRTU.bib"},
    {"TModbusRTU_ReadDiscreteInputs", &neuerModbusTreiber<TModbusRTU, 2>, "ModbusRTU.bib"},
    {"TModbusRTU_ReadRegs", &neuerModbusTreiber<TModbusRTU, 3>, "ModbusRTU.bib"},
    {"TModbusRTU_ReadInputRegs", &neuerModbusTreiber<TModbusRTU, 4>, "ModbusRTU.bib"},
    {"TModbusRTU_WriteSingleCoil", &neuerModbusTreiber<TModbusRTU, 5>, "ModbusRTU.bib"},
    {"TModbusRTU_WriteSingleReg", &neuerModbusTreiber<TModbusRTU, 6>, "ModbusRTU.bib"},
    {"TModbusRTU_WriteCoils", &neuerModbusTreiber<TModbusRTU, 15>, "ModbusRTU.bib"},
    {"TModbusRTU_WriteRegs", &neuerModbusTreiber<TModbusRTU, 16>, "ModbusRTU.bib"},
    {"TModbusList", &TKlassenRegister<TIOInterface>::Neu<TModbusList>, "ModbusTCP.bib"},
    {"TNetAVRTCP", &TKlassenRegister<TIOInterface>::Neu<TNetAVRTCP>, "HW_Andere.bib"},
    {"TCW100", &neuerTeracomTreiber<TTeracomTyp::TCW100>, "Teracom.bib"},
    {"TCW110", &neuerTeracomTreiber<TTeracomTyp::TCW110>, "Teracom.bib"},
    {"TCW180", &neuerTeracomTreiber<TTeracomTyp::TCW180>, "Teracom.bib"},
    {"TCW181", &neuerTeracomTreiber<TTeracomTyp::TCW181>, "Teracom.bib"},
    {"TCW121", &neuerTeracomTreiber<TTeracomTyp::TCW121>, "Teracom.bib"},
    {"TCW122", &neuerTeracomTreiber<TTeracomTyp::TCW122>, "Teracom.bib"},
    {"TCW112", &neuerTeracomTreiber<TTeracomTyp::TCW112>, "Teracom.bib"},
    {"TCW240B", &neuerTeracomTreiber<TTeracomTyp::TCW240B>, "Teracom.bib"},
    // Kept in projects, not driven here (no OPC DA on this system).
    {"TOPC_DA2_ReadClient", &TKlassenRegister<TIOInterface>::Neu<TOPC_DA2_ReadClient>, "OPC.bib"},
    {"TOPC_DA2_WriteClient", &TKlassenRegister<TIOInterface>::Neu<TOPC_DA2_WriteClient>, "OPC.bib"},
};

} // namespace

// The span refers to the static table and copies nothing, so it stays valid for the whole program.
std::span<const TTreiberZeile> NetKlassen() { return netZeilen; }

// Only the driver rows go into Treiber; the DDE rows and the run actions are registered without
// regard to it, even when a caller passes a register of its own.
void RegisterNetTreiber(TKlassenRegister<TIOInterface>& Treiber)
{
    RegisterTreiber(NetKlassen(), Treiber);
    // The DDE components are circuit components, not drivers, but live with the other links.
    RegisterBauteile(DDEKlassen());
    // The value link opens before the raw TCP servers, as every driver has started.
    LaufVerbindungHinzufuegen({"WertLink", [] { LinkServers().setActive(true); },
                               [] {
                                   // The order matters: the servers are made inactive before their
                                   // list is emptied, and the clients are cleared last.
                                   LinkServers().setActive(false);
                                   LinkServers().Clear();
                                   LinkClients().Clear();
                               }});
    // Added after the value link to keep the opening order given above. Its stop action follows
    // the same sequence on the raw TCP lists.
    LaufVerbindungHinzufuegen({"PureTCP", [] { PureServers().setActive(true); },
                               [] {
                                   PureServers().setActive(false);
                                   PureServers().Clear();
                                   PureClients().Clear();
                               }});
}
