// The AVR-NET-IO board's answers as they come over its connection: each whole line is one answer,
// taken exactly as it stands in the stream (without its line end); a line longer than an answer
// can be is refused whole, never taken in pieces that would answer later commands. A reading is
// one the 10-bit converter can give, a port state 0 or 1.

#include "drivers/net/netavr.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer verbindung(&bytes);
    verbindung.open(QIODevice::ReadOnly);
    // The whole lines of the stream, as the answers must come out.
    QList<QByteArray> zeilen = bytes.split('\n');
    zeilen.removeLast(); // what follows the last line end is no whole line yet
    qsizetype naechste = 0;
    for (;;) {
        QByteArray zeile;
        const TAvrZeile z = AvrZeileLesen(verbindung, zeile);
        if (z == TAvrZeile::Fehlt)
            break;
        if (naechste >= zeilen.size())
            __builtin_trap();
        QByteArray soll = zeilen[naechste++];
        const bool zuLang = soll.size() + 1 > AvrMaxZeile;
        if ((z == TAvrZeile::ZuLang) != zuLang)
            __builtin_trap();
        if (zuLang)
            continue;
        while (soll.endsWith('\r'))
            soll.chop(1);
        if (zeile != soll)
            __builtin_trap();
        int32_t wert = 0;
        if (AvrAdcAntwort(zeile, wert) && (wert < 0 || wert > 1023))
            __builtin_trap();
        const int p = AvrPortAntwort(zeile);
        if (p < -1 || p > 1)
            __builtin_trap();
    }
    if (naechste != zeilen.size())
        __builtin_trap();
    return 0;
}
