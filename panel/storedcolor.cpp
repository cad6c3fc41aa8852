/*
 * Converts stored colours, red in the lowest byte, to opaque QRgb values and back.
 */
#include "panel/storedcolor.h"

QRgb ColorFromStored(int32_t c)
{
    if (c < 0)
        return qRgb(0xEC, 0xE9, 0xD8);
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int32_t ColorToStored(QRgb c)
{
    return int32_t(qRed(c)) | (int32_t(qGreen(c)) << 8) | (int32_t(qBlue(c)) << 16);
}
