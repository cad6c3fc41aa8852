/*
 * Turns pin levels into the masks and integers that library calls take and returned bits back into
 * levels, with pin k standing for bit k both ways.
 */
#include "drivers/daq/daqpins.h"

#include "platform/clock.h"

#include <array>
#include <cmath>

void DaqDigitalPins(TIOPort& port, int anzahl, const char* name, const char* kurz, TPinDirection richtung)
{
    if (int(port.PinListe.size()) == anzahl)
        return;
    // Rebuilding destroys the pins, and the first one's option words hold driver settings such as
    // the DELIB request delay, so they are saved first.
    std::array<int32_t, 11> optionen{};
    if (!port.PinListe.empty())
        optionen = port.PinListe[0]->Options;
    port.loeschePinListe();
    for (int i = 1; i <= anzahl; ++i)
        port.neuerPin(QString::fromLatin1(name) + QString::number(i), QString::fromLatin1(kurz) + QString::number(i), 0,
                      5.0L, false)
            ->Direction = richtung;
    if (!port.PinListe.empty())
        port.PinListe[0]->Options = optionen;
}

uint64_t DaqPinMaske(const TIOPort& port)
{
    uint64_t maske = 0;
    for (size_t k = 0; k < port.PinListe.size() && k < 64; ++k)
        if (port.PinListe[k]->getBoolStatus())
            maske |= uint64_t(1) << k;
    return maske;
}

void DaqBitsSetzen(TIOPort& port, uint64_t bits)
{
    const int64_t zeit = platform::passCounter();
    for (size_t k = 0; k < port.PinListe.size() && k < 64; ++k) {
        port.PinListe[k]->SetStatus((bits >> k) & 1u ? 5.0L : 0.0L);
        port.PinListe[k]->TimeCount = zeit;
    }
}

bool DaqFallendeFlanke(TPin& takt) { return takt.getStatusChanged() && !takt.getBoolStatus(); }

// Limiting comes before rounding: -1 gives 0, and 2.5 gives 3 because llround rounds halves away
// from zero.
uint32_t DaqArgument(const TPin& p, long double max)
{
    return uint32_t(std::llround(double(TPin::Limit(p.GetStatus(), 0, max))));
}
