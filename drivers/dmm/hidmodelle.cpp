/*
 * Holds the USB-HID meters as constant tables and builds protocol objects from them. A model name
 * leads to a protocol number, which indexes the row with the factory, the channels and the cable's
 * set-up report. NeuesMultimeter calls the row's factory, and the THIDMultimeter constructor
 * fetches its row again through ProtokollZeile and keeps a reference to it. That reference and the
 * span of names stay valid because the tables have static storage.
 */
#include "drivers/dmm/hidmodelle.h"

#include "drivers/dmm/metexhid.h"
#include "drivers/dmm/ut61e.h"
#include "drivers/dmm/ut803.h"
#include "drivers/dmm/vc850.h"
#include "drivers/dmm/vc870.h"
#include "drivers/dmm/vc8x0.h"
#include "drivers/dmm/vc9x0.h"
#include "drivers/dmm/vc1008.h"

#include <iterator>

namespace hidmulti {

namespace {

// Gives every class a factory of the same function type, as the table needs; the number is passed
// on because VC830 and VC850 share TVC850USB.
template <class T> THIDMultimeter* neu(TModell m) { return new T(m); }

// Indexed by protocol number. Rows without a factory keep their class name and channels until
// their protocol is built.
const TProtokollZeile protokolle[ModellAnzahl] = {
    {"TMetexHID", &neu<TMetexHID>, 4, true},
    // 0x18 0x09 where 2400 baud would be 0x60 0x09: what these cables take.
    {"TVC9x0USB", &neu<TVC9x0USB>, 1, false, 20, 9, {0x00, 0x18, 0x09, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}},
    {"TVC8x0USB", &neu<TVC8x0USB>, 1, false, 20, 9, {0x00, 0x18, 0x09, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}},
    // 9600 baud, configuration byte 3.
    {"TVC1008", &neu<TVC1008>, 1, false, 20, 9, {0x00, 0x80, 0x25, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}},
    // 19200 baud, configuration byte 2.
    {"TUT803USB", &neu<TUT803USB>, 2, true, 30, 6, {0x00, 0x00, 0x4B, 0x00, 0x00, 0x02}},
    // 2400 baud, configuration byte 5.
    {"TVC850USB", &neu<TVC850USB>, 2, true, 30, 9, {0x00, 0x60, 0x09, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00}},
    {"TVC850USB", &neu<TVC850USB>, 2, true, 30, 9, {0x00, 0x60, 0x09, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00}},
    // 9600 baud, then the 32-bit number 8.
    {"TVC870USB", &neu<TVC870USB>, 3, true, 30, 9, {0x00, 0x80, 0x25, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}},
    {"TUT803USBII", &neu<TUT803USBII>, 2, true, 30, 6, {0x00, 0x00, 0x4B, 0x00, 0x00, 0x03}},
    // 19200 baud, configuration byte 3.
    {"TUT61EUSB", &neu<TUT61EUSB>, 2, true, 30, 6, {0x00, 0x00, 0x4B, 0x00, 0x00, 0x03}},
};

const TProtokollZeile plainZeile = {"THIDMultimeter", nullptr, 1, false};

// Names map many to one: VC920, VC940 and VC960 share VC9x0USB, so a number does not lead back to
// one name.
const TModellName modellNamen[] = {
    {"Multimeter M-3890D USB", M3890D},
    {"VC920 (@USB via Voltcraft 121598)", VC9x0USB},
    {"VC960 (@USB via Voltcraft 121598)", VC9x0USB},
    {"VC820 (@USB via Voltcraft 121598)", VC8x0USB},
    {"VC840 (@USB via Voltcraft 121598)", VC8x0USB},
    {"VC940 (@USB via Voltcraft 121598)", VC9x0USB},
    {"VC1008", VC1008},
    {"UNI-T UT803", UT803},
    {"VC830 (@USB via Voltcraft 120317)", VC830},
    {"VC850 (@USB via Voltcraft 120317)", VC850},
    {"VC870 (@USB via Voltcraft 120317)", VC870},
    {"UNI-T UT803-V2", UT803II},
    {"UNI-T UT61E", UT61E},
};
static_assert(std::size(modellNamen) == 13);

} // namespace

const TProtokollZeile& ProtokollZeile(TModell Modell)
{
    // The byte can hold numbers past the table: UT61E is 9 and takes the last row, while 10 gets
    // plainZeile instead of reading beyond the array.
    return Modell < ModellAnzahl ? protokolle[Modell] : plainZeile;
}

std::span<const TModellName> ModellNamen() { return modellNamen; }

QStringList ModellNamenListe()
{
    QStringList l;
    for (const TModellName& m : modellNamen)
        l << QString::fromLatin1(m.Name);
    return l;
}

THIDMultimeter* NeuesMultimeter(TModell Modell)
{
    const TProtokollZeile& z = ProtokollZeile(Modell);
    // The caller owns the object; the THIDMultimeter constructor has already started its tick
    // timer.
    return z.Erzeuge ? z.Erzeuge(Modell) : new THIDMultimeter(Modell);
}

} // namespace hidmulti
