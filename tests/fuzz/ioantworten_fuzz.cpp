// The answers of the I/O modules on virtual COM ports, as a module or line noise may send them,
// and the ChromoFlex frame builder on any data text. The first byte chooses the reading (kind,
// sensor, unit); the rest are the answer's bytes. An answer is taken only at its exact length and
// its value stays in its range; a frame unescapes to the data it was built from, with a CRC that
// holds, or is refused only when the data does not fit.

#include "drivers/serial/driverhelpers.h"
#include "drivers/serialdev/chromoflex.h"
#include "drivers/serialdev/dlpio.h"
#include "drivers/serialdev/ftintelligent.h"
#include "drivers/serialdev/usbio24.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void pruefe(bool gut)
{
    if (!gut)
        std::abort();
}

void antworten(uint8_t wahl, const uint8_t* p, int n)
{
    const auto e = USBIO24Antwort(p, n);
    pruefe(e.has_value() == (n == 1) && (!e || *e == p[0]));

    const int32_t art = wahl % 3, sensor = (wahl / 3) % 3, einheit = (wahl / 9) % 3;
    if (const auto w = DLPWert(art, sensor, einheit, p, n)) {
        pruefe(n == DLPAntwortLaenge(art) && std::isfinite(double(*w)));
        if (art == dlpAnalog)
            pruefe(*w >= 0 && *w <= 5.0L);
        else if (art == dlpDigital)
            pruefe(*w == 0 || *w == 5.0L);
        else
            pruefe(*w >= -16384 * 1.8L + 32 && *w <= 16383.5L * 1.8L + 32);
    }

    for (bool ext : {false, true})
        if (const auto a = FTAntwortLesen(p, n, ext)) {
            pruefe(n == (ext ? 4 : 3) && a->Eingaenge == p[0]);
            pruefe(a->Analog == uint16_t(p[n - 2] << 8 | p[n - 1]));
        }
}

void usp3(uint8_t wahl, const uint8_t* p, int n)
{
    // The data text: two bytes a character; a long text when the choice asks for one.
    std::vector<uint16_t> daten(size_t(n / 2));
    for (size_t i = 0; i < daten.size(); ++i)
        daten[i] = uint16_t(p[2 * i] | p[2 * i + 1] << 8);
    if (wahl & 0x80)
        daten.resize(daten.size() + size_t(ChromoFlexMaxDaten - 8 + (wahl & 0x0F)), uint16_t(0xCA));
    long double wert = 0;
    if (n >= int(sizeof(double))) {
        double d;
        std::memcpy(&d, p, sizeof d);
        wert = d;
    }
    const uint32_t adresse = ChromoFlexAdresse(wert);
    const uint8_t befehl = ChromoFlexBefehl(wert);
    pruefe(adresse <= 16777215);
    std::array<uint8_t, ChromoFlexMaxLeitung> leitung{};
    const int laenge = ChromoFlexRahmen(adresse, befehl, daten.data(), int(daten.size()), leitung.data());
    const int dn = int(daten.size());
    if (laenge < 0) {
        pruefe(dn > ChromoFlexMaxDaten);
        return;
    }
    pruefe(dn <= ChromoFlexMaxDaten && laenge <= ChromoFlexMaxLeitung && leitung[0] == 0xCA);
    // Unescaped: no CA after the start, CB only before 00 or 01.
    std::vector<uint8_t> roh{0xCA};
    for (int i = 1; i < laenge; ++i) {
        pruefe(leitung[size_t(i)] != 0xCA);
        if (leitung[size_t(i)] == 0xCB) {
            pruefe(i + 1 < laenge && leitung[size_t(i + 1)] <= 1);
            roh.push_back(uint8_t(0xCA + leitung[size_t(++i)]));
        } else {
            roh.push_back(leitung[size_t(i)]);
        }
    }
    pruefe(int(roh.size()) == 9 + dn && roh.size() <= size_t(ChromoFlexRahmenGroesse));
    pruefe((roh[1] << 16 | roh[2] << 8 | roh[3]) == int(adresse) && (roh[4] << 8 | roh[5]) == dn && roh[6] == befehl);
    for (int i = 0; i < dn; ++i)
        pruefe(roh[size_t(7 + i)] == uint8_t(daten[size_t(i)]));
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i + 2 < roh.size(); ++i)
        Crc16Step(roh[i], crc);
    pruefe(roh[roh.size() - 2] == (crc >> 8) && roh[roh.size() - 1] == (crc & 0xFF));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    antworten(data[0], data + 1, int(size - 1));
    usp3(data[0], data + 1, int(size - 1));
    return 0;
}
