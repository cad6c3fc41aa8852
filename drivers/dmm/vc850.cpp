/*
 * Rebuilds the display from a line of digit nibbles and symbol bits: sign, digits and point give
 * the number text, the flag bytes the unit and prefix. Nothing is kept between lines.
 */
#include "drivers/dmm/vc850.h"

#include <cstdint>

bool VC850Dekodieren(QByteArrayView Frame, TMeterAblesung& A)
{
    if (Frame.size() < VC850FrameMin)
        return false;
    const auto* b = reinterpret_cast<const uint8_t*>(Frame.data());
    int p = 0;
    // One bit per position: 1, 2 and 4 put the point after digit 1, 2 or 3, so digits 1234 with
    // code 2 read 12.34. Any other combination means no point.
    switch (b[6] & 0x07) {
    case 1:
        p = 1;
        break;
    case 2:
        p = 2;
        break;
    case 4:
        p = 3;
        break;
    default:
        break;
    }
    char t[8];
    int n = 0;
    t[n++] = b[0] & 0x02 ? ' ' : '-';
    for (int k = 1; k <= 4; ++k) {
        t[n++] = char('0' + (b[k] & 0x0F));
        if (k == p)
            t[n++] = '.';
    }
    if (p == 0)
        t[n++] = ' ';
    const bool ueber = (b[1] & 0x0F) == 15;
    std::string_view zahl(t, size_t(n));
    if (ueber)
        zahl = " O.L";

    const bool farad = b[10] & 0x04;
    const char* basis = "";
    // A later test overrides an earlier one, so the order is the precedence. "F" must come after
    // "%", as the nano range sets both bits and would otherwise read "n%".
    if (b[8] & 0x02)
        basis = "%";
    if (b[7] & 0x01)
        basis = "V";
    if (b[10] & 0x40)
        basis = "A";
    if (b[10] & 0x20)
        basis = "Ohm";
    if (b[10] & 0x08)
        basis = "Hz";
    if (farad)
        basis = "F";
    if (b[9] & 0x02)
        basis = "\xB0" "C";
    if (b[9] & 0x01)
        basis = "\xB0" "F";
    char praefix = 0;
    // Again one bit per symbol; several bits at once give no prefix.
    switch (b[9] >> 4) {
    case 1:
        praefix = 'M';
        break;
    case 2:
        praefix = 'K';
        break;
    case 4:
        praefix = 'm';
        break;
    case 8:
        praefix = char(0xB5);
        break;
    default:
        break;
    }
    // In capacitance mode the "%" symbol's bit is the nano prefix.
    if (farad && (b[8] & 0x02))
        praefix = 'n';
    char u[8];
    int m = 0;
    if (praefix)
        u[m++] = praefix;
    for (; *basis; ++basis)
        u[m++] = *basis;
    const std::string_view einheit(u, size_t(m));
    AblesungSetzen(A, zahl, einheit);
    if (ueber)
        AblesungUeberlauf(A, einheit);
    return true;
}
