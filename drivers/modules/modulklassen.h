#pragma once
// The maker's own I/O modules (serial, USB and network) as rows of the driver table, on the
// palette page "Quirba.bib".

#include "hardware/treiberklassen.h"

#include <span>

std::span<const TTreiberZeile> ModulKlassen();
