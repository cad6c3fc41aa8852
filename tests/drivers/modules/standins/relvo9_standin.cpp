// Stand-in for the Relvo9 module's library: its three entries, named as the CH341 interface
// names them, record their calls and return the result scripted under their name (default 1).
// Built with STANDIN_PARTIAL it lacks CH341SetOutput.

#include "tests/support/standin/standin_lib.h"

#include <cstdint>

extern "C" {

int32_t CH341OpenDevice(uint32_t i)
{
    standin_callf("CH341OpenDevice(%u)", i);
    return int32_t(standin_result("CH341OpenDevice", 1));
}
int32_t CH341CloseDevice(uint32_t i)
{
    standin_callf("CH341CloseDevice(%u)", i);
    return 1;
}
#ifndef STANDIN_PARTIAL
int32_t CH341SetOutput(uint32_t i, uint32_t enable, uint32_t direction, uint32_t data)
{
    standin_callf("CH341SetOutput(%u,%x,%x,%x)", i, enable, direction, data);
    return int32_t(standin_result("CH341SetOutput", 1));
}
#endif
}
