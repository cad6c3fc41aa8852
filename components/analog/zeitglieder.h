#pragma once
// Time-based transfer elements: integrator, differentiator and the lags PT1, PT2 and DT1. They
// measure real time on the performance counter and either compute in every pass with the
// measured interval ("Max") or once per chosen period.

#include "components/analog/zeitbasis.h"

// Integrates "E" without limit; "/RST" low holds it at 0.
class TBTIntegrierer final : public TBTZeitBT {
public:
    TBTIntegrierer();
    void Paint(QPainter& aCanvas) override;
    int32_t ShowDlg() override { return ZeitDialog(nullptr); }
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    void Reset() override;

    long double Ausgang = 0;
};

// The slope of its filtered input; sampled, the k-th sample after the mark falls due at k
// periods, so the samples keep their grid however the passes fall.
class TBTDifferenzierer final : public TBTZeitBT {
public:
    static constexpr int32_t LoopSpanne = 1000; // samples after which the mark moves on

    TBTDifferenzierer();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override { return ZeitDialog(&Filter); }
    void Simuliere() override;
    void Reset() override;

    long double AlterWert = 0;
    int32_t Loop = 1;
    TFilter Filter;
};

// First-order lag; the gain "P" acts on the output only.
class TBTPT1 final : public TBTZeitBT {
public:
    static constexpr long double Grenze = 1e12L; // the continuous state's limit

    TBTPT1();
    void Paint(QPainter& aCanvas) override;
    int32_t ShowDlg() override { return ZeitDialog(nullptr); }
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    void Reset() override;

    long double Ausgang = 0;
};

// Second-order lag T^2 y'' + 2 D T y' + y = K x as two integrators, stepped semi-implicitly.
class TBTPT2 final : public TBTZeitBT {
public:
    static constexpr long double Grenze = 1e20L; // the sampled integrators' limit

    TBTPT2();
    void Paint(QPainter& aCanvas) override;
    int32_t ShowDlg() override { return ZeitDialog(nullptr); }
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    void Reset() override;

    long double Int1Ausgang = 0, Int2Ausgang = 0;
};

// Lead with first-order lag T1 y' + y = KD x', stepped implicitly over the measured interval.
class TBTDT1 final : public TBTZeitBT {
public:
    TBTDT1();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override { return ZeitDialog(&TheFilter); }
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void SimulationStart() override;
    void Simuliere() override;
    void Reset() override;

    long double Ausgang = 0, AlterWert = 0;
    TFilter TheFilter;
};
