#pragma once
// Components that scale, shift, bound, test or hold one analog signal: gain, offset, amplifier,
// limiter, range check, dead zone, backlash, comparator, threshold trigger, sample and hold.
// Logic outputs carry 5.0 and 0.0; logic inputs read high from 2.5 on, and high when open.

#include "core/grundbt.h"


// What every one of them fixes at creation: prefix, palette captions, pin labels (top to
// bottom), help topic and whether it has a dialog.
struct TSignalArt {
    const char* Klasse;
    const char* Praefix[3]; // German, English, French
    const char* Bibo[3];
    const char* Eingaenge[5]; // up to the first null
    const char* Ausgaenge[4];
    int32_t HelpContext;
    bool Dialog;
};

class TBTSignal : public TGrundBT {
public:
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

protected:
    explicit TBTSignal(const TSignalArt& Art);
    // Output k counted from the top (the outputs are drawn in reverse order).
    void SetzeOben(int32_t k, long double x) { SetExtended(AusgangsAnz() - 1 - k, x); }
    void SetzeObenBool(int32_t k, bool b) { SetBoolean(AusgangsAnz() - 1 - k, b); }
    // Dialog with one value row (shown as NumberToText) and the options group.
    int32_t WertDialog(const char* Zeile, long double& Wert);
    QString WertHinweis(long double Wert) const;

    const TSignalArt& fArt;
};

class TBTGain final : public TBTSignal {
public:
    TBTGain();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;

    long double TheGain = 1.0L;
};

class TBTOffset final : public TBTSignal {
public:
    TBTOffset();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;

    long double TheOffset = 0;
};

class TBTVerstaerker final : public TBTSignal {
public:
    TBTVerstaerker();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    void Reset() override;
    // v clamped to -Grenze .. +Grenze.
    static long double Limit(long double v, long double Grenze)
    {
        if (v > Grenze)
            return Grenze;
        if (v < -Grenze)
            return -Grenze;
        return v;
    }
};

class TBTLimiter final : public TBTSignal {
public:
    TBTLimiter();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    void Reset() override;
};

// No reset: the outputs keep their last values until the first pass of a run.
class TBTRangeCheck final : public TBTSignal {
public:
    TBTRangeCheck();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
};

class TBT_Totzone final : public TBTSignal {
public:
    TBT_Totzone();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
};

// The output follows the input with a lag of HYS/2 once the input pushes the band; band and
// output are kept across runs (no reset) and in the retained-state file.
class TBT_Spiel final : public TBTSignal {
public:
    TBT_Spiel();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;

    long double HGrenze = 0, LGrenze = 0, Ausgang = 0;
};

class TBTAnalogVgl final : public TBTSignal {
public:
    TBTAnalogVgl();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    void Reset() override;
};

class TBTTrigger final : public TBTSignal {
public:
    TBTTrigger();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;

    long double Wert = 0; // threshold
};

class TBTSample final : public TBTSignal {
public:
    TBTSample();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    void Reset() override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;

    long double Hold = 0;
};
