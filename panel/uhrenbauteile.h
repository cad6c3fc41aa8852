#pragma once
// The clock components ("uhren.bib"): the stopwatch measures with the high-resolution counter
// and keeps its time between runs; the alarm clock raises its output once its element's alarm
// moment has come (and keeps that between runs); the weekly and daily time switches put out the
// state their elements derive from their programs. The alarm clock and the switches check once a
// second, in every 20th clock pass. Their prefixes ("Stp", "Ti", "WTi", "DTi") are the same in every
// language; settings filed under the language-dependent prefixes of earlier versions are read.

#include "core/grundbt.h"
#include "panel/bedienbauteil.h"

#include <QPointer>
#include <cstdint>
#include <string_view>

class TSchaltUhr;
class TStopUhr;
class TZeitSchaltuhr;

// Enters the four components and their element classes into the registries.
void RegisterUhrenBauteile();

class TBTStopUhr final : public TBTFront, public TElementEinrichtung {
public:
    TBTStopUhr();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return {3, 2}; } // older records lack "$T"
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    QStringList AltePraefixe() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    // The element's menu and hotkeys act as the inputs do.
    void ElementEinrichten(TFP_Element& E) override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;

    void OnStart();
    void OnStop();
    void OnReset();
    TStopUhr* StopUhr() const;

    bool StartAlt = false, StopAlt = false, ResetAlt = false;

private:
    void textAusgeben();
    // "T" in seconds to the millisecond.
    void zeitGerundetAusgeben();

    QPointer<TStopUhr> fUhr;
    uint32_t fTextStand = 0;
};

class TBTSchaltUhr final : public TBTFront, public TElementEinrichtung {
public:
    TBTSchaltUhr();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void Takt() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    QStringList AltePraefixe() const override;
    QString HintText() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    void ElementEinrichten(TFP_Element& E) override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;

    void OnReset();
    // The once-a-second check: fires when an alarm moment on a matching day lies after the
    // last check and not after now. Every check renews the last one.
    void Pruefen();
    TSchaltUhr* Wecker() const;

    int32_t Teiler = 0;
    bool RSTAlt = false;
    int64_t LetztePruefung = 0; // UTC milliseconds, whole seconds
    bool Triggered = false;

private:
    QPointer<TSchaltUhr> fWecker;
};

struct TZeitSchaltuhrArt {
    const char* Klasse;
    const char* Element;
    const char* Bibo[3];
    const char* Praefix;
    const char* Frueher[3]; // the prefixes by language of earlier versions
    int32_t HelpContext;
};

// The row of "TBTWochenSchaltuhr" or "TBTTagesSchaltuhr"; EClassNotFound for another name.
const TZeitSchaltuhrArt& ZeitSchaltuhrArt(std::string_view Klasse);

class TBTZeitSchaltuhr final : public TBTFront {
public:
    explicit TBTZeitSchaltuhr(const TZeitSchaltuhrArt& Art);
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Reset() override;
    void Takt() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    QStringList AltePraefixe() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TZeitSchaltuhr* Schaltuhr() const;

    int32_t Teiler = 0;

private:
    const TZeitSchaltuhrArt& fArt;
    QPointer<TZeitSchaltuhr> fUhr;
};
