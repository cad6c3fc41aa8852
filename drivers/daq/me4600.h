#pragma once
// The Meilhaus ME-4600 card: up to 32 analog inputs with range, polarity and input mode per
// channel, 4 analog outputs of +/-10 V and the digital ports A to D, each an input or an output.
// Values are converted between digits and volts by the card library.

#include "drivers/daq/meilhaus.h"

#include <QStringList>
#include <array>
#include <cstdint>

class TComboProp;
class TSpinProp;

// Channel settings live in the pin: Options[0] range index (0 = 2.5 V, 1 = 10 V), Polarity,
// InputMode; at the run start the port takes each channel's range and mode code of the library.
class TME4600AInPort : public TMePort {
public:
    static constexpr int MaxKanaele = 32;
    explicit TME4600AInPort(TMeLauf& lauf);
    QString ClassName() const override { return QStringLiteral("TME4600AInPort"); }
    void SimStart() override;
    void MachEsJetzt() override;
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
    // Removes pins from the end or appends pins as at creation, so channels 0 .. n-1 keep theirs.
    void SetKanalAnz(int n);
    static int32_t BereichsCode(const TPin& p);

private:
    // Range and mode code per channel, taken at the run's start: the run keeps them here, not in
    // the pins, which are the project's.
    struct TKanalCodes {
        int32_t bereich = 0, modus = 0;
    };
    std::array<TKanalCodes, MaxKanaele> fCodes{};
    // Each channel at its own pace: a broken sensor's failing read rests its channel alone.
    std::array<TAufrufTakt, MaxKanaele> fKanalTakt{};
};

class TME4600AOutPort : public TMePort {
public:
    explicit TME4600AOutPort(TMeLauf& lauf);
    QString ClassName() const override { return QStringLiteral("TME4600AOutPort"); }
    void SimStart() override;
    void MachEsJetzt() override;
    void AusgabenVergessen() override;
};

class TME4600DPort : public TMePort {
public:
    enum TPortDirection : int32_t { pdInputPort = 0, pdOutputPort = 1 };
    TME4600DPort(TMeLauf& lauf, QChar buchstabe);
    QString ClassName() const override { return QStringLiteral("TME4600DPort"); }
    bool RichtungWaehlbar(const TPin&) const override { return true; }
    void SimStart() override;
    void MachEsJetzt() override;
    void AusgabenVergessen() override { PortStatusAlt = -1; }
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void SetPortDirection(TPortDirection d);
    // Sends the direction to the card; false when it refused.
    bool Konfigurieren();

    TPortDirection fDirection = pdInputPort;
    QChar fPortChar;
    // The value last written; unknown (no byte equals it) at every run start, so the first step
    // writes the port whatever it held before.
    int32_t PortStatusAlt = -1;
    int32_t MEPortNumber = 0;
    bool Konfiguriert = false; // the direction reached the card in this run
};

class TME4600 : public TMeTreiber {
public:
    enum : int { AIn, AOut, PortA, PortB, PortC, PortD };
    TME4600();
    QString Praefix() override { return QStringLiteral("ME4600-"); }
    QString BiboName() override { return QStringLiteral("Meilhaus\rME-4600"); }
    QString Beschriftung() override { return QStringLiteral("ME-4600"); }

    bool CheckDLL();
    int DoKonfigDlg() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;
    void readFromStream(TReader& r) override;

    void setNumADChannels(int n);
    int GetNumADChannels() const;
    TME4600AInPort& AInPort() const { return *static_cast<TME4600AInPort*>(PortListe[AIn].get()); }
    TME4600DPort& DPort(int i) const { return *static_cast<TME4600DPort*>(PortListe[size_t(PortA + i)].get()); }
    void DialogChange();
    void ConfigClick(TPin* pin);
    // The information line of an adjustable pin: range, polarity, mode.
    static QString PinInfo(const TPin& p);

    int32_t DirInt[4] = {};
    int32_t NumADInt = 4;

private:
    TSpinProp* fNumADSpin = nullptr;
    TComboProp* fPortCombo[4] = {};
};
