// The logger's chart files: any bytes are either refused with a message naming a line, or give
// at most four curves whose text, written again and read back, gives the same counts.

#include "gaugette/grfdatei.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    logger::TGrfDatei d;
    QString fehler;
    if (!logger::GrfLesen(text, d, fehler)) {
        if (!fehler.contains(QStringLiteral("Zeile")))
            std::abort();
        return 0;
    }
    if (d.Kurven.size() > size_t(logger::GrfMaxKurven))
        std::abort();
    logger::TGrfDatei e;
    if (!logger::GrfLesen(logger::GrfText(d), e, fehler) || e.Kurven.size() != d.Kurven.size() ||
        e.Labels.size() != d.Labels.size() || e.Kommentar.size() != d.Kommentar.size())
        std::abort();
    for (size_t i = 0; i < d.Kurven.size(); ++i)
        if (e.Kurven[i].Punkte.size() != d.Kurven[i].Punkte.size())
            std::abort();
    return 0;
}
