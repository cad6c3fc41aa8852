// The web server's settings reader: the input is a "Settings.sst"; it either reads seven values
// or falls back to the defaults, and a stored hash is checked without stalling.

#include "webserver/settings.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    TServerSettings s;
    if (!ReadSettings(b, s) && !(s == TServerSettings()))
        __builtin_trap();
    if (!PasswordIsHashed(s.Password))
        PasswordMatches(s, QStringLiteral("x"));
    return 0;
}
