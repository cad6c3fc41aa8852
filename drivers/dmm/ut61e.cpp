/*
 * Decodes a frame into a reading: the range and function bytes pick a decimal position, a unit and
 * a prefix, the digit nibbles become a number text, and ablesen joins them. The decoders keep
 * nothing between frames and write to A only once the text is accepted, so a refused frame leaves
 * the caller's reading as it was. Where a frame can signal a frequency or percentage display, that
 * is tested after the function code because it overrides what the code chose. The request methods
 * work apart from this and report an ECommError through PortFehler instead of passing it on.
 */
#include "drivers/dmm/ut61e.h"

#include "drivers/serial/cate.h"

#include <cstdint>
#include <cstring>

namespace ut61e_ {

constexpr int Sonst = 8; // the column of ranges beyond "7"

// Range "0" .. "7" as 0 .. 7, any other code as Sonst.
int bereich(uint8_t R) { return R >= '0' && R <= '7' ? R - '0' : Sonst; }

// The row of function code F in a table whose rows follow `Codes` (the last row: other codes).
int zeile(uint8_t F, const char* Codes)
{
    // Code 0 must not count as a match on the string's terminator; it takes the last row like any
    // other unlisted code.
    const char* p = F ? std::strchr(Codes, F) : nullptr;
    return p ? int(p - Codes) : int(std::strlen(Codes));
}

// Decimal positions by function row and range column.
const char ut61eCodes[] = "0123456;=?";
// The rows follow ut61eCodes, ten codes and then one row for the rest; the columns are ranges 0 to
// 7 and Sonst. A new code needs its row at the same place as in the string. Function '3' with
// range '1' reads row 3, column 1: position 1.
const int8_t ut61ePunkt[11][9] = {
    {2, 3, 2, 2, 2, 2, 2, 2, 2}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {3, 4, 3, 2, 3, 1, 2, 3, 2}, {3, 1, 2, 3, 1, 2, 3, 2, 2},
    {4, 4, 4, 4, 4, 4, 4, 4, 4}, {3, 3, 3, 3, 3, 3, 3, 3, 3}, {2, 3, 1, 2, 3, 1, 2, 3, 2}, {1, 2, 3, 4, 3, 2, 2, 2, 2},
    {3, 4, 2, 2, 2, 2, 2, 2, 2}, {2, 3, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2, 2},
};
// There is no column for Sonst here, so the index must stay below 8.
const int8_t ut61eHertzPunkt[8] = {3, 4, 3, 2, 3, 1, 2, 3};

const char ut70bCodes[] = "123469;=";
const int8_t ut70bPunkt[9][9] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 2, 3, 1, 2, 3, 2, 2, 2}, {3, 1, 2, 3, 1, 2, 2, 2, 2},
    {4, 4, 4, 4, 4, 4, 4, 4, 4}, {1, 2, 3, 1, 2, 3, 1, 2, 2}, {2, 3, 2, 2, 2, 2, 2, 2, 2},
    {3, 1, 2, 3, 4, 2, 2, 2, 2}, {3, 4, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2, 2},
};

// Prefixes that step with the range: none up to `bisKeins`, "k" up to `bisKilo`, else "M".
char kiloMega(int r, int bisKeins, int bisKilo) { return r <= bisKeins ? 0 : r <= bisKilo ? 'k' : 'M'; }
// Capacitance: "n" up to `bisNano`, "u" up to `bisMikro`, else "m".
char nanoMikroMilli(int r, int bisNano, int bisMikro) { return r <= bisNano ? 'n' : r <= bisMikro ? 'u' : 'm'; }

// The common tail: the reading of a number text and its unit (a text that is no number,
// except the overload text, refuses the frame), then the meter's overload signal.
bool ablesen(TMeterAblesung& A, std::string_view Zahl, std::string_view Einheit, bool Ueberlauf)
{
    // Filled as a local first, so that a refusal leaves A untouched.
    TMeterAblesung e;
    AblesungSetzen(e, Zahl, Einheit);
    if (e.Anzeigefehler)
        return false;
    // Comes after the test above: the overload signal does not excuse a number text that was
    // refused.
    if (Ueberlauf)
        AblesungUeberlauf(e, Einheit);
    A = std::move(e);
    return true;
}

// Port failures of a request go to the driver's recovery; the request itself swallows them.
template <class F> void anfragen(TSerialMultimeter& M, F&& Schritt)
{
    // Only ECommError is caught; any other exception still reaches the caller.
    try {
        Schritt();
    } catch (const ECommError&) {
        M.PortFehler.store(true);
    }
}

} // namespace ut61e_

// Byte 0 is the range, 1 to 5 the digits, 6 the function, 7 the status, and bit 0 of byte 10 marks
// a frequency display. Function '3' in range '1' gives position 1 and "k", so kOhm; range '4'
// gives position 1 again, but with "M".
bool UT61EDekodieren(QByteArrayView Frame, TMeterAblesung& A)
{
    using namespace ut61e_;
    if (Frame.size() < UT61EFrame)
        return false;
    const auto* b = reinterpret_cast<const uint8_t*>(Frame.data());
    const int r = bereich(b[0]);
    const uint8_t F = b[6];
    const bool tastgrad = b[7] & 0x08, minus = b[7] & 0x04, ueber = b[7] & 0x01;
    const bool hertz = b[10] & 0x01;

    int D = ut61ePunkt[zeile(F, ut61eCodes)][r];
    // An unknown range keeps the function's position, since the frequency table has no entry for
    // it.
    if (hertz && r < Sonst)
        D = ut61eHertzPunkt[r];
    if (tastgrad)
        D = 4;
    char t[8];
    // zahl only points into t, so t must live until ablesen has returned.
    std::string_view zahl(t, size_t(ZiffernText(t, b + 1, 5, D, 5, minus ? '-' : ' ')));
    if (ueber)
        zahl = " O.L";

    const char* einheit = "";
    switch (F) {
    case '0': case '=': einheit = "A"; break;
    case '1': case ';': einheit = "V"; break;
    case '2': einheit = "Hz"; break;
    case '3': einheit = "Ohm"; break;
    case '6': einheit = "F"; break;
    case '?': einheit = "mA"; break;
    default: break;
    }
    // The percentage is tested after the frequency, so "%" wins when both bits are set. The
    // position above and the prefix below follow the same precedence.
    if (hertz)
        einheit = "Hz";
    if (tastgrad)
        einheit = "%";

    char praefix = 0;
    switch (F) {
    case '2': praefix = kiloMega(r, 2, 4); break;
    case '3': praefix = kiloMega(r, 0, 3); break;
    case '6': praefix = nanoMikroMilli(r, 1, 4); break;
    case '9': praefix = 'm'; break;
    case ';': praefix = r == 4 ? 'm' : 0; break;
    case '=': praefix = 'u'; break;
    default: break;
    }
    // The function's own prefix must not survive in another display: ';' in range 4 is mV, but
    // with the frequency bit set the same range reads kHz.
    if (tastgrad)
        praefix = 0;
    else if (hertz)
        praefix = kiloMega(r, 2, 4);
    char u[8];
    return ablesen(A, zahl, EinheitText(u, praefix, einheit), ueber);
}

// Same path as UT61EDekodieren with one digit fewer: the digits are bytes 1 to 4, the function is
// byte 5 and the status byte 6.
bool UT70BDekodieren(QByteArrayView Frame, TMeterAblesung& A)
{
    using namespace ut61e_;
    if (Frame.size() < UT70Frame)
        return false;
    const auto* b = reinterpret_cast<const uint8_t*>(Frame.data());
    const int r = bereich(b[0]);
    const uint8_t F = b[5];
    const bool minus = b[6] & 0x04, ueber = b[6] & 0x01, celsius = b[6] & 0x08;

    const int D = ut70bPunkt[zeile(F, ut70bCodes)][r];
    char t[8];
    std::string_view zahl(t, size_t(ZiffernText(t, b + 1, 4, D, 4, minus ? '-' : ' ')));
    if (ueber)
        zahl = " O.L";

    const char* einheit = "";
    char praefix = 0;
    switch (F) {
    case '1': einheit = "V"; break;
    // The limit -1 lies below every range, so even range 0 has a prefix: ranges 0 to 2 are kHz,
    // everything above is MHz.
    case '2': einheit = "Hz"; praefix = kiloMega(r, -1, 2); break;
    case '3': einheit = "Ohm"; praefix = kiloMega(r, 0, 3); break;
    // The literal is split because C and F are hex digits and would otherwise be read as part of
    // the \xB0 escape.
    case '4': einheit = celsius ? "\xB0" "C" : "\xB0" "F"; break;
    case '6': einheit = "F"; praefix = nanoMikroMilli(r, 2, 5); break;
    case '9': einheit = "A"; praefix = 'm'; break;
    case ';': einheit = "V"; praefix = r == 0 ? 'm' : 0; break;
    case '=': einheit = "A"; praefix = 'u'; break;
    case '?': einheit = "A"; break;
    default: break;
    }
    char u[8];
    return ablesen(A, zahl, EinheitText(u, praefix, einheit), ueber);
}

namespace ut61e_ {

// UT70D decimal position of function byte F and range byte R, before the frequency display.
int ut70dPunkt(uint8_t F, uint8_t R)
{
    switch (F) {
    case 0xA8: case 0xA9: return R == 0x82 ? 1 : 2;
    case 0xB0: case 0xB1: case 0xE8: return R == 0x8A ? 3 : 2;
    case 0xD8: return 1;
    // Both functions share these positions except in range 0xA2, where 0xE0 has 1 and 0xF8 has 4.
    case 0xE0:
    case 0xF8:
        switch (R) {
        case 0x82: return 3;
        case 0x8A: return 1;
        case 0x92: return 2;
        case 0x9A: return 3;
        case 0xA2: return F == 0xE0 ? 1 : 4;
        default: return 2;
        }
    case 0xE1:
        switch (R) {
        case 0x80: case 0x98: return 1;
        case 0x88: case 0xA0: return 2;
        case 0x90: case 0xA8: return 3;
        default: return 2;
        }
    case 0xF0:
        switch (R) {
        case 0x82: return 1;
        case 0x8A: return 2;
        case 0x92: return 3;
        case 0x9A: return 4;
        default: return 2;
        }
    default: return 2;
    }
}

// Belongs with ut70dPunkt, and the two must be changed together: for 0xE1 the position climbs 1,
// 2, 3 under "n" (0x80, 0x88, 0x90) and starts again at 1 under "u" from 0x98 on. A result of 0
// means no prefix.
char ut70dPraefix(uint8_t F, uint8_t R)
{
    switch (F) {
    case 0xB0: case 0xB1: case 0xE8: return 'm';
    case 0xE0:
        switch (R) {
        case 0x6A: case 0xA2: case 0xAA: return 'M';
        case 0x8A: case 0x92: case 0x9A: return 'k';
        case 0xB2: return 'n';
        default: return 0;
        }
    case 0xE1:
        switch (R) {
        case 0x80: case 0x88: case 0x90: return 'n';
        case 0x98: case 0xA0: case 0xA8: return 'u';
        default: return 0;
        }
    case 0xF8: return R == 0x82 ? 'm' : 0;
    default: return 0;
    }
}

} // namespace ut61e_

// The function and range are whole bytes here, not characters, so the lookup goes through switches
// instead of tables. Overload arrives in two independent ways: a digit code that replaces the
// number text, and a status bit that is handed to ablesen.
bool UT70DDekodieren(QByteArrayView Frame, TMeterAblesung& A)
{
    using namespace ut61e_;
    // Tested before the lead-in byte is cut off, so 11 bytes can remain; the highest index read
    // below is 9.
    if (Frame.size() < UT70Frame)
        return false;
    if (uint8_t(Frame[0]) == 0xE2)
        Frame = Frame.sliced(1); // a lead-in byte some meters send first
    const auto* b = reinterpret_cast<const uint8_t*>(Frame.data());
    // Bit 6 of the range byte is ignored: 0xC2 and 0x82 are the same range.
    const uint8_t F = b[1], R = b[2] & 0xBF;
    const bool minus = b[4] & 0x10, ueber = b[4] & 0x08, hertz = b[4] & 0x04;

    int D = ut70dPunkt(F, R);
    char praefix = ut70dPraefix(F, R);
    // Only these five ranges replace the position and prefix; in any other range the function's
    // own values stay, although the unit becomes Hz.
    if (hertz) {
        switch (R) {
        case 0x8C: D = 3; praefix = 0; break;
        case 0x94: D = 1; praefix = 'k'; break;
        case 0x9C: D = 2; praefix = 'k'; break;
        case 0xA4: D = 3; praefix = 'k'; break;
        case 0xAC: D = 1; praefix = 'M'; break;
        default: break;
        }
    }
    char t[8];
    // The frequency display has five digits and starts one byte earlier, at byte 5; the others
    // have four from byte 6.
    std::string_view zahl(t, size_t(hertz ? ZiffernText(t, b + 5, 5, D, 4, minus ? '-' : ' ')
                                          : ZiffernText(t, b + 6, 4, D, 4, minus ? '-' : ' ')));
    if ((b[6] & 0x0F) == 0x0A)
        zahl = " O.L";

    const char* einheit = "";
    switch (F) {
    case 0xA8: case 0xA9: case 0xB0: case 0xB1: einheit = "A"; break;
    case 0xD8: case 0xE8: case 0xF0: case 0xF8: einheit = "V"; break;
    case 0xE0: einheit = R == 0xB2 ? "S" : "Ohm"; break;
    case 0xE1: einheit = "F"; break;
    default: break;
    }
    if (hertz)
        einheit = "Hz";
    // Stands after the frequency test so that "%" replaces "Hz", and clears the prefix that may
    // have been set above.
    if (R == 0x9D) {
        einheit = "%";
        praefix = 0;
    }
    char u[8];
    return ablesen(A, zahl, EinheitText(u, praefix, einheit), ueber);
}

// Sends no bytes, it only sets the control lines again at each request. If setting DTR fails, RTS
// is not touched and PortFehler is set.
void TUT61E::Request_DMM_Data()
{
    if (!Comm->isOpen())
        return;
    ut61e_::anfragen(*this, [this] {
        Comm->SetDTRState(true);
        Comm->SetRTSState(false);
    });
}

void TUT70D::Request_DMM_Data()
{
    ut61e_::anfragen(*this, [this] {
        const char anfrage = char(0x89);
        Comm->Write(&anfrage, 1);
    });
}
