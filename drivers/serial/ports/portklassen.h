#pragma once
// The direct port-I/O drivers as rows of the driver table, on the "Portzugriffe" page.

#include "hardware/treiberklassen.h"

#include <span>

std::span<const TTreiberZeile> PortTreiberKlassen();
void RegisterPortTreiber(TKlassenRegister<TIOInterface>& Treiber = TreiberKlassen());
