// Chart files: any bytes are either refused with a message naming a line, or give at most four
// curves whose text, written again and read back, gives the same counts.

#include "panel/recorders/grafdatei.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    TGrafDatei d;
    QString fehler;
    if (!GrafDateiLesen(text, d, fehler)) {
        if (!fehler.contains(QStringLiteral("Zeile")))
            std::abort();
        return 0;
    }
    if (d.Kurven.size() > size_t(GrafDateiMaxKurven))
        std::abort();
    TGrafDatei e;
    if (!GrafDateiLesen(GrafDateiText(d), e, fehler) || e.Kurven.size() != d.Kurven.size() ||
        e.Labels.size() != d.Labels.size() || e.Kommentar.size() != d.Kommentar.size())
        std::abort();
    return 0;
}
