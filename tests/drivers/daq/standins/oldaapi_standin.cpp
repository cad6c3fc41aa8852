// Stand-in for the Open Layers library: every entry records its call and returns the code
// scripted under its name (default 0). olDaEnumBoards reports the boards named in the data
// "olDaEnumBoards.names" (one per line), then as many more "BOARD<n>" as the result
// "olDaEnumBoards.extra" says, and stops when the callback asks. The board opens as handle 1,
// its subsystem as handle 2 (none when "olDaGetDASS.null" is 1). Read entries hand back
// "olDaGetSingleValue.<channel>", "olDaReadEvents.count", "olDaGetResolution.value" (16),
// "olDaGetEncoding.value" (200), "olDaGetChannelRange.max/.min" and "olDaGetRange.max/.min" in
// volts. Built with STANDIN_PARTIAL it lacks olDaStop.

#include "tests/support/standin/standin_lib.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Scripted results are wide signed numbers and are cut to 32 bits here, so a script of -1 comes
// back as 4294967295. The key is the bare entry name. Values that an entry hands out through
// pointers use a suffixed key instead, so a status and a value can be scripted independently.
uint32_t olCode(const char* name) { return uint32_t(standin_result(name, 0)); }

// Takes a std::string so that callers can build a key from parts, such as an entry name plus a
// channel number. The pointer from c_str() is valid only for the duration of the lookup.
long long olWert(const std::string& key, long long fallback) { return standin_result(key.c_str(), fallback); }

} // namespace

extern "C" {

using OlEnumProc = int32_t (*)(const char*, const char*, intptr_t);

// A callback that returns 0 ends the enumeration, but the result depends on where that happens.
// During the scripted names the entry returns 0 at once and skips both the extra boards and the
// scripted code. During the extra boards it only leaves the loop, and the scripted code is still
// returned.
uint32_t olDaEnumBoards(OlEnumProc proc, intptr_t context)
{
    standin_record("olDaEnumBoards");
    // The buffer starts zeroed and its last byte is never offered for filling, so the text is
    // terminated even when the scripted data fills all 4095 bytes.
    char names[4096] = {};
    standin_data("olDaEnumBoards.names", names, sizeof names - 1);
    // Each newline is overwritten with a terminator, which cuts the text into names in place.
    // "A\nB\n" reports A and B, since p then stands on the final zero. An empty line between two
    // names is reported as an empty name.
    for (char* p = names; *p;) {
        char* end = std::strchr(p, '\n');
        if (end)
            *end = 0;
        if (!proc(p, "STANDIN", context))
            return 0;
        // The last name may lack a newline. There is then no position after it, and end + 1 would
        // be computed from a null pointer.
        if (!end)
            break;
        p = end + 1;
    }
    const long long extra = olWert("olDaEnumBoards.extra", 0);
    // The numbering starts at 0 whatever names came before: an extra of 2 adds BOARD0 and BOARD1.
    // Zero or a negative number adds none.
    for (long long i = 0; i < extra; ++i) {
        const std::string name = "BOARD" + std::to_string(i);
        if (!proc(name.c_str(), "STANDIN", context))
            break;
    }
    return olCode("olDaEnumBoards");
}
// The handle is written before the status is looked up and does not depend on it. A test can
// therefore script a failing code with a handle, or success with a null device through
// "olDaInitialize.null".
uint32_t olDaInitialize(const char* name, void** dev)
{
    standin_callf("olDaInitialize(%s)", name);
    *dev = olWert("olDaInitialize.null", 0) ? nullptr : reinterpret_cast<void*>(1);
    return olCode("olDaInitialize");
}
uint32_t olDaTerminate(void* dev)
{
    standin_callf("olDaTerminate(%p)", dev);
    return olCode("olDaTerminate");
}
// As with the device, the null handle and the status are scripted separately. The type and element
// are only recorded; they do not change which handle comes back.
uint32_t olDaGetDASS(void* dev, int32_t type, uint32_t element, void** dass)
{
    standin_callf("olDaGetDASS(%p,%d,%u)", dev, type, element);
    *dass = olWert("olDaGetDASS.null", 0) ? nullptr : reinterpret_cast<void*>(2);
    return olCode("olDaGetDASS");
}
uint32_t olDaReleaseDASS(void* dass)
{
    standin_callf("olDaReleaseDASS(%p)", dass);
    return olCode("olDaReleaseDASS");
}
// The channel selects the script key, so channel 3 reads "olDaGetSingleValue.3". The gain is
// recorded but does not scale the value.
uint32_t olDaGetSingleValue(void*, int32_t* value, uint32_t channel, double gain)
{
    standin_callf("olDaGetSingleValue(%u,%g)", channel, gain);
    *value = int32_t(olWert("olDaGetSingleValue." + std::to_string(channel), 0));
    return olCode("olDaGetSingleValue");
}
uint32_t olDaPutSingleValue(void*, int32_t value, uint32_t channel, double gain)
{
    standin_callf("olDaPutSingleValue(%d,%u,%g)", value, channel, gain);
    return olCode("olDaPutSingleValue");
}

// The entry name is turned into a string and joined to the format, so olDaSetDataFlow with code 5
// records "olDaSetDataFlow(5)" and looks up its status under "olDaSetDataFlow". The subsystem
// handle is not part of the record.
#define OL_CODE_ENTRY(name)                                                                                  \
    uint32_t name(void*, uint32_t code)                                                                      \
    {                                                                                                        \
        standin_callf(#name "(%u)", code);                                                                   \
        return olCode(#name);                                                                                \
    }
OL_CODE_ENTRY(olDaSetDataFlow)
OL_CODE_ENTRY(olDaSetChannelType)
OL_CODE_ENTRY(olDaSetCTMode)
OL_CODE_ENTRY(olDaSetClockSource)
OL_CODE_ENTRY(olDaSetGateType)
OL_CODE_ENTRY(olDaSetCascadeMode)
OL_CODE_ENTRY(olDaSetPulseType)
OL_CODE_ENTRY(olDaSetMeasureStartEdge)
OL_CODE_ENTRY(olDaSetMeasureStopEdge)
OL_CODE_ENTRY(olDaSetChannelListSize)

#define OL_PLAIN_ENTRY(name)                                                                                 \
    uint32_t name(void*)                                                                                     \
    {                                                                                                        \
        standin_record(#name);                                                                               \
        return olCode(#name);                                                                                \
    }
OL_PLAIN_ENTRY(olDaConfig)
OL_PLAIN_ENTRY(olDaStart)
#ifndef STANDIN_PARTIAL
OL_PLAIN_ENTRY(olDaStop)
#endif

#define OL_GET_ENTRY(name, fallback)                                                                         \
    uint32_t name(void*, uint32_t* code)                                                                     \
    {                                                                                                        \
        standin_record(#name);                                                                               \
        *code = uint32_t(olWert(#name ".value", fallback));                                                  \
        return olCode(#name);                                                                                \
    }
OL_GET_ENTRY(olDaGetChannelType, 100)
OL_GET_ENTRY(olDaGetEncoding, 200)
OL_GET_ENTRY(olDaGetResolution, 16)

uint32_t olDaSetChannelListEntry(void*, uint32_t entry, uint32_t channel)
{
    standin_callf("olDaSetChannelListEntry(%u,%u)", entry, channel);
    return 0;
}
// The upper limit comes first, in the call and in the record: 10 and -10 give
// "olDaSetRange(10,-10)".
uint32_t olDaSetRange(void*, double max, double min)
{
    standin_callf("olDaSetRange(%g,%g)", max, min);
    return olCode("olDaSetRange");
}
// Nothing is remembered from olDaSetRange; the limits come from the script alone. Scripted results
// are integers, so only whole volts can be given.
uint32_t olDaGetRange(void*, double* max, double* min)
{
    standin_record("olDaGetRange");
    *max = double(olWert("olDaGetRange.max", 10));
    *min = double(olWert("olDaGetRange.min", -10));
    return olCode("olDaGetRange");
}
uint32_t olDaSetChannelRange(void*, uint32_t channel, double max, double min)
{
    standin_callf("olDaSetChannelRange(%u,%g,%g)", channel, max, min);
    return olCode("olDaSetChannelRange");
}
// The channel is recorded but is not part of the key, so every channel answers with the same
// limits.
uint32_t olDaGetChannelRange(void*, uint32_t channel, double* max, double* min)
{
    standin_callf("olDaGetChannelRange(%u)", channel);
    *max = double(olWert("olDaGetChannelRange.max", 10));
    *min = double(olWert("olDaGetChannelRange.min", -10));
    return olCode("olDaGetChannelRange");
}
// %g keeps six significant digits: 1000 is recorded as 1000, but 1234567 as 1.23457e+06.
uint32_t olDaSetClockFrequency(void*, double f)
{
    standin_callf("olDaSetClockFrequency(%g)", f);
    return olCode("olDaSetClockFrequency");
}
uint32_t olDaSetPulseWidth(void*, double w)
{
    standin_callf("olDaSetPulseWidth(%g)", w);
    return olCode("olDaSetPulseWidth");
}
// The count does not advance by itself. It stays at the scripted number until the test scripts
// another one.
uint32_t olDaReadEvents(void*, uint32_t* count)
{
    standin_record("olDaReadEvents");
    *count = uint32_t(olWert("olDaReadEvents.count", 0));
    return olCode("olDaReadEvents");
}
}
