// Quarter and half turns of a BMP file image: the input is the picture, as the switch record
// stores one. A picture that turns one way turns back the other.

#include "panel/elements/bmpdrehen.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bild(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int n = 1; n <= 3; ++n) {
        QByteArray b = bild;
        if (TurnBitmap(b, n) && !TurnBitmap(b, 4 - n))
            __builtin_trap();
    }
    return 0;
}
