#pragma once
// A component made from one row of a table: palette names, prefix, pin labels, symbol word and
// help topic (the text components, the converters and the integer operations). It also keeps
// what its inputs carried in the previous pass: a pass whose inputs are unchanged has nothing to
// compute, and text outputs are written only when their text changes, so a steady circuit
// allocates nothing.

#include "components/logic/logikbauteil.h"

#include <QString>
#include <cstdint>
#include <vector>

struct TTabellenArt {
    const char* Klasse;
    const char* Bibo[3];   // palette name: German, English, French
    const char* Praefix;
    const char* Symbol;    // word over the box
    int32_t HelpContext;
    const char* Ein[5];    // input labels top to bottom (nullptr ends); counted classes name their own
    const char* Aus[4];    // output labels top to bottom
};

class TTabellenBauteil : public TGrundBT {
public:
    TTabellenBauteil(const TTabellenArt& Art, int32_t Eingaenge, int32_t Ausgaenge, bool Dialog);

    QString BiboName() const override;
    void Paint(QPainter& aCanvas) override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    void SimulationStart() override;
    // The component record, then the pin check: a damaged record must not leave pins the pass
    // reads missing.
    void ReadFromStream(TReader& r, uint8_t Version) override;

    const TTabellenArt& Art() const { return fArt; }

protected:
    // Refuses (EReadError) a record with pin counts this class cannot have; the default wants
    // the counts the constructor made.
    virtual void PinsPruefen();

    // True when every input carries what it carried when this was last asked (and it was asked
    // since the start of the run); remembers the present values either way.
    bool EingaengeGleich();
    // The next EingaengeGleich() answers false: state changed outside the pass.
    void Vergessen() { fStandGueltig = false; }

    // Output i (list index) gets the text, only when it differs from what it has.
    void SetzeText(int32_t i, const QString& s);
    // The output drawn k-th from the top.
    void SetzeTextOben(int32_t k, const QString& s) { SetzeText(AusgangsAnz() - 1 - k, s); }
    void SetzeZahl(int32_t i, long double x);

    // The symbol word centred on the box, its top dy units above the centre.
    void ZeichneWort(QPainter& aCanvas, const QString& Wort, int Hoehe, int dy, bool Fett = false);

private:
    struct TStand {
        const TBauteilPin* Quelle = nullptr;
        bool Inv = false;
        unsigned char Zahl[10] = {}; // the bytes of a number source's value (NaN compares too)
        QString Text;
    };

    const TTabellenArt& fArt;
    const TPinAnzahl fFest;
    std::vector<TStand> fStand;
    bool fStandGueltig = false;
};

// x to the nearest whole number, halves to even, as nearbyint does but without saving and
// restoring the floating-point environment, which costs more than the rest of a pass: adding
// and taking away 2^63 leaves no fraction in the 64-bit significand (rounded to nearest, the
// mode the program runs in). Beyond 2^63 every value is whole already; NaN and infinities come
// back as they are.
inline long double TabRunde(long double x)
{
    constexpr long double c = 0x1p63L;
    if (!(x < c && x > -c))
        return x;
    return x >= 0 ? (x + c) - c : (x - c) + c;
}

// The 8-bit code page of the text components: one byte as its character, and a character as its
// byte ('?' for characters the code page lacks).
QChar StrAnsiZeichen(uint8_t b);
uint8_t StrAnsiByte(QChar c);
// The separator list of the text splitter and joiner: "$3B - ;" for the codes 0 to 255.
QStringList StrTrennzeichenListe();
// Refuses (EReadError) a record whose output count lies outside Min..Max.
void StrAusgangsAnzahlPruefen(const TIOBauteil& B, int32_t Min, int32_t Max);
