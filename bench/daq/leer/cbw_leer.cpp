// A Universal Library that answers every call at once and changes nothing: what a box's step
// costs the pass is then the driver's own work.

#include <cstdint>

extern "C" {

int32_t cbAIn(int32_t, int32_t, int32_t, uint16_t* raw)
{
    *raw = 2048;
    return 0;
}
int32_t cbAOut(int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t cbVIn(int32_t, int32_t, int32_t, float* value, int32_t)
{
    *value = 1.5f;
    return 0;
}
int32_t cbTIn(int32_t, int32_t, int32_t, float* value, int32_t)
{
    *value = 21.5f;
    return 0;
}
int32_t cbSetConfig(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t cbDConfigBit(int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t cbDConfigPort(int32_t, int32_t, int32_t) { return 0; }
int32_t cbDBitIn(int32_t, int32_t, int32_t bit, uint16_t* value)
{
    *value = uint16_t(bit & 1);
    return 0;
}
int32_t cbDBitOut(int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t cbDIn(int32_t, int32_t, uint16_t* value)
{
    *value = 0x5A;
    return 0;
}
int32_t cbDOut(int32_t, int32_t, int32_t) { return 0; }
int32_t cbCIn32(int32_t, int32_t, uint32_t* count)
{
    *count = 7;
    return 0;
}
int32_t cbCLoad32(int32_t, int32_t, uint32_t) { return 0; }
int32_t cbToEngUnits(int32_t, int32_t, int32_t, float* value)
{
    *value = 0.0f;
    return 0;
}
int32_t cbFromEngUnits(int32_t, int32_t, float, uint16_t* raw)
{
    *raw = 0;
    return 0;
}
int32_t cbGetBoardName(int32_t, char* name)
{
    name[0] = 0;
    return 1; // no board is named
}

#define CBW_LEER(name)                                                                                       \
    int32_t name() { return 0; }
CBW_LEER(cbVOut)
CBW_LEER(cbAInputMode)
CBW_LEER(cbAChanInputMode)
CBW_LEER(cbDIn32)
CBW_LEER(cbDOut32)
CBW_LEER(cbCIn)
CBW_LEER(cbCLoad)
CBW_LEER(cbCConfigScan)
CBW_LEER(cbPulseOutStart)
CBW_LEER(cbPulseOutStop)
CBW_LEER(cbAInScan)
CBW_LEER(cbTInScan)
CBW_LEER(cbSetTrigger)
CBW_LEER(cbDInScan)
CBW_LEER(cbStopBackground)
CBW_LEER(cbWinBufToArray)
CBW_LEER(cbWinArrayToBuf)
CBW_LEER(cbWinBufAlloc)
CBW_LEER(cbWinBufFree)
CBW_LEER(cbGetStatus)
CBW_LEER(cbGetErrMsg)
CBW_LEER(cbFlashLED)
}
