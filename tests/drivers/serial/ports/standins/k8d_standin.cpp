// Stand-in for the K8000 card's library: every entry records its call with its arguments; reads
// answer with what is scripted under "ReadADchannel.<channel>" and "ReadIOchip.<chip>", by
// default 0. Built with STANDIN_PARTIAL it lacks SetIOchannel.

#include "tests/support/standin/standin_lib.h"

#include <cstdint>
#include <string>

namespace {

int32_t wert(const char* entry, int n)
{
    const std::string key = std::string(entry) + "." + std::to_string(n);
    return int32_t(standin_result(key.c_str(), 0));
}

} // namespace

extern "C" {

int32_t ReadADchannel(int32_t ch)
{
    standin_callf("ReadADchannel(%d)", ch);
    return wert("ReadADchannel", ch);
}
void OutputDACchannel(int32_t ch, int32_t v) { standin_callf("OutputDACchannel(%d,%d)", ch, v); }
void OutputDAchannel(int32_t ch, int32_t v) { standin_callf("OutputDAchannel(%d,%d)", ch, v); }
int32_t ReadIOchip(int32_t chip)
{
    standin_callf("ReadIOchip(%d)", chip);
    return wert("ReadIOchip", chip);
}
void IOoutput(int32_t chip, int32_t v) { standin_callf("IOoutput(%d,%d)", chip, v); }
void ConfigAllIOasOutput() { standin_callf("ConfigAllIOasOutput()"); }
void Start_K8000() { standin_callf("Start_K8000()"); }
void Stop_K8000() { standin_callf("Stop_K8000()"); }
void SelectI2CprinterPort(int32_t code) { standin_callf("SelectI2CprinterPort(%d)", code); }
void SetI2CprinterPortAddress(int32_t a) { standin_callf("SetI2CprinterPortAddress(%d)", a); }
void ClearIOchannel(int32_t ch) { standin_callf("ClearIOchannel(%d)", ch); }
#ifndef STANDIN_PARTIAL
void SetIOchannel(int32_t ch) { standin_callf("SetIOchannel(%d)", ch); }
#endif
}
