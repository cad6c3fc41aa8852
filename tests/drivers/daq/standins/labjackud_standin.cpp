// Stand-in for the LabJack UD library: a box behind a handle. Every entry records its call (the
// handle first, values as %g) and returns the error code scripted under its name (default 0).
// OpenLabJack hands out handles 1, 2, ... unless "OpenLabJack.handle" is scripted. GetResult
// answers a request with the number scripted as text under "GetResult.<type>.<channel>" (0
// without one) and the error code under "GetResult.<type>.<channel>.error". Built with
// LJ_STANDIN_STILL it records nothing and needs no test program: a box for the benchmarks and
// for trying the program by hand, which reads 1 V + 0.25 V per channel on its analog inputs,
// high on its odd digital lines, and is not found at an address that starts with '9'.

#ifndef LJ_STANDIN_STILL
#include "tests/support/standin/standin_lib.h"
#endif

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int ljNaechsterHandle = 0;

#ifndef LJ_STANDIN_STILL
int32_t ljFehler(const char* name) { return int32_t(standin_result(name, 0)); }
#endif

} // namespace

extern "C" {

int32_t OpenLabJack(int32_t type, int32_t conn, const char* address, int32_t first, int32_t* handle)
{
#ifndef LJ_STANDIN_STILL
    standin_callf("OpenLabJack(%d,%d,%s,%d)", type, conn, address, first);
    *handle = int32_t(standin_result("OpenLabJack.handle", ++ljNaechsterHandle));
    return ljFehler("OpenLabJack");
#else
    (void)type, (void)conn, (void)first;
    *handle = ++ljNaechsterHandle;
    return address[0] == '9' ? 1001 : 0;
#endif
}

int32_t CloseLabJack(int32_t h)
{
#ifndef LJ_STANDIN_STILL
    standin_callf("CloseLabJack(%d)", h);
    return ljFehler("CloseLabJack");
#else
    (void)h;
    return 0;
#endif
}

int32_t ePut(int32_t h, int32_t type, int32_t ch, double value, int32_t x1)
{
#ifndef LJ_STANDIN_STILL
    standin_callf("ePut(%d,%d,%d,%g,%d)", h, type, ch, value, x1);
    return ljFehler("ePut");
#else
    (void)h, (void)type, (void)ch, (void)value, (void)x1;
    return 0;
#endif
}

int32_t eGet(int32_t h, int32_t type, int32_t ch, double* value, int32_t x1)
{
#ifndef LJ_STANDIN_STILL
    standin_callf("eGet(%d,%d,%d,%g,%d)", h, type, ch, *value, x1);
    return ljFehler("eGet");
#else
    (void)h, (void)type, (void)ch, (void)value, (void)x1;
    return 0;
#endif
}

int32_t AddRequest(int32_t h, int32_t type, int32_t ch, double value, int32_t x1, double user)
{
#ifndef LJ_STANDIN_STILL
    standin_callf("AddRequest(%d,%d,%d,%g,%d,%g)", h, type, ch, value, x1, user);
    return ljFehler("AddRequest");
#else
    (void)h, (void)type, (void)ch, (void)value, (void)x1, (void)user;
    return 0;
#endif
}

int32_t GoOne(int32_t h)
{
#ifndef LJ_STANDIN_STILL
    standin_callf("GoOne(%d)", h);
    return ljFehler("GoOne");
#else
    (void)h;
    return 0;
#endif
}

int32_t GetResult(int32_t h, int32_t type, int32_t ch, double* value)
{
#ifndef LJ_STANDIN_STILL
    standin_callf("GetResult(%d,%d,%d)", h, type, ch);
    const std::string key = "GetResult." + std::to_string(type) + "." + std::to_string(ch);
    char text[64] = {};
    const size_t n = standin_data(key.c_str(), text, sizeof text - 1);
    text[n < sizeof text ? n : sizeof text - 1] = 0;
    *value = n > 0 ? std::strtod(text, nullptr) : 0.0;
    return int32_t(standin_result((key + ".error").c_str(), 0));
#else
    (void)h;
    *value = type == 10 || type == 15 ? 1.0 + 0.25 * ch : type == 30 ? double(ch & 1) : 0.0;
    return 0;
#endif
}
}
