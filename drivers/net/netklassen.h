#pragma once
// The network drivers as rows of the driver table, with their palette pages, and the run's hold
// on the value-link and raw TCP servers and clients.

#include "hardware/treiberklassen.h"

#include <span>

std::span<const TTreiberZeile> NetKlassen();
// Registers the rows (and the DDE components' rows) and lets every run open the value-link and raw TCP servers after its start
// and close and empty their lists after its stop.
void RegisterNetTreiber(TKlassenRegister<TIOInterface>& Treiber = TreiberKlassen());
