/*
 * Lays out a meter's input pins in channel order, so that pin k stands for channel k + 1 and the
 * error pin comes last, and finds input pins again by their short name.
 */
#include "drivers/dmm/meterpins.h"

#include "drivers/dmm/multimeter.h"
#include "hardware/iointerface.h"

void MeterPinsAnlegen(TIOPort& Port, const TMultimeter* Meter)
{
    Port.loeschePinListe();
    // The channels are readings, but for a meter's state flags; the error pin and any text pin
    // after it are none.
    Port.KanalFolge.clear();
    Port.KanalArt = TKanalArt::Kein;
    if (Meter)
        for (int k = 0; k < Meter->KanalAnz(); ++k) {
            const QString name = Meter->KanalNamen.value(k);
            Port.neuerPin(name, Meter->KanalKurzNamen.value(k), 0, 5.0L, true);
            const bool zustand = name == QLatin1String("Overrange") || name == QLatin1String("Underrange") ||
                                 name == QLatin1String("Ready");
            Port.KanalFolge.push_back({1, zustand ? TKanalArt::Kein : TKanalArt::Analog});
        }
    // Must follow the channels: MeterEingang takes the index equal to KanalAnz() as the error pin.
    // Without a meter it is the sole pin, at index 0.
    Port.neuerPin(QStringLiteral("Error"), QStringLiteral("ERR"), 0, 5.0L, true);
    Port.setIstEingang(true);
}

int32_t LetzterEingangsPin(const std::vector<std::unique_ptr<TPin>>& Pins, const QString& Kurz)
{
    int32_t gefunden = -1;
    int32_t i = 0;
    for (const auto& pin : Pins) {
        // Other pins are passed over without raising i, so the result counts inputs alone: for
        // output, input, input the third pin has index 1.
        if (pin->Direction != pdInput)
            continue;
        if (pin->KurzName == Kurz)
            gefunden = i;
        ++i;
    }
    return gefunden;
}
