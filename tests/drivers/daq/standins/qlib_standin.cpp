// Stand-in for the QLIB library: all 17 entries. QAPIExtOpenCard records its call and hands out
// a new handle for every open (from 101 upward), or the handle scripted under its name (0: the
// card is absent). Writes record their arguments; reads record theirs and return the value
// scripted under their name. QAPIGetLastErrorStringEx is not recorded: it returns the code
// scripted under its name (0: the last call succeeded), as a card that fails or was unplugged.

#include "tests/support/standin/standin_lib.h"

#include <cstdint>
#include <cstring>

namespace {

uint32_t qlibNaechsterHandle = 101;

} // namespace

extern "C" {

uint32_t QAPIExtOpenCard(uint32_t type, uint32_t no)
{
    standin_callf("QAPIExtOpenCard(%u,%u)", type, no);
    const long long h = standin_result("QAPIExtOpenCard", -1);
    return h >= 0 ? uint32_t(h) : qlibNaechsterHandle++;
}
void QAPIExtCloseCard(uint32_t h) { standin_callf("QAPIExtCloseCard(%u)", h); }

#define QLIB_WRITE(name)                                                                                     \
    void name(uint32_t h, uint32_t ch, uint32_t v, uint32_t mode) { standin_callf(#name "(%u,%u,%u,%u)", h, ch, v, mode); }
QLIB_WRITE(QAPIExtWriteDO1)
QLIB_WRITE(QAPIExtWriteDO8)
QLIB_WRITE(QAPIExtWriteDO16)
QLIB_WRITE(QAPIExtWriteDO32)

void QAPIExtWriteDO64(uint32_t h, uint32_t ch, uint32_t lo, uint32_t hi, uint32_t mode)
{
    standin_callf("QAPIExtWriteDO64(%u,%u,%u,%u,%u)", h, ch, lo, hi, mode);
}

#define QLIB_READ(name)                                                                                      \
    uint32_t name(uint32_t h, uint32_t ch, uint32_t mode)                                                    \
    {                                                                                                        \
        standin_callf(#name "(%u,%u,%u)", h, ch, mode);                                                      \
        return uint32_t(standin_result(#name, 0));                                                           \
    }
QLIB_READ(QAPIExtReadDI1)
QLIB_READ(QAPIExtReadDI8)
QLIB_READ(QAPIExtReadDI16)
QLIB_READ(QAPIExtReadDI32)

uint64_t QAPIExtReadDI64(uint32_t h, uint32_t ch, uint32_t mode)
{
    standin_callf("QAPIExtReadDI64(%u,%u,%u)", h, ch, mode);
    return uint64_t(standin_result("QAPIExtReadDI64", 0));
}

void QAPIExtWriteDA(uint32_t h, uint32_t ch, int32_t v, uint32_t mode)
{
    standin_callf("QAPIExtWriteDA(%u,%u,%d,%u)", h, ch, v, mode);
}
void QAPIExtLatchDA(uint32_t h) { standin_callf("QAPIExtLatchDA(%u)", h); }

int32_t QAPIExtReadAD(uint32_t h, uint32_t ch, uint32_t mode)
{
    standin_callf("QAPIExtReadAD(%u,%u,%u)", h, ch, mode);
    return int32_t(standin_result("QAPIExtReadAD", 0));
}

int32_t QAPIExtSpecial(uint32_t h, uint32_t job, uint32_t p1, uint32_t p2)
{
    standin_callf("QAPIExtSpecial(%u,%u,%u,%u)", h, job, p1, p2);
    return int32_t(standin_result("QAPIExtSpecial", 0));
}

uint32_t QAPIGetLastErrorStringEx(char* buffer, uint32_t length)
{
    const uint32_t code = uint32_t(standin_result("QAPIGetLastErrorStringEx", 0));
    if (buffer && length > 0) {
        std::strncpy(buffer, code ? "card not responding" : "", length - 1);
        buffer[length - 1] = 0;
    }
    return code;
}
}
