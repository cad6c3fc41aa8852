#pragma once
// Synchronous counters: binary of 4, 8 and 16 bits and decade, each also with parallel load.
// They count on the falling clock edge, up or down, with an active-low reset, two enables, a
// carry that shows one pass late and (loadable ones) a level-sensitive load. The count lives
// only in a run and in the retained state; the record is the plain component record.

#include "components/logic/logikbauteil.h"
#include "core/passkern.h"

#include <cstdint>
#include <string_view>

// What tells the family's members apart; one row per registered class name.
struct TZaehlerArt {
    const char* Klasse;
    const char* Praefix;
    int32_t Bits;
    int32_t Maximum; // the last count before the wrap: 2^Bits - 1, or 9 for decades
    bool Ladbar;
    const char* Bibo[3];  // palette name: German, English, French
    const char* Titel[3]; // caption on the box
};

class TBTZaehler final : public TGrundBT {
public:
    explicit TBTZaehler(const TZaehlerArt& Art);
    // The variant of that class name; raises EClassNotFound for a name not of the family.
    explicit TBTZaehler(std::string_view Klasse);

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    bool PassKern(TPassKernBau& Bau) override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    const TZaehlerArt& Art() const { return fArt; }

    TFlanke CKAlt;      // clock level of the previous pass
    bool RCO = false;   // the carry of the previous pass, shown in this one
    int32_t ZStand = 0; // the count

    // Input positions; the data inputs of the loadable ones follow "/LD".
    enum : int32_t { E_CK, E_RST, E_UD, E_ENT, E_ENP, E_LD, E_D0 };

private:
    // One step from ZStand; a count above the maximum (loaded or retained) steps to 0.
    int32_t Schritt(bool Auf) const;
    // The pass over the pins, as Simuliere and the kernel reach them; Oben is the index of the
    // output drawn on top.
    template <class Z>
    [[gnu::always_inline]] inline void Lauf(Z Pins, int32_t Oben);
    // Hoch: the inputs known to read high for the whole run (TKernZugriffHoch).
    template <uint32_t Hoch>
    [[gnu::always_inline]] static inline void KernLauf(void* Daten);

    const TZaehlerArt& fArt;
    const int32_t fBits;
    const int32_t fMaximum;
    const bool fLadbar;
    // The kernel's block, for the widest member of the family.
    TKernEingang fKernE[E_D0 + 16];
    TKernAusgang fKernA[17];
};

