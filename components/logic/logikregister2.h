#pragma once
// Enters the counters, registers, shift registers, multiplexers, decoders, arithmetic, constant
// sources and relays into the component registry; called by RegisterLogikBauteile.
void RegisterLogikBauteile2();
