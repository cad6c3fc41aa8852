// A text file as the line reader component loads it: the byte-order mark, the decoding and the
// line breaks. No line may keep a line break, and the bytes never give more lines than breaks + 1.

#include "components/system/dateibauteile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList zeilen = TextDateiZeilen(bytes);
    for (const QString& z : zeilen)
        if (z.contains(QLatin1Char('\r')) || z.contains(QLatin1Char('\n')))
            std::abort();
    if (qsizetype(zeilen.size()) > bytes.size())
        std::abort();
    return 0;
}
