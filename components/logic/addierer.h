#pragma once
// Arithmetic on logic pins: full adders of 2, 4 and 8 bits with carry in and out, and magnitude
// comparators of 4 and 8 bits with cascade inputs for wider words. Combinational: every pass
// computes the outputs from the inputs of the same pass.

#include "components/logic/logikbauteil.h"
#include "core/passkern.h"

#include <cstdint>
#include <string_view>

struct TAddiererArt {
    const char* Klasse;
    int32_t Bits;
    const char* Praefix[3]; // by the language in force at creation
    const char* Titel[3];   // caption on the box
    const char* Bibo[3];    // palette name: German, English, French
};

// A0.., B0.., C0 in; S0.., and the carry out drawn last (output 0).
class TBTAddierer final : public TGrundBT {
public:
    explicit TBTAddierer(const TAddiererArt& Art);
    // The variant of that class name; raises EClassNotFound for a name not of the family.
    explicit TBTAddierer(std::string_view Klasse);

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    bool PassKern(TPassKernBau& Bau) override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

private:
    // The pass over the pins, as Simuliere and the kernel reach them; Oben is the index of the
    // output drawn on top.
    template <class Z>
    [[gnu::always_inline]] inline void Lauf(Z Pins, int32_t Oben);
    [[gnu::always_inline]] static inline void KernLauf(void* Daten);

    const TAddiererArt& fArt;
    const int32_t fBits;
    // The kernel's block, for the widest member of the family.
    TKernEingang fKernE[2 * 8 + 1];
    TKernAusgang fKernA[8 + 1];
};

// A0.., B0.., then the cascade inputs "A<B", "A>B", "A=B"; outputs drawn "A<B", "A>B", "A=B"
// (stored as 2, 1, 0). Equal words are decided by the cascade inputs.
class TBTVergleicher final : public TGrundBT {
public:
    explicit TBTVergleicher(const TAddiererArt& Art);
    // The variant of that class name; raises EClassNotFound for a name not of the family.
    explicit TBTVergleicher(std::string_view Klasse);

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    bool PassKern(TPassKernBau& Bau) override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    enum : int32_t { A_Gleich, A_Groesser, A_Kleiner };

private:
    // The pass over the pins, as Simuliere and the kernel reach them.
    template <class Z>
    [[gnu::always_inline]] inline void Lauf(Z Pins);
    [[gnu::always_inline]] static inline void KernLauf(void* Daten);

    const TAddiererArt& fArt;
    const int32_t fBits;
    // The kernel's block, for the widest member of the family.
    TKernEingang fKernE[2 * 8 + 3];
    TKernAusgang fKernA[3];
};

