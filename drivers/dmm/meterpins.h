#pragma once
// The pins both meter drivers make of a protocol object: one input per channel with its names,
// then "Error" / "ERR"; what those pins read; and the lookup of a driver's last input pin by its
// short name.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TIOPort;
class TMultimeter;
class TPin;

void MeterPinsAnlegen(TIOPort& Port, const TMultimeter* Meter);
// The index among the input pins of the last one named `Kurz`; -1 when none.
int32_t LetzterEingangsPin(const std::vector<std::unique_ptr<TPin>>& Pins, const QString& Kurz);

// What input pin `Index` of a meter's port reads: channel Index+1's value, then the error pin's
// `Fehlerwert()` (asked only for that pin), 0 beyond and without a meter.
template <class Meter, class Fehler>
long double MeterEingang(const Meter* M, int Index, Fehler Fehlerwert)
{
    if (!M)
        return 0;
    const int kanaele = M->KanalAnz();
    if (Index >= 0 && Index < kanaele)
        return M->GetMesswert(Index + 1);
    if (Index == kanaele)
        return Fehlerwert();
    return 0;
}
