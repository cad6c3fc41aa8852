// Stand-in for the WASCO card library. A board exists when a name is scripted under
// "wasco_getBoardInfo.<board>"; wasco_openBoard hands out the handle under
// "wasco_openBoard.handle" (default 7). The port reads return the value scripted under
// "<entry>.<offset>" (default 0); every call is recorded with its arguments.

#include "tests/support/standin/standin_lib.h"

#include <cstring>
#include <string>

namespace {

uint32_t wascoLies(const char* name, uint32_t handle, uint32_t offset)
{
    standin_callf("%s(%u,%u)", name, handle, offset);
    const std::string key = std::string(name) + "." + std::to_string(offset);
    return uint32_t(standin_result(key.c_str(), 0));
}

} // namespace

extern "C" {

uint32_t wasco_getBoardInfo(uint32_t board, char* info)
{
    standin_callf("wasco_getBoardInfo(%u)", board);
    const std::string key = "wasco_getBoardInfo." + std::to_string(board);
    std::memset(info, 0, 336);
    if (standin_data(key.c_str(), info, 335) == 0)
        return 1;
    return 0;
}
uint32_t wasco_openBoard(uint16_t* handle, char* info)
{
    standin_callf("wasco_openBoard(%s)", info);
    *handle = uint16_t(standin_result("wasco_openBoard.handle", 7));
    return 0;
}
uint32_t wasco_closeBoard(uint32_t handle)
{
    standin_callf("wasco_closeBoard(%u)", handle);
    return 0;
}
uint32_t wasco_inportB(uint32_t h, uint32_t o) { return wascoLies("wasco_inportB", h, o); }
uint32_t wasco_inportW(uint32_t h, uint32_t o) { return wascoLies("wasco_inportW", h, o); }
uint32_t wasco_inportD(uint32_t h, uint32_t o) { return wascoLies("wasco_inportD", h, o); }
uint32_t wasco_outportB(uint32_t h, uint32_t o, uint32_t v)
{
    standin_callf("wasco_outportB(%u,%u,%u)", h, o, v);
    return 0;
}
uint32_t wasco_outportW(uint32_t h, uint32_t o, uint32_t v)
{
    standin_callf("wasco_outportW(%u,%u,%u)", h, o, v);
    return 0;
}
uint32_t wasco_outportD(uint32_t h, uint32_t o, uint32_t v)
{
    standin_callf("wasco_outportD(%u,%u,%u)", h, o, v);
    return 0;
}
// Bound by the driver, never called.
uint32_t wasco_readAnalogInp() { return 1; }
uint32_t wasco_setChannelProperties() { return 1; }
uint32_t wasco_writeAnalogOut() { return 1; }
uint32_t wasco_writeAnalogOutEx() { return 1; }
}
