// The value link's key file: what its lines give (a name and a key per line), written as the
// program writes the file and read again, gives the same keys.

#include "drivers/net/tsserver.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

namespace {

QMap<QString, QString> schluesselFuzzLesen(QByteArray Text)
{
    QBuffer b(&Text);
    b.open(QIODevice::ReadOnly);
    return WertLinkSchluesselLesen(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QMap<QString, QString> m = schluesselFuzzLesen(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (schluesselFuzzLesen(WertLinkSchluesselText(m)) != m)
        __builtin_trap();
    return 0;
}
