#pragma once
// Kolter plug-in cards on the ISA bus at a hex base address: AD12LC (16 inputs of a 12-bit
// converter and an 8-bit digital port of its 8255), ADGVT (16 inputs of a 16-bit converter read
// bit by bit), DAC4 (four 12-bit outputs at 0x300) and Opto3 (16 opto-isolated outputs and
// inputs). The converters take one phase per step (select, start, read), so a card that never
// finishes costs one status read per step and never holds the pass.

#include "drivers/serial/ports/chip8255.h"
#include "drivers/serial/ports/tvicinterface.h"

#include <QStringList>

// The Kolter converters' inputs: a step selects the next channel (0 follows 15), starts the
// conversion, or reads the word once the card is ready; each phase its own step.
class TKolterWandlerPort : public TAInPort {
public:
    void MachEsJetzt() override;

    uint8_t aktKanal = 0;
    bool KanalistGesetzt = false;
    bool WandlerIstGestartet = false;

protected:
    // Each false when a port access failed.
    virtual bool Bereit(bool& bereit) = 0;
    virtual bool Waehlen() = 0; // aktKanal
    virtual bool Starten() = 0;
    virtual bool Lesen(uint16_t& wort) = 0;
};

class TAD12AInPort : public TKolterWandlerPort {
public:
    TAD12AInPort();
    QString ClassName() const override { return QStringLiteral("TAD12AInPort"); }
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    // Unipolar 0 to 5, bipolar -2.5 to 2.5, over 0 to 4095.
    void setPolarity(bool unipolar);

    bool funipolar = true;

protected:
    bool Bereit(bool& bereit) override;
    bool Waehlen() override;
    bool Starten() override;
    bool Lesen(uint16_t& wort) override;
};

// Port A of the card's 8255 (base+0), direction from the control word at base+3.
class TAD12DigitalPort : public T8255Port {
public:
    TAD12DigitalPort();
    QString ClassName() const override { return QStringLiteral("TAD12DigitalPort"); }
    void SetzeAufEingang() override;
    void SetzeAufAusgang() override;

private:
    void Benennen();
};

class TAD12LC : public TKolterPortInterface {
public:
    TAD12LC();
    QString ClassName() const override { return QStringLiteral("TAD12LC"); }
    QString Praefix() override { return QStringLiteral("AD12-"); }
    QString BiboName() override { return QStringLiteral("Kolter\rAD12LC"); }
    QString Beschriftung() override { return QStringLiteral("Kolter - AD12LC"); }
    void reset() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void SimStart() override;
    TAD12AInPort& Analog() { return *fAnalog; }
    TAD12DigitalPort& Digital() { return *fDigital; }

    QStringList DirStrings, ModeStrings;
    int32_t DirInt = 1, ModeInt = 0;
    uint8_t SteuerReg = 0x88; // 0x88: port A output, 0x98: input

protected:
    int PortAnzahl() const override { return 8; }

private:
    TAD12AInPort* fAnalog;
    TAD12DigitalPort* fDigital;
};

enum class TADGVTSpannung : uint8_t { Volt3, Volt5, Volt10 };

class TADGVTAInPort : public TKolterWandlerPort {
public:
    TADGVTAInPort();
    QString ClassName() const override { return QStringLiteral("TADGVTAInPort"); }
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    // Every pin -r to r over 0 to 65535: r = 10/3, 5 or 10.
    void setSpannungsbereich(int a);

    TADGVTSpannung fSpannungsBereich = TADGVTSpannung::Volt10;

protected:
    bool Bereit(bool& bereit) override;
    bool Waehlen() override;
    bool Starten() override;
    // Clocks the 16 bits out, most significant first.
    bool Lesen(uint16_t& wort) override;

private:
    // Every write is issued six times with the same value: the repeats pace the converter.
    bool Sechsmal(int32_t adresse, uint8_t wert);
    bool Takt(uint8_t wert) { return Sechsmal(BasisAdresse + 1, wert); }
};

class TADGVT : public TKolterPortInterface {
public:
    TADGVT();
    QString ClassName() const override { return QStringLiteral("TADGVT"); }
    QString Praefix() override { return QStringLiteral("ADGVT-"); }
    QString BiboName() override { return QStringLiteral("Kolter\rADGVT 12/16 (ISA)"); }
    QString Beschriftung() override { return QStringLiteral("Kolter - ADGVT 12/16 Bit"); }
    void reset() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;
    int enable_NT_Ports() override;
    TADGVTAInPort& Analog() { return *fAnalog; }

    int32_t VoltInt = 0;
    QStringList VoltStrings;

protected:
    int PortAnzahl() const override { return 2; }

private:
    TADGVTAInPort* fAnalog;
};

class TDAC4AOutPort : public TAOutPort {
public:
    TDAC4AOutPort();
    QString ClassName() const override { return QStringLiteral("TDAC4AOutPort"); }
    void MachEsJetzt() override;
};

class TDAC4 : public TKolterPortInterface {
public:
    TDAC4();
    QString ClassName() const override { return QStringLiteral("TDAC4"); }
    QString Praefix() override { return QStringLiteral("DAC4-"); }
    QString BiboName() override { return QStringLiteral("Kolter\rDAC-4"); }
    QString Beschriftung() override { return QStringLiteral("DAC-4"); }
    // The card has nothing to set: the dialog shows what it is and where it sits.
    void getKonfigData() override;
    int DoKonfigDlg() override;
    void setKonfigData() override;
    void SimStart() override;

protected:
    int PortAnzahl() const override { return 9; }
};

class TOpto3DOutPort : public TDOutPort {
public:
    TOpto3DOutPort();
    QString ClassName() const override { return QStringLiteral("TOpto3DOutPort"); }
    void MachEsJetzt() override;
};

class TOpto3DInPort : public TDInPort {
public:
    TOpto3DInPort();
    QString ClassName() const override { return QStringLiteral("TOpto3DInPort"); }
    void MachEsJetzt() override;
};

class TOpto3 : public TKolterPortInterface {
public:
    TOpto3();
    QString ClassName() const override { return QStringLiteral("TOpto3"); }
    QString Praefix() override { return QStringLiteral("Opto3-"); }
    QString BiboName() override { return QStringLiteral("Kolter\rOpto3"); }
    QString Beschriftung() override { return QStringLiteral("Kolter - Opto3"); }
    void getKonfigData() override;
    void setKonfigData() override;

protected:
    int PortAnzahl() const override { return 7; }
};
