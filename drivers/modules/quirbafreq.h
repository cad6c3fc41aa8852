#pragma once
// The maker's module "FREQ": a frequency counter (gate-time count and period measurement on an
// 18.432 MHz time base), three signal generators, six 10-bit analog inputs and a few digital
// inputs and outputs. A 10-byte request gets a 33-byte reply. TQuirbaFreq reaches it on a COM
// port, TQuirbaFreqNet through a network module; both share the codec, the ports and the pin
// mapping below. Besides moving bytes, the codec computes what the generators will produce from
// their settings and turns the counter's time stamps into frequency, period and elapsed time.

#include "drivers/modules/lanboxinterface.h"
#include "drivers/modules/vexoseriell.h"

#include <array>
#include <cstdint>

constexpr int FreqAnfrageLaenge = 10;
constexpr int FreqAntwortLaenge = 33;

// Named by the module's own record; the PWM/I/O module has one of the same name.
namespace quirbafreq {
struct TRequest {
    uint8_t Control = 0; // bits 0-2 gate select, 3-7 outputs B2, B3, B5, D3, D6
    uint8_t Gen1_CMP = 0;
    uint8_t Gen3_CMP = 0;
    uint8_t Gen1_Mode_Source = 0; // bits 0-2 clock source, 3 counter reset, 4-5 mode, 6-7 time base 2
    uint16_t Gen2_TH = 0;
    uint16_t Gen2_TL = 0;
    uint8_t Config = 0;
    uint8_t VREFsel = 0; // 0, 1, 3; bit 7 read only
    std::array<uint8_t, FreqAnfrageLaenge> Bytes() const;
};
} // namespace quirbafreq

struct TResponse {
    uint32_t Flanke0 = 0, Flanke1 = 0, Rampe = 0, FreqCount = 0;
    uint8_t PinB = 0, PinC = 0, PinD = 0, GateTime = 0;
    std::array<uint16_t, 6> ADC{};
};
// False unless exactly 33 bytes with every analog value within 0 .. 1023.
bool FreqAntwortLesen(const uint8_t* daten, int anzahl, TResponse& r);

// What the circuit asks of the module, read from the pins (values as on the pins).
struct TFreqEingaben {
    long double GT = 0, SC1 = 0, MD1 = 0, CP1 = 0, CP3 = 0, TB2 = 0, TH2 = 0, TL2 = 0;
    std::array<bool, 6> DOUT{}; // B2, B3, B5, D3, D6, D7
    bool EC1 = false, CT2 = false;
    bool ResetKante = false, TriggerKante = false; // "|RES", "|TG2" fell since the last request
    bool B0Reset = false, B4Enable = false, B1Sync = false, D7Takt = false;
    int32_t VRefSel = 2;
    bool NurLesen = false;
};
quirbafreq::TRequest FreqAnfrage(const TFreqEingaben& e);

// The generators' output as the request sets them up.
struct TFreqGeneratoren {
    long double F1 = 0, PW1 = 0, TH2 = 0, TL2 = 0, PW2 = 0, PW3 = 0;
};
long double OutFreq(long double takt, const quirbafreq::TRequest& r);
TFreqGeneratoren FreqGeneratoren(const quirbafreq::TRequest& r);

// The counter's reading. T and TE only when HatFrequenz (else T is 0 and TE keeps its value).
struct TFreqMessung {
    long double F = 0, T = 0, TE = 0, CNT = 0;
    bool HatFrequenz = false;
};
TFreqMessung FreqMessung(const TResponse& r);
// f to the significant digits its gate time allows (gate 0 and f >= 0.1: unrounded).
long double FrequenzRunden(int gate, long double f);

class TQUIRBA_MultiAInPort;

// The ports of both FREQ drivers, in their order, and what goes between them and the codec.
class TQuirbaFreqKern {
public:
    void PortsBauen(TIOInterface& t);
    // Reads the pins into the request (the edges of "|RES" and "|TG2" are taken) and sets the
    // generator pins from it.
    quirbafreq::TRequest AnfrageBauen(bool nurLesen);
    void Anwenden(const TResponse& r);
    // The rows from "ADC VREF" to "Request Delay [ms] ".
    void KonfigZeilen(TIOInterface& t, int32_t* requestDelay);
    // The reference and the dialog's values within their ranges.
    void Begrenzen();
    // The four options, RequestDelay, VRefSel, VREF: the part both records share.
    void Schreiben(TWriter& w, int32_t requestDelay) const;
    void Lesen(TReader& r, int32_t& requestDelay);

    TIOPort *CounterPort = nullptr, *PortBIn = nullptr, *PortCIn = nullptr, *PortDIn = nullptr,
            *DOPort = nullptr, *Gen1Port = nullptr, *Gen2Port = nullptr, *Gen3Port = nullptr;
    TQUIRBA_MultiAInPort* ADPort = nullptr; // with VRefSel and VREF
    quirbafreq::TRequest Request;
    int32_t Gate = 0;
    bool B0ResetcounterInput = false, B4CounterEnableInput = false, B1Gen2SyncTrgInput = false,
         D7GasteClkOOutput = false;
};

class TQuirbaFreq : public TVexoSerial {
public:
    static constexpr uint64_t PruefAbstandMs = 15; // between looks at an incomplete reply

    TQuirbaFreq();
    QString ClassName() const override { return QStringLiteral("TQuirbaFreq"); }
    QString Praefix() override { return QStringLiteral("Vexo"); }
    QString BiboName() override { return QStringLiteral("Vexo / FREQ"); }
    QString Beschriftung() override { return QStringLiteral("Vexo / FREQ"); }

    void MachEsJetzt() override;
    void SimStart() override;
    void getKonfigData() override;
    void setKonfigData() override;
    // The driver record, the COM index as an Integer, the four options, RequestDelay, VRefSel, VREF.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    TQuirbaFreqKern Kern;
    uint64_t Vorher = 0; // tick of the last look at the reply

private:
    TResponse fResponse;
};

// The same module tunnelled through a network module; with NurLesen (the default) it only reads.
class TQuirbaFreqNet : public TLanboxInterface {
public:
    TQuirbaFreqNet();
    QString ClassName() const override { return QStringLiteral("TQuirbaFreqNet"); }
    QString Praefix() override { return QStringLiteral("Lanbox"); }
    QString BiboName() override { return QStringLiteral("Lanbox / FREQ"); }
    QString Beschriftung() override { return QStringLiteral("Lanbox / FREQ"); }
    int LanboxTyp() const override { return LanboxFreq; }

    void MachEsJetzt() override;
    void SimStart() override;
    void getKonfigData() override;
    void setKonfigData() override;
    // Host, port (the frame's record), the four options, RequestDelay, VRefSel, VREF, NurLesen.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    TQuirbaFreqKern Kern;
    bool NurLesen = true;
    uint64_t Vorher = 0;

private:
    TResponse fResponse;
};
