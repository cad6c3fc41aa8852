// A page template of the web server's root: the page takes the template's lines one after
// another, each without its line end, and nothing else.

#include "webserver/httpinterface.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray vorlage(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer datei(&vorlage);
    datei.open(QIODevice::ReadOnly);
    QByteArray seite = "<TITLE>x</TITLE>";
    WebVorlageAnhaengen(seite, datei);
    QByteArray soll = "<TITLE>x</TITLE>";
    const QList<QByteArray> zeilen = vorlage.split('\n');
    for (QByteArray z : zeilen) {
        while (z.endsWith('\r'))
            z.chop(1);
        soll += z;
    }
    if (seite != soll)
        __builtin_trap();
    return 0;
}
