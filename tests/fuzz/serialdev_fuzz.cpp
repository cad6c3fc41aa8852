// The records of the serial device drivers: the frame's (driver record, raw COM byte) and the
// K8056's (address, driver record, COM index as a tagged Int). Every read either succeeds with
// the values in range or raises the read error.

#include "base/typedstream.h"
#include "drivers/serialdev/k8056.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace {

template <class Treiber>
void lies(const QByteArray& bytes, const std::function<void(Treiber&)>& pruefe)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Treiber t;
    try {
        TReader r(buffer);
        t.readFromStream(r);
    } catch (const EReadError&) {
    }
    if (t.ComIndex() < 0 || t.ComIndex() > 100)
        std::abort();
    pruefe(t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    lies<TSerialInterface>(bytes, [](TSerialInterface&) {});
    lies<TK8056>(bytes, [](TK8056& k) {
        if (k.KartenAdresse() < 1 || k.KartenAdresse() > 255)
            std::abort();
    });
    CateTabelle.Freigeben();
    return 0;
}
