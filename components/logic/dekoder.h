#pragma once
// Decoders: the address decoder (chip select for an address range), the BCD decoder (one of ten)
// and the 7-segment decoder.

#include "components/logic/mux.h"

#include <cstdint>

// A0..An-1 in, CS out: high while LoAddress <= address <= HiAddress.
class TBTAdressdekoder final : public TGrundBT {
public:
    TBTAdressdekoder();

    void Paint(QPainter& aCanvas) override;
    // The range follows the component record as two untagged 32-bit little-endian words.
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return {16, 1}; } // the widest bus
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    bool PassKern(TPassKernBau& Bau) override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    // 2 inputs Bus2, 4 Bus4, 16 Bus16, any other count Bus8.
    TBusType getBusType() const;
    void setBusType(TBusType t);

    uint32_t LoAddress = 0;
    uint32_t HiAddress = 0;

private:
    // The pass over the pins, as Simuliere and the kernel reach them.
    template <class Z>
    [[gnu::always_inline]] inline void Lauf(Z Pins);
    [[gnu::always_inline]] static inline void KernLauf(void* Daten);

    // The kernel's block, for the widest member of the family.
    TKernEingang fKernE[16];
    TKernAusgang fKernA[1];
};

// B0..B3 in, D0..D9 out: the output of the input's value is high, none for 10 to 15.
class TBTBCDDekoder final : public TGrundBT {
public:
    TBTBCDDekoder();

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    bool PassKern(TPassKernBau& Bau) override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

private:
    // The pass over the pins, as Simuliere and the kernel reach them.
    template <class Z>
    [[gnu::always_inline]] inline void Lauf(Z Pins);
    [[gnu::always_inline]] static inline void KernLauf(void* Daten);

    // The kernel's block, for the widest member of the family.
    TKernEingang fKernE[4];
    TKernAusgang fKernA[10];
};

// S0..S3 in, segments a..g out; 10 to 15 show nothing.
class TBTSeg7Decoder final : public TGrundBT {
public:
    TBTSeg7Decoder();

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    bool PassKern(TPassKernBau& Bau) override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    int32_t SegmentAlt = -1; // the code last put out; -1 none

    // Segments a (bit 0) to g (bit 6) of a code.
    static uint8_t Segmente(uint32_t Code);

private:
    // The pass over the pins, as Simuliere and the kernel reach them.
    template <class Z>
    [[gnu::always_inline]] inline void Lauf(Z Pins);
    [[gnu::always_inline]] static inline void KernLauf(void* Daten);

    // The kernel's block, for the widest member of the family.
    TKernEingang fKernE[4];
    TKernAusgang fKernA[7];
};
