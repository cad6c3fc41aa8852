#pragma once
// The pins both meter drivers make of a protocol object: one input per channel with its names,
// then "Error" / "ERR"; and the lookup of a driver's last input pin by its short name.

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
