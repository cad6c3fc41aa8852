#pragma once
// A standard PC parallel port: eight data lines and three control lines out, five status lines
// in, at the data register's I/O address (control at base + 2, status at base + 1).

#include "drivers/serial/ports/tvicinterface.h"

// Drops the strobe pins ("STR") older records of the port's devices carry, renumbering the rest.
void StrobePinsEntfernen(TIOPort& port);
// The address rows of a parallel-port device: the usual addresses, then the hex address.
void LptAdressZeilen(TPropDialog& dlg, QString& basisStr);

class TLPTInterfaceDOutPort : public TDOutPort {
public:
    TLPTInterfaceDOutPort();
    QString ClassName() const override { return QStringLiteral("TLPTInterfaceDOutPort"); }
    void MachEsJetzt() override;
    // Older records carry a strobe pin ("STR"); it is dropped after reading.
    void readFromStream(TReader& r) override;
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
};

class TLPTInterfaceDInPort : public TDInPort {
public:
    TLPTInterfaceDInPort();
    QString ClassName() const override { return QStringLiteral("TLPTInterfaceDInPort"); }
    void MachEsJetzt() override;
};

class TLPTInterface : public TTVicInterface {
public:
    TLPTInterface();
    QString ClassName() const override { return QStringLiteral("TLPTInterface"); }
    QString Praefix() override { return QStringLiteral("LPT"); }
    QString BiboName() override;
    QString Beschriftung() override { return BiboName(); }
    void getKonfigData() override;
    void setKonfigData() override;
    void getResources() override;

protected:
    int PortAnzahl() const override { return 4; }
};
