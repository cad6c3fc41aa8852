// Stand-in for the D2XX library. The connected devices are the lines of the data "devices"
// (their descriptions, in index order) and "serials" (their serial numbers);
// "FT_ListDevices.count" overrides the count it reports. Every entry records its call and returns
// the status scripted under its name, by default 0 (success). A device opened by FT_Open or
// FT_OpenEx gets the handle 0x1000 + its index. What a device sends waits in the queue "rx.<handle
// in hex>" (a test's device fake answers the recorded writes there); FT_Read takes from it, FT_Purge of
// the receive side empties it.
// While the result "unplugged" is set, no device is listed or opened and every call on a handle
// fails with FT_IO_ERROR (4). "replugs" counts the times the devices were plugged in anew: a
// handle opened before the last of them is dead, as the driver's is after a replug, and its calls
// fail the same way. Built with STANDIN_PARTIAL it lacks FT_CyclePort.

#include "tests/support/standin/standin_lib.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

bool ftUnplugged() { return standin_result("unplugged", 0) != 0; }

long long ftReplugs() { return standin_result("replugs", 0); }

// The replug count each open handle was opened under.
std::map<unsigned long, long long>& ftOffen()
{
    static std::map<unsigned long, long long> offen;
    return offen;
}

void ftGeoeffnet(void* h) { ftOffen()[(unsigned long)(uintptr_t)h] = ftReplugs(); }

bool ftTot(void* h)
{
    const auto it = ftOffen().find((unsigned long)(uintptr_t)h);
    return it != ftOffen().end() && it->second != ftReplugs();
}

// A call on a handle: the scripted status, FT_IO_ERROR while the device is unplugged or when the
// handle is of before a replug.
uint32_t ftStatus(const char* name, void* h)
{
    return ftUnplugged() || ftTot(h) ? 4u : uint32_t(standin_result(name, 0));
}

std::vector<std::string> ftLines(const char* key)
{
    std::string all(standin_data(key, nullptr, 0), '\0');
    standin_data(key, all.data(), all.size());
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

std::vector<std::string> ftDevices() { return ftUnplugged() ? std::vector<std::string>{} : ftLines("devices"); }

std::string rxKey(void* h)
{
    char key[40];
    std::snprintf(key, sizeof key, "rx.%lx", (unsigned long)(uintptr_t)h);
    return key;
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
    } else if (flags == 0x40000002u || flags == 0x40000001u) {
        const size_t index = size_t(uintptr_t(arg1));
        const bool serial = flags == 0x40000001u;
        standin_callf(serial ? "FT_ListDevices(%zu,serial)" : "FT_ListDevices(%zu)", index);
        const std::vector<std::string> texts = serial ? ftLines("serials") : devices;
        if (index < devices.size() && index < texts.size()) // 64 bytes at most, the zero included when it fits
            std::memcpy(arg2, texts[index].c_str(), texts[index].size() < 64 ? texts[index].size() + 1 : 64);
    } else {
        standin_callf("FT_ListDevices(flags=%x)", flags);
    }
    return uint32_t(standin_result("FT_ListDevices", 0)); // an unplugged device is just not listed
}
uint32_t FT_Open(int32_t index, void** handle)
{
    standin_callf("FT_Open(%d)", index);
    const uint32_t s = index >= 0 && size_t(index) < ftDevices().size() && !ftUnplugged()
                           ? uint32_t(standin_result("FT_Open", 0))
                           : 2u;
    if (s == 0) {
        *handle = reinterpret_cast<void*>(uintptr_t(0x1000 + index));
        ftGeoeffnet(*handle);
    }
    return s;
}
// Only the serial-number form (flags 1).
uint32_t FT_OpenEx(void* arg, uint32_t flags, void** handle)
{
    const std::string wanted = flags == 1 && arg ? static_cast<const char*>(arg) : "";
    standin_callf("FT_OpenEx(%s,%u)", wanted.c_str(), flags);
    const std::vector<std::string> serials = ftLines("serials");
    const size_t present = ftDevices().size();
    for (size_t i = 0; i < serials.size() && i < present; ++i)
        if (!wanted.empty() && serials[i] == wanted) {
            const uint32_t s = ftUnplugged() ? 2u : uint32_t(standin_result("FT_OpenEx", 0));
            if (s == 0) {
                *handle = reinterpret_cast<void*>(uintptr_t(0x1000 + i));
                ftGeoeffnet(*handle);
            }
            return s;
        }
    return 2; // FT_DEVICE_NOT_FOUND
}
uint32_t FT_Close(void* h)
{
    standin_callf("FT_Close(%lx)", ftHandle(h));
    return ftStatus("FT_Close", h);
}
uint32_t FT_ResetDevice(void* h)
{
    standin_callf("FT_ResetDevice(%lx)", ftHandle(h));
    return ftStatus("FT_ResetDevice", h);
}
uint32_t FT_SetBaudRate(void* h, uint32_t baud)
{
    standin_callf("FT_SetBaudRate(%lx,%u)", ftHandle(h), baud);
    return ftStatus("FT_SetBaudRate", h);
}
uint32_t FT_SetDataCharacteristics(void* h, uint8_t wordLength, uint8_t stopBits, uint8_t parity)
{
    standin_callf("FT_SetDataCharacteristics(%lx,%u,%u,%u)", ftHandle(h), wordLength, stopBits, parity);
    return ftStatus("FT_SetDataCharacteristics", h);
}
uint32_t FT_SetFlowControl(void* h, uint16_t flow, uint8_t xon, uint8_t xoff)
{
    standin_callf("FT_SetFlowControl(%lx,%u,%u,%u)", ftHandle(h), flow, xon, xoff);
    return ftStatus("FT_SetFlowControl", h);
}
uint32_t FT_SetTimeouts(void* h, uint32_t readMs, uint32_t writeMs)
{
    standin_callf("FT_SetTimeouts(%lx,%u,%u)", ftHandle(h), readMs, writeMs);
    return ftStatus("FT_SetTimeouts", h);
}
uint32_t FT_Purge(void* h, uint32_t mask)
{
    standin_callf("FT_Purge(%lx,%u)", ftHandle(h), mask);
    const uint32_t s = ftStatus("FT_Purge", h);
    if (s == 0 && (mask & 1)) { // FT_PURGE_RX: what the device sent and nobody read is gone
        std::string weg(standin_data(rxKey(h).c_str(), nullptr, 0), '\0');
        standin_take(rxKey(h).c_str(), weg.data(), weg.size());
    }
    return s;
}
uint32_t FT_SetBitMode(void* h, uint8_t mask, uint8_t mode)
{
    standin_callf("FT_SetBitMode(%lx,%u,%u)", ftHandle(h), mask, mode);
    return ftStatus("FT_SetBitMode", h);
}
uint32_t FT_Write(void* h, void* data, uint32_t count, uint32_t* written)
{
    const uint32_t s = ftStatus("FT_Write", h);
    *written = s == 0 ? uint32_t(standin_result("FT_Write.written", count)) : 0;
    // Recorded once the outcome is known: a device fake answers only what went out.
    standin_callf(s == 0 ? "FT_Write(%lx,%u,%s)" : "FT_Write(%lx,%u,%s)=fail", ftHandle(h), count,
                  standin_hex(data, count).c_str());
    return s;
}
uint32_t FT_Read(void* h, void* buffer, uint32_t count, uint32_t* read)
{
    standin_callf("FT_Read(%lx,%u)", ftHandle(h), count);
    const uint32_t s = ftStatus("FT_Read", h);
    *read = s == 0 ? uint32_t(standin_take(rxKey(h).c_str(), buffer, count)) : 0;
    return s;
}
uint32_t FT_GetQueueStatus(void* h, uint32_t* waiting)
{
    const uint32_t s = ftStatus("FT_GetQueueStatus", h);
    *waiting = s == 0 ? uint32_t(standin_data(rxKey(h).c_str(), nullptr, 0)) : 0;
    return s;
}
uint32_t FT_SetChars(void* h, uint8_t event, uint8_t eventOn, uint8_t error, uint8_t errorOn)
{
    standin_callf("FT_SetChars(%lx,%u,%u,%u,%u)", ftHandle(h), event, eventOn, error, errorOn);
    return ftStatus("FT_SetChars", h);
}

// Bound by the drivers' binding but called by none: they only record that they were called.
#define FT_STANDIN_STUB(name)                                                                       \
    uint32_t name(void)                                                                             \
    {                                                                                               \
        standin_record(#name "()");                                                                 \
        return ftUnplugged() ? 4u : uint32_t(standin_result(#name, 0));                             \
    }
FT_STANDIN_STUB(FT_SetDivisor)
FT_STANDIN_STUB(FT_SetDtr)
FT_STANDIN_STUB(FT_ClrDtr)
FT_STANDIN_STUB(FT_SetRts)
FT_STANDIN_STUB(FT_ClrRts)
FT_STANDIN_STUB(FT_GetModemStatus)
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
