// Stand-in for the Universal Library: all 38 entries. The ones the drivers call record their call
// (board first, then their arguments) and return the status scripted under their name, by
// default 0 (no error). Read entries hand back the value scripted under "Name.<channel, bit or
// port type>" (cbCIn32: "cbCIn32.count"). cbGetBoardName names a board from the data scripted
// under "cbGetBoardName.<n>" and fails for a board without one, unless its status is scripted
// under that key too.

#include "tests/support/standin/standin_lib.h"

#include <cstdint>
#include <string>

namespace {

int32_t cbwStatus(const char* name) { return int32_t(standin_result(name, 0)); }

long long cbwWert(const char* name, long long sub, long long fallback)
{
    const std::string key = std::string(name) + "." + std::to_string(sub);
    return standin_result(key.c_str(), fallback);
}

} // namespace

extern "C" {

int32_t cbAIn(int32_t b, int32_t ch, int32_t range, uint16_t* raw)
{
    standin_callf("cbAIn(%d,%d,%d)", b, ch, range);
    *raw = uint16_t(cbwWert("cbAIn", ch, 0));
    return cbwStatus("cbAIn");
}
int32_t cbAOut(int32_t b, int32_t ch, int32_t range, int32_t raw)
{
    standin_callf("cbAOut(%d,%d,%d,%d)", b, ch, range, raw);
    return cbwStatus("cbAOut");
}
int32_t cbDConfigBit(int32_t b, int32_t type, int32_t bit, int32_t dir)
{
    standin_callf("cbDConfigBit(%d,%d,%d,%d)", b, type, bit, dir);
    return cbwStatus("cbDConfigBit");
}
int32_t cbDConfigPort(int32_t b, int32_t type, int32_t dir)
{
    standin_callf("cbDConfigPort(%d,%d,%d)", b, type, dir);
    return cbwStatus("cbDConfigPort");
}
int32_t cbDBitIn(int32_t b, int32_t type, int32_t bit, uint16_t* value)
{
    standin_callf("cbDBitIn(%d,%d,%d)", b, type, bit);
    *value = uint16_t(cbwWert("cbDBitIn", bit, 0));
    return cbwStatus("cbDBitIn");
}
int32_t cbDBitOut(int32_t b, int32_t type, int32_t bit, int32_t value)
{
    standin_callf("cbDBitOut(%d,%d,%d,%d)", b, type, bit, value);
    return cbwStatus("cbDBitOut");
}
int32_t cbDIn(int32_t b, int32_t type, uint16_t* value)
{
    standin_callf("cbDIn(%d,%d)", b, type);
    *value = uint16_t(cbwWert("cbDIn", type, 0));
    return cbwStatus("cbDIn");
}
int32_t cbDOut(int32_t b, int32_t type, int32_t value)
{
    standin_callf("cbDOut(%d,%d,%d)", b, type, value);
    return cbwStatus("cbDOut");
}
int32_t cbCIn32(int32_t b, int32_t counter, uint32_t* count)
{
    standin_callf("cbCIn32(%d,%d)", b, counter);
    *count = uint32_t(standin_result("cbCIn32.count", 0));
    return cbwStatus("cbCIn32");
}
int32_t cbCLoad32(int32_t b, int32_t reg, uint32_t value)
{
    standin_callf("cbCLoad32(%d,%d,%u)", b, reg, value);
    return cbwStatus("cbCLoad32");
}
int32_t cbGetBoardName(int32_t b, char* name)
{
    standin_callf("cbGetBoardName(%d)", b);
    const std::string key = "cbGetBoardName." + std::to_string(b);
    // At most 100 characters and the end zero fit the caller's buffer.
    const size_t n = standin_data(key.c_str(), name, 100);
    name[n < 100 ? n : 100] = 0;
    return int32_t(standin_result(key.c_str(), n > 0 ? 0 : 1));
}

// Bound for the other drivers of the library; not called by the ones tested here.
#define CBW_UNCALLED(name)                                                                                   \
    int32_t name()                                                                                           \
    {                                                                                                        \
        standin_record(#name);                                                                               \
        return 0;                                                                                            \
    }
CBW_UNCALLED(cbSetConfig)
CBW_UNCALLED(cbVIn)
CBW_UNCALLED(cbVOut)
CBW_UNCALLED(cbAInputMode)
CBW_UNCALLED(cbAChanInputMode)
CBW_UNCALLED(cbDIn32)
CBW_UNCALLED(cbDOut32)
CBW_UNCALLED(cbCIn)
CBW_UNCALLED(cbCLoad)
CBW_UNCALLED(cbCConfigScan)
CBW_UNCALLED(cbTIn)
CBW_UNCALLED(cbPulseOutStart)
CBW_UNCALLED(cbPulseOutStop)
CBW_UNCALLED(cbAInScan)
CBW_UNCALLED(cbTInScan)
CBW_UNCALLED(cbSetTrigger)
CBW_UNCALLED(cbDInScan)
CBW_UNCALLED(cbStopBackground)
CBW_UNCALLED(cbWinBufToArray)
CBW_UNCALLED(cbWinArrayToBuf)
CBW_UNCALLED(cbWinBufAlloc)
CBW_UNCALLED(cbWinBufFree)
CBW_UNCALLED(cbGetStatus)
CBW_UNCALLED(cbToEngUnits)
CBW_UNCALLED(cbFromEngUnits)
CBW_UNCALLED(cbGetErrMsg)
CBW_UNCALLED(cbFlashLED)
}
