#include "drivers/net/netklassen.h"

#include "core/klassenregister.h"
#include "core/lauf.h"
#include "drivers/net/modbusrtu.h"
#include "drivers/net/modbustcp.h"
#include "drivers/net/netavr.h"
#include "drivers/net/puretcp.h"

namespace {

// One Modbus class per function; its name is the one projects store.
template <class T, int F> TIOInterface* neuerModbusTreiber(const char* klasse)
{
    auto* t = new T(F);
    t->SetKlassenName(QString::fromLatin1(klasse));
    return t;
}

#define NETZ_MODBUS(T, KLASSE, F, SEITE)                                                                           \
    {                                                                                                              \
        KLASSE, []() -> TIOInterface* { return neuerModbusTreiber<T, F>(KLASSE); }, SEITE                        \
    }

const TTreiberZeile netZeilen[] = {
    {"TPureTCP", &TKlassenRegister<TIOInterface>::Neu<TPureTCP>, "hardware.bib"},
    NETZ_MODBUS(TModbusTCP, "TModbusTCP", 0, nullptr),
    NETZ_MODBUS(TModbusTCP, "TModbus_ReadCoils", 1, "ModbusTCP.bib"),
    NETZ_MODBUS(TModbusTCP, "TModbus_ReadDiscreteInputs", 2, "ModbusTCP.bib"),
    NETZ_MODBUS(TModbusTCP, "TModbus_ReadRegs", 3, "ModbusTCP.bib"),
    NETZ_MODBUS(TModbusTCP, "TModbus_ReadInputRegs", 4, "ModbusTCP.bib"),
    NETZ_MODBUS(TModbusTCP, "TModbus_WriteSingleCoil", 5, "ModbusTCP.bib"),
    NETZ_MODBUS(TModbusTCP, "TModbus_WriteSingleReg", 6, "ModbusTCP.bib"),
    NETZ_MODBUS(TModbusTCP, "TModbus_WriteCoils", 15, "ModbusTCP.bib"),
    NETZ_MODBUS(TModbusTCP, "TModbus_WriteRegs", 16, "ModbusTCP.bib"),
    NETZ_MODBUS(TModbusRTU, "TModbusRTU", 0, nullptr),
    NETZ_MODBUS(TModbusRTU, "TModbusRTU_ReadCoils", 1, "ModbusRTU.bib"),
    NETZ_MODBUS(TModbusRTU, "TModbusRTU_ReadDiscreteInputs", 2, "ModbusRTU.bib"),
    NETZ_MODBUS(TModbusRTU, "TModbusRTU_ReadRegs", 3, "ModbusRTU.bib"),
    NETZ_MODBUS(TModbusRTU, "TModbusRTU_ReadInputRegs", 4, "ModbusRTU.bib"),
    NETZ_MODBUS(TModbusRTU, "TModbusRTU_WriteSingleCoil", 5, "ModbusRTU.bib"),
    NETZ_MODBUS(TModbusRTU, "TModbusRTU_WriteSingleReg", 6, "ModbusRTU.bib"),
    NETZ_MODBUS(TModbusRTU, "TModbusRTU_WriteCoils", 15, "ModbusRTU.bib"),
    NETZ_MODBUS(TModbusRTU, "TModbusRTU_WriteRegs", 16, "ModbusRTU.bib"),
    {"TNetAVRTCP", &TKlassenRegister<TIOInterface>::Neu<TNetAVRTCP>, "HW_Andere.bib"},
};

#undef NETZ_MODBUS

} // namespace

std::span<const TTreiberZeile> NetKlassen() { return netZeilen; }

void RegisterNetTreiber(TKlassenRegister<TIOInterface>& Treiber)
{
    RegisterTreiber(NetKlassen(), Treiber);
    LaufVerbindungHinzufuegen({"PureTCP", [] { PureServers().setActive(true); },
                               [] {
                                   PureServers().setActive(false);
                                   PureServers().Clear();
                                   PureClients().Clear();
                               }});
}
