#include "drivers/dmm/vc8x0.h"

#include <cstdint>
#include <cstring>

namespace vc8x0_ {

constexpr uint8_t kFrameEnde = 232;
constexpr uint8_t kTemperaturEnde = 225;

// Segments a = 1, b = 2, c = 4, d = 8, e = 16, f = 32, g = 64 to the digit; '/' for no digit.
char segmentZiffer(uint8_t muster)
{
    static constexpr uint8_t muster09[10] = {63, 6, 91, 79, 102, 109, 125, 7, 127, 111};
    for (int z = 0; z < 10; ++z)
        if (muster09[z] == muster)
            return char('0' + z);
    return '/';
}

// Digit k (1-4) from bytes 2k-1 (e f a) and 2k (d c g b).
uint8_t segmente(const uint8_t* b, int k)
{
    const uint8_t v = b[2 * k - 1], h = b[2 * k];
    return uint8_t((v & 0x01 ? 1 : 0) | (h & 0x01 ? 2 : 0) | (h & 0x04 ? 4 : 0) | (h & 0x08 ? 8 : 0) |
                   (v & 0x04 ? 16 : 0) | (v & 0x02 ? 32 : 0) | (h & 0x02 ? 64 : 0));
}

void anhaengen(char* u, int& m, const char* s)
{
    for (; *s; ++s)
        u[m++] = *s;
}

} // namespace vc8x0_

bool VC8x0Dekodieren(QByteArrayView Frame, TMeterAblesung& A)
{
    using namespace vc8x0_;
    if (Frame.size() < VC8x0Frame)
        return false;
    const auto* b = reinterpret_cast<const uint8_t*>(Frame.data());
    if (b[13] != kFrameEnde && b[13] != kTemperaturEnde)
        return false;
    const bool temperatur = b[13] == kTemperaturEnde;
    char t[12];
    int n = 0;
    if (b[1] & 0x08)
        t[n++] = '-';
    t[n++] = segmentZiffer(segmente(b, 1));
    for (int k = 2; k <= 4; ++k) {
        if (b[2 * k - 1] & 0x08)
            t[n++] = '.';
        t[n++] = segmentZiffer(segmente(b, k));
    }
    std::string_view zahl(t, size_t(n));
    if (zahl.find('/') != std::string_view::npos)
        zahl = " O.L";
    // Every text but a negative one gets a leading blank, the overload text as well.
    char mit[14];
    if (zahl.front() != '-') {
        mit[0] = ' ';
        std::memcpy(mit + 1, zahl.data(), zahl.size());
        zahl = std::string_view(mit, zahl.size() + 1);
    }

    const char* praefix = "";
    if (b[9] & 0x08)
        praefix = "u";
    if (b[10] & 0x08)
        praefix = "m";
    if (b[9] & 0x02)
        praefix = "K";
    if (b[10] & 0x02)
        praefix = "M";
    if (b[9] & 0x04)
        praefix = "n";
    char u[24];
    int m = 0;
    anhaengen(u, m, praefix);
    if (b[12] & 0x08)
        anhaengen(u, m, "A");
    if (b[12] & 0x04)
        anhaengen(u, m, "V");
    if (b[12] & 0x02)
        anhaengen(u, m, "Hz");
    if (b[11] & 0x04)
        anhaengen(u, m, "Ohm");
    if (b[11] & 0x08)
        anhaengen(u, m, "F");
    std::string_view einheit(u, size_t(m));
    if (b[10] & 0x04)
        einheit = "%";
    if (temperatur)
        einheit = "\xB0" "C";

    AblesungSetzen(A, zahl, einheit);
    if (!temperatur) {
        if (b[0] & 0x08)
            A.Text.prepend("AC ");
        if (b[0] & 0x04)
            A.Text.prepend("DC ");
    }
    return true;
}

void TVC8x0USB::FrameEnde(uint8_t Byte)
{
    using namespace vc8x0_;
    if ((Byte == kFrameEnde || Byte == kTemperaturEnde) && DatenPuffer.size() > 13) {
        // The frame is the 14 bytes up to its end byte; what came before is a frame cut short.
        if (DatenPuffer.size() > 14) {
            Weg(DatenPuffer.size() - 14, 14);
            DatenPuffer.remove(0, DatenPuffer.size() - 14);
        }
        CreateMesswert();
        DatenPuffer.clear();
    }
}
