#include "drivers/dmm/vc9x0.h"

#include <cstdint>
#include <utility>

namespace vc9x0_ {

// The digit after which the point stands, by function F and range R.
int punkt(int F, int R)
{
    static constexpr int8_t ohm[] = {0, 3, 1, 2, 3, 1, 2};
    static constexpr int8_t farad[] = {0, 2, 3, 1, 2, 3, 1, 2};
    static constexpr int8_t hertz[] = {2, 3, 1, 2, 3, 1, 2, 3};
    switch (F) {
    case 3:
        return R + 3;
    case 4:
        return R < 7 ? ohm[R] : R;
    case 5:
        return R < 8 ? farad[R] : R;
    case 6:
    case 13:
    case 14:
        return 4;
    case 7:
        return R == 0 ? 3 : R == 1 ? 4 : R;
    case 8:
        return R == 0 ? 2 : R == 1 ? 3 : R;
    case 9:
        return 2;
    case 10:
        return 3;
    case 11:
        return 1;
    case 12:
        return R < 8 ? hertz[R] : R;
    default:
        return R;
    }
}

const char* praefix(int F, int R)
{
    switch (F) {
    case 3:
    case 8:
        return "m";
    case 4:
        return R >= 2 && R <= 4 ? "k" : R >= 5 && R <= 6 ? "M" : "";
    case 5:
        return R >= 1 && R <= 2 ? "n" : R >= 3 && R <= 5 ? "u" : R >= 6 && R <= 7 ? "m" : "";
    case 7:
        return "u";
    case 12:
        return R >= 2 && R <= 4 ? "k" : R >= 5 && R <= 7 ? "M" : "";
    default:
        return "";
    }
}

constexpr const char* basis[16] = {"",  "V",  "V",      "V",  "Ohm",    "F",  "\xB0" "C", "A",
                                   "A", "A",  "Ohm",    "V",  "Hz",     "\xB0" "F", "W", "%"};

} // namespace vc9x0_

bool VC9x0Dekodieren(QByteArrayView Frame, TMeterAblesung& A)
{
    using namespace vc9x0_;
    if (Frame.size() < VC9x0FrameMin)
        return false;
    const auto* b = reinterpret_cast<const uint8_t*>(Frame.data());
    const int R = b[5] & 0x0F, F = b[6] & 0x0F;
    // The ohm functions show four digits.
    const int ziffern = F == 4 || F == 10 ? 4 : 5;
    const int p = punkt(F, R);
    char t[8];
    int n = 0;
    t[n++] = b[8] & 0x04 ? '-' : ' ';
    for (int k = 0; k < ziffern; ++k) {
        if (k == p)
            t[n++] = '.';
        t[n++] = char('0' + (b[k] & 0x0F));
    }
    if (p >= ziffern)
        t[n++] = '.';
    std::string_view zahl(t, size_t(n));
    if ((b[1] & 0x0F) == 10)
        zahl = " O.L";
    char u[8];
    int m = 0;
    for (const char* s : {praefix(F, R), basis[F]})
        for (; *s; ++s)
            u[m++] = *s;
    AblesungSetzen(A, zahl, std::string_view(u, size_t(m)));
    return true;
}

void TVC9x0USB::FrameEnde(uint8_t Byte)
{
    if (Byte != '\r')
        return;
    // A frame runs from the line feed (0x8A) that ended the one before to this CR, both bounds
    // the meter's. The protocol bounds no length: the meter's own, learnt from its frames, tells
    // a frame from a piece or noise glued before it, which is dropped and counted whole, never
    // read from its start or from a line feed inside it.
    const qsizetype n = DatenPuffer.size();
    if (n > 10 && uint8_t(DatenPuffer[0]) == 0x8A) {
        const bool bekannt = Laenge.Zeile() > 0;
        Laenge.ZeileGesehen(n);
        const qsizetype L = Laenge.Zeile();
        if (L == 0) {
            // It waits for the length: the shortest (pieces and noise only lengthen), the newest
            // of that length; the others are dropped.
            if (Laenge.OffenZeile.isEmpty() || n <= Laenge.OffenZeile.size()) {
                if (!Laenge.OffenZeile.isEmpty())
                    Weg(Laenge.OffenZeile.size(), 11);
                Laenge.OffenZeile = DatenPuffer;
            } else {
                Weg(n, 11);
            }
        } else {
            // The frame that waited for the length came first: read first, when it has it.
            const QByteArray offen = bekannt ? QByteArray() : std::exchange(Laenge.OffenZeile, QByteArray());
            const QByteArray frame = DatenPuffer;
            for (const QByteArray& f : {offen, frame}) {
                if (f.isEmpty())
                    continue;
                if (f.size() == L) {
                    DatenPuffer = f.sliced(1);
                    CreateMesswert();
                } else {
                    Weg(f.size(), L);
                }
            }
        }
    } else {
        Weg(n, 11);
    }
    DatenPuffer.clear();
}
