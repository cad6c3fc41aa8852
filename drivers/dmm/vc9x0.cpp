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

namespace {

constexpr uint8_t kZeilenvorschub = 0x8A; // the LF that ends a frame, as the cable passes it
constexpr qsizetype kKabelMin = 10;       // the nine bytes the decoder reads and the CR

} // namespace

void TVC9x0USB::Stille(bool MeterPause)
{
    // The line feed that ended the meter's last frame begins its next one, pause or not.
    if (DatenPuffer.size() == 1 && uint8_t(DatenPuffer[0]) == kZeilenvorschub)
        return;
    // A frame that came to its CR waits through the pause: the line feed that comes first after
    // it ends it (the meter sends it with its next frame); any other byte shows it was cut short.
    if (DatenPuffer.size() > 1 && DatenPuffer.endsWith('\r')) {
        fCRWartet = true;
        return;
    }
    TDekoderHIDMeter::Stille(MeterPause);
}

void TVC9x0USB::FrameEnde(uint8_t Byte)
{
    // A frame ends at its CR and line feed: a CR without the line feed behind it is an open byte,
    // or the CR of a frame cut short.
    const qsizetype ende = DatenPuffer.size() - 1;
    if (std::exchange(fCRWartet, false) && ende >= 1 && Byte != kZeilenvorschub) {
        // Not the line feed of the frame that waited: it was cut short at an open CR, and this
        // byte, the first after the pause, begins a frame.
        Weg(ende, Laenge.Bezug(kKabelMin));
        DatenPuffer = QByteArray(1, char(Byte));
        PufferNachPause = true;
        return;
    }
    if (Byte != kZeilenvorschub || ende < 1 || DatenPuffer[ende - 1] != '\r')
        return;
    // It runs from a bound the meter made: the line feed that ended the one before, or a pause.
    // The protocol bounds no length: the meter's own, learnt from its frames, tells a frame from
    // a piece or noise glued before it, which is dropped and counted whole, never read from its
    // start or from a line feed inside it. Bytes that began with neither bound (the run's first,
    // the rest of a frame cut by the start) are no frame.
    const bool zeilenvorschub = uint8_t(DatenPuffer[0]) == kZeilenvorschub;
    const QByteArray frame = zeilenvorschub ? DatenPuffer.sliced(1, ende - 1) : PufferNachPause ? DatenPuffer.first(ende) : QByteArray();
    const qsizetype n = frame.size();
    if (n >= kKabelMin) {
        const bool bekannt = Laenge.Zeile() > 0;
        Laenge.ZeileGesehen(n);
        const qsizetype L = Laenge.Zeile();
        if (L == 0) {
            // It waits for the length: the shortest (pieces and noise only lengthen), the newest
            // of that length; the others are dropped.
            if (Laenge.OffenZeile.isEmpty() || n <= Laenge.OffenZeile.size()) {
                if (!Laenge.OffenZeile.isEmpty() && Laenge.OffenZeile.size() != n) // the newer supersedes
                    Weg(Laenge.OffenZeile.size(), kKabelMin);
                Laenge.OffenZeile = frame;
            } else {
                Weg(n, kKabelMin);
            }
        } else {
            // The frame that waited for the length came first: read first, when it has it.
            const QByteArray offen = bekannt ? QByteArray() : std::exchange(Laenge.OffenZeile, QByteArray());
            for (const QByteArray& f : {offen, frame}) {
                if (f.isEmpty())
                    continue;
                if (f.size() == L) {
                    DatenPuffer = f;
                    CreateMesswert();
                } else {
                    Weg(f.size(), L);
                }
            }
        }
    } else {
        Weg(ende, Laenge.Bezug(kKabelMin));
    }
    // The line feed begins the next frame.
    DatenPuffer = QByteArray(1, char(kZeilenvorschub));
    PufferNachPause = false;
}
