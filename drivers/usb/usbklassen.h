#pragma once
// The USB drivers as rows of the driver table.

#include "hardware/treiberklassen.h"

#include <span>

std::span<const TTreiberZeile> UsbKlassen();
void RegisterUsbTreiber(TKlassenRegister<TIOInterface>& Treiber = TreiberKlassen());
