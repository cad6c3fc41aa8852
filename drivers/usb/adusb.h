#pragma once
// Voltcraft's AD-USB 3 and AD-USB 4 boxes, reached only through the maker's Windows control:
// kept, not driven (hardware/nichtunterstuetzt.h). Both are rows of one table.

#include "hardware/nichtunterstuetzt.h"

std::span<const TGehaltenesGeraet> AdUsbGeraete();
template <size_t I> TIOInterface* NeuerAdUsbTreiber() { return new TNichtUnterstuetzt(AdUsbGeraete()[I]); }
