#pragma once
// Time-related logic: the monoflops (a pulse after a falling trigger edge, timed by the
// performance counter), the switch delay (on and off delays in clock ticks), the delay line (a
// value delayed by a number of passes) and the power-on reset (one low pulse at the start of
// a run).

#include "components/logic/logikbauteil.h"

#include <array>

// Pulse length in seconds, set in the dialog.
class TBTMonoFlop : public TGrundBT {
public:
    TBTMonoFlop();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    bool Ausgeloest = false;           // pulse running
    long double Zeitkonstante = 1.0L;  // seconds
    TFlanke E_Alt;
    int64_t TStart = 0;                // counter at the trigger
    bool Retrigger = true;
};

// Pulse length from input T in seconds, kept in milliseconds.
class TBTMonoFlopDyn : public TGrundBT {
public:
    TBTMonoFlopDyn();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    // Inputs above this many seconds take the old fixed length below.
    static constexpr long double MaxSekunden = 2147483647.0L;
    static constexpr long double ErsatzSekunden = 1073741.8235L;

    bool Ausgeloest = false;
    int64_t Zeitkonstante = 1; // milliseconds; 64 bits, so every accepted length fits
    TFlanke E_Alt;
    int64_t TStart = 0;
    bool Retrigger = true;
};

// Out follows In after OnDelay ticks when In rose and after OffDelay ticks when it fell.
class TBTOnOffDelay : public TGrundBT {
public:
    TBTOnOffDelay();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Takt() override;
    int32_t ShowDlg() override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    bool WillsteEinschalten = false; // In last went high
    int32_t OnDelay = 0;             // clock ticks
    int32_t OffDelay = 0;
    int32_t TaktCounter = 0;
    TFlanke E_Alt;
};

// The input of exactly VerzTakte passes earlier, any value.
class TBTVerzoegerung : public TGrundBT {
public:
    static constexpr int32_t MaxTakte = 100;

    TBTVerzoegerung();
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

    int32_t VerzTakte = 1;                    // 1..MaxTakte
    int32_t TaktPos = 1;                      // ring position, 1-based
    std::array<long double, MaxTakte> Zustand{}; // ring, position p at index p - 1
};

// High at the start of a run, then low for more than 10 ms, then high until the next reset.
class TBTPowerOnReset : public TGrundBT {
public:
    TBTPowerOnReset();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    static constexpr uint64_t PulsMs = 10;

    uint32_t Count = 0;  // 0 until the first pass of a run
    bool Aktiv = false;
    uint64_t Zeit = 0;   // tick count in ms, 64 bits
    bool Status = false; // output level
};
