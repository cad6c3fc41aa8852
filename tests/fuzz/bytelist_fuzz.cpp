// The small text and record readers: the input as a byte list (8-bit and typed into a dialog),
// as hexadecimal and decimal words and as a number text; and as a typed stream holding a number
// format record, with which a few values (one of them the input's number) are formatted.

#include "hardware/bytelist.h"
#include "base/format.h"
#include "base/typedstream.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    ParseByteList(QByteArrayView(bytes));
    ParseByteList(text);
    HexTextToWord(QByteArrayView(bytes));
    HexTextToByte(QStringView(text));
    DecTextToWord(QByteArrayView(bytes));
    const long double zahl = TextToNumber(text);
    ParseNumberText(text);

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        TReader r(buffer);
        TFormat f;
        f.ReadFromStream(r, 47);
        for (long double x : {zahl, 0.0L, -1.5L, 1e300L, 123456789.125L})
            f.Formatiere(x);
        f.FormatiereString(text);
    } catch (const EReadError&) {
    }
    return 0;
}
