/*
 * Decodes a frame with a main and an optional second display, and tells when the meter's setting
 * has changed. Function, select bit and range go through punkt, praefix and einheit, which must
 * agree with each other on every function. VC870Dekodieren collects the result in a local reading
 * and hands it over only when both displays have proved readable.
 */
#include "drivers/dmm/vc870.h"

#include <cstdint>
#include <initializer_list>

namespace vc870_ {

// Main display decimal position of function F (a character), select and range R.
int punkt(uint8_t F, bool Select, uint8_t R)
{
    const int r = R >= '0' && R <= '7' ? R - '0' : 8;
    // Ranges beyond a function's list, and unknown ones (r = 8), get position 2. Function '6'
    // lists two ranges, so range '1' gives 4 and range '2' gives 2.
    const auto nachBereich = [r](std::initializer_list<int8_t> Werte) {
        return r < int(Werte.size()) ? int(Werte.begin()[r]) : 2;
    };
    switch (F) {
    case '0': return nachBereich({1, 2, 3, 4});
    case '1': return Select ? 4 : 3;
    case '2': return Select ? 3 : nachBereich({3, 1, 3, 4, 2, 3});
    case '3': return nachBereich({2, 3, 1, 2, 3, 4, 2});
    case '4': return 1;
    case '5': return Select ? 0 : nachBereich({2, 3, 1, 2, 3, 1, 2, 3});
    case '6': return nachBereich({3, 4});
    case '7': return nachBereich({2, 3});
    case '9': return Select ? 2 : 4;
    default: return 2;
    }
}

char praefix(uint8_t F, bool Select, uint8_t R)
{
    const int r = R >= '0' && R <= '7' ? R - '0' : 8;
    switch (F) {
    case '1': return Select ? 0 : 'm';
    // Steps in line with punkt: range '3' is position 4 with "k", range '4' position 2 with "M".
    case '2': return r == 0 ? 0 : r <= 3 ? 'k' : 'M';
    case '3': return r <= 2 ? 'n' : r <= 5 ? 'u' : 'm';
    case '5': return r <= 1 ? 0 : r <= 4 ? 'k' : 'M';
    case '6': return 'u';
    case '7': return 'm';
    default: return 0;
    }
}

const char* einheit(uint8_t F, bool Select)
{
    switch (F) {
    case '0': case '4': return "V";
    case '1': return Select ? "\xB0" : "V";
    case '2': return Select ? "" : "Ohm";
    case '3': return "F";
    case '5': return Select ? "%" : "Hz";
    case '6': case '7': case '8': return "A";
    case '9': return Select ? "" : "W";
    default: return "";
    }
}

} // namespace vc870_

bool VC870Dekodieren(QByteArrayView Frame, TMeterAblesung& A)
{
    using namespace vc870_;
    if (Frame.size() < VC870Frame)
        return false;
    const auto* b = reinterpret_cast<const uint8_t*>(Frame.data());
    // Only the low six bits carry the function, so 0xB5 counts as '5'. The range byte is used
    // whole.
    const uint8_t F = b[0] & 0x3F, R = b[2];
    if (F < '0' || F > '9')
        return false; // no function the meter has: bytes of something else
    const bool select = b[1] & 0x01, ueber = b[15] & 0x01, minus = b[15] & 0x04, sub = b[20] & 0x01;

    const int D = punkt(F, select, R);
    char t[8];
    std::string_view zahl(t, size_t(ZiffernText(t, b + 3, 5, D, 5, minus ? '-' : ' ')));
    if (ueber)
        zahl = " O.L";
    const char* e = einheit(F, select);
    // A percentage takes no prefix, whatever range the frequency left behind.
    const char p = e[0] == '%' ? 0 : praefix(F, select, R);
    char u[8];
    const std::string_view einheitText = EinheitText(u, p, e);

    TMeterAblesung a;
    AblesungSetzen(a, zahl, einheitText);
    if (a.Anzeigefehler)
        return false;
    // Function '9' shows another quantity here, VA or Hz, with its own position 4; otherwise
    // position, unit and prefix are those of the main display. Sub is stored in base units, so
    // with "mA" the number is scaled by a thousandth. Digits that are no number refuse the whole
    // frame, main reading included.
    if (sub) {
        char s[8];
        const int n = ZiffernText(s, b + 8, 5, F == '9' ? 4 : D, 5, 0);
        char su[8];
        const std::string_view subEinheit = F == '9' ? EinheitText(su, 0, select ? "VA" : "Hz") : einheitText;
        double w = 0;
        if (!hidmulti::MesswertZahl(QByteArrayView(s, n), w))
            return false;
        a.Sub = w * double(DekadeVon(QByteArrayView(subEinheit.data(), qsizetype(subEinheit.size()))));
    }
    if (ueber)
        AblesungUeberlauf(a, einheitText);
    A = std::move(a);
    return true;
}

// Reports one change per call and stores only that one. If function and range change together, the
// first call returns true for the function, the next for the range, and only then can it return
// false. Frame must hold at least 21 bytes, as the length is not tested here.
bool TVC870Schalter::Geaendert(QByteArrayView Frame)
{
    const auto* b = reinterpret_cast<const uint8_t*>(Frame.data());
    const int32_t funktion = b[0] & 0x3F, bereich = b[2];
    const bool sub = b[20] & 0x01;
    if (funktion != DrehschalterAlt) {
        DrehschalterAlt = funktion;
        return true;
    }
    if (bereich != RangeAlt) {
        RangeAlt = bereich;
        return true;
    }
    if (sub != SubDisplayAlt) {
        SubDisplayAlt = sub;
        return true;
    }
    return false;
}

bool TVC870::CreateMesswert()
{
    // Stops a short buffer before the base class gets to decode it.
    if (DatenPuffer.size() < VC870SeriellMin)
        return false; // the framework counts it
    return TDekoderMeter::CreateMesswert();
}
