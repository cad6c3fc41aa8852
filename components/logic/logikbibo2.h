#pragma once
// Which palette page (library file in the library folder) offers which of the counters,
// registers, shift registers, multiplexers, decoders, arithmetic, constant sources and relays,
// in palette order; RegisterLogikBauteile2 hands them to the palette's page table.

#include "core/biboseiten.h"

#include <vector>

const std::vector<TBiboSeite>& LogikBiboSeiten2();
