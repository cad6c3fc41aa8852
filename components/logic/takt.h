#pragma once
// Square-wave sources. The slow clocks count the 50 ms clock pass; the fast clock and the VCO
// follow the performance counter inside every pass. Each toggles at most once per call, so a
// clock never gives more than one edge per pass.

#include "core/grundbt.h"

// Half period set in the dialog, in clock ticks (n ticks per level, period n x 100 ms).
class TBTTaktgeber : public TGrundBT {
public:
    TBTTaktgeber();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Takt() override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    // Its level changes in the clock pass only: the pass writes Zustand without a call.
    bool PassKern(TPassKernBau& Bau) override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    bool Zustand = false;
    int32_t TaktFaktor = 1;
    int32_t TaktCounter = 0;
};

// Period from its input in seconds: each level lasts (round(10 x f) + 1) ticks.
class TBTTaktgeber_ES : public TGrundBT {
public:
    TBTTaktgeber_ES();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Takt() override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    bool Zustand = false;
    int32_t TaktFaktor = 1;
    int32_t TaktCounter = 0;
};

// 1 Hz to 1000 Hz on a grid of half periods counted from the reset.
class TBTHiTakt : public TGrundBT {
public:
    TBTHiTakt();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    static constexpr int32_t MinFrequenz = 1;
    static constexpr int32_t MaxFrequenz = 1000;
    // After this many toggles the origin moves on, so the numbers stay small.
    static constexpr int32_t LoopGrenze = 1000;

    bool Zustand = false;
    int32_t Frequenz = 1000;
    int32_t Loop = 1;    // number of the next toggle
    int64_t QPC_T = 0;   // counter at the origin of the grid
};

// Frequency from its input, 0.001 Hz to 1000 Hz; below 0.001 Hz it holds its level.
class TBTVCO : public TGrundBT {
public:
    TBTVCO();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    bool Zustand = false;
    long double Frequenz = 1000.0L; // the frequency in force
    int64_t QPC_T = 0;              // counter at the last toggle
};
