#pragma once
// Devices wired to the registers of a PC parallel port (data at base, status at base + 1,
// control at base + 2): the ELV analyzer (twelve outputs latched as two bytes, twelve inputs
// selected and read one at a time), the ELV CSI 7001 (eight relays, eight opto inputs clocked
// in) and the relay card with watchdog (eight relays refreshed by pulses, four mains inputs).

#include "drivers/serial/ports/lptinterface.h"

class TELVAnalyserDOutPort : public TDOutPort {
public:
    TELVAnalyserDOutPort();
    QString ClassName() const override { return QStringLiteral("TELVAnalyserDOutPort"); }
    void MachEsJetzt() override;
};

class TELVAnalyserDInPort : public TDInPort {
public:
    TELVAnalyserDInPort();
    QString ClassName() const override { return QStringLiteral("TELVAnalyserDInPort"); }
    void MachEsJetzt() override;
};

class TELVAnalyser : public TLPTInterface {
public:
    TELVAnalyser();
    QString ClassName() const override { return QStringLiteral("TELVAnalyser"); }
    QString Praefix() override { return QStringLiteral("Analyzer"); }
    QString BiboName() override { return QStringLiteral("ELV-Analyzer"); }
    QString Beschriftung() override { return BiboName(); }
    // One port per step, outputs and inputs in turn; the first step reads.
    void MachEsJetzt() override;
    void reset() override;
    void SimStop() override;

    bool Ausgeben = false;
};

class TCSI7001DOutPort : public TDOutPort {
public:
    TCSI7001DOutPort();
    QString ClassName() const override { return QStringLiteral("TCSI7001DOutPort"); }
    void MachEsJetzt() override;
    // Older records carry a strobe pin ("STR"); it is dropped after reading.
    void readFromStream(TReader& r) override;
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
};

class TCSI7001DInPort : public TDInPort {
public:
    TCSI7001DInPort();
    QString ClassName() const override { return QStringLiteral("TCSI7001DInPort"); }
    void MachEsJetzt() override;
};

class TCSI7001 : public TLPTInterface {
public:
    TCSI7001();
    QString ClassName() const override { return QStringLiteral("TCSI7001"); }
    QString Praefix() override { return QStringLiteral("CSI"); }
    QString BiboName() override { return QStringLiteral("ELV-CSI-7001"); }
    QString Beschriftung() override { return BiboName(); }
};

class TWatchdogRelOutPort : public TDOutPort {
public:
    TWatchdogRelOutPort();
    QString ClassName() const override { return QStringLiteral("TWatchdogRelOutPort"); }
    void MachEsJetzt() override;
    void SimStart() override;

    uint64_t RefreshTime = 0; // tick (ms) of the last refresh pulse
};

class TWatchdogRelInPort : public TDInPort {
public:
    TWatchdogRelInPort();
    QString ClassName() const override { return QStringLiteral("TWatchdogRelInPort"); }
    void MachEsJetzt() override;
};

class TWatchdogRel : public TTVicInterface {
public:
    TWatchdogRel();
    QString ClassName() const override { return QStringLiteral("TWatchdogRel"); }
    QString Praefix() override { return QStringLiteral("Rel-"); }
    QString BiboName() override;
    QString Beschriftung() override;
    void getKonfigData() override;
    void setKonfigData() override;

protected:
    int PortAnzahl() const override { return 4; }
};
