#pragma once
// ELV plug-in cards on the ISA bus at a hex base address: ADA8 (eight 8-bit outputs and inputs),
// ADA16-2 (eight 12-bit outputs, eight inputs of 9 to 16 bits with sign and over range) and
// PIO32 (32 digital outputs and inputs).
//
// The ADA8's control register (base+3) holds the output channel, the input channel and the write
// strobe at once; both ports change their bits of one image and write it whole. The image belongs
// to the card's base address, so two cards never write each other's channel bits.

#include "drivers/serial/ports/tvicinterface.h"

#include <QStringList>

// The control image of the ADA8 card at `basis`; 0 at program start.
uint8_t& ADA8Steuerwort(uint16_t basis);

class TADA8AOutPort : public TAOutPort {
public:
    TADA8AOutPort();
    QString ClassName() const override { return QStringLiteral("TADA8AOutPort"); }
    void MachEsJetzt() override;
    void SimStart() override;

    uint8_t aktKanal = 0;
    bool Kanalgewaehlt = false; // bit 6 is still set from the previous step
};

class TADA8AInPort : public TAInPort {
public:
    TADA8AInPort();
    QString ClassName() const override { return QStringLiteral("TADA8AInPort"); }
    void MachEsJetzt() override;
    void SimStart() override;

    uint8_t aktKanal = 0;
};

class TADA8 : public TTVicInterface {
public:
    TADA8();
    QString ClassName() const override { return QStringLiteral("TADA8"); }
    QString Praefix() override { return QStringLiteral("ADA8-"); }
    QString BiboName() override { return QStringLiteral("ELV - ADA 8"); }
    QString Beschriftung() override { return QStringLiteral("ELV - ADA 8"); }
    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;

protected:
    int PortAnzahl() const override { return 7; }
};

class TADA162AOutPort : public TAOutPort {
public:
    TADA162AOutPort();
    QString ClassName() const override { return QStringLiteral("TADA162AOutPort"); }
    void MachEsJetzt() override;
    void SimStart() override;

    uint8_t aktKanal = 0;
};

class TADA162AInPort : public TAInPort {
public:
    TADA162AInPort();
    QString ClassName() const override { return QStringLiteral("TADA162AInPort"); }
    // One phase per step: start a conversion, or look once whether it is done. A card that
    // never finishes costs one status read per step.
    void MachEsJetzt() override;
    void SimStart() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    // Resolution index 0 (16 bits) .. 7 (9 bits); another index changes nothing.
    void setADBits(int B);

    uint8_t fAD_Bits = 0;
    uint8_t aktKanal = 0;
    bool WandlerGestartet = false;
    uint8_t ADStatus = 0;

private:
    bool MessungStarten();
};

class TADA162 : public TTVicInterface {
public:
    TADA162();
    QString ClassName() const override { return QStringLiteral("TADA162"); }
    QString Praefix() override { return QStringLiteral("ADA16-"); }
    QString BiboName() override { return QStringLiteral("ELV ADA 16-2"); }
    QString Beschriftung() override { return QStringLiteral("ELV ADA 16-2"); }
    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;
    TADA162AInPort& Eingaenge() { return *fEin; }

    int32_t ResInt = 0;
    QStringList ResStrings;

protected:
    int PortAnzahl() const override { return 7; }

private:
    TADA162AInPort* fEin;
};

class TPIO32DOutPort : public TDOutPort {
public:
    TPIO32DOutPort();
    QString ClassName() const override { return QStringLiteral("TPIO32DOutPort"); }
    void MachEsJetzt() override;
};

class TPIO32DInPort : public TDInPort {
public:
    TPIO32DInPort();
    QString ClassName() const override { return QStringLiteral("TPIO32DInPort"); }
    void MachEsJetzt() override;
};

class TPIO32 : public TTVicInterface {
public:
    TPIO32();
    QString ClassName() const override { return QStringLiteral("TPIO32"); }
    QString Praefix() override { return QStringLiteral("PIO-"); }
    QString BiboName() override { return QStringLiteral("ELV-PIO-32"); }
    QString Beschriftung() override { return QStringLiteral("ELV-PIO-32"); }
    void getKonfigData() override;
    void setKonfigData() override;
    void getResources() override;

protected:
    int PortAnzahl() const override { return 5; }
};
