#pragma once
// The recorder components: the Y/t recorder samples up to four inputs on its element's timer
// (not in the pass) and can play a recording back on its outputs; the X/Y recorder adds a point
// on a falling edge of its add input; the pen plotter moves its element's pen in every pass.
// Each keeps a typed pointer to its element, taken when the two are bound.

#include "core/grundbt.h"

#include <QElapsedTimer>
#include <QMetaObject>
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
    QString BiboName() const override;
    // Binds the element's time-base, record, play and stop events to this component.
    void SetFrontplattenPointer(TFrontElement* P) override;

    void SetAllowPlayback(bool B);
    bool AllowPlayback() const { return fAllowPlayback; }
    void OnTimeBaseChanged();
    void OnREC();
    void OnPlay();
    void OnStop();
    // One tick of the element's timer while recording or playing.
    void HiTakt();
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
    void timerStarten();
    void timerTick();
    void status(const QString& Text, Qt::GlobalColor Farbe);

    bool fAllowPlayback = false;
    QPointer<TFPGraf> fGraf;
    QMetaObject::Connection fTimer;
    QElapsedTimer fUhr;  // since the timer started
    int64_t fTakte = 0;  // ticks taken since then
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
