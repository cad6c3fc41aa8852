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
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// An entry that only takes its arguments: an unplugged board's status, else the scripted one.
int32_t cbwAntwort(int32_t board, const char* name)
{
    if (int32_t weg = cbwAbgezogen(board))
        return weg;
    return cbwStatus(name);
}

long long cbwWert(const char* name, long long sub, long long fallback)
{
    const std::string key = std::string(name) + "." + std::to_string(sub);
    return standin_result(key.c_str(), fallback);
}

// The buffers the library handed out, and the one scan that fills one of them.
std::map<void*, std::unique_ptr<std::vector<uint16_t>>>& cbwPuffer()
{
    static std::map<void*, std::unique_ptr<std::vector<uint16_t>>> puffer;
    return puffer;
}

struct CbwScan {
    void* puffer = nullptr;
    int32_t count = 0;
    int64_t gefuellt = 0; // samples written since the start
    bool laeuft = false;
};
CbwScan cbwScan;

std::vector<uint16_t>* cbwLebend(void* h)
{
    auto it = cbwPuffer().find(h);
    return it == cbwPuffer().end() ? nullptr : it->second.get();
}

// Writes the next n samples of the running scan; raw sample i is start + i * step (12 bits).
void cbwFuellen(int64_t n)
{
    std::vector<uint16_t>* buf = cbwLebend(cbwScan.puffer);
    if (!buf) {
        standin_record("FEHLER: Messung schreibt in einen freigegebenen Puffer");
        cbwScan.laeuft = false;
        return;
    }
    const long long start = standin_result("cbAInScan.start", 100);
    const long long schritt = standin_result("cbAInScan.schritt", 100);
    const bool endlos = standin_result("cbAInScan.endlos", 0) != 0;
    for (int64_t k = 0; k < n && cbwScan.laeuft; ++k) {
        const int64_t i = cbwScan.gefuellt++;
        (*buf)[size_t(i % cbwScan.count)] = uint16_t((start + i * schritt) % 4096);
        if (!endlos && cbwScan.gefuellt >= cbwScan.count)
            cbwScan.laeuft = false;
    }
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

int32_t cbFlashLED(int32_t b)
{
    standin_callf("cbFlashLED(%d)", b);
    return cbwAntwort(b, "cbFlashLED");
}
int32_t cbVOut(int32_t b, int32_t ch, int32_t range, float value, int32_t options)
{
    standin_callf("cbVOut(%d,%d,%d,%.3f,%d)", b, ch, range, double(value), options);
    return cbwAntwort(b, "cbVOut");
}
int32_t cbAInputMode(int32_t b, int32_t mode)
{
    standin_callf("cbAInputMode(%d,%d)", b, mode);
    return cbwAntwort(b, "cbAInputMode");
}
int32_t cbAChanInputMode(int32_t b, int32_t ch, int32_t mode)
{
    standin_callf("cbAChanInputMode(%d,%d,%d)", b, ch, mode);
    return cbwAntwort(b, "cbAChanInputMode");
}
int32_t cbDIn32(int32_t b, int32_t type, uint32_t* value)
{
    standin_callf("cbDIn32(%d,%d)", b, type);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    *value = uint32_t(cbwWert("cbDIn32", type, 0));
    return cbwStatus("cbDIn32");
}
int32_t cbDOut32(int32_t b, int32_t type, uint32_t value)
{
    standin_callf("cbDOut32(%d,%d,%u)", b, type, value);
    return cbwAntwort(b, "cbDOut32");
}
int32_t cbCIn(int32_t b, int32_t counter, uint16_t* count)
{
    standin_callf("cbCIn(%d,%d)", b, counter);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    *count = uint16_t(cbwWert("cbCIn", counter, 0));
    return cbwStatus("cbCIn");
}
int32_t cbCLoad(int32_t b, int32_t reg, int32_t value)
{
    standin_callf("cbCLoad(%d,%d,%d)", b, reg, value);
    return cbwAntwort(b, "cbCLoad");
}
int32_t cbCConfigScan(int32_t b, int32_t ctr, int32_t mode, int32_t dbt, int32_t dbm, int32_t edge, int32_t tick,
                      int32_t mapped)
{
    standin_callf("cbCConfigScan(%d,%d,%d,%d,%d,%d,%d,%d)", b, ctr, mode, dbt, dbm, edge, tick, mapped);
    return cbwAntwort(b, "cbCConfigScan");
}
// The timer runs at "cbPulseOutStart.frequenz" (Hz) when scripted, else at the one asked for.
int32_t cbPulseOutStart(int32_t b, int32_t timer, double* freq, double* duty, uint32_t count, double* delay,
                        int32_t idle, int32_t options)
{
    standin_callf("cbPulseOutStart(%d,%d,%.3f,%.3f,%u,%.3f,%d,%d)", b, timer, *freq, *duty, count, *delay, idle,
                  options);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    *freq = double(standin_result("cbPulseOutStart.frequenz", (long long)(*freq)));
    return cbwStatus("cbPulseOutStart");
}
int32_t cbPulseOutStop(int32_t b, int32_t timer)
{
    standin_callf("cbPulseOutStop(%d,%d)", b, timer);
    return cbwAntwort(b, "cbPulseOutStop");
}
int32_t cbSetTrigger(int32_t b, int32_t type, int32_t low, int32_t high)
{
    standin_callf("cbSetTrigger(%d,%d,%d,%d)", b, type, low, high);
    return cbwAntwort(b, "cbSetTrigger");
}
// Channel ch reads "cbTIn.<ch>" milli-degrees.
int32_t cbTInScan(int32_t b, int32_t low, int32_t high, int32_t scale, float* values, int32_t options)
{
    standin_callf("cbTInScan(%d,%d,%d,%d,%d)", b, low, high, scale, options);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    for (int32_t ch = low; ch <= high; ++ch)
        values[ch - low] = float(double(cbwWert("cbTIn", ch, 0)) / 1000.0);
    return cbwStatus("cbTInScan");
}
// "cbGetErrMsg.<status>" when scripted, else "Stand-in error <status>".
int32_t cbGetErrMsg(int32_t status, char* text)
{
    const std::string key = "cbGetErrMsg." + std::to_string(status);
    const size_t n = standin_data(key.c_str(), text, 255);
    if (n == 0)
        std::snprintf(text, 256, "Stand-in error %d", status);
    else
        text[n < 255 ? n : 255] = 0;
    return 0;
}
// Scans. A buffer holds at most "cbWinBufAlloc.max" samples (16 Mi by default). A background
// scan (option 1) writes "cbAInScan.jeAbfrage" samples per status query (all by default) and
// ends when its buffer is full, unless "cbAInScan.endlos" makes it wrap; "cbGetStatus.haengt"
// makes the board report busy for ever. A read of a freed buffer, past its end or of samples not
// yet written, a free while the scan writes, and the scan writing into a freed buffer are
// recorded as calls beginning with "FEHLER".
void* cbWinBufAlloc(int32_t count)
{
    standin_callf("cbWinBufAlloc(%d)", count);
    if (count <= 0 || count > standin_result("cbWinBufAlloc.max", 1 << 24))
        return nullptr;
    auto buf = std::make_unique<std::vector<uint16_t>>(size_t(count), uint16_t(0));
    void* h = buf.get();
    cbwPuffer()[h] = std::move(buf);
    return h;
}
int32_t cbWinBufFree(void* h)
{
    standin_record("cbWinBufFree()");
    if (!cbwLebend(h)) {
        standin_record("FEHLER: cbWinBufFree eines unbekannten Puffers");
        return 1;
    }
    if (cbwScan.puffer == h) {
        if (cbwScan.laeuft)
            standin_record("FEHLER: Puffer während der Messung freigegeben");
        cbwScan = CbwScan{};
    }
    cbwPuffer().erase(h);
    return 0;
}
int32_t cbWinBufToArray(void* h, uint16_t* array, int32_t first, int32_t count)
{
    standin_callf("cbWinBufToArray(%d,%d)", first, count);
    std::vector<uint16_t>* buf = cbwLebend(h);
    if (!buf) {
        standin_record("FEHLER: Lesen aus einem freigegebenen Puffer");
        return 1;
    }
    if (first < 0 || count < 0 || size_t(first) + size_t(count) > buf->size()) {
        standin_record("FEHLER: Lesen hinter dem Puffer");
        return 1;
    }
    if (h == cbwScan.puffer && cbwScan.gefuellt < int64_t(buf->size()) && first + count > cbwScan.gefuellt)
        standin_record("FEHLER: Lesen von Werten, die die Messung noch nicht geschrieben hat");
    for (int32_t i = 0; i < count; ++i)
        array[i] = (*buf)[size_t(first + i)];
    return 0;
}
int32_t cbAInScan(int32_t b, int32_t low, int32_t high, int32_t count, int32_t* rate, int32_t range, void* h,
                  int32_t options)
{
    standin_callf("cbAInScan(%d,%d,%d,%d,%d,%d,%d)", b, low, high, count, *rate, range, options);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    if (int32_t r = cbwStatus("cbAInScan"))
        return r;
    if (!cbwLebend(h) || size_t(count) > cbwLebend(h)->size()) {
        standin_record("FEHLER: cbAInScan ohne passenden Puffer");
        return 1;
    }
    cbwScan = CbwScan{h, count, 0, true};
    if (!(options & 1))
        cbwFuellen(count);
    return 0;
}
int32_t cbGetStatus(int32_t b, int16_t* status, int32_t* count, int32_t* index, int32_t function)
{
    standin_callf("cbGetStatus(%d,%d)", b, function);
    if (int32_t weg = cbwAbgezogen(b)) {
        cbwScan.laeuft = false; // a board that is gone writes nothing more
        return weg;
    }
    if (standin_result("cbGetStatus.haengt", 0)) {
        *status = 1;
        return 0;
    }
    if (cbwScan.laeuft)
        cbwFuellen(standin_result("cbAInScan.jeAbfrage", cbwScan.count));
    *status = cbwScan.laeuft ? 1 : 0;
    *count = int32_t(cbwScan.gefuellt);
    *index = cbwScan.gefuellt > 0 && cbwScan.count > 0 ? int32_t(cbwScan.gefuellt % cbwScan.count) : -1;
    return cbwStatus("cbGetStatus");
}
int32_t cbStopBackground(int32_t b, int32_t function)
{
    standin_callf("cbStopBackground(%d,%d)", b, function);
    if (int32_t weg = cbwAbgezogen(b))
        return weg;
    if (!standin_result("cbGetStatus.haengt", 0))
        cbwScan.laeuft = false;
    return cbwStatus("cbStopBackground");
}

// Bound for the other drivers of the library; not called by the ones tested here.
#define CBW_UNCALLED(name)                                                                                   \
    int32_t name()                                                                                           \
    {                                                                                                        \
        standin_record(#name);                                                                               \
        return 0;                                                                                            \
    }
CBW_UNCALLED(cbDInScan)
CBW_UNCALLED(cbWinArrayToBuf)
}
