// The records of the direct port-I/O drivers: the first byte picks one of the driver rows, the
// rest is read as its project record. Every read either succeeds or raises the read error; a
// record that reads leaves the pin counts the drivers can drive, and a step on a simulated port
// space stays within it.

#include "base/typedstream.h"
#include "drivers/serial/ports/portklassen.h"
#include "hardware/iointerface.h"
#include "platform/portaccess.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto zeilen = PortTreiberKlassen();
    const TTreiberZeile& zeile = zeilen[data[0] % zeilen.size()];
    std::unique_ptr<TIOInterface> d(zeile.Erzeuge());
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    buffer.open(QIODevice::ReadOnly);
    try {
        TReader r(buffer);
        d->readFromStream(r);
    } catch (const EReadError&) {
        return 0;
    }
    for (const auto& port : d->PortListe)
        if (port->PinListe.size() > 32) // the PIO32's ports have the most
            std::abort();
    platform::ScopedSimulatedPorts sim;
    for (int i = 0; i < d->OutputAnz; ++i)
        d->setOutput(i, 5.0L);
    d->MachEsJetzt();
    return 0;
}
