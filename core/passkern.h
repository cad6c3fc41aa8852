#pragma once
// A component whose pass is a fixed function of its inputs and a few bytes of state may hand the
// pass loop a kernel: a plain function over a block the component owns, called straight from
// the compiled list instead of through Simuliere and the pin accessors. The block says where
// each input reads and each output writes; it is filled when the pass is compiled, and the
// helpers here read and write levels through it exactly as GetBoolean and SetBoolean do.
//
// A class that offers a kernel (TIOBauteil::PassKern) must compute in it exactly what its
// Simuliere computes, keep its state in the fields Simuliere uses, and must not change its pins
// or their labels during a run: other kernels then read its outputs as values alone.

#include "core/bauteil.h"

#include <cstdint>
#include <vector>

// One kernel call of the compiled list.
struct TPassKernAufruf {
    void (*Fn)(void*) = nullptr;
    void* Daten = nullptr;
};

// Where an input reads. Q is null where the driver cannot turn into a text pin during the run
// (an open input's constant high stand-in, a compiled gate's or kernel's output): the value
// alone is read. Otherwise the driver pin is read as GetBoolean reads it.
struct TKernEingang {
    const long double* W = nullptr;
    const TBauteilPin* Q = nullptr;
    bool Inv = false;
};

// Where an output writes: its value, on a net no other output drives.
struct TKernAusgang {
    long double* W = nullptr;
    bool Inv = false;
};

// GetBoolean of the input.
[[gnu::always_inline]] inline bool KernHoch(const TKernEingang& E)
{
    if (E.Q) [[unlikely]]
        return E.Q->ZahlHoch() != E.Inv;
    return bauteil_detail::PegelHoch(*E.W) != E.Inv;
}

// SetBoolean of the output.
[[gnu::always_inline]] inline void KernSetzen(const TKernAusgang& A, bool B)
{
    bauteil_detail::SetzePegel(*A.W, B != A.Inv);
}

// The pins as a pass reaches them: through the accessors (Simuliere) or through a kernel's
// block (input and output i at index i). A class writes its pass once, as a template over the
// two, so that both compute the same.
struct TPinZugriff {
    TIOBauteil& B;
    bool E(int32_t i) const { return B.GetBoolean(i); }
    void A(int32_t i, bool x) const { B.SetBoolean(i, x); }
};
struct TKernZugriff {
    const TKernEingang* Ein;
    const TKernAusgang* Aus;
    bool E(int32_t i) const { return KernHoch(Ein[i]); }
    void A(int32_t i, bool x) const { KernSetzen(Aus[i], x); }
};

// Inputs Erstes .. Erstes + Anzahl - 1 as a number, the first the least significant bit.
template <class Z>
uint32_t ZugriffWort(const Z& z, int32_t Erstes, int32_t Anzahl)
{
    uint32_t w = 0;
    for (int32_t k = 0; k < Anzahl; ++k)
        w |= uint32_t(z.E(Erstes + k)) << k;
    return w;
}

// Bit k of Wert on output Oben - k, for Anzahl bits (outputs are stored bottom first).
template <class Z>
void ZugriffSetzeWort(const Z& z, int32_t Oben, uint32_t Wert, int32_t Anzahl)
{
    for (int32_t k = 0; k < Anzahl; ++k)
        z.A(Oben - k, (Wert >> k) & 1u);
}

// The compilation of the kernels of one circuit's list.
class TPassKernBau {
public:
    // Offen: the constant high pin an open input reads; Fest: whether an output other than a
    // kernel's keeps its label for the run.
    TPassKernBau(const TBauteilPin* Offen, bool (*Fest)(const TBauteilPin*)) : fOffen(Offen), fFest(Fest) {}

    // B's kernel into Aufruf, or false where B has none or runs its own Simuliere: a component
    // that may be edited during the run, or one with an output on a net others drive too.
    bool Uebersetzen(TIOBauteil& B, TPassKernAufruf& Aufruf);
    // Once every component is compiled: inputs whose driver keeps its label read values alone.
    void Binden();

    // For PassKern: where input pin P reads and output pin P writes, and the kernel itself.
    void Eingang(TKernEingang& E, const TBauteilPin& P);
    void Ausgang(TKernAusgang& A, TBauteilPin& P);
    // Every input and output of B, in pin order, into arrays at least as long.
    void Pins(TIOBauteil& B, TKernEingang* E, TKernAusgang* A);
    void Kern(void (*Fn)(void*), void* Daten);

private:
    const TBauteilPin* fOffen;
    bool (*fFest)(const TBauteilPin*);
    std::vector<TKernEingang*> fEingaenge;
    std::vector<const TIOBauteil*> fKerne;
    TPassKernAufruf fAufruf;
};
