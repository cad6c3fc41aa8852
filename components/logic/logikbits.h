#pragma once
// Words on logic pins, shared by the counters, registers, shift registers, decoders and adders:
// a run of inputs read as a binary number, a number shown on a run of outputs, and the check
// that a loaded record left a component with exactly the pins its layout reads.

#include "core/bauteil.h"

#include <cstdint>

// The output drawn k-th from the top: outputs are stored bottom first.
inline int32_t LogikAusgangOben(const TIOBauteil& B, int32_t k)
{
    return B.AusgangsAnz() - 1 - k;
}

// Inputs Erstes .. Erstes + Anzahl - 1 as a number, the first one the least significant bit.
inline uint32_t LogikLeseWort(const TIOBauteil& B, int32_t Erstes, int32_t Anzahl)
{
    uint32_t w = 0;
    for (int32_t k = 0; k < Anzahl; ++k)
        w |= uint32_t(B.GetBoolean(Erstes + k)) << k;
    return w;
}

// Bit k of Wert on the output drawn k-th from the top, for the top Anzahl outputs.
inline void LogikSetzeWort(TIOBauteil& B, uint32_t Wert, int32_t Anzahl)
{
    const int32_t oben = B.AusgangsAnz() - 1;
    for (int32_t k = 0; k < Anzahl; ++k)
        B.SetBoolean(oben - k, (Wert >> k) & 1u);
}

// Every output low.
inline void LogikAlleAusgaenge(TIOBauteil& B, bool Pegel)
{
    for (int32_t i = 0; i < B.AusgangsAnz(); ++i)
        B.SetBoolean(i, Pegel);
}

// A record of a component with a fixed pin layout must bring exactly that layout: the pass reads
// the pins by position. Raises EReadError naming the class otherwise.
void LogikPruefePins(const TIOBauteil& B, const char* Klasse, int32_t Eingaenge, int32_t Ausgaenge);
