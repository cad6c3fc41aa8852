// Stand-in for the IO-Warrior library: "IowKitGetNumDevs" controllers (default 1), each of
// product id "IowKitGetProductId" (default 0x1500). Writes record pipe and report as hex and
// succeed unless "IowKitWrite" scripts the count written. A non-blocking read on pipe p takes
// the next report from the stream under "IowKitRead.<p>" (0 bytes when none waits). "replugs"
// counts the times the controllers were plugged in anew: the handles of an open before the last
// of them are dead, as a program's are after a replug, and write nothing. Built with
// STANDIN_PARTIAL it lacks IowKitSetTimeout.

#include "tests/support/standin/standin_lib.h"

#include <cstdint>

namespace {

long long iowOffen = 0; // the replug count of the last open

bool iowTot() { return iowOffen != standin_result("replugs", 0); }

} // namespace

extern "C" {

void* IowKitOpenDevice()
{
    standin_callf("IowKitOpenDevice()");
    iowOffen = standin_result("replugs", 0);
    return standin_result("IowKitGetNumDevs", 1) > 0 ? reinterpret_cast<void*>(uintptr_t(0x100)) : nullptr;
}
void IowKitCloseDevice(void*) { standin_callf("IowKitCloseDevice()"); }
unsigned long IowKitGetNumDevs() { return (unsigned long)standin_result("IowKitGetNumDevs", 1); }
void* IowKitGetDeviceHandle(unsigned long n)
{
    standin_callf("IowKitGetDeviceHandle(%lu)", n);
    return n >= 1 && n <= IowKitGetNumDevs() ? reinterpret_cast<void*>(uintptr_t(0x100 + n)) : nullptr;
}
unsigned long IowKitGetProductId(void*) { return (unsigned long)standin_result("IowKitGetProductId", 0x1500); }
#ifndef STANDIN_PARTIAL
int IowKitSetTimeout(void*, unsigned long ms)
{
    standin_callf("IowKitSetTimeout(%lu)", ms);
    return 1;
}
#endif
unsigned long IowKitWrite(void*, unsigned long pipe, char* buffer, unsigned long length)
{
    if (iowTot() || IowKitGetNumDevs() == 0) {
        standin_callf("IowKitWrite(%lu,%s)=fail", pipe, standin_hex(buffer, length).c_str());
        return 0;
    }
    standin_callf("IowKitWrite(%lu,%s)", pipe, standin_hex(buffer, length).c_str());
    const long long r = standin_result("IowKitWrite", -1);
    return r < 0 ? length : (unsigned long)r;
}
unsigned long IowKitReadNonBlocking(void*, unsigned long pipe, char* buffer, unsigned long length)
{
    standin_callf("IowKitReadNonBlocking(%lu)", pipe);
    char key[64];
    std::snprintf(key, sizeof key, "IowKitRead.%lu", pipe);
    return (unsigned long)standin_take(key, buffer, length);
}
}
