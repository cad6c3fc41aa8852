#pragma once
// Selection on logic lines: multiplexers with 2 to 16 data inputs, demultiplexers with 2 to 16
// outputs (decoders with enable), and the bus driver that switches 2 to 16 lines onto a shared
// bus or lets go of it.

#include "components/logic/logikbauteil.h"
#include "core/passkern.h"

#include <cstdint>
#include <string_view>

// Width of the bus driver and the address decoder. Not stored: it follows from the pin counts
// of the component record.
enum TBusType : int32_t { Bus2, Bus4, Bus8, Bus16 };
int32_t BusBreite(TBusType t); // 2, 4, 8, 16

struct TMuxArt {
    const char* Klasse;
    const char* Praefix;
    int32_t Auswahlbits; // 1 to 4 select inputs
    const char* Titel;   // caption on the box
    const char* Bibo[3]; // palette name: German, English, French
};

// EN, S0.., D0..: Q shows the selected data input while EN is high, else low; /Q its inverse.
class TBTMultiplexer final : public TGrundBT {
public:
    explicit TBTMultiplexer(const TMuxArt& Art);
    // The variant of that class name; raises EClassNotFound for a name not of the family.
    explicit TBTMultiplexer(std::string_view Klasse);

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

    const TMuxArt& fArt;
    const int32_t fAuswahlbits;
    // The kernel's block, for the widest member of the family.
    TKernEingang fKernE[1 + 4 + 16];
    TKernAusgang fKernA[2];
};

// EN, S0..: with EN high exactly the selected output is high, with EN low none.
class TBTDemultiplexer final : public TGrundBT {
public:
    explicit TBTDemultiplexer(const TMuxArt& Art);
    // The variant of that class name; raises EClassNotFound for a name not of the family.
    explicit TBTDemultiplexer(std::string_view Klasse);

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    bool PassKern(TPassKernBau& Bau) override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    int32_t SAlt = -1; // the selection last put out; -1 none or disabled

private:
    // The pass over the pins, as Simuliere and the kernel reach them; Oben is the index of the
    // output drawn on top.
    template <class Z>
    [[gnu::always_inline]] inline void Lauf(Z Pins, int32_t Oben);
    [[gnu::always_inline]] static inline void KernLauf(void* Daten);

    const TMuxArt& fArt;
    const int32_t fAuswahlbits;
    // The kernel's block, for the widest member of the family.
    TKernEingang fKernE[1 + 4];
    TKernAusgang fKernA[16];
};


// D0..Dn-1 and EN in, D0..Dn-1 out. Enabled it drives the bus lines with its inputs; released it
// drives 0.0 whatever the outputs' inversion, so it adds nothing to the OR of a shared net.
class TBTBustreiber : public TGrundBT {
public:
    TBTBustreiber();

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return {17, 16}; } // the widest bus
    int32_t ShowDlg() override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    // 3 inputs Bus2, 5 Bus4, 17 Bus16, any other count Bus8.
    TBusType getBusType() const;
    // Both pin counts, then the labels; an unchanged type keeps the pins and their wires.
    void setBusType(TBusType t);

private:
    void Loslassen();
};
