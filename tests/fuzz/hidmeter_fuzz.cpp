// The USB-HID meters: the first byte picks the piece, the rest is its input. 0: the bytes as
// status-byte reports read in pieces, every payload byte through the VC 1008's frame end; 1: a
// VC 1008 frame; 2: an M-3890D frame; 3: count-byte reads (plain and six-bit). Nothing is read
// out of bounds, the buffers stay bounded and every value is finite.

#include "drivers/dmm/hidmultimeter.h"
#include "drivers/dmm/metexhid.h"
#include "drivers/dmm/vc1008.h"

#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void vc1008(QByteArrayView frame, TVC1008Zustand& z)
{
    double wert = 1.5;
    QByteArray text("vorher");
    const TVC1008Ergebnis e = VC1008Dekodieren(frame, z, wert, text);
    if (!std::isfinite(wert) || (e != TVC1008Ergebnis::Gezeigt && (wert != 1.5 || text != "vorher")))
        std::abort();
    if (z.ErrCount < 0 || z.ErrCount > 5 || z.OLCount < 0 || z.OLCount > 3)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0: {
        QByteArray usb, puffer;
        TVC1008Zustand z;
        for (qsizetype a = 0; a < rest.size(); a += 13) {
            hidmulti::StatusByteFraming(usb, rest.sliced(a, std::min<qsizetype>(13, rest.size() - a)), [&](uint8_t b) {
                puffer.append(char(b));
                if (b == 'Z') {
                    vc1008(puffer, z);
                    puffer.clear();
                }
            });
            if (usb.size() > 9)
                std::abort();
        }
        break;
    }
    case 1: {
        TVC1008Zustand z;
        vc1008(rest, z);
        break;
    }
    case 2: {
        TMetexHIDWerte w;
        const bool ok = MetexHIDDekodieren(reinterpret_cast<const uint8_t*>(rest.data()), int(rest.size()), w);
        if (ok != (rest.size() >= MetexHIDFrame))
            std::abort();
        for (double v : w.Wert)
            if (!std::isfinite(v))
                std::abort();
        break;
    }
    case 3:
        for (const bool sechs : {false, true}) {
            QByteArray usb, zeile;
            for (qsizetype a = 0; a < rest.size(); a += 11) {
                hidmulti::CountByteFraming(usb, rest.sliced(a, std::min<qsizetype>(11, rest.size() - a)), sechs, sechs, zeile);
                if (usb.size() > 11) // a tick keeps nothing of the tick before
                    std::abort();
            }
        }
        break;
    }
    return 0;
}
