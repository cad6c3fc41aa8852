#pragma once
// An input's number as GetExtended reads it, taken as bits. A component whose outputs are a pure
// function of its inputs keeps the bits of its last computation's inputs and skips a pass that
// finds them all unchanged: comparing integers costs no x87 load, and equal bits give the same
// result bit for bit (a NaN included, while -0 and 0 differ).

#include "core/bauteil.h"

#include <cstdint>
#include <cstring>

struct TEingangsBits {
    uint64_t Mantisse = 0;
    uint16_t Oben = 0; // sign and exponent
    friend bool operator==(const TEingangsBits&, const TEingangsBits&) = default;
};

// Input i (a valid index) of b: an open input reads 0 (-0 when inverted), an inverted one the
// number with its sign flipped, as the negation of GetExtended flips it.
inline TEingangsBits EingangsBits(const TIOBauteil& b, int32_t i)
{
    const TBauteilPin& p = *b.E_Pin[static_cast<size_t>(i)];
    TEingangsBits e;
    if (const TBauteilPin* q = p.ConnectedTo) {
        long double textZahl;
        const long double* x = &q->Value.Ref();
        if (q->Text.istText()) [[unlikely]] {
            textZahl = q->Zahl();
            x = &textZahl;
        }
        std::memcpy(&e.Mantisse, x, 8);
        std::memcpy(&e.Oben, reinterpret_cast<const char*>(x) + 8, 2);
    }
    if (p.Invertiert)
        e.Oben ^= 0x8000;
    return e;
}
