#pragma once
// The logic library's class table: gates, clocks, flip-flops, monoflops, counters, registers,
// shift registers, multiplexers, decoders, arithmetic, constant sources and relays.

#include "core/klassenregister.h"

#include <span>
#include <vector>

// Every row of the library, each with its palette page.
std::span<const TBauteilZeile> LogikKlassen();
void RegisterLogikBauteile();

// The variant rows of the families, each defined beside its family.
std::vector<TBauteilZeile> ZaehlerZeilen();
std::vector<TBauteilZeile> RegisterZeilen();
std::vector<TBauteilZeile> SchieberegisterZeilen();
std::vector<TBauteilZeile> MultiplexerZeilen();
std::vector<TBauteilZeile> DemultiplexerZeilen();
std::vector<TBauteilZeile> AddiererZeilen();
std::vector<TBauteilZeile> VergleicherZeilen();
// The text components ("Strings.bib"), the converters and integer operations ("wandler.bib").
std::vector<TBauteilZeile> StringZeilen();
// The text input and display: registered (RegisterBauteile) by the program together with their
// panel elements "TFP_Str_Edit" and "TTDisplay", so none is placed without its element.
std::vector<TBauteilZeile> StringFrontZeilen();
std::vector<TBauteilZeile> WandlerZeilen();
