// Stand-in for the CP2110 HID-to-UART library. The chips: "HidUart_GetNumDevices.count" of
// them, product string i under "HidUart_GetString.<i>". Open hands out index + 1 as the handle
// unless "HidUart_Open" scripts a failure. Read takes what the chip received from the stream
// under "HidUart_Read" (consumed as read) and says it timed out (0x12) when that was less than
// asked for; a scripted "HidUart_Read" status other than 0 fails every read, as an unplugged chip
// does. Built with STANDIN_PARTIAL it lacks HidUart_SetTimeouts.

#include "tests/support/standin/standin_lib.h"

#include <cstdint>

extern "C" {

int32_t HidUart_GetNumDevices(uint32_t* count, uint16_t vid, uint16_t pid)
{
    standin_callf("HidUart_GetNumDevices(%04x,%04x)", vid, pid);
    *count = uint32_t(standin_result("HidUart_GetNumDevices.count", 0));
    return 0;
}
int32_t HidUart_GetString(uint32_t index, uint16_t vid, uint16_t pid, char* buffer, uint32_t option)
{
    standin_callf("HidUart_GetString(%u,%04x,%04x,%u)", index, vid, pid, option);
    char key[64];
    std::snprintf(key, sizeof key, "HidUart_GetString.%u", index);
    const size_t n = standin_data(key, buffer, 259);
    buffer[n < 259 ? n : 259] = 0;
    return 0;
}
int32_t HidUart_Open(void** device, uint32_t index, uint16_t vid, uint16_t pid)
{
    standin_callf("HidUart_Open(%u,%04x,%04x)", index, vid, pid);
    const int32_t st = int32_t(standin_result("HidUart_Open", 0));
    if (st == 0)
        *device = reinterpret_cast<void*>(uintptr_t(index) + 1);
    return st;
}
int32_t HidUart_Close(void* device)
{
    standin_callf("HidUart_Close(%u)", unsigned(uintptr_t(device)));
    return 0;
}
int32_t HidUart_FlushBuffers(void* device, int32_t tx, int32_t rx)
{
    standin_callf("HidUart_FlushBuffers(%u,%d,%d)", unsigned(uintptr_t(device)), tx, rx);
    return int32_t(standin_result("HidUart_FlushBuffers", 0));
}
int32_t HidUart_SetUartConfig(void* device, uint32_t baud, uint8_t data, uint8_t parity, uint8_t stop, uint8_t flow)
{
    standin_callf("HidUart_SetUartConfig(%u,%u,%u,%u,%u,%u)", unsigned(uintptr_t(device)), baud, data, parity, stop, flow);
    return 0;
}
#ifndef STANDIN_PARTIAL
int32_t HidUart_SetTimeouts(void* device, uint32_t readMs, uint32_t writeMs)
{
    standin_callf("HidUart_SetTimeouts(%u,%u,%u)", unsigned(uintptr_t(device)), readMs, writeMs);
    return 0;
}
#endif
int32_t HidUart_Write(void* device, const uint8_t* buffer, uint32_t count, uint32_t* written)
{
    standin_callf("HidUart_Write(%u,%s)", unsigned(uintptr_t(device)), standin_hex(buffer, count).c_str());
    const int32_t st = int32_t(standin_result("HidUart_Write", 0));
    *written = st == 0 ? count : 0;
    return st;
}
int32_t HidUart_Read(void* device, uint8_t* buffer, uint32_t wanted, uint32_t* read)
{
    standin_callf("HidUart_Read(%u,%u)", unsigned(uintptr_t(device)), wanted);
    const int32_t st = int32_t(standin_result("HidUart_Read", 0));
    *read = 0;
    if (st != 0)
        return st;
    *read = uint32_t(standin_take("HidUart_Read", buffer, wanted));
    return *read < wanted ? 0x12 : 0;
}
}
