#pragma once
// Bidirectional shift registers of 4, 8 and 16 bits, each also with parallel load. They shift on
// the falling clock edge with the serial and parallel inputs sampled in the passes before it,
// so registers chained on one clock pass their bits on whatever order the sheet runs them in.
// The content lives only in a run and in the retained state.

#include "components/logic/logikbauteil.h"

#include <cstdint>
#include <string_view>

struct TSchieberegisterArt {
    const char* Klasse;
    const char* Praefix;
    int32_t Bits;
    bool Ladbar;
    const char* Bibo[3]; // palette name: German, English, French
    const char* Titel;   // caption on the box, the same in every language
};

class TBTSchieberegister : public TGrundBT {
public:
    explicit TBTSchieberegister(const TSchieberegisterArt& Art);
    // The variant of that class name; raises EClassNotFound for a name not of the family.
    explicit TBTSchieberegister(std::string_view Klasse);

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    const TSchieberegisterArt& Art() const { return fArt; }

    TFlanke CKAlt;       // clock level of the previous pass
    bool V_Lin = false;  // DL as sampled in the last pass that was no falling edge
    bool V_Rin = false;  // DR, sampled the same way
    int32_t RStand = 0;  // the content; bit k on Qk
    int32_t V_Laden = 0; // loadable ones: D0.. sampled the same way

    enum : int32_t { E_CK, E_RST, E_LR, E_DL, E_DR, E_LD, E_D0 };

private:
    const TSchieberegisterArt& fArt;
    const int32_t fBits;
    const uint32_t fMaske;
    const uint32_t fOberstesBit;
    const bool fLadbar;
};

