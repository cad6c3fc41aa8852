#pragma once
// The recorder components: the Y/t recorder samples up to four inputs at their own times and can
// play a recording back on its outputs; the X/Y recorder adds a point on a falling edge of its
// add input; the pen plotter moves its element's pen in every pass. Each keeps a typed pointer
// to its element, taken when the two are bound.
//
// The Y/t recorder's clock is the pass's: passes look whether the next tick is due (reading
// the clock now and then, as the pass rate says), so samples are taken while the circuit runs,
// whatever the user interface does. A tick the passes did not reach (the run waited for a
// dialog) is not made up: its sample is left out and the next one keeps its own time, so the
// chart file shows the gap as a step in the time column, and no value the circuit did not have
// is recorded.

#include "core/grundbt.h"

#include <QPointer>
#include <array>
#include <cstdint>

class TFPGraf;
class TFPXY;
class TStiftplotter;

// Enters the three components, with their element classes, into the registries ("Schreiber.bib").
void RegisterSchreiberBauteile();

class TBTGraf final : public TBTFront {
public:
    TBTGraf();
    ~TBTGraf() override;
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return {7, 6}; } // with or without playback
    int32_t ShowDlg() override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    void SimulationStart() override;
    // The run's end stops a recording (and saves it, when the element says so) but leaves the
    // chart to look at, print or save; the next start clears it.
    void SimulationStop() override;
    QString BiboName() const override;
    // Binds the element's time-base, record, play and stop events to this component.
    void SetFrontplattenPointer(TFrontElement* P) override;

    void SetAllowPlayback(bool B);
    bool AllowPlayback() const { return fAllowPlayback; }
    void OnTimeBaseChanged();
    void OnREC();
    void OnPlay();
    void OnStop();
    // One tick of the sampling clock while recording or playing.
    void HiTakt();
    // The ticks' distance: the time base's milliseconds, a minute above 60 s.
    int32_t TaktMs() const;
    TFPGraf* Graf() const;
    // The file a stopped recording goes to (in the "Data" folder): the save name, with date
    // and time unless the element overwrites; every ':' a '.'.
    QString SpeicherName() const;

    int32_t Count = 0;
    long double TimeBase = 0.1L;
    int32_t MinuteCount = 0;
    uint16_t RefreshCount = 0;
    uint8_t ScrollPixels = 1;
    bool Running = false, Playing = false;
    bool AltREC = false, AltStop = false, AltPlay = false;
    std::array<bool, 4> Angeschlossen{};
    int32_t PlayPosition = 0;

private:
    bool fLaufEnde = false; // inside SimulationStop: Reset keeps the chart
    void taktStarten();
    // In the pass: the tick that is due, after leaving out those the passes did not reach.
    void taktImPass();
    // Ticks not made: the samples they would have taken are left out, time goes on.
    void takteAuslassen(int64_t Anzahl);
    void status(const QString& Text, Qt::GlobalColor Farbe);

    bool fAllowPlayback = false;
    QPointer<TFPGraf> fGraf;
    int64_t fTaktStart = 0;    // counter at the start of the recording or playback
    int64_t fTaktDauer = 1;    // counter units between two ticks
    int64_t fTakteGemacht = 0; // ticks since the start, made or left out
    int64_t fNaechsterTakt = 0;
    // The clock is read only now and then (taktImPass): passes to go before the next reading,
    // and passes and counter at the last one.
    int64_t fUngelesen = 0;
    int64_t fPaesse = 0;
    int64_t fLesungPass = 0;
    int64_t fLesungZeit = 0;
    QString fAbgelehnt; // the last save name refused, reported once
};

class TBTXY final : public TBTFront {
public:
    TBTXY();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Takt() override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override {}
    QString BiboName() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;

    // Records ("Xin", "Yin") on the element.
    void OnAdd();
    TFPXY* XY() const;

    bool AddAlt = false, RSTAlt = false;

private:
    QPointer<TFPXY> fXY;
};

class TBTStiftplotter final : public TBTFront {
public:
    TBTStiftplotter();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Takt() override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override {}
    QString BiboName() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TStiftplotter* Plotter() const;

    bool RSTAlt = false;

private:
    QPointer<TStiftplotter> fPlotter;
};
