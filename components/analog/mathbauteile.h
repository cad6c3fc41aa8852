#pragma once
// Mathematical functions of none, one or two inputs, a polynomial whose coefficients are inputs,
// and a fixed value. A function outside its domain or beyond the range of 80-bit numbers leaves
// the math component's outputs as they were; the polynomial then gives 1e99.

#include "components/analog/eingangsbits.h"
#include "core/grundbt.h"

#include <cstdint>

enum TMathFkt : int32_t {
    mfSIN, mfCOS, mfTAN, mfCOTAN, mfPI, mf2PI, mfPI2, mfDEG, mfRAD, mfARCSIN, mfARCCOS, mfARCTAN,
    mfSINH, mfCOSH, mfTANH, mfARCSINH, mfARCCOSH, mfARCTANH, mfLN, mfLG10, mfLG2, mfEXP, mfExp10,
    mfEXP2, mfPower, mfEuler, mfHyp, mfRT2, mfRT, mfABS, mfINT, mfFRAC, mfPOL, mfCRT, mfCOMP, mfSGN
};
inline constexpr int32_t MathFktAnzahl = 36;

// The real power: a whole exponent by repeated squaring for any base (0 gives 1, a negative one
// the reciprocal); a base of 0 with another exponent 0; otherwise e^(y ln x), not finite for a
// negative base (NaN).
long double ReellePotenz(long double x, long double y);

class TBTMath : public TGrundBT {
public:
    TBTMath();

    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return {2, 2}; }
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override { fGerechnet = false; }
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    TMathFkt MathFunktion() const { return fMathFunktion; }
    // Stores the function and sets the pin counts it needs (inputs first).
    void setMathFunktion(TMathFkt f);
    // The name the dialog and the symbol show; empty beyond the last function.
    static QString FktString(int32_t ordinal);

private:
    TMathFkt fMathFunktion = mfSIN;
    // The inputs of the last computation: unchanged inputs give unchanged outputs, and the
    // transcendental functions of the 80-bit library cost far more than a pass should.
    bool fGerechnet = false;
    TEingangsBits fLetztesX, fLetztesY;
};

class TBTPolynom : public TGrundBT {
public:
    static constexpr long double FehlerWert = 1e99L;
    static constexpr int32_t MaxGrad = 15;

    TBTPolynom();

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return {MaxGrad + 2, 1}; }
    int32_t ShowDlg() override;
    void Simuliere() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
};

// Its output carries Wert from every reset on; no pass writes it.
class TBTFest : public TGrundBT {
public:
    TBTFest();

    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Reset() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    long double Wert = 1.0L;
};
