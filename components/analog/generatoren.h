#pragma once
// Sources of time signals: the signal generator (sine, rectangle, triangle and two sawtooth waves
// on one phase), the pulse generator (a logic clock with separate high and low times) and the
// ramp generator (a linear ramp started by a falling edge). Their parameters are input pins; time
// is the performance counter's, the phase a double in seconds.

#include "components/analog/zeitbasis.h"

class TBTFktGenerator final : public TBTZeitBT {
public:
    enum : int32_t { A_SIN, A_REC, A_TRI, A_SUP, A_DWN };
    static constexpr double MinFrequenz = 0.001; // Hz; below it the period stays 1000 s

    TBTFktGenerator();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    void Reset() override;

    double Zeit = 0; // seconds into the current period
    int64_t AltZeit = 0, StartZeit = 0;
};

class TBTPulse final : public TBTZeitBT {
public:
    TBTPulse();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    void Reset() override;

    bool Status = false; // the output level
    double Zeit = 0;     // seconds since the last switch
    int64_t AltZeit = 0, StartZeit = 0;
};

// "Y" rests at "Y0"; a falling edge of "|RUN" latches "Y1", "Y2" and "T" and runs "Y" from Y1 to
// Y2 in T seconds; a rising edge aborts the ramp.
class TBTRampenGenerator final : public TBTZeitBT {
public:
    enum : int32_t { E_Y1, E_Y2, E_T, E_Y0, E_RUN };
    enum : int32_t { A_Y, A_T, A_RUN };

    TBTRampenGenerator();
    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    void Reset() override;

    double Zeit = 0; // seconds since the ramp started
    int64_t StartZeit = 0;
    bool Running = false, AltClk = false;
    long double Tn = 0, Y1 = 0, Y2 = 0;
};
