// Request-list bodies as "*.mbdef" files and driver records bring them: read whole or refused.
// A body that reads is written again and must read back to the same bytes; every request it
// holds builds its request frame within the PDU and formats a result of any registers.

#include "base/typedstream.h"
#include "drivers/net/modbusdatei.h"
#include "drivers/net/modbusrahmen.h"

#include <QBuffer>
#include <QByteArray>
#include <array>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray eingabe(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer b(&eingabe);
    b.open(QIODevice::ReadOnly);
    TModbusListen l;
    try {
        TReader r(b, 4000);
        ModbusListenLesen(r, l);
    } catch (const std::exception&) {
        return 0;
    }
    QByteArray geschrieben;
    {
        QBuffer w(&geschrieben);
        w.open(QIODevice::WriteOnly);
        TWriter writer(w, 4000);
        ModbusListenSchreiben(writer, l);
    }
    TModbusListen wieder;
    QBuffer zurueck(&geschrieben);
    zurueck.open(QIODevice::ReadOnly);
    QByteArray nochmal;
    try {
        TReader r(zurueck, 4000);
        ModbusListenLesen(r, wieder);
        QBuffer w(&nochmal);
        w.open(QIODevice::WriteOnly);
        TWriter writer(w, 4000);
        ModbusListenSchreiben(writer, wieder);
    } catch (const std::exception&) {
        std::abort(); // what we wrote must read
    }
    if (nochmal != geschrieben)
        std::abort();
    for (auto* liste : {&l.PresetList, &l.SequenceList})
        for (auto& q : *liste) {
            std::array<uint8_t, modbus::MaxPdu> pdu{};
            const int n = q->AnfragePdu(pdu.data());
            if (n < 0 || n > modbus::MaxPdu)
                std::abort();
            q->ResultRegs.fill(0xA5A5, 7);
            volatile qsizetype laenge = q->FormatResult().size();
            (void)laenge;
        }
    return 0;
}
