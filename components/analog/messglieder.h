#pragma once
// Components that condition analog values over time: the moving mean (samples its input in the
// 50 ms clock pass and averages the last 2 to 1000 samples), the analog delay line (a shift
// register of values clocked by falling edges) and the frequency counter (one-second gate; above
// 100 Hz the reciprocal of the edge period).

#include "components/analog/zeitbasis.h"

#include <vector>

constexpr int32_t MittelwertPeriodenAnzahl = 14;
// Period i of the mean value's own list in seconds, as the 48-bit real holds it; -1 outside.
long double MittelwertPeriode(int32_t i);
QStringList MittelwertTexte();

class TBTMittelwert final : public TBTZeitBT {
public:
    static constexpr int32_t MaxWerte = 1000;
    static constexpr int32_t TakteProSekunde = 20; // the clock pass comes every 50 ms

    TBTMittelwert();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Takt() override;
    int32_t ShowDlg() override;
    void Reset() override;

    // The sampling period; the ticks per sample follow, 1 to 65535.
    void SetTimebase(long double Periode);

    uint16_t Teiler = 2, TeilerCount = 0;
    int32_t MWAnz = 2;   // samples averaged, 2..MaxWerte
    int32_t MWCount = 0; // samples written since the ring last wrapped
    bool ResetFlag = false;
    long double MWerte[MaxWerte] = {};
};

class TBT_AnalogDelay final : public TBTZeitBT {
public:
    static constexpr int32_t MaxVerzoegerung = 1000;

    TBT_AnalogDelay();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void Simuliere() override;
    void Reset() override;

    // n clock edges of delay (kept within 1..MaxVerzoegerung); the line starts empty.
    void setSpeicherAnz(int32_t n);
    int32_t SpeicherAnz() const { return fSpeicherAnz; }
    void ClearSpeicher() { Speicher.clear(); }

    bool CKAlt = false;
    std::vector<long double> Speicher;
    int32_t Position = 0;

private:
    int32_t fSpeicherAnz = 0;
};

class TBTFreqCount final : public TBTZeitBT {
public:
    TBTFreqCount();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    void Reset() override;

    int32_t Count = 0;
    bool CLKAlt = false;
    int64_t T1 = 0; // counter at the last rising edge
    long double Frequenz = 0;
};
