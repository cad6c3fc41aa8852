#pragma once
// The oscilloscope and logic-analyser components. Each owns its instrument window, which it
// creates and docks into its element when the two are bound (so no window exists for a component
// on a library page), and frees with itself. In every pass it decides when a capture starts and
// when the next sample is due, and hands the samples to the window. Its record keeps the window's
// settings; without a window it keeps and writes what it last read (a new component: defaults).

#include "panel/bedienbauteil.h"
#include "core/druckeinstellungen.h"
#include "core/grundbt.h"

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>

class TFP_Analyser;
class TFP_Scope;
class TMyAnalyser;
class TOscillograph;

// Enters the two components, with their element classes, into the registries ("Schreiber.bib").
void RegisterInstrumentBauteile();

class TBT_Scope final : public TBTFront, public TElementEinrichtung, public TDruckEinstellungen {
public:
    TBT_Scope();
    ~TBT_Scope() override;

    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override {}
    QString BiboName() const override;
    void setPRIndex(int32_t i) override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    void ElementEinrichten(TFP_Element& E) override;

    void SetScopeCaption();
    void SetScopeData();
    TOscillograph* Scope() const;

    int32_t ScopeTimebaseIndex = 5;
    int32_t ScopeTriggerIndex = 5;
    bool ScopeTriggerPositiv = true;
    int32_t ScopeRangeAIndex = 21, ScopeRangeBIndex = 21;
    long double ScopeTriggerSchwelle = 0.0001L;
    int32_t ScopeFarbstil = 0;
    int32_t Count = 0;
    int32_t TaktFaktor = 1;
    long double TriggerWertAlt = 0;
    int64_t AltZeit = 0;
    int32_t ScopeLeft = 10, ScopeTop = 10, ScopeWidth = 100, ScopeHeight = 100;

private:
    // The window's settings into the fields, so a record written later has them.
    void ausFenster();
    QPointer<TOscillograph> fScope;
    QPointer<TFP_Scope> fElement;
};

// The analyser's stored window settings, 260 bytes raw in the record.
struct TAnalyserData {
    static constexpr int Groesse = 260;
    static constexpr int NamenLaenge = 30;
    std::array<QString, 8> Texte;
    bool Systemtakt = true, Zeitbasis = false, Extern = false;
    int16_t SystemTaktIndex = 0, ZeitBasisIndex = 0;
    int16_t Left = 40, Top = 40;

    TAnalyserData();
    // Names go to the 8-bit code page, cut to 30 bytes; OnTop is always written false.
    void Schreiben(TWriter& w) const;
    // A name length above 30 keeps 30 characters.
    void Lesen(TReader& r);
};

class TBT_Analyser final : public TBTFront, public TElementEinrichtung, public TDruckEinstellungen {
public:
    enum TModus : uint8_t { mMax, mTime, mExt };

    TBT_Analyser();
    ~TBT_Analyser() override;

    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Takt() override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override {}
    QString BiboName() const override;
    void setPRIndex(int32_t i) override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    void ElementEinrichten(TFP_Element& E) override;

    void SetAnalyserCaption();
    void SetAnalyserData();
    TMyAnalyser* Analyser() const;

    bool ExtAlt = false, TrigAlt = false;
    int32_t Count = 0;
    int32_t MaxCount = 0, MaxFaktor = 0;
    int32_t TaktCount = 0, TaktFaktor = 1;
    TModus Modus = mMax;
    TAnalyserData AnalyserData;
    int32_t AnalyserTriggerIndex = 0, AnalyserWidth = 400, AnalyserHeight = 310;
    bool AnalyserTriggerPositiv = true;
    bool AnalyserFill = false;
    std::array<int32_t, 8> AnalyserFarben{};

private:
    void ausFenster();
    QPointer<TMyAnalyser> fAnalyser;
    QPointer<TFP_Analyser> fElement;
};
