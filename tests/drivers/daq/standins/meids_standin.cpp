// Stand-in for the ME-iDS library: a card with sub-devices as the test scripts them. Counts and
// codes come from the results "meQueryNumberDevices.count" (1), "meQueryNumberSubdevices.count"
// (1), "meQuerySubdeviceType.<s>" (analog input) and ".<s>.sub", "meQueryNumberChannels.<s>" (8),
// "meQuerySubdeviceCaps.<s>" (0), "meQueryNumberRanges.count" (4), "meQueryInfoDevice.bus"
// (0x1a0001). Range r spans -10/(r+1) .. 10/(r+1) V with 65535 raw steps. meIOSingle records
// its requests as "channel:direction:value" and fills an input request with
// "meIOSingle.<channel>" and its error with "meIOSingle.error.<channel>". Every entry returns the
// code scripted under its name (0). Built with STANDIN_QUIET the exchange records nothing (the
// benchmark measures the driver, not the record); with STANDIN_PARTIAL it lacks meIOResetSubdevice.

#include "tests/support/standin/standin_lib.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int32_t idsCode(const char* name) { return int32_t(standin_result(name, 0)); }

// A fallback given here holds only while nothing is scripted under the key; the count and type
// queries rely on this to describe a usable card without any setup.
long long idsWert(const std::string& key, long long fallback) { return standin_result(key.c_str(), fallback); }

// Builds the key for one sub-device or channel: "meQueryNumberChannels" with 2 gives
// "meQueryNumberChannels.2".
std::string idsKey(const char* name, int32_t s) { return std::string(name) + "." + std::to_string(s); }

// The caller passes an array of these across the C interface, so field order and the eight 32-bit
// widths must match its own structure. A mismatch would compile and shift every later request.
struct Request {
    int32_t device, subdevice, channel, direction, value, timeout, flags, error;
};

} // namespace

extern "C" {

int32_t meOpen(int32_t flags)
{
    standin_callf("meOpen(%d)", flags);
    return idsCode("meOpen");
}
// Like the other queries, this sets its output before returning the code, so a scripted error
// still leaves a defined count. The call is not recorded.
int32_t meQueryNumberDevices(int32_t* n)
{
    *n = int32_t(idsWert("meQueryNumberDevices.count", 1));
    return idsCode("meQueryNumberDevices");
}
int32_t meQueryNameDevice(int32_t d, char* name, int32_t size)
{
    char text[64];
    std::snprintf(text, sizeof text, "ME-STANDIN %d", d);
    // strncpy fills the rest of the buffer with zeros, so name must really have size bytes.
    std::strncpy(name, text, size_t(size));
    return 0;
}
int32_t meQueryNumberSubdevices(int32_t, int32_t* n)
{
    *n = int32_t(idsWert("meQueryNumberSubdevices.count", 1));
    return idsCode("meQueryNumberSubdevices");
}
int32_t meQuerySubdeviceType(int32_t, int32_t s, int32_t* type, int32_t* sub)
{
    *type = int32_t(idsWert(idsKey("meQuerySubdeviceType", s), 0x180002));
    *sub = int32_t(idsWert(idsKey("meQuerySubdeviceType", s) + ".sub", 0));
    return idsCode("meQuerySubdeviceType");
}
int32_t meQueryNumberChannels(int32_t, int32_t s, int32_t* n)
{
    *n = int32_t(idsWert(idsKey("meQueryNumberChannels", s), 8));
    return idsCode("meQueryNumberChannels");
}
int32_t meQuerySubdeviceCaps(int32_t, int32_t s, int32_t* caps)
{
    *caps = int32_t(idsWert(idsKey("meQuerySubdeviceCaps", s), 0));
    return idsCode("meQuerySubdeviceCaps");
}
int32_t meQueryNumberRanges(int32_t, int32_t, int32_t, int32_t* n)
{
    *n = int32_t(idsWert("meQueryNumberRanges.count", 4));
    return idsCode("meQueryNumberRanges");
}
// Range 0 gives -10 to 10 V, range 3 gives -2.5 to 2.5 V. The index is not compared with the
// scripted number of ranges.
int32_t meQueryRangeInfo(int32_t, int32_t, int32_t r, int32_t* unit, double* min, double* max, int32_t* maxData)
{
    *unit = 0x170001;
    *min = -10.0 / (r + 1);
    *max = 10.0 / (r + 1);
    *maxData = 65535;
    return idsCode("meQueryRangeInfo");
}
int32_t meQueryInfoDevice(int32_t, int32_t* vendor, int32_t* device, int32_t* serial, int32_t* bus, int32_t* busNo,
                          int32_t* devNo, int32_t* funcNo, int32_t* plugged)
{
    *vendor = 0x1402;
    *device = 1;
    *serial = 1;
    *bus = int32_t(idsWert("meQueryInfoDevice.bus", 0x1a0001));
    *busNo = *devNo = *funcNo = 0;
    *plugged = 1;
    return idsCode("meQueryInfoDevice");
}
int32_t meIOSingleConfig(int32_t d, int32_t s, int32_t ch, int32_t config, int32_t ref, int32_t trigChan,
                         int32_t trigType, int32_t trigEdge, int32_t flags)
{
    standin_callf("meIOSingleConfig(%d,%d,%d,0x%x,0x%x,0x%x,0x%x,%d,%d)", d, s, ch, config, ref, trigChan, trigType,
                  trigEdge, flags);
    // A code scripted for the channel wins over the general one. The key leaves out the
    // sub-device, so channel 3 answers alike on all of them.
    return int32_t(idsWert(idsKey("meIOSingleConfig", ch), idsCode("meIOSingleConfig")));
}
int32_t meIOSingle(Request* list, int32_t count, int32_t flags)
{
#ifndef STANDIN_QUIET
    // The whole exchange becomes one record entry, built before any input is filled in, so an
    // input shows the value the caller passed. An input on channel 0 and an output of 5 on channel
    // 1 give "meIOSingle(2,0) 0:in:0 1:out:5".
    std::string text = "meIOSingle(" + std::to_string(count) + "," + std::to_string(flags) + ")";
    for (int32_t i = 0; i < count; ++i) {
        const Request& r = list[i];
        char item[64];
        std::snprintf(item, sizeof item, " %d:%s:%d", r.channel, r.direction == 0xf0002 ? "out" : "in", r.value);
        text += item;
    }
    standin_record(text.c_str());
    for (int32_t i = 0; i < count; ++i) {
        Request& r = list[i];
        if (r.direction != 0xf0002)
            r.value = int32_t(idsWert(idsKey("meIOSingle", r.channel), 0));
        // Written for outputs too, which clears an old error. It does not affect the return code:
        // a failing channel alone still returns 0.
        r.error = int32_t(idsWert("meIOSingle.error." + std::to_string(r.channel), 0));
    }
    return idsCode("meIOSingle");
#else
    (void)flags;
    // Channel 3 reads 3000; the error fields stay as the caller left them.
    for (int32_t i = 0; i < count; ++i)
        if (list[i].direction != 0xf0002)
            list[i].value = 1000 * list[i].channel;
    return 0;
#endif
}
#ifndef STANDIN_PARTIAL
int32_t meIOResetSubdevice(int32_t d, int32_t s, int32_t flags)
{
    standin_callf("meIOResetSubdevice(%d,%d,%d)", d, s, flags);
    return idsCode("meIOResetSubdevice");
}
#endif
// Scales linearly and rounds halves away from zero: 0 V in -10 to 10 V is 32767.5, hence 32768.
// Nothing is clamped, so 30 V yields 131070. An empty or reversed range yields 0.
int32_t meUtilityPhysicalToDigital(double min, double max, int32_t maxData, double phys, int32_t* digital)
{
    *digital = max > min ? int32_t(std::lround((phys - min) / (max - min) * maxData)) : 0;
    return 0;
}
// The inverse scaling, computed in double so the product cannot overflow an integer: 32768 comes
// back as about 0.00015 V, not exactly 0. A maxData of 0 yields min instead of a division by zero.
int32_t meUtilityDigitalToPhysical(double min, double max, int32_t maxData, int32_t digital, int32_t, double,
                                   double* phys)
{
    *phys = maxData > 0 ? min + (max - min) * digital / maxData : min;
    return 0;
}
}
