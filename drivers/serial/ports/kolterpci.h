#pragma once
// Kolter PCI cards reached by port I/O at their I/O BAR: the analog card (four models: inputs,
// outputs, one digital line each way), the digital card (five models of relay, TTL and opto
// ports), the counter card (three 24-bit counters with sign) and the PCI-DAC 416/412 (four
// outputs with range and polarity). A model is a row of a table naming its ports; the ports are
// rebuilt when the model changes, also while the dialog is open (a cancelled dialog reads the
// saved record back and so the old ports).
//
// The analog card and the PCI-DAC both have a "TDAOutPort" and a "TDigitalOutPort"; they are
// different ports and live in the namespaces PCIAnalog and PCIDAC.

#include "drivers/serial/ports/kolterisa.h"

#include <QStringList>

class TComboProp;

enum class TKolterAnalogModell : uint8_t { PCIAD, PCIADDA, PCIDA, PCIADGVT };
enum class TADSpannung : uint8_t { VoltPM10, Volt10, VoltPM5, Volt5, Volt2Komma5, Strom25mA };

namespace PCIAnalog {

class TADInPort : public TKolterWandlerPort {
public:
    TADInPort();
    QString ClassName() const override { return QStringLiteral("TADInPort"); }
    void SetADSpannung(int bereich);

    double MuxDelay = 0.05; // ms after selecting a channel

protected:
    bool Bereit(bool& bereit) override;
    bool Waehlen() override;
    bool Starten() override;
    bool Lesen(uint16_t& wort) override;
};

class TDAOutPort : public TAOutPort {
public:
    TDAOutPort();
    QString ClassName() const override { return QStringLiteral("TDAOutPort"); }
    void MachEsJetzt() override;
};

class TDigitalOutPort : public TDOutPort {
public:
    TDigitalOutPort();
    QString ClassName() const override { return QStringLiteral("TDigitalOutPort"); }
    void MachEsJetzt() override;
};

class TDigitalInPort : public TDInPort {
public:
    TDigitalInPort();
    QString ClassName() const override { return QStringLiteral("TDigitalInPort"); }
    void MachEsJetzt() override;
};

} // namespace PCIAnalog

class TPCIAnalogkarte : public TKolterPortInterface {
public:
    TPCIAnalogkarte();
    QString ClassName() const override { return QStringLiteral("TPCIAnalogkarte"); }
    QString Praefix() override { return QStringLiteral("PCI-A-"); }
    QString BiboName() override;
    QString Beschriftung() override;
    void getKonfigData() override;
    int DoKonfigDlg() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    void ModellChange();
    void SpannungChange();
    // Frees the ports and builds those of model M (none for a model outside the table).
    void ErzeugeModell(int M);
    PCIAnalog::TADInPort* Eingaenge() const { return fEin; }

    TKolterAnalogModell Modell = TKolterAnalogModell::PCIADDA;
    TADSpannung ADSpannung = TADSpannung::VoltPM10;
    int32_t ModellInt = 0, VoltInt = 0;
    QStringList ModellStrings, VoltStrings;
    TComboProp* ModellCombo = nullptr;
    TComboProp* VoltCombo = nullptr;

protected:
    int PortAnzahl() const override { return 61; }

private:
    PCIAnalog::TADInPort* fEin = nullptr;
};

enum class TKolterDigitalModell : uint8_t { Rel8, Rel16, Rel16Opto16, TTL1616, Opto1616 };

// A port of the digital card as a row: names, pins and how it meets the card's registers.
struct TKolterDigitalPortArt {
    const char* Klasse;
    const char* Name[3];
    const char* PinName[3];
    const char* Kurz;
    int ErsteNummer;
    int Anzahl;
    bool Eingang;
    bool Invertiert;  // inputs: a clear bit on the card is 5.0
    uint16_t Maske;   // outputs: the bits of the word that go out
    TKanalArt Kanal;  // relays, or digital outputs and inputs
};

class TKolterDigitalPort : public TIOPort {
public:
    explicit TKolterDigitalPort(const TKolterDigitalPortArt& art);
    QString ClassName() const override { return QString::fromLatin1(fArt.Klasse); }
    void MachEsJetzt() override;

private:
    const TKolterDigitalPortArt& fArt;
};

class TPCIDigitalkarte : public TKolterPortInterface {
public:
    TPCIDigitalkarte();
    QString ClassName() const override { return QStringLiteral("TPCIDigitalkarte"); }
    QString Praefix() override { return QStringLiteral("PCI-D-"); }
    QString BiboName() override;
    QString Beschriftung() override { return QStringLiteral("Kolter PCI-Digital"); }
    void getKonfigData() override;
    int DoKonfigDlg() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    void ModellChange();
    void ErzeugeModell(int M);

    TKolterDigitalModell Modell = TKolterDigitalModell::Opto1616;
    int32_t ModellInt = 0;
    QStringList ModellStrings;
    TComboProp* ModellCombo = nullptr;

protected:
    int PortAnzahl() const override { return 6; }
};

class TCounter1CounterPort : public TDInPort {
public:
    TCounter1CounterPort();
    QString ClassName() const override { return QStringLiteral("TCounter1CounterPort"); }
    void MachEsJetzt() override;
};

class TCounter1DigitalPort : public TDOutPort {
public:
    TCounter1DigitalPort();
    QString ClassName() const override { return QStringLiteral("TCounter1DigitalPort"); }
    void MachEsJetzt() override;
};

class TCounter1 : public TKolterPortInterface {
public:
    TCounter1();
    QString ClassName() const override { return QStringLiteral("TCounter1"); }
    QString Praefix() override { return QStringLiteral("CNT"); }
    QString BiboName() override { return QStringLiteral("Kolter\rPCI-Counter"); }
    QString Beschriftung() override { return QStringLiteral("CNT"); }
    // Selects the oscillator and clears the three counters.
    void reset() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void SimStart() override;

    int32_t OSCInt = 0;
    QStringList oscStrings;
    uint8_t OSC = 2;

protected:
    int PortAnzahl() const override { return 256; }
};

enum class TDASpannung : uint8_t { Volt2Komma5, Volt5, Volt10 };

namespace PCIDAC {

class TDAOutPort : public TAOutPort {
public:
    TDAOutPort();
    QString ClassName() const override { return QStringLiteral("TDAOutPort"); }
    void MachEsJetzt() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    // Span 2.5, 5 or 10; from 0 when unipolar, else from minus the span; over 0 to 65535.
    void SetDASpannung(int span);

    TDASpannung DASpannung = TDASpannung::Volt2Komma5;
    bool Unipolar = false;
};

class TDigitalOutPort : public TDOutPort {
public:
    TDigitalOutPort();
    QString ClassName() const override { return QStringLiteral("TDigitalOutPort"); }
    void MachEsJetzt() override;
};

} // namespace PCIDAC

class TDAC416 : public TKolterPortInterface {
public:
    TDAC416();
    QString ClassName() const override { return QStringLiteral("TDAC416"); }
    QString Praefix() override { return QStringLiteral("DA"); }
    QString BiboName() override { return QStringLiteral("Kolter\rPCI-DAC 416/412"); }
    QString Beschriftung() override { return QStringLiteral("PCI-DAC 416/412"); }
    void getKonfigData() override;
    int DoKonfigDlg() override;
    void setKonfigData() override;
    void SpannungChange();
    PCIDAC::TDAOutPort& Analog() { return *fAnalog; }

    int32_t DAInt = 0, PolInt = 1;
    QStringList DAStrings, PolStrings;
    TComboProp* VoltCombo = nullptr;
    TComboProp* ModusCombo = nullptr;

protected:
    int PortAnzahl() const override { return 81; }

private:
    PCIDAC::TDAOutPort* fAnalog;
};
