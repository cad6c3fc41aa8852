/*
 * Decodes the meter's line by picking a TFunktion row for the function character and reading the
 * decimal point and prefix from it by range. Temperature bypasses the row for its point and unit.
 * The frame is checked before anything is written, so a refused line leaves A alone; the overload
 * bit is applied last, on top of the finished reading.
 */
#include "drivers/dmm/ut803.h"

#include "drivers/dmm/rahmenform.h"

#include <cstdint>

namespace ut803_ {

// Praefix has nine places because a literal of eight prefixes brings its terminator along. Shorter
// literals are filled with zeros, which mean no prefix.
struct TFunktion {
    const char* Basis;
    char Praefix[9];   // by range 0 .. 7, none from 8 on; 0: none
    int8_t Punkt[8];   // by range 0 .. 7, R + 1 from 8 on
    int8_t Fest;       // the point whatever the range; -1: by range
};

const TFunktion spannung = {"V", "", {}, 1};
const TFunktion millivolt = {"V", "\0\0\0\0m", {1, 2, 3, 4, 3, 6, 7, 8}, -1};
const TFunktion hertz = {"Hz", "\0kkMM", {4, 2, 3, 1, 2, 3, 4, 4}, -1};
const TFunktion ohm = {"Ohm", "\0kkkMM", {3, 1, 2, 3, 1, 2, 7, 8}, -1};
const TFunktion ohm4 = {"Ohm", "", {}, 4};
const TFunktion farad = {"F", "nnnuuum", {1, 2, 3, 1, 2, 3, 1, 8}, -1};
const TFunktion ampere = {"A", "", {}, 2};
const TFunktion mikroampere = {"A", "uuuuuuuu", {3, 4, 3, 4, 5, 6, 7, 8}, -1};
const TFunktion milliampere = {"A", "mmmmmmmm", {2, 3, 3, 4, 5, 6, 7, 8}, -1};
const TFunktion ohneEinheit = {"", "", {}, 4};
const TFunktion sonst = {"", "", {1, 2, 3, 4, 5, 6, 7, 8}, -1};

// The function character; temperature ("4") is handled apart.
const TFunktion& funktion(uint8_t f)
{
    // Returns the constants themselves, not copies: UT803Dekodieren recognises the micro- and
    // milliampere rows by their address.
    switch (f) {
    case '1':
        return spannung;
    case ';':
        return millivolt;
    case '2':
        return hertz;
    case '3':
        return ohm;
    case '5':
        return ohm4;
    case '6':
        return farad;
    case '9':
        return ampere;
    case '=':
        return mikroampere;
    case '?':
        return milliampere;
    case '>':
        return ohneEinheit;
    default:
        return sonst;
    }
}

} // namespace ut803_

bool UT803Dekodieren(QByteArrayView Frame, TMeterAblesung& A)
{
    using namespace ut803_;
    if (Frame.size() < UT803Frame || !rahmenfeld::UT803(Frame))
        return false;
    const auto* b = reinterpret_cast<const uint8_t*>(Frame.data());
    const int R = b[0] & 0x0F;
    const uint8_t f = b[5], status = b[6];
    const bool temperatur = f == '4';
    const TFunktion& fn = funktion(f);
    // p is the number of digits before the point; 4 or more means no point. Digits 1234 with ohm
    // in range 1 have p = 1 and prefix "k" and read 1.234 kOhm; in range 2, p = 2 gives 12.34
    // kOhm.
    const int p = temperatur ? 4 : fn.Fest >= 0 ? fn.Fest : R < 8 ? fn.Punkt[R] : R + 1;

    char t[8];
    int n = 0;
    t[n++] = status & 0x04 ? '-' : ' ';
    for (int k = 1; k <= 4; ++k) {
        if (k - 1 == p && p < 4)
            t[n++] = '.';
        t[n++] = char('0' + (b[k] & 0x0F));
    }
    if (p >= 4)
        t[n++] = ' '; // no point: a blank where it would stand
    std::string_view zahl(t, size_t(n));
    // Independent of status bit 0: this code changes the number text even when the bit is clear.
    if ((b[2] & 0x0F) == 10)
        zahl = " O.L";

    char u[8];
    int m = 0;
    // The micro- and milliampere functions keep their prefix in every range.
    const char praefix = R < 8 ? fn.Praefix[R] : &fn == &mikroampere ? 'u' : &fn == &milliampere ? 'm' : '\0';
    if (praefix && !temperatur)
        u[m++] = praefix;
    for (const char* s = temperatur ? (status & 0x08 ? "\xB0" "C" : "\xB0" "F") : fn.Basis; *s; ++s)
        u[m++] = *s;
    const std::string_view einheit(u, size_t(m));
    AblesungSetzen(A, zahl, einheit);
    // Follows AblesungSetzen because it modifies the reading set there.
    if (status & 0x01)
        AblesungUeberlauf(A, einheit);
    return true;
}
