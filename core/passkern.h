#pragma once
// A component whose pass is a fixed function of its inputs and a few bytes of state may hand the
// pass loop a kernel: a plain function over a block the component owns, called straight from
// the compiled list instead of through Simuliere and the pin accessors. The block says where
// each input reads and each output writes; it is filled when the pass is compiled, and the
// helpers here read and write levels through it exactly as GetBoolean and SetBoolean do.
//
// A class that offers a kernel (TIOBauteil::PassKern) must compute in it exactly what its
// Simuliere computes, keep its state in the fields Simuliere uses, and must not change its pins
// or their labels during a run.

#include "core/bauteil.h"

#include <cstdint>
#include <cstring>

// One kernel call of the compiled list. Vorab is where its block starts: the pass fetches the
// blocks of the kernels a few entries ahead into the cache while it runs this one. Reihe runs
// Fn for this call and the Anzahl - 1 after it, which have the same Fn: a run of components of
// one kind costs one call, and the kernel's body stays in the loop.
struct TPassKernAufruf {
    void (*Fn)(void*) = nullptr;
    void* Daten = nullptr;
    const void* Vorab = nullptr;
    void (*Reihe)(const TPassKernAufruf* K, uint32_t Anzahl) = nullptr;
};

// How many calls ahead a run fetches the blocks; the compiled list has that many empty calls
// after its last.
inline constexpr uint32_t KernVorlauf = 16;

// Zeilen: how many cache lines from its block a call reads.
template <void (*Fn)(void*), unsigned Zeilen = 2>
void KernReihe(const TPassKernAufruf* K, uint32_t Anzahl)
{
    static_assert(Zeilen == 1 || Zeilen == 2);
    for (const TPassKernAufruf* const ende = K + Anzahl; K != ende; ++K) {
        const char* vorab = static_cast<const char*>(K[KernVorlauf].Vorab);
        __builtin_prefetch(vorab);
        if constexpr (Zeilen == 2)
            __builtin_prefetch(vorab + 64);
        Fn(K->Daten);
    }
}

// Where an input reads: the driver's value, where the driver is no text pin (an open input's
// constant high stand-in, any output with a number label), else the driver pin itself
// (UeberPin), read as GetBoolean reads it. Eight bytes, so that the blocks of many components
// stay in the nearest cache: values and pins lie on 16 bytes, and the low bits of the address
// say whether it is a pin (2) and whether the input is inverted (1).
struct TKernEingang {
    uintptr_t Wort = 0;

    void Setzen(const void* Ort, bool UeberPin, bool Inv)
    {
        Wort = reinterpret_cast<uintptr_t>(Ort) | (UeberPin ? 2u : 0u) | (Inv ? 1u : 0u);
    }
};

// Where an output writes: its value, on a net no other output drives; bit 0 of the address
// says whether the output is inverted.
struct TKernAusgang {
    uintptr_t Wort = 0;

    void Setzen(long double* W, bool Inv) { Wort = reinterpret_cast<uintptr_t>(W) | (Inv ? 1u : 0u); }
};
static_assert(alignof(long double) >= 4 && alignof(TBauteilPin) >= 4, "the low bits of a block's addresses are free");

// PegelBitSchnell as a kernel reads a level: the comparison with 5.0 gives the level itself,
// and only a value that is neither 5.0 nor 0.0 takes the full test out of line. Three
// instructions and no branch on the level, so that a kernel whose step is mostly its reads
// (a flip-flop) stays short.
[[gnu::always_inline]] inline bool KernPegel(const long double& x)
{
    uint64_t oben; // as PegelBitSchnell reads it
    std::memcpy(&oben, reinterpret_cast<const char*>(&x) + 2, 8);
    bool hoch;
    __asm__("cmpq %[f], %[v]\n\tsete %[h]\n\tcmoveq %[null], %[v]"
            : [h] "=&q"(hoch), [v] "+r"(oben) // hoch is written before null is read
            : [f] "r"(bauteil_detail::ObenFuenf), [null] "r"(uint64_t(0))
            : "cc");
    if (oben != 0) [[unlikely]]
        return bauteil_detail::PegelBitSonst(x) != 0;
    return hoch;
}

// GetBoolean of the input.
[[gnu::always_inline]] inline bool KernHoch(const TKernEingang& E)
{
    const uintptr_t w = E.Wort;
    const void* ort = reinterpret_cast<const void*>(w & ~uintptr_t(3));
    if (w & 2u) [[unlikely]]
        return static_cast<const TBauteilPin*>(ort)->ZahlHoch() != bool(w & 1u);
    return KernPegel(*static_cast<const long double*>(ort)) != bool(w & 1u);
}

// The 16 bytes of a value holding 0.0 and 5.0, padding zero.
alignas(16) inline constexpr unsigned long long kernSlotPegel[2][2] = {{0, 0}, {0xA000000000000000ull, 0x4001}};

// SetBoolean of the output, in one 16-byte store (a counter writes many per count).
[[gnu::always_inline]] inline void KernSetzen(const TKernAusgang& A, bool B)
{
    using Slot = unsigned long long __attribute__((vector_size(16), may_alias));
    const uintptr_t w = A.Wort;
    *reinterpret_cast<Slot*>(w & ~uintptr_t(1)) = *reinterpret_cast<const Slot*>(kernSlotPegel[unsigned(B) ^ unsigned(w & 1u)]);
}

// The pins as a pass reaches them: through the accessors (Simuliere) or through a kernel's
// block (input and output i at index i). A class writes its pass once, as a template over the
// two, so that both compute the same, and declares it [[gnu::always_inline]]: the per-kind loop
// (KernReihe) then holds the whole step, and only the rare paths stay calls.
// Both are passed by value and fit two registers: written levels cannot make the compiler read
// them again, and no copy waits on the stack.
struct TPinZugriff {
    TIOBauteil& B;
    bool E(int32_t i) const { return B.GetBoolean(i); }
    void A(int32_t i, bool x) const { B.SetBoolean(i, x); }
};
// Hoch: the inputs (bit i for input i) known to read high for the whole run, open and not
// inverted; the compiler then folds away what depends on them. NurWerte: every input reads a
// driver's value and none is inverted (TPassKernBau::NurWerte), so a read is the level test
// alone, without looking at the address's flags.
template <uint32_t Hoch, bool NurWerte = false>
struct TKernZugriffHoch {
    const TKernEingang* Ein;
    const TKernAusgang* Aus;
    [[gnu::always_inline]] bool E(int32_t i) const
    {
        if ((Hoch >> i) & 1u)
            return true;
        if constexpr (NurWerte)
            return KernPegel(*reinterpret_cast<const long double*>(Ein[i].Wort));
        return KernHoch(Ein[i]);
    }
    [[gnu::always_inline]] void A(int32_t i, bool x) const { KernSetzen(Aus[i], x); }
};
using TKernZugriff = TKernZugriffHoch<0>;

// Inputs Erstes .. Erstes + Anzahl - 1 as a number, the first the least significant bit. In
// line like the kernel steps that use it: at -O2 a loop is otherwise left a call.
template <class Z>
[[gnu::always_inline]] inline uint32_t ZugriffWort(Z z, int32_t Erstes, int32_t Anzahl)
{
    uint32_t w = 0;
    for (int32_t k = 0; k < Anzahl; ++k)
        w |= uint32_t(z.E(Erstes + k)) << k;
    return w;
}

// Bit k of Wert on output Oben - k, for Anzahl bits (outputs are stored bottom first).
template <class Z>
[[gnu::always_inline]] inline void ZugriffSetzeWort(Z z, int32_t Oben, uint32_t Wert, int32_t Anzahl)
{
    for (int32_t k = 0; k < Anzahl; ++k)
        z.A(Oben - k, (Wert >> k) & 1u);
}

// The compilation of the kernels of one circuit's list.
class TPassKernBau {
public:
    // Offen: the constant high pin an open input reads; Fest: whether an input may read its
    // driver's value directly.
    TPassKernBau(const TBauteilPin* Offen, bool (*Fest)(const TBauteilPin*)) : fOffen(Offen), fFest(Fest) {}

    // B's kernel into Aufruf, or false where B has none or runs its own Simuliere: a component
    // that may be edited during the run, or one with an output on a net others drive too. True
    // with no kernel where B offered OhnePass or Pegel (KeinPass, PegelQuelle).
    bool Uebersetzen(TIOBauteil& B, TPassKernAufruf& Aufruf);

    // For PassKern: where input pin P reads and output pin P writes, and the kernel itself.
    void Eingang(TKernEingang& E, const TBauteilPin& P);
    void Ausgang(TKernAusgang& A, TBauteilPin& P);
    // Every input and output of B, in pin order, into arrays at least as long; false (and
    // nothing filled) where B has more pins than that.
    bool Pins(TIOBauteil& B, TKernEingang* E, size_t MaxE, TKernAusgang* A, size_t MaxA);
    template <size_t NE, size_t NA>
    bool Pins(TIOBauteil& B, TKernEingang (&E)[NE], TKernAusgang (&A)[NA])
    {
        return Pins(B, E, NE, A, NA);
    }
    // Pins, then Fn as B's kernel over them (Daten = &B, so Fn casts back to T).
    template <void (*Fn)(void*), class T, size_t NE, size_t NA>
    bool Anbieten(T& B, TKernEingang (&E)[NE], TKernAusgang (&A)[NA])
    {
        if (!Pins(B, E, A))
            return false;
        Kern<Fn>(&B, E);
        return true;
    }
    // Fn over Daten as the kernel; Block: the first byte of what Fn reads of Daten, in Zeilen
    // cache lines.
    template <void (*Fn)(void*), unsigned Zeilen = 2>
    void Kern(void* Daten, const void* Block)
    {
        fAufruf = TPassKernAufruf{Fn, Daten, Block, &KernReihe<Fn, Zeilen>};
    }
    // Instead of a kernel, for a source whose output can change only outside the pass: its pass
    // does nothing at all during the run (the supply, set once by its reset), or it gives its one
    // output the level Zustand holds (a clock generator, which flips it in the clock pass). The
    // pass then skips the component, or writes that level in the loop without a call.
    void OhnePass() { fArt = Ohne; }
    void Pegel(const bool& Zustand)
    {
        fArt = Stand;
        fZustand = &Zustand;
    }
    // What Uebersetzen found besides a kernel: no pass, or the level to write (else nullptr).
    bool KeinPass() const { return fArt == Ohne; }
    const bool* PegelQuelle() const { return fArt == Stand ? fZustand : nullptr; }
    // Whether E, as Eingang filled it, reads high for the whole run: open and not inverted.
    bool StetsHoch(const TKernEingang& E) const { return E.Wort == reinterpret_cast<uintptr_t>(&fOffen->Value.Ref()); }
    // Whether each of the first Anzahl inputs reads its driver's value and is not inverted.
    static bool NurWerte(const TKernEingang* E, size_t Anzahl)
    {
        for (size_t i = 0; i < Anzahl; ++i)
            if (E[i].Wort & 3u)
                return false;
        return true;
    }
    // Whether every input in Maske (bit i for E[i]) reads high for the whole run.
    bool StetsHoch(const TKernEingang* E, uint32_t Maske) const
    {
        for (uint32_t i = 0; Maske >> i; ++i)
            if (((Maske >> i) & 1u) && !StetsHoch(E[i]))
                return false;
        return true;
    }

private:
    enum { Kernel, Ohne, Stand } fArt = Kernel;
    const TBauteilPin* fOffen;
    bool (*fFest)(const TBauteilPin*);
    TPassKernAufruf fAufruf;
    const bool* fZustand = nullptr;
};
