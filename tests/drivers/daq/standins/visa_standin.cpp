// Stand-in for a VISA library: an instrument behind one resource. viWrite records the text it is
// sent ("viWrite(text)") and takes at most "viWrite.accept" bytes a call (default all);
// viRead hands out the bytes queued under "viRead.data", 1024 at most a call, with "more data"
// while bytes remain, else the status scripted under "viRead" (default success). Every entry
// returns the status scripted under its name (default 0). viStatusDesc describes a status from
// the data under "viStatusDesc" (default "Status <n>").

#include "tests/support/standin/standin_lib.h"

#include <cstring>

namespace {

constexpr int32_t visaStandinMaxCnt = 0x3FFF0006;

int32_t visaStatus(const char* name) { return int32_t(standin_result(name, 0)); }

} // namespace

extern "C" {

int32_t viOpenDefaultRM(uint32_t* rm)
{
    standin_callf("viOpenDefaultRM()");
    *rm = 1;
    return visaStatus("viOpenDefaultRM");
}
int32_t viOpen(uint32_t rm, const char* name, uint32_t mode, uint32_t timeout, uint32_t* vi)
{
    standin_callf("viOpen(%u,%s,%u,%u)", rm, name, mode, timeout);
    *vi = 2;
    return visaStatus("viOpen");
}
int32_t viClose(uint32_t vi)
{
    standin_callf("viClose(%u)", vi);
    return visaStatus("viClose");
}
int32_t viSetAttribute(uint32_t vi, uint32_t attr, uint64_t value)
{
    standin_callf("viSetAttribute(%u,%x,%llu)", vi, attr, (unsigned long long)value);
    return visaStatus("viSetAttribute");
}
int32_t viStatusDesc(uint32_t vi, int32_t status, char* desc)
{
    standin_callf("viStatusDesc(%u,%d)", vi, status);
    const size_t n = standin_data("viStatusDesc", desc, 255);
    if (n == 0)
        std::snprintf(desc, 256, "Status %d", status);
    else
        desc[n < 255 ? n : 255] = 0;
    return visaStatus("viStatusDesc");
}
int32_t viWrite(uint32_t vi, const unsigned char* buf, uint32_t cnt, uint32_t* ret)
{
    const std::string text(reinterpret_cast<const char*>(buf), cnt);
    standin_callf("viWrite(%s)", text.c_str());
    const long long accept = standin_result("viWrite.accept", cnt);
    *ret = accept < cnt ? uint32_t(accept) : cnt;
    return visaStatus("viWrite");
}
int32_t viRead(uint32_t vi, unsigned char* buf, uint32_t cnt, uint32_t* ret)
{
    standin_callf("viRead(%u,%u)", vi, cnt);
    *ret = uint32_t(standin_take("viRead.data", buf, cnt));
    unsigned char rest = 0;
    if (standin_data("viRead.data", &rest, 1) > 0)
        return visaStandinMaxCnt;
    return visaStatus("viRead");
}
int32_t viClear(uint32_t vi)
{
    standin_callf("viClear(%u)", vi);
    return visaStatus("viClear");
}
int32_t viLock(uint32_t vi, uint32_t type, uint32_t timeout, const char*, char*)
{
    standin_callf("viLock(%u,%u,%u)", vi, type, timeout);
    return visaStatus("viLock");
}
int32_t viUnlock(uint32_t vi)
{
    standin_callf("viUnlock(%u)", vi);
    return visaStatus("viUnlock");
}
int32_t viReadSTB(uint32_t vi, uint16_t* stb)
{
    standin_callf("viReadSTB(%u)", vi);
    *stb = uint16_t(standin_result("viReadSTB.stb", 0));
    return visaStatus("viReadSTB");
}
// Bound by the drivers, never called.
int32_t viFindRsrc() { return -1; }
int32_t viFindNext() { return -1; }
int32_t viParseRsrc() { return -1; }
int32_t viParseRsrcEx() { return -1; }
}
