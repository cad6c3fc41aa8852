// Stand-in for the ROBO Interface library. It owns one transfer area, which the test reads and
// writes through GetFtTransferAreaAddress as the library's background exchange would. The device
// count is scripted under "GetAnzFtUsbDevice" (default 1), the results of OpenFtUsbDevice and
// StartFtTransferArea under their names (default 0); "GetFtTransferAreaAddress" set to 1 hands
// out no area. Built with STANDIN_FTLIB_ALT the library has the other names of the device count
// and distance sensor entries (GetNumFtUsbDevice, SetDistanceSensorMode). With STANDIN_STILL it
// records nothing (benchmarks).

#include "tests/support/standin/standin_lib.h"

#include <cstdint>

namespace {

alignas(16) uint8_t ftArea[256];

#ifdef STANDIN_STILL
#define FT_CALL(...) ((void)0)
long long ftResult(const char*, long long fallback) { return fallback; }
#else
#define FT_CALL(...) standin_callf(__VA_ARGS__)
long long ftResult(const char* key, long long fallback) { return standin_result(key, fallback); }
#endif

uint32_t ftAnzahl()
{
    FT_CALL("GetAnzFtUsbDevice()");
    return uint32_t(ftResult("GetAnzFtUsbDevice", 1));
}

uint32_t ftAbstand(uintptr_t h, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f, uint32_t g)
{
    FT_CALL("SetDistanceSensorMode(%lu,%u,%u,%u,%u,%u,%u,%u)", (unsigned long)h, a, b, c, d, e, f, g);
    return 0;
}

} // namespace

extern "C" {

uint32_t InitFtLib()
{
    FT_CALL("InitFtLib()");
    return 0;
}
uint32_t InitFtUsbDeviceList()
{
    FT_CALL("InitFtUsbDeviceList()");
    return 0;
}
#ifndef STANDIN_FTLIB_ALT
uint32_t GetAnzFtUsbDevice() { return ftAnzahl(); }
uint32_t SetFtDistanceSensorMode(uintptr_t h, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                                 uint32_t g)
{
    return ftAbstand(h, a, b, c, d, e, f, g);
}
#else
uint32_t GetNumFtUsbDevice() { return ftAnzahl(); }
uint32_t SetDistanceSensorMode(uintptr_t h, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                               uint32_t g)
{
    return ftAbstand(h, a, b, c, d, e, f, g);
}
#endif
// Handles are the index + 100.
uintptr_t GetFtUsbDeviceHandle(uint8_t index)
{
    FT_CALL("GetFtUsbDeviceHandle(%u)", unsigned(index));
    return uintptr_t(index) + 100;
}
const char* GetFtLongNameStrg(uintptr_t h)
{
    FT_CALL("GetFtLongNameStrg(%lu)", (unsigned long)h);
    return h == 100 ? "ROBO Interface SN:4711" : "ROBO I/O Extension";
}
uint32_t OpenFtUsbDevice(uintptr_t h)
{
    FT_CALL("OpenFtUsbDevice(%lu)", (unsigned long)h);
    return uint32_t(ftResult("OpenFtUsbDevice", 0));
}
uint32_t StartFtTransferArea(uintptr_t h, void* notify)
{
    FT_CALL("StartFtTransferArea(%lu,%d)", (unsigned long)h, notify ? 1 : 0);
    return uint32_t(ftResult("StartFtTransferArea", 0));
}
void* GetFtTransferAreaAddress(uintptr_t h)
{
    FT_CALL("GetFtTransferAreaAddress(%lu)", (unsigned long)h);
    return ftResult("GetFtTransferAreaAddress", 0) ? nullptr : ftArea;
}
uint32_t StopFtTransferArea(uintptr_t h)
{
    FT_CALL("StopFtTransferArea(%lu)", (unsigned long)h);
    return 0;
}
uint32_t CloseFtDevice(uintptr_t h)
{
    FT_CALL("CloseFtDevice(%lu)", (unsigned long)h);
    return 0;
}
}
