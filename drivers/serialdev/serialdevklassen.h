#pragma once
// The serial device drivers as rows of the driver table.

#include "hardware/treiberklassen.h"

#include <span>

std::span<const TTreiberZeile> SerialDevKlassen();
void RegisterSerialDevTreiber(TKlassenRegister<TIOInterface>& Treiber = TreiberKlassen());
