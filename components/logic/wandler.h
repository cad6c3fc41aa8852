#pragma once
// Analog-to-digital and digital-to-analog converters with 2 to 16 bits (the pin count) over a
// range AMin..AMax. The step is computed at the start of a run.

#include "components/logic/tabellenbauteil.h"

class TBTWandler : public TTabellenBauteil {
public:
    static constexpr int32_t MinBits = 2;
    static constexpr int32_t MaxBits = 16;

    TBTWandler(const TTabellenArt& Art, bool AD);
    void Paint(QPainter& aCanvas) override;
    void Reset() override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return fAD ? TPinAnzahl{1, MaxBits} : TPinAnzahl{MaxBits, 1}; }
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;

    // The bit count: outputs of the AD converter, inputs of the DA converter.
    int32_t Aufloesung() const { return fAD ? AusgangsAnz() : EingangsAnz(); }
    void SetAufloesung(int32_t n);

    long double AMax = 5.0L;
    long double AMin = 0.0L;
    long double Quant = 0.0L;

protected:
    void PinsPruefen() override;

    // What Quant was computed from at the start: the number of steps and the range's width.
    long double fStufen = 255;
    long double fSpanne = 5;

private:
    const bool fAD;
};

class TBTADC final : public TBTWandler {
public:
    TBTADC();
    void Simuliere() override;
    // The code of x for the present range and step: clamped into the range, 0 for a step of 0.
    uint16_t Code(long double x) const;
};

class TBTDAC final : public TBTWandler {
public:
    TBTDAC();
    void Simuliere() override;
};
