// The device table of the hardware list: the input is a "DEVICES.DBF"; it is either read whole
// or refused with a message.

#include "hwlist/geraetetabelle.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir ordner;
    const QString pfad = ordner.filePath(QStringLiteral("DEVICES.DBF"));
    {
        QFile f(pfad);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TGeraeteTabelle t;
    if (!t.lade(pfad) && t.fehler().isEmpty())
        std::abort();
    const TFeld ordnung = TFeld::MANUFACT;
    t.auswahl(TGeraeteFilter{}, &ordnung);
    return 0;
}
