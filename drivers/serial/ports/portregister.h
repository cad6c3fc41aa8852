#pragma once
// One I/O register of the PC, 8 or 16 bits wide, written or read on the falling edge of a clock
// input. The four drivers are rows of one table behind one class body.

#include "drivers/serial/ports/tvicinterface.h"

struct TPortRegisterArt {
    const char* Klasse;
    const char* PortKlasse;
    bool Schreiben;
    int Bits;
    const char* Name[3]; // German, English, French
    const char* Praefix;
    const char* BiboName[3];
    const char* Beschriftung[3];
    const char* PinName[3]; // followed by the bit number
};

class TPortRegisterPort : public TIOPort {
public:
    explicit TPortRegisterPort(const TPortRegisterArt& art);
    QString ClassName() const override { return QString::fromLatin1(fArt.PortKlasse); }
    void MachEsJetzt() override;

private:
    const TPortRegisterArt& fArt;
};

class TPortRegister : public TTVicInterface {
public:
    QString ClassName() const override { return QString::fromLatin1(fArt.Klasse); }
    QString Praefix() override { return QString::fromLatin1(fArt.Praefix); }
    QString BiboName() override;
    QString Beschriftung() override;
    // The clock index (after the data pins of a write driver, 0 for a read driver).
    int TaktIndex() const { return fArt.Schreiben ? fArt.Bits : 0; }
    const TPortRegisterArt& Art() const { return fArt; }

    void setOutput(int index, long double aStatus) override;
    void setOutputAngeschlossen(int index, bool aBoolean) override;
    void MachEsJetzt() override;
    void SimStart() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void readFromStream(TReader& r) override;
    // The pin list counts the clock input among the outputs, however often it is made again
    // (asking for the input count makes it anew): the component's input names follow it.
    void getPinListe() override;
    QString OutKurzName(int Index) override;
    int EingangsBasis() const override { return fArt.Schreiben ? fArt.Bits : 0; }

    bool CLK = false;
    bool Faellig = false; // a falling edge was seen: the register is due (WillsteSchreiben/WillsteLesen)

protected:
    explicit TPortRegister(const TPortRegisterArt& art);
    int PortAnzahl() const override { return fArt.Bits / 8; }

private:
    void EingaengeZaehlen();

    const TPortRegisterArt& fArt;
    TPortRegisterPort* fPort;
};

extern const TPortRegisterArt PortRegisterArten[4];

class TwPort : public TPortRegister {
public:
    TwPort() : TPortRegister(PortRegisterArten[0]) {}
};
class TrPort : public TPortRegister {
public:
    TrPort() : TPortRegister(PortRegisterArten[1]) {}
};
class TwPort16 : public TPortRegister {
public:
    TwPort16() : TPortRegister(PortRegisterArten[2]) {}
};
class TrPort16 : public TPortRegister {
public:
    TrPort16() : TPortRegister(PortRegisterArten[3]) {}
};
