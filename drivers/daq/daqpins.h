#pragma once
// Pin work the one-component-per-call drivers share: digital pins by count, the output mask, the
// input bits, a falling clock and a pin's value as a library argument.

#include "hardware/iointerface.h"

#include <cstdint>

// Rebuilds the port's pins as `anzahl` pins "<name>1", short "<kurz>1", ... (range 0 to 5) when
// their count differs; the first pin's option words are carried over.
void DaqDigitalPins(TIOPort& port, int anzahl, const char* name, const char* kurz, TPinDirection richtung);
// Bit k set for pin k (from 0) at a high level, for the first 64 pins.
uint64_t DaqPinMaske(const TIOPort& port);
// Pin k (from 0) high for bit k, for the first 64 pins.
void DaqBitsSetzen(TIOPort& port, uint64_t bits);
// Whether the clock pin fell since it was last looked at.
bool DaqFallendeFlanke(TPin& takt);
// The pin's value limited to 0 .. max and rounded.
uint32_t DaqArgument(const TPin& p, long double max);
