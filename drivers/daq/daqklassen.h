#pragma once
// The data-acquisition drivers as rows of the driver table.

#include "hardware/treiberklassen.h"

#include <span>

std::span<const TTreiberZeile> DaqKlassen();
void RegisterDaqTreiber(TKlassenRegister<TIOInterface>& Treiber = TreiberKlassen());
