#pragma once
// Storage words of 2, 4, 8 and 16 bits: clocked registers, which take their data at the rising
// clock edge and show them at the falling one, and transparent latches, which pass their data
// while the clock is high and hold them while it is low. Both reset on a low "/RST". The stored
// value lives only in a run and in the retained state.

#include "components/logic/logikbauteil.h"

#include <cstdint>
#include <string_view>

struct TRegisterArt {
    const char* Klasse;
    const char* Praefix;
    int32_t Bits;
    bool Getaktet;        // clocked register, else latch
    const char* Bibo[3];  // palette name: German, English, French
    const char* Titel;    // caption on the box
    const char* TitelFr;  // its French form, when it has one of its own
};

class TBTRegister : public TGrundBT {
public:
    explicit TBTRegister(const TRegisterArt& Art);
    // The variant of that class name; raises EClassNotFound for a name not of the family.
    explicit TBTRegister(std::string_view Klasse);

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    const TRegisterArt& Art() const { return fArt; }

    TFlanke CKAlt;       // clocked registers: clock level of the previous pass
    int32_t Zustand = 0; // the value on the outputs
    int32_t VZ = 0;      // clocked registers: taken at the last rising edge, shown at the falling one

    enum : int32_t { E_RST, E_CK, E_D0 };

private:
    const TRegisterArt& fArt;
    const int32_t fBits;
    const bool fGetaktet;
};

