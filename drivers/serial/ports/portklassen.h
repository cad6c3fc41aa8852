#pragma once
// The direct port-I/O drivers, the parallel-port devices and the joystick as rows of the driver table.

#include "hardware/treiberklassen.h"

#include <span>

std::span<const TTreiberZeile> PortTreiberKlassen();
void RegisterPortTreiber(TKlassenRegister<TIOInterface>& Treiber = TreiberKlassen());
