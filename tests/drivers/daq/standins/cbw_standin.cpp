// Stand-in for the Universal Library: all 38 entries. The ones the drivers call record their call
// (board first, then their arguments) and return the status scripted under their name, by
// default 0 (no error). Read entries hand back the value scripted under "Name.<channel, bit or
// port type>" (cbCIn32: "cbCIn32.count"). cbGetBoardName names a board from the data scripted
// under "cbGetBoardName.<n>" and fails for a board without one, unless its status is scripted
// under that key too. cbTIn and cbVIn hand back "Name.<channel>" in thousandths (milli-degrees,
// millivolts); cbTIn fails for one channel with the status under "cbTIn.status.<channel>". cbToEngUnits and cbFromEngUnits convert as the box would, on a converter of
// "cbw.bits" bits (12 by default) over the range the code names; a code the stand-in does not
// know fails with status 4. A box that is unplugged ("abgezogen.<board>" set to a status) fails
// every call to it with that status and hands back nothing, until the key is set to 0 again.

#include "tests/support/standin/standin_lib.h"

#include <cstdint>
#include <string>

namespace {

int32_t cbwStatus(const char* name) { return int32_t(standin_result(name, 0)); }

int32_t cbwAbgezogen(int32_t board)
{
    const std::string key = "abgezogen." + std::to_string(board);
    return int32_t(standin_result(key.c_str(), 0));
}

// The range a code names: low and high end; false for a code the stand-in does not know.
bool cbwBereich(int32_t code, double& tief, double& hoch)
{
    struct Zeile {
        int32_t code;
        double tief, hoch;
    };
    static const Zeile zeilen[] = {{0, -5, 5},    {1, -10, 10},   {2, -2.5, 2.5}, {3, -1.25, 1.25}, {4, -1, 1},
                                   {14, -2, 2},   {15, -20, 20},  {16, -4, 4},    {100, 0, 10},     {101, 0, 5},
                                   {114, 0, 5},   {204, 0, 20}};
    for (const Zeile& z : zeilen)
        if (z.code == code) {
            tief = z.tief;
            hoch = z.hoch;
            return true;
        }
    return false;
}

double cbwVollausschlag() { return double((1LL << standin_result("cbw.bits", 12)) - 1); }

long long cbwWert(const char* name, long long sub, long long fallback)
{
    const std::string key = std::string(name) + "." + std::to_string(sub);
    return standin_result(key.c_str(), fallback);
}

} // namespace

extern "C" {

int32_t cbAIn(int32_t b, int32_t ch, int32_t range, uint16_t* raw)
{
    standin_callf("cbAIn(%d,%d,%d)", b, ch, range);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    *raw = uint16_t(cbwWert("cbAIn", ch, 0));
    return cbwStatus("cbAIn");
}
int32_t cbAOut(int32_t b, int32_t ch, int32_t range, int32_t raw)
{
    standin_callf("cbAOut(%d,%d,%d,%d)", b, ch, range, raw);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    return cbwStatus("cbAOut");
}
int32_t cbDConfigBit(int32_t b, int32_t type, int32_t bit, int32_t dir)
{
    standin_callf("cbDConfigBit(%d,%d,%d,%d)", b, type, bit, dir);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    return cbwStatus("cbDConfigBit");
}
int32_t cbDConfigPort(int32_t b, int32_t type, int32_t dir)
{
    standin_callf("cbDConfigPort(%d,%d,%d)", b, type, dir);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    return cbwStatus("cbDConfigPort");
}
int32_t cbDBitIn(int32_t b, int32_t type, int32_t bit, uint16_t* value)
{
    standin_callf("cbDBitIn(%d,%d,%d)", b, type, bit);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    *value = uint16_t(cbwWert("cbDBitIn", bit, 0));
    return cbwStatus("cbDBitIn");
}
int32_t cbDBitOut(int32_t b, int32_t type, int32_t bit, int32_t value)
{
    standin_callf("cbDBitOut(%d,%d,%d,%d)", b, type, bit, value);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    return cbwStatus("cbDBitOut");
}
int32_t cbDIn(int32_t b, int32_t type, uint16_t* value)
{
    standin_callf("cbDIn(%d,%d)", b, type);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    *value = uint16_t(cbwWert("cbDIn", type, 0));
    return cbwStatus("cbDIn");
}
int32_t cbDOut(int32_t b, int32_t type, int32_t value)
{
    standin_callf("cbDOut(%d,%d,%d)", b, type, value);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    return cbwStatus("cbDOut");
}
int32_t cbCIn32(int32_t b, int32_t counter, uint32_t* count)
{
    standin_callf("cbCIn32(%d,%d)", b, counter);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    *count = uint32_t(standin_result("cbCIn32.count", 0));
    return cbwStatus("cbCIn32");
}
int32_t cbCLoad32(int32_t b, int32_t reg, uint32_t value)
{
    standin_callf("cbCLoad32(%d,%d,%u)", b, reg, value);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    return cbwStatus("cbCLoad32");
}
int32_t cbSetConfig(int32_t info, int32_t b, int32_t dev, int32_t item, int32_t value)
{
    standin_callf("cbSetConfig(%d,%d,%d,%d,%d)", info, b, dev, item, value);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    return cbwStatus("cbSetConfig");
}
int32_t cbTIn(int32_t b, int32_t ch, int32_t scale, float* value, int32_t options)
{
    standin_callf("cbTIn(%d,%d,%d,%d)", b, ch, scale, options);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    *value = float(double(cbwWert("cbTIn", ch, 0)) / 1000.0);
    // One channel's failure: "cbTIn.status.<channel>".
    return int32_t(cbwWert("cbTIn.status", ch, cbwStatus("cbTIn")));
}
int32_t cbVIn(int32_t b, int32_t ch, int32_t range, float* value, int32_t options)
{
    standin_callf("cbVIn(%d,%d,%d,%d)", b, ch, range, options);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    *value = float(double(cbwWert("cbVIn", ch, 0)) / 1000.0);
    return cbwStatus("cbVIn");
}
int32_t cbToEngUnits(int32_t b, int32_t range, int32_t raw, float* value)
{
    standin_callf("cbToEngUnits(%d,%d,%d)", b, range, raw);
    double tief = 0;
    double hoch = 0;
    if (!cbwBereich(range, tief, hoch))
        return 4;
    *value = float(tief + (hoch - tief) * raw / cbwVollausschlag());
    return cbwStatus("cbToEngUnits");
}
int32_t cbFromEngUnits(int32_t b, int32_t range, float value, uint16_t* raw)
{
    standin_callf("cbFromEngUnits(%d,%d,%.3f)", b, range, double(value));
    double tief = 0;
    double hoch = 0;
    if (!cbwBereich(range, tief, hoch))
        return 4;
    const double v = value < tief ? tief : value > hoch ? hoch : double(value);
    *raw = uint16_t((v - tief) / (hoch - tief) * cbwVollausschlag() + 0.5);
    return cbwStatus("cbFromEngUnits");
}
int32_t cbGetBoardName(int32_t b, char* name)
{
    standin_callf("cbGetBoardName(%d)", b);
    const std::string key = "cbGetBoardName." + std::to_string(b);
    // At most 100 characters and the end zero fit the caller's buffer.
    const size_t n = standin_data(key.c_str(), name, 100);
    name[n < 100 ? n : 100] = 0;
    return int32_t(standin_result(key.c_str(), n > 0 ? 0 : 1));
}

// Bound for the other drivers of the library; not called by the ones tested here.
#define CBW_UNCALLED(name)                                                                                   \
    int32_t name()                                                                                           \
    {                                                                                                        \
        standin_record(#name);                                                                               \
        return 0;                                                                                            \
    }
CBW_UNCALLED(cbVOut)
CBW_UNCALLED(cbAInputMode)
CBW_UNCALLED(cbAChanInputMode)
CBW_UNCALLED(cbDIn32)
CBW_UNCALLED(cbDOut32)
CBW_UNCALLED(cbCIn)
CBW_UNCALLED(cbCLoad)
CBW_UNCALLED(cbCConfigScan)
CBW_UNCALLED(cbPulseOutStart)
CBW_UNCALLED(cbPulseOutStop)
CBW_UNCALLED(cbAInScan)
CBW_UNCALLED(cbTInScan)
CBW_UNCALLED(cbSetTrigger)
CBW_UNCALLED(cbDInScan)
CBW_UNCALLED(cbStopBackground)
CBW_UNCALLED(cbWinBufToArray)
CBW_UNCALLED(cbWinArrayToBuf)
CBW_UNCALLED(cbWinBufAlloc)
CBW_UNCALLED(cbWinBufFree)
CBW_UNCALLED(cbGetStatus)
CBW_UNCALLED(cbGetErrMsg)
CBW_UNCALLED(cbFlashLED)
}
