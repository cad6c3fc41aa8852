// Stand-in for the DELIB library: all 37 entries. DapiOpenModule records its call and hands out a
// new handle for every open (from 201 upward), or the handle scripted under its name (0: the
// module is absent). The other entries the components call record their arguments (floats with
// one decimal) and return what is scripted under their name. DapiGetLastError is not recorded:
// it returns the code scripted under "<entry>.fehler" for the last call of a digital, DA or AD
// entry (one function of a module failing), else the code under its own name (0: the last call
// succeeded).

#include "tests/support/standin/standin_lib.h"

#include <cstdint>
#include <string>

namespace {

uint32_t delibNaechsterHandle = 201;
const char* delibLetzter = ""; // the entry called last

} // namespace

extern "C" {

uint32_t DapiOpenModule(uint32_t type, uint32_t nr)
{
    standin_callf("DapiOpenModule(%u,%u)", type, nr);
    const long long h = standin_result("DapiOpenModule", -1);
    return h >= 0 ? uint32_t(h) : delibNaechsterHandle++;
}
void DapiCloseModule(uint32_t h) { standin_callf("DapiCloseModule(%u)", h); }
uint32_t DapiGetLastError()
{
    const std::string eigener = std::string(delibLetzter) + ".fehler";
    return uint32_t(standin_result(eigener.c_str(), standin_result("DapiGetLastError", 0)));
}

#define DELIB_GET(name)                                                                                      \
    uint32_t name(uint32_t h, uint32_t ch)                                                                   \
    {                                                                                                        \
        standin_callf(#name "(%u,%u)", h, ch);                                                               \
        delibLetzter = #name;                                                                                \
        return uint32_t(standin_result(#name, 0));                                                           \
    }
DELIB_GET(DapiDIGet1)
DELIB_GET(DapiDIGet8)
DELIB_GET(DapiDIGet16)
DELIB_GET(DapiDIGet32)
DELIB_GET(DapiDOReadback32)
DELIB_GET(DapiADGet)

#define DELIB_SET(name)                                                                                      \
    void name(uint32_t h, uint32_t ch, uint32_t v)                                                           \
    {                                                                                                        \
        standin_callf(#name "(%u,%u,%u)", h, ch, v);                                                         \
        delibLetzter = #name;                                                                                \
    }
DELIB_SET(DapiDOSet1)
DELIB_SET(DapiDOSet8)
DELIB_SET(DapiDOSet16)
DELIB_SET(DapiDOSet32)
DELIB_SET(DapiDASet)
DELIB_SET(DapiDASetMode)
DELIB_SET(DapiADSetMode)

void DapiDASetVolt(uint32_t h, uint32_t ch, float v) { standin_callf("DapiDASetVolt(%u,%u,%.1f)", h, ch, double(v)); }
void DapiDASetmA(uint32_t h, uint32_t ch, float v) { standin_callf("DapiDASetmA(%u,%u,%.1f)", h, ch, double(v)); }

// The value scripted under "Name" in thousandths.
float DapiADGetVolt(uint32_t h, uint32_t ch)
{
    standin_callf("DapiADGetVolt(%u,%u)", h, ch);
    return float(standin_result("DapiADGetVolt", 0)) / 1000.0f;
}
float DapiADGetmA(uint32_t h, uint32_t ch)
{
    standin_callf("DapiADGetmA(%u,%u)", h, ch);
    return float(standin_result("DapiADGetmA", 0)) / 1000.0f;
}

int32_t DapiSpecialCommand(uint32_t h, uint32_t cmd, uint32_t p1, uint32_t p2, uint32_t p3)
{
    standin_callf("DapiSpecialCommand(%u,%u,%u,%u,%u)", h, cmd, p1, p2, p3);
    return int32_t(standin_result("DapiSpecialCommand", 0));
}
int32_t DapiDIGetCounter(uint32_t h, uint32_t ch, uint32_t mode)
{
    standin_callf("DapiDIGetCounter(%u,%u,%u)", h, ch, mode);
    return int32_t(standin_result("DapiDIGetCounter", 0));
}

// Bound for completeness; the components do not call them.
#define DELIB_UNCALLED(name)                                                                                 \
    uint32_t name()                                                                                          \
    {                                                                                                        \
        standin_record(#name);                                                                               \
        return 0;                                                                                            \
    }
DELIB_UNCALLED(DapiScanModule)
DELIB_UNCALLED(DapiGetDELIBVersion)
DELIB_UNCALLED(DapiPing)
DELIB_UNCALLED(DapiWriteByte)
DELIB_UNCALLED(DapiWriteWord)
DELIB_UNCALLED(DapiWriteLong)
DELIB_UNCALLED(DapiReadByte)
DELIB_UNCALLED(DapiReadWord)
DELIB_UNCALLED(DapiReadLong)
DELIB_UNCALLED(DapiDIGetFF32)
DELIB_UNCALLED(DapiADGetMode)
DELIB_UNCALLED(DapiDAGetMode)
DELIB_UNCALLED(DapiStepperCommand)
DELIB_UNCALLED(DapiStepperCommandEx)
DELIB_UNCALLED(DapiStepperGetStatus)
}
