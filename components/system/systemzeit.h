#pragma once
// The wall clock as circuit outputs: the time of day and the date, read once per pass. A
// component stored with four outputs has no text output.

#include "core/grundbt.h"

namespace platform {
struct LocalTime;
}

class TBTSysZeitBasis : public TGrundBT {
public:
    void Paint(QPainter& aCanvas) override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override {}
    void ErsetzeAusgangsnamen() override;
    void ReadFromStream(TReader& r, uint8_t Version) override;

    QString sNeu; // the text output's current text

    // The two clocks are rows of this: class, prefix, help topic, symbol, captions, outputs.
    struct TArt {
        const char* Klasse;
        const char* Praefix;
        int32_t Hilfe;
        const char* Symbol;
        const char* Namen[3]; // palette caption German, English, French
        const char* Ausgaenge[5];
    };

protected:
    explicit TBTSysZeitBasis(const TArt& Art);
    QString ArtBiboName() const;
    // A moment of the wall clock as the four numbers, and as the text, which depends only on
    // the first three of them.
    virtual void Zahlen(const platform::LocalTime& T, int32_t (&Z)[4]) const = 0;
    virtual QString Text(const platform::LocalTime& T) const = 0;

    const TArt& fArt;
    // The first three numbers of the text last written: the text is formatted only when the
    // second (or the day) changes.
    int64_t fTextSchluessel = -1;
};

class TBTSysTime : public TBTSysZeitBasis {
public:
    TBTSysTime();
    QString BiboName() const override { return ArtBiboName(); }

protected:
    void Zahlen(const platform::LocalTime& T, int32_t (&Z)[4]) const override;
    QString Text(const platform::LocalTime& T) const override;
};

class TBTSysDate : public TBTSysZeitBasis {
public:
    TBTSysDate();
    QString BiboName() const override { return ArtBiboName(); }

protected:
    void Zahlen(const platform::LocalTime& T, int32_t (&Z)[4]) const override;
    QString Text(const platform::LocalTime& T) const override;
};
