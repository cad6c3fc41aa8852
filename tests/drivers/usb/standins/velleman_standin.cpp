// Stand-in for the Velleman USB boards' libraries: the K8055 one, or with STANDIN_K8061 the K8061
// one. Every entry records its call with its arguments; reads answer with what is scripted under
// "Entry.n" (n the channel, counter or value index), by default 0. Built with STANDIN_PARTIAL it
// lacks its last entry.

#include "tests/support/standin/standin_lib.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace {

int32_t wert(const char* entry, int n)
{
    const std::string key = std::string(entry) + "." + std::to_string(n);
    return int32_t(standin_result(key.c_str(), 0));
}

} // namespace

extern "C" {

#ifndef STANDIN_K8061

// "wert OpenDevice.ms.<card> <n>" makes the open of that card take n ms, as a board slow to
// enumerate.
int32_t OpenDevice(int32_t card)
{
    standin_callf("OpenDevice(%d)", card);
    if (const int32_t ms = wert("OpenDevice.ms", card); ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return int32_t(standin_result("OpenDevice", card));
}
void CloseDevice() { standin_callf("CloseDevice()"); }
void ReadAllAnalog(int32_t* a, int32_t* b)
{
    standin_callf("ReadAllAnalog()");
    *a = wert("ReadAllAnalog", 1);
    *b = wert("ReadAllAnalog", 2);
}
int32_t ReadAllDigital()
{
    standin_callf("ReadAllDigital()");
    return int32_t(standin_result("ReadAllDigital", 0));
}
void OutputAllAnalog(int32_t a, int32_t b) { standin_callf("OutputAllAnalog(%d,%d)", a, b); }
void WriteAllDigital(int32_t bits) { standin_callf("WriteAllDigital(%d)", bits); }
int32_t ReadCounter(int32_t n)
{
    standin_callf("ReadCounter(%d)", n);
    return wert("ReadCounter", n);
}
void ResetCounter(int32_t n) { standin_callf("ResetCounter(%d)", n); }
#ifndef STANDIN_PARTIAL
void SetCounterDebounceTime(int32_t n, int32_t t) { standin_callf("SetCounterDebounceTime(%d,%d)", n, t); }
#endif

#else

// Hands out the card addresses 0..7 in turn unless a result is scripted (-1: no card).
int32_t OpenDevice()
{
    static int32_t naechste = 0;
    standin_callf("OpenDevice()");
    const int32_t karte = naechste;
    naechste = (naechste + 1) % 8;
    return int32_t(standin_result("OpenDevice", karte));
}
void CloseDevices() { standin_callf("CloseDevices()"); }
void ReadAllAnalog(int32_t card, int32_t* v)
{
    standin_callf("ReadAllAnalog(%d)", card);
    for (int k = 0; k < 8; ++k)
        v[k] = wert("ReadAllAnalog", k + 1);
}
int32_t ReadAllDigital(int32_t card)
{
    standin_callf("ReadAllDigital(%d)", card);
    return int32_t(standin_result("ReadAllDigital", 0));
}
void OutputAllAnalog(int32_t card, int32_t* v)
{
    standin_callf("OutputAllAnalog(%d,%d,%d,%d,%d,%d,%d,%d,%d)", card, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}
void OutputAllDigital(int32_t card, int32_t bits) { standin_callf("OutputAllDigital(%d,%d)", card, bits); }
#ifndef STANDIN_PARTIAL
void OutputPWM(int32_t card, int32_t value) { standin_callf("OutputPWM(%d,%d)", card, value); }
#endif

#endif
}
