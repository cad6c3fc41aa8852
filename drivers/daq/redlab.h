#pragma once
// The RedLab boxes through the Universal Library: the temperature boxes (TEMP / TC, RL5201,
// RL5203 with 8 channels and 2 cold junctions; TEMP/TC-AI with 4 channels, 1 cold junction, 4
// voltages and a counter), read at most once a second, and the PMD-31xx with 16 analog outputs.

#include "drivers/daq/pmd1008.h"

// The one-second pacing of the temperature and voltage reads, on the 64-bit tick count: a tick
// count that goes back (a wrap of an older clock) starts the pacing again from there.
struct TRedLabTakt {
    uint64_t StartZeit = 0;
    void starten();
    bool faellig();
};

// Temperatures, then the cold junctions (channels 128 ..), in the unit and with the filter of
// each pin (Options[1]: 0 Celsius, 1 Fahrenheit, 2 Kelvin; Options[2]: 1024 filtered).
class TPMD_Temp_Temp : public TPMD1008Port {
public:
    TPMD_Temp_Temp(TCbwBox& t, int kanaele, int numCJC);
    void MachEsJetzt() override;
    void SimStart() override;
    void readFromStream(TReader& r) override;

    int32_t NumCJC;
    TRedLabTakt Takt;
};

class TPMD_Temp_AIN : public TPMD1008Port {
public:
    explicit TPMD_Temp_AIN(TCbwBox& t);
    void MachEsJetzt() override;
    void SimStart() override;

    TRedLabTakt Takt;
};

// CNT and |RST in one port: each fall of |RST clears the counter.
class TPMD_Temp_Counter : public TPMD1008Port {
public:
    explicit TPMD_Temp_Counter(TCbwBox& t);
    void MachEsJetzt() override;
    void SimStart() override;

    bool RSTAlt = true; // the reset state last handled: true while |RST is low
};

// What the temperature boxes differ in.
struct TRedLabArt {
    const char* name;
    int kanaele;
    int numCJC;
    bool spannungenUndZaehler;
};

class TPMD_Temp : public TCbwBox {
public:
    TPMD_Temp();
    QString Praefix() override { return QStringLiteral("RLTEMP-"); }
    void MachEsJetzt() override;
    // The lines' directions sent, the pin list.
    void SetConfig() override;
    // Unit and filter of a temperature, the direction of a line.
    void ConfigClick(TPin* pin) override;

    TCbwBitPort* DigitalPort = nullptr;
    TPMD_Temp_Counter* CounterPort = nullptr;

protected:
    explicit TPMD_Temp(const TRedLabArt& art);
};

class TPMD_RL5201 : public TPMD_Temp {
public:
    TPMD_RL5201();
};

class TPMD_RL5203 : public TPMD_Temp {
public:
    TPMD_RL5203();
};

class TPMD_RLTempAI : public TPMD_Temp {
public:
    TPMD_RLTempAI();
};

// 16 outputs, each with its range (Options[2]: 0 "0...10V", 1 "+/- 10V", 2 "0...20 mA"), written
// when they change and in the first step of every run.
class TPMD_UOutPort : public TPMD1008Port {
public:
    static constexpr std::array<int32_t, 3> BereichsCodes{100, 1, 204};

    explicit TPMD_UOutPort(TCbwBox& t);
    void SetNumChannels(int n);
    void MachEsJetzt() override;
    void SimStart() override;

private:
    std::vector<long double> fAlt; // NaN until written in this run
};

class TPMD_31xx : public TCbwBox {
public:
    enum : int { CounterControl, Counter, UOut, DIO };
    static const QStringList& BereichStrings();

    TPMD_31xx();
    QString Praefix() override { return QStringLiteral("PMD31xx-"); }
    void MachEsJetzt() override;
    void SetConfig() override;
    // The range of an output, the direction of a line.
    void ConfigClick(TPin* pin) override;
};
