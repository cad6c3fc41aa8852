// The generic COM components and the handshake-line driver: the first byte picks one of the ten
// drivers, the rest is read as its project record. A record that reads must write back bytes that
// read again to the same bytes; any other record raises the read error. The same bytes, taken
// as what a device sends, go through the receive windows with a separator of their first bytes.

#include "base/typedstream.h"
#include "drivers/serial/com_d.h"
#include "drivers/serial/cominports.h"
#include "drivers/serial/cominterface.h"
#include "tests/drivers/serial/comrecord_testhelper.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<TIOInterface> comFuzzTreiber(uint8_t wahl)
{
    const auto arten = ComArten();
    if (wahl % (arten.size() + 1) == arten.size())
        return std::make_unique<TCOM_D>();
    return std::make_unique<TComInterface>(*arten[wahl % arten.size()]);
}

template <int N>
void comFuzzFenster(const uint8_t* data, size_t size)
{
    TEmpfangsPuffer<N> puffer;
    const int32_t sepLaenge = size > 0 ? int32_t(data[0] % 3) : 0;
    if (size < size_t(1 + sepLaenge))
        return;
    const uint8_t* sep = data + 1;
    for (size_t i = 1 + size_t(sepLaenge); i < size; ++i) {
        puffer.Anhaengen(data[i]);
        if (puffer.Laenge() > N)
            std::abort();
        if (puffer.EndetMit(sep, sepLaenge)) {
            if (std::memcmp(puffer.data() + puffer.Laenge() - sepLaenge, sep, size_t(sepLaenge)) != 0)
                std::abort();
            puffer.Leeren();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray record(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    std::unique_ptr<TIOInterface> d = comFuzzTreiber(data[0]);
    try {
        ComRecordLesen(*d, record);
        const QByteArray einmal = ComRecordBytes(*d);
        std::unique_ptr<TIOInterface> e = comFuzzTreiber(data[0]);
        ComRecordLesen(*e, einmal);
        if (ComRecordBytes(*e) != einmal)
            std::abort();
    } catch (const EReadError&) {
    }
    comFuzzFenster<250>(data, size);
    comFuzzFenster<TComRequestResponsePort::MaxAntwort>(data, size);
    return 0;
}
