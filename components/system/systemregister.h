#pragma once
// The system components' class table: keys sent to the front panel, the run's stop, the test
// point, the jump target and the wall clock.

#include "core/klassenregister.h"

#include <span>

std::span<const TBauteilZeile> SystemKlassen();
void RegisterSystemBauteile();
