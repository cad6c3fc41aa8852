#pragma once
// Components that route or generate analog values: the analog multiplexer (one of 2, 4, 8 or
// 16 inputs to its output), the analog demultiplexer (one input to one of 2 to 16 outputs), the
// increment component (adds or subtracts an amount on each falling clock edge) and the random
// source (a new value every fifth pass, analog or as the bits of a whole number).

#include "core/grundbt.h"

#include <random>

// The channel count is not stored: it follows from the pin counts.
enum TMuxType : int32_t { Mux2, Mux4, Mux8, Mux16 };
int32_t MuxKanaele(TMuxType t); // 2, 4, 8, 16
int32_t MuxAuswahlbits(TMuxType t); // 1 to 4

class TBTAnalogMux : public TGrundBT {
public:
    TBTAnalogMux();

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return {21, 1}; }
    int32_t ShowDlg() override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    // EN, the select inputs, the data inputs; one output.
    void setMuxType(TMuxType t);
    TMuxType getMuxType() const;
};

class TBTAnalogDemux : public TGrundBT {
public:
    TBTAnalogDemux();

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return {6, 16}; }
    int32_t ShowDlg() override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    void setMuxType(TMuxType t);
    TMuxType getMuxType() const;

    int32_t SAlt = -1; // the selection last put out; -1 none (disabled, or after a reset)
    long double InputAlt = 0;
};

class TBT_Inkretment : public TGrundBT {
public:
    TBT_Inkretment();

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    bool CKAlt = false;
    long double Zustand = 0;
};

class TBTRandom : public TGrundBT {
public:
    static constexpr int32_t MaxBits = 32;

    TBTRandom();

    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return {0, MaxBits}; }
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    // The number of binary digits of Bis (1 for Bis up to 1): the outputs in digital mode.
    static int32_t DigitalAusgaenge(int32_t Bis);
    // Sets the outputs the mode asks for and labels them.
    void Einrichten();
    // Seeds the generator (tests make runs repeatable).
    void Saat(uint64_t s) { fZufall.seed(s); }

    bool BisteDigital = false;
    int32_t Von = 0;
    int32_t Bis = 1;
    int32_t TCounter = 0;

private:
    std::mt19937_64 fZufall;
};
