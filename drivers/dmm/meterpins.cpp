#include "drivers/dmm/meterpins.h"

#include "drivers/dmm/multimeter.h"
#include "hardware/iointerface.h"

void MeterPinsAnlegen(TIOPort& Port, const TMultimeter* Meter)
{
    Port.loeschePinListe();
    if (Meter)
        for (int k = 0; k < Meter->KanalAnz(); ++k)
            Port.neuerPin(Meter->KanalNamen.value(k), Meter->KanalKurzNamen.value(k), 0, 5.0L, true);
    Port.neuerPin(QStringLiteral("Error"), QStringLiteral("ERR"), 0, 5.0L, true);
    Port.setIstEingang(true);
}

int32_t LetzterEingangsPin(const std::vector<std::unique_ptr<TPin>>& Pins, const QString& Kurz)
{
    int32_t gefunden = -1;
    int32_t i = 0;
    for (const auto& pin : Pins) {
        if (pin->Direction != pdInput)
            continue;
        if (pin->KurzName == Kurz)
            gefunden = i;
        ++i;
    }
    return gefunden;
}
