// A Universal Library that answers every call at once and changes nothing: what a box's step
// costs the pass is then the driver's own work.

#include <cstddef>
#include <cstdint>

extern "C" {

// Answers the driver's calls with fixed values and no waiting, so repeated steps see the same
// readings. The calls around scans are the exception: they share the single record leerScan, which
// a background start fills, status queries advance, a stop halts and freeing its buffer clears.
// One background scan can therefore be tracked at a time, and a second start replaces the first.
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
// Odd bits read 1 and even bits 0, so bit 5 gives 1 and bit 4 gives 0.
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

// Scans: a buffer of the size asked for; a background scan runs until it is stopped and moves
// its index on by two samples per status query, wrapping at the buffer's end.
struct LeerScan {
    // Borrowed from cbWinBufAlloc's caller, who releases it through cbWinBufFree.
    uint16_t* puffer = nullptr;
    int32_t count = 0;
    int32_t index = 0;
    bool laeuft = false;
};
LeerScan leerScan;

void* cbWinBufAlloc(int32_t count)
{
    if (count <= 0)
        return nullptr;
    auto* p = new uint16_t[size_t(count)];
    // The ramp stays within 0 to 4095: sample 110 is 4070, and sample 111 wraps from 4107 to 11.
    for (int32_t i = 0; i < count; ++i)
        p[i] = uint16_t((i * 37) & 0xFFF);
    return p;
}
int32_t cbWinBufFree(void* h)
{
    // Forgetting the buffer here keeps later status queries from reporting a scan on freed memory.
    if (h == leerScan.puffer)
        leerScan = LeerScan{};
    delete[] static_cast<uint16_t*>(h);
    return 0;
}
// The caller has to keep first + count within the allocated size, as the buffer carries no length.
int32_t cbWinBufToArray(void* h, uint16_t* array, int32_t first, int32_t count)
{
    const auto* p = static_cast<const uint16_t*>(h);
    for (int32_t i = 0; i < count; ++i)
        array[i] = p[first + i];
    return 0;
}
int32_t cbAInScan(int32_t, int32_t, int32_t, int32_t count, int32_t*, int32_t, void* h, int32_t options)
{
    // A foreground scan has nothing left to do, because the samples were written when the buffer
    // was allocated.
    if (options & 1)
        leerScan = LeerScan{static_cast<uint16_t*>(h), count, 0, true};
    return 0;
}
int32_t cbStopBackground(int32_t, int32_t)
{
    leerScan.laeuft = false;
    return 0;
}
int32_t cbGetStatus(int32_t, int16_t* status, int32_t* count, int32_t* index, int32_t)
{
    *status = leerScan.laeuft ? 1 : 0;
    if (leerScan.laeuft) {
        // With 100,000 samples, index 99998 moves on to 0. When no scan runs, the caller's index
        // is left untouched; count is 0 either way, so progress shows in the index alone.
        leerScan.index = (leerScan.index + 2) % leerScan.count;
        *index = leerScan.index;
    }
    *count = 0;
    return 0;
}

// These functions take no parameters and write nothing back, so a caller's output variables keep
// their earlier values.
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
CBW_LEER(cbTInScan)
CBW_LEER(cbSetTrigger)
CBW_LEER(cbDInScan)
CBW_LEER(cbWinArrayToBuf)
CBW_LEER(cbGetErrMsg)
CBW_LEER(cbFlashLED)
}
