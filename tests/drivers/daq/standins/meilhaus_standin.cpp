// Stand-in for the six Meilhaus card libraries and their counter entries, in one file: the tests
// point every binding at it. It emulates the cards: boards 0 .. "karten"-1 exist (4 unless
// scripted; a board number stands for a card of every library), a call for any other board fails
// with status 1; written port words, relay words and counter values are kept per board and read
// back; digits and volts are converted by range.
// Every entry records its call and returns the status scripted under its name (0 by default). A
// read answers the value scripted under "Name.<port or channel>" before the card's own; an
// analog input channel fails alone with the status under "me4000AISingle.status.<channel>".
// "meilhaus.lauf" changes from test to test and clears the cards. Built with STANDIN_PARTIAL it
// lacks one entry of each library; built with STANDIN_STILL it neither records nor asks the
// script and answers at once from the cards alone (the benchmarks).

#ifdef STANDIN_STILL
#define standin_callf(...) ((void)0)
#define standin_result(key, fallback) (fallback)
#else
#include "tests/support/standin/standin_lib.h"
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct MeKarte {
    uint32_t ports[16];
    uint16_t relais;
    uint32_t zaehler[32];
};
MeKarte meKarten[32];
long long meLauf = -1;

int32_t meStatus([[maybe_unused]] const char* name, int32_t board)
{
    if (meLauf != standin_result("meilhaus.lauf", 0)) {
        meLauf = standin_result("meilhaus.lauf", 0);
        std::memset(meKarten, 0, sizeof meKarten);
    }
    if (board < 0 || board >= standin_result("karten", 4) || board >= 32)
        return 1;
    return int32_t(standin_result(name, 0));
}

long long meWert([[maybe_unused]] const char* name, [[maybe_unused]] long long sub, long long eigen)
{
#ifdef STANDIN_STILL
    return eigen;
#endif
    const std::string key = std::string(name) + "." + std::to_string(sub);
    return standin_result(key.c_str(), eigen);
}

MeKarte& meKarte(int32_t b) { return meKarten[b & 31]; }

// A port read answers the script, else what was last written to the port; a write is kept.
template <class T>
int32_t mePortLesen(const char* name, int32_t b, int32_t port, T* value)
{
    standin_callf("%s(%d,%d)", name, b, port);
    const int32_t s = meStatus(name, b);
    if (s == 0)
        *value = T(meWert(name, port, meKarte(b).ports[port & 15]));
    return s;
}
template <class T>
int32_t mePortSchreiben(const char* name, int32_t b, int32_t port, T value)
{
    standin_callf("%s(%d,%d,%lld)", name, b, port, (long long)value);
    const int32_t s = meStatus(name, b);
    if (s == 0)
        meKarte(b).ports[port & 15] = uint32_t(value);
    return s;
}

// The volts of one range code over the 16-bit digits.
void meBereich(int32_t range, double& unten, double& spanne)
{
    switch (range) {
    case 0x20201: unten = -10; spanne = 20; break;
    case 0x20202: unten = -2.5; spanne = 5; break;
    case 0x20203: unten = 0; spanne = 10; break;
    default: unten = 0; spanne = 2.5; break;
    }
}

} // namespace

extern "C" {

// ME4000
int32_t me4000AISingle(int32_t b, int32_t ch, int32_t range, int32_t mode, int32_t trig, int32_t edge, uint32_t timeout,
                       uint16_t* digit)
{
    standin_callf("me4000AISingle(%d,%d,0x%x,0x%x,0x%x,%d,%u)", b, ch, range, mode, trig, edge, timeout);
    int32_t s = meStatus("me4000AISingle", b);
    if (s == 0)
        s = int32_t(meWert("me4000AISingle.status", ch, 0)); // one channel's sensor broken
    if (s == 0)
        *digit = uint16_t(meWert("me4000AISingle", ch, 0x8000));
    return s;
}
int32_t me4000AIDigitToVolt(uint16_t digit, int32_t range, double* volt)
{
    standin_callf("me4000AIDigitToVolt(%u,0x%x)", digit, range);
    double unten, spanne;
    meBereich(range, unten, spanne);
    *volt = unten + spanne * digit / 65536.0;
    return int32_t(standin_result("me4000AIDigitToVolt", 0));
}
int32_t me4000AOVoltToDigit(double volt, uint16_t* digit)
{
    standin_callf("me4000AOVoltToDigit(%g)", volt);
    const double d = std::round((volt + 10.0) * 65535.0 / 20.0);
    *digit = uint16_t(d < 0 ? 0 : d > 65535 ? 65535 : d);
    return int32_t(standin_result("me4000AOVoltToDigit", 0));
}
int32_t me4000AOSingle(int32_t b, int32_t ch, int32_t trig, int32_t edge, uint32_t timeout, uint16_t digit)
{
    standin_callf("me4000AOSingle(%d,%d,0x%x,%d,%u,%u)", b, ch, trig, edge, timeout, digit);
    return meStatus("me4000AOSingle", b);
}
int32_t me4000DIOConfig(int32_t b, int32_t port, int32_t mode)
{
    standin_callf("me4000DIOConfig(%d,%d,0x%x)", b, port, mode);
    return meStatus("me4000DIOConfig", b);
}
int32_t me4000DIOGetByte(int32_t b, int32_t port, uint8_t* value)
{
    return mePortLesen("me4000DIOGetByte", b, port, value);
}
#ifndef STANDIN_PARTIAL
int32_t me4000DIOSetByte(int32_t b, int32_t port, uint8_t value)
{
    return mePortSchreiben("me4000DIOSetByte", b, port, value);
}
#endif

// ME630
int32_t _me630DIGetTTLByte(int32_t b, uint8_t* value)
{
    standin_callf("_me630DIGetTTLByte(%d)", b);
    const int32_t s = meStatus("_me630DIGetTTLByte", b);
    if (s == 0)
        *value = uint8_t(standin_result("_me630DIGetTTLByte.wert", 0));
    return s;
}
#ifndef STANDIN_PARTIAL
int32_t _me630DIGetOptoByte(int32_t b, uint8_t* value)
{
    standin_callf("_me630DIGetOptoByte(%d)", b);
    const int32_t s = meStatus("_me630DIGetOptoByte", b);
    if (s == 0)
        *value = uint8_t(standin_result("_me630DIGetOptoByte.wert", 0));
    return s;
}
#endif
int32_t _me630DOSetRelayWord(int32_t b, uint16_t value)
{
    standin_callf("_me630DOSetRelayWord(%d,%u)", b, value);
    const int32_t s = meStatus("_me630DOSetRelayWord", b);
    if (s == 0)
        meKarte(b).relais = value;
    return s;
}
int32_t _me630DIGetRelayWord(int32_t b, uint16_t* value)
{
    standin_callf("_me630DIGetRelayWord(%d)", b);
    const int32_t s = meStatus("_me630DIGetRelayWord", b);
    if (s == 0)
        *value = uint16_t(standin_result("_me630DIGetRelayWord.wert", meKarte(b).relais));
    return s;
}

// ME9x_32
int32_t me94DisableInt(int32_t b)
{
    standin_callf("me94DisableInt(%d)", b);
    return meStatus("me94DisableInt", b);
}
int32_t me96DisableInt(int32_t b)
{
    standin_callf("me96DisableInt(%d)", b);
    return meStatus("me96DisableInt", b);
}
int32_t me94DIGetByte(int32_t b, int32_t port, uint8_t* v) { return mePortLesen("me94DIGetByte", b, port, v); }
int32_t me96DIGetByte(int32_t b, int32_t port, uint8_t* v) { return mePortLesen("me96DIGetByte", b, port, v); }
int32_t me95DOSetByte(int32_t b, int32_t port, uint8_t v) { return mePortSchreiben("me95DOSetByte", b, port, v); }
#ifndef STANDIN_PARTIAL
int32_t me96DOSetByte(int32_t b, int32_t port, uint8_t v) { return mePortSchreiben("me96DOSetByte", b, port, v); }
#endif

// ME1400
int32_t me1400EnableInt(int32_t b) { return meStatus("me1400EnableInt", b); }
int32_t me1400DisableInt(int32_t b) { return meStatus("me1400DisableInt", b); }
int32_t me1400DIOSetPortDirection(int32_t b, int32_t port, int32_t dir)
{
    standin_callf("me1400DIOSetPortDirection(%d,%d,%d)", b, port, dir);
    return meStatus("me1400DIOSetPortDirection", b);
}
int32_t me1400DIGetByte(int32_t b, int32_t port, uint16_t* value)
{
    return mePortLesen("me1400DIGetByte", b, port, value);
}
#ifndef STANDIN_PARTIAL
int32_t me1400DOSetByte(int32_t b, int32_t port, uint16_t value)
{
    return mePortSchreiben("me1400DOSetByte", b, port, value);
}
#endif

// ME8100
int32_t me8100EnableInt(int32_t b) { return meStatus("me8100EnableInt", b); }
int32_t me8100DisableInt(int32_t b) { return meStatus("me8100DisableInt", b); }
int32_t me8100DIGetWord(int32_t b, int32_t port, int32_t* value)
{
    return mePortLesen("me8100DIGetWord", b, port, value);
}
int32_t me8100DOSetWord(int32_t b, int32_t port, uint16_t value)
{
    return mePortSchreiben("me8100DOSetWord", b, port, value);
}
int32_t me8100SetSinkSourceMode(int32_t b, int32_t port, int32_t mode)
{
    standin_callf("me8100SetSinkSourceMode(%d,%d,%d)", b, port, mode);
    return meStatus("me8100SetSinkSourceMode", b);
}
int32_t me8100DIOSetTristateON(int32_t b, int32_t port)
{
    standin_callf("me8100DIOSetTristateON(%d,%d)", b, port);
    return meStatus("me8100DIOSetTristateON", b);
}
#ifndef STANDIN_PARTIAL
int32_t me8100DIOSetTristateOFF(int32_t b, int32_t port)
{
    standin_callf("me8100DIOSetTristateOFF(%d,%d)", b, port);
    return meStatus("me8100DIOSetTristateOFF", b);
}
#endif

// ME1000
int32_t me1000DIGetLong(int32_t b, int32_t port, uint32_t* value)
{
    return mePortLesen("me1000DIGetLong", b, port, value);
}
#ifndef STANDIN_PARTIAL
int32_t me1000DOSetLong(int32_t b, int32_t port, uint32_t value)
{
    return mePortSchreiben("me1000DOSetLong", b, port, value);
}
#endif
int32_t me1000DIOSetPortDirection(int32_t b, int32_t port, int32_t dir)
{
    standin_callf("me1000DIOSetPortDirection(%d,%d,%d)", b, port, dir);
    return meStatus("me1000DIOSetPortDirection", b);
}

// The 8254 counters of the three cards: a written start value is what the counter reads.
#define ME_ZAEHLER(vorne)                                                                                      \
    int32_t vorne##CntWrite(int32_t b, int32_t n, int32_t mode, uint16_t value)                             \
    {                                                                                                          \
        standin_callf(#vorne "CntWrite(%d,%d,0x%x,%u)", b, n, mode, value);                                    \
        const int32_t s = meStatus(#vorne "CntWrite", b);                                                       \
        if (s == 0)                                                                                            \
            meKarte(b).zaehler[n & 31] = value;                                                                \
        return s;                                                                                              \
    }                                                                                                          \
    int32_t vorne##CntRead(int32_t b, int32_t n, uint32_t* value)                                           \
    {                                                                                                          \
        standin_callf(#vorne "CntRead(%d,%d)", b, n);                                                          \
        const int32_t s = meStatus(#vorne "CntRead", b);                                                        \
        if (s == 0)                                                                                            \
            *value = uint32_t(standin_result(#vorne "CntRead.wert", meKarte(b).zaehler[n & 31]));              \
        return s;                                                                                              \
    }
ME_ZAEHLER(me1400)
ME_ZAEHLER(me4000)
ME_ZAEHLER(me8100)

int32_t me1400CntInitSrc(int32_t b, int32_t n, int32_t source)
{
    standin_callf("me1400CntInitSrc(%d,%d,%d)", b, n, source);
    return meStatus("me1400CntInitSrc", b);
}
}
