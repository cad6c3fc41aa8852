// Stand-in for the D2XX library. The connected devices are the lines of the data "devices"
// (their descriptions, in index order); "FT_ListDevices.count" overrides the count it reports.
// Every entry records its call and returns the status scripted under its name, by default 0
// (success). A device opened by FT_Open gets the handle 0x1000 + its index. Built with
// STANDIN_PARTIAL it lacks FT_CyclePort.

#include "tests/support/standin/standin_lib.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t ftStatus(const char* name) { return uint32_t(standin_result(name, 0)); }

std::vector<std::string> ftDevices()
{
    std::string all(standin_data("devices", nullptr, 0), '\0');
    standin_data("devices", all.data(), all.size());
    std::vector<std::string> list;
    if (all.empty())
        return list;
    size_t from = 0;
    for (;;) {
        const size_t nl = all.find('\n', from);
        list.push_back(all.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos)
            return list;
        from = nl + 1;
    }
}

unsigned long ftHandle(void* h) { return (unsigned long)(uintptr_t)h; }

} // namespace

extern "C" {

uint32_t FT_ListDevices(void* arg1, void* arg2, uint32_t flags)
{
    const std::vector<std::string> devices = ftDevices();
    if (flags == 0x80000000u) {
        standin_record("FT_ListDevices(count)");
        *static_cast<uint32_t*>(arg1) = uint32_t(standin_result("FT_ListDevices.count", (long long)devices.size()));
    } else if (flags == 0x40000002u) {
        const size_t index = size_t(uintptr_t(arg1));
        standin_callf("FT_ListDevices(%zu)", index);
        if (index < devices.size()) // 64 bytes at most, the zero included when it fits
            std::memcpy(arg2, devices[index].c_str(), devices[index].size() < 64 ? devices[index].size() + 1 : 64);
    } else {
        standin_callf("FT_ListDevices(flags=%x)", flags);
    }
    return ftStatus("FT_ListDevices");
}
uint32_t FT_Open(int32_t index, void** handle)
{
    standin_callf("FT_Open(%d)", index);
    const uint32_t s = ftStatus("FT_Open");
    if (s == 0)
        *handle = reinterpret_cast<void*>(uintptr_t(0x1000 + index));
    return s;
}
uint32_t FT_Close(void* h)
{
    standin_callf("FT_Close(%lx)", ftHandle(h));
    return ftStatus("FT_Close");
}
uint32_t FT_ResetDevice(void* h)
{
    standin_callf("FT_ResetDevice(%lx)", ftHandle(h));
    return ftStatus("FT_ResetDevice");
}
uint32_t FT_SetBaudRate(void* h, uint32_t baud)
{
    standin_callf("FT_SetBaudRate(%lx,%u)", ftHandle(h), baud);
    return ftStatus("FT_SetBaudRate");
}
uint32_t FT_SetDataCharacteristics(void* h, uint8_t wordLength, uint8_t stopBits, uint8_t parity)
{
    standin_callf("FT_SetDataCharacteristics(%lx,%u,%u,%u)", ftHandle(h), wordLength, stopBits, parity);
    return ftStatus("FT_SetDataCharacteristics");
}
uint32_t FT_SetFlowControl(void* h, uint16_t flow, uint8_t xon, uint8_t xoff)
{
    standin_callf("FT_SetFlowControl(%lx,%u,%u,%u)", ftHandle(h), flow, xon, xoff);
    return ftStatus("FT_SetFlowControl");
}
uint32_t FT_SetTimeouts(void* h, uint32_t readMs, uint32_t writeMs)
{
    standin_callf("FT_SetTimeouts(%lx,%u,%u)", ftHandle(h), readMs, writeMs);
    return ftStatus("FT_SetTimeouts");
}
uint32_t FT_Purge(void* h, uint32_t mask)
{
    standin_callf("FT_Purge(%lx,%u)", ftHandle(h), mask);
    return ftStatus("FT_Purge");
}
uint32_t FT_SetBitMode(void* h, uint8_t mask, uint8_t mode)
{
    standin_callf("FT_SetBitMode(%lx,%u,%u)", ftHandle(h), mask, mode);
    return ftStatus("FT_SetBitMode");
}
uint32_t FT_Write(void* h, void* data, uint32_t count, uint32_t* written)
{
    standin_callf("FT_Write(%lx,%u,%s)", ftHandle(h), count, standin_hex(data, count).c_str());
    *written = uint32_t(standin_result("FT_Write.written", count));
    return ftStatus("FT_Write");
}
uint32_t FT_Read(void* h, void* buffer, uint32_t count, uint32_t* read)
{
    standin_callf("FT_Read(%lx,%u)", ftHandle(h), count);
    const size_t all = standin_data("FT_Read", buffer, count);
    *read = uint32_t(all < count ? all : count);
    return ftStatus("FT_Read");
}

// Bound by the drivers' binding but called by none: they only record that they were called.
#define FT_STANDIN_STUB(name)                                                                       \
    uint32_t name(void)                                                                             \
    {                                                                                               \
        standin_record(#name "()");                                                                 \
        return ftStatus(#name);                                                                     \
    }
FT_STANDIN_STUB(FT_OpenEx)
FT_STANDIN_STUB(FT_SetDivisor)
FT_STANDIN_STUB(FT_SetDtr)
FT_STANDIN_STUB(FT_ClrDtr)
FT_STANDIN_STUB(FT_SetRts)
FT_STANDIN_STUB(FT_ClrRts)
FT_STANDIN_STUB(FT_GetModemStatus)
FT_STANDIN_STUB(FT_SetChars)
FT_STANDIN_STUB(FT_GetQueueStatus)
FT_STANDIN_STUB(FT_SetBreakOn)
FT_STANDIN_STUB(FT_SetBreakOff)
FT_STANDIN_STUB(FT_GetStatus)
FT_STANDIN_STUB(FT_SetEventNotification)
FT_STANDIN_STUB(FT_GetDeviceInfo)
FT_STANDIN_STUB(FT_SetResetPipeRetryCount)
FT_STANDIN_STUB(FT_StopInTask)
FT_STANDIN_STUB(FT_RestartInTask)
FT_STANDIN_STUB(FT_ResetPort)
#ifndef STANDIN_PARTIAL
FT_STANDIN_STUB(FT_CyclePort)
#endif
FT_STANDIN_STUB(FT_CreateDeviceInfoList)
FT_STANDIN_STUB(FT_GetDeviceInfoList)
FT_STANDIN_STUB(FT_GetDeviceInfoDetail)
FT_STANDIN_STUB(FT_GetDriverVersion)
FT_STANDIN_STUB(FT_GetLibraryVersion)
FT_STANDIN_STUB(FT_EE_Read)
FT_STANDIN_STUB(FT_EE_Program)
FT_STANDIN_STUB(FT_ReadEE)
FT_STANDIN_STUB(FT_WriteEE)
FT_STANDIN_STUB(FT_EraseEE)
FT_STANDIN_STUB(FT_EE_UARead)
FT_STANDIN_STUB(FT_EE_UAWrite)
FT_STANDIN_STUB(FT_EE_UASize)
FT_STANDIN_STUB(FT_GetLatencyTimer)
FT_STANDIN_STUB(FT_SetLatencyTimer)
FT_STANDIN_STUB(FT_GetBitMode)
FT_STANDIN_STUB(FT_SetUSBParameters)
}
