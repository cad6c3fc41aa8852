#pragma once
// Controllers working on the control error e = "X+" - "X-": proportional, PI, PD and PID with
// output limits that also hold the integral (anti-windup), and the two-point controller with
// hysteresis.

#include "components/analog/zeitbasis.h"

class TBT_P_Regler final : public TBTZeitBT {
public:
    TBT_P_Regler();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
};

// What PI, PD and PID share: the output limits (IntMin wins when they cross) and the dialog.
class TBTReglerBasis : public TBTZeitBT {
public:
    long double Begrenze(long double v) const
    {
        if (v > IntMax)
            v = IntMax;
        if (v < IntMin)
            v = IntMin;
        return v;
    }

    long double IntMax = 1e12L, IntMin = -1e12L;

protected:
    using TBTZeitBT::TBTZeitBT;
    // "Abtastrate", "Ausgang" with the limit row, "Integration"/"Init" when Init is given, the
    // filter rows when Filter is given, the options group.
    int32_t ReglerDialog(long double* Init, TFilter* Filter);
};

class TBT_PI_Regler final : public TBTReglerBasis {
public:
    TBT_PI_Regler();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override { return ReglerDialog(&IntDefault, nullptr); }
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    void Reset() override;

    long double IntAusgang = 0, IntDefault = 0;
};

class TBT_PD_Regler final : public TBTReglerBasis {
public:
    TBT_PD_Regler();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override { return ReglerDialog(nullptr, &Filter); }
    void SimulationStart() override;
    void Simuliere() override;
    void Reset() override;

    long double AlterWert = 0;
    TFilter Filter;
};

class TBT_PID_Regler final : public TBTReglerBasis {
public:
    TBT_PID_Regler();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override { return ReglerDialog(&IntDefault, &Filter); }
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void SimulationStart() override;
    void Simuliere() override;
    void Reset() override;

    long double IntAusgang = 0, AlterWert = 0, IntDefault = 0;
    TFilter Filter;
};

// On below "X+" - HYS/2, off above "X+" + HYS/2; no reset, the state carries across runs.
class TBT_2_Punkt_Regler final : public TBTZeitBT {
public:
    TBT_2_Punkt_Regler();
    void Paint(QPainter& aCanvas) override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;

    bool EIN = false;
};
