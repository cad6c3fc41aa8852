#pragma once
// An 8255 programmable peripheral interface in mode 0: ports A and B and the two halves of
// port C, each an input or an output. Port C is written bit by bit through the control
// register's set/reset commands, never as a whole byte.

#include "drivers/serial/ports/tvicinterface.h"

#include <QStringList>

class TComboProp;

// A port of the chip as a row: its letter, first bit, pin count and register offset.
struct T8255PortArt {
    const char* Klasse;
    char Buchstabe;
    int ErstesBit;
    int Bits;
    int Versatz;           // from the base address
    const char* Zusatz;    // after the name: "" or " (Bit 0..3)"
};

class T8255Port : public TIOPort {
public:
    explicit T8255Port(const T8255PortArt& art);
    QString ClassName() const override { return QString::fromLatin1(fArt.Klasse); }
    bool RichtungWaehlbar(const TPin&) const override { return true; }
    void MachEsJetzt() override;
    virtual void SetzeAufEingang() { Richtung(true); }
    virtual void SetzeAufAusgang() { Richtung(false); }
    const T8255PortArt& Art() const { return fArt; }

private:
    void Richtung(bool eingang);

    const T8255PortArt& fArt;
};

class T8255Interface : public TTVicInterface {
public:
    T8255Interface();
    ~T8255Interface() override;
    QString ClassName() const override { return QStringLiteral("T8255Interface"); }
    QString Praefix() override { return QStringLiteral("8255-"); }
    QString BiboName() override;
    QString Beschriftung() override { return QStringLiteral("8255"); }

    void SetBasisAdresse() override;
    void reset() override;
    void SimStart() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    // Follows the direction rows at once, so the pin editor shows the new directions.
    void PortChange();

    QStringList DirStrings;
    int32_t DirAInt = 1, DirBInt = 0, DirCLInt = 1, DirCHInt = 0;
    TComboProp* PortACombo = nullptr;
    TComboProp* PortBCombo = nullptr;
    TComboProp* PortCLCombo = nullptr;
    TComboProp* PortCHCombo = nullptr;
    uint8_t SteuerReg = 0x8A;

protected:
    int PortAnzahl() const override { return 4; }

private:
    T8255Port* fPorts[4];
};
