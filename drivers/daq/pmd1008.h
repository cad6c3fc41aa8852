#pragma once
// The PMD-1008 box through the Universal Library: 8 single-ended or 4 differential analog
// inputs, 2 analog outputs, 4 auxiliary lines with direction pins, ports A, B and C, and an
// event counter with its reset pin. Every call addresses the box by its board number.

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"

#include <QStringList>
#include <array>
#include <cstdint>

class TComboProp;
class TPMD1008;

// Every port of the box: the pause after a library call, and the check of its status.
class TPMD1008Port : public TIOPort {
public:
    explicit TPMD1008Port(TPMD1008& treiber) : fTreiber(treiber) {}
    QString ClassName() const override { return QStringLiteral("TPMD1008Port"); }

protected:
    // False when the call failed; the driver then counts and reports the failure.
    bool ok(int32_t status, const char* eintrag);
    void pause() { mySleep(2); }

    TPMD1008& fTreiber;
};

class TPMD1008_AInPort : public TPMD1008Port {
public:
    explicit TPMD1008_AInPort(TPMD1008& t);
    QString ClassName() const override { return QStringLiteral("TPMD1008_AInPort"); }
    void MachEsJetzt() override;
    // Rebuilds the pins when the mode changes: 8 single-ended, 4 differential pins at +/-10 V.
    void SetDiffInputs(bool diff);
};

class TPMD1008_AOutPort : public TPMD1008Port {
public:
    explicit TPMD1008_AOutPort(TPMD1008& t);
    QString ClassName() const override { return QStringLiteral("TPMD1008_AOutPort"); }
    void MachEsJetzt() override;
};

class TPMD1008_IO_IN0bis3 : public TPMD1008Port {
public:
    explicit TPMD1008_IO_IN0bis3(TPMD1008& t);
    QString ClassName() const override { return QStringLiteral("TPMD1008_IO_IN0bis3"); }
    void MachEsJetzt() override;
};

class TPMD1008_IO_OUT0bis3 : public TPMD1008Port {
public:
    explicit TPMD1008_IO_OUT0bis3(TPMD1008& t);
    QString ClassName() const override { return QStringLiteral("TPMD1008_IO_OUT0bis3"); }
    void MachEsJetzt() override;
};

// A low pin makes its auxiliary line an output, a high one an input.
class TPMD1008_DIR0bis3 : public TPMD1008Port {
public:
    explicit TPMD1008_DIR0bis3(TPMD1008& t);
    QString ClassName() const override { return QStringLiteral("TPMD1008_DIR0bis3"); }
    void MachEsJetzt() override;
    void SimStart() override;

    int32_t xDirAlt = -1;                   // the pin mask last handled
    std::array<bool, 4> DirAlt{true, true, true, true}; // the direction last sent: true input
    // The first step of a run sends every line's direction, whatever was sent before.
    bool fAlleSenden = false;
};

// Ports A, B and C: 8 lines, input until made an output. The library reaches A and B as one
// port each and C as its high and low nibble.
class TPMD1008_DigPort : public TPMD1008Port {
public:
    // typen: the library's port types, the second -1 for a port of one type.
    TPMD1008_DigPort(TPMD1008& t, QChar buchstabe, std::array<int32_t, 2> typen);
    // Sends the port's direction to the box; false when the library refused it.
    bool SetConfig();
    void SetzeRichtung(bool ausgang);

protected:
    std::array<int32_t, 2> fTypen;
};

class TPMD1008_PortA : public TPMD1008_DigPort {
public:
    explicit TPMD1008_PortA(TPMD1008& t);
    QString ClassName() const override { return QStringLiteral("TPMD1008_PortA"); }
    void MachEsJetzt() override;
    void SimStart() override;

    // The value last written; 0xFFFF, which no 8-bit value equals, until the first write of a run.
    uint16_t WertAlt = 0xFFFF;

protected:
    TPMD1008_PortA(TPMD1008& t, QChar buchstabe, int32_t typ);
};

class TPMD1008_PortB : public TPMD1008_PortA {
public:
    explicit TPMD1008_PortB(TPMD1008& t);
    QString ClassName() const override { return QStringLiteral("TPMD1008_PortB"); }
};

class TPMD1008_PortC : public TPMD1008_DigPort {
public:
    explicit TPMD1008_PortC(TPMD1008& t);
    QString ClassName() const override { return QStringLiteral("TPMD1008_PortC"); }
    void MachEsJetzt() override;
    void SimStart() override;

    // The nibbles last written; 0xFFFF until the first write of a run.
    uint16_t HAlt = 0xFFFF;
    uint16_t LAlt = 0xFFFF;
};

// /RES: each high-to-low transition clears the counter.
class TPMD1008_Control : public TPMD1008Port {
public:
    explicit TPMD1008_Control(TPMD1008& t);
    QString ClassName() const override { return QStringLiteral("TPMD1008_Control"); }
    void MachEsJetzt() override;
    void SimStart() override;

    bool RSTAlt = true; // the reset state last seen: true while /RES is low
};

class TPMD1008_Counter : public TPMD1008Port {
public:
    explicit TPMD1008_Counter(TPMD1008& t);
    QString ClassName() const override { return QStringLiteral("TPMD1008_Counter"); }
    void MachEsJetzt() override;
};

class TPMD1008 : public TIOInterface {
public:
    // Port indices in port-list order.
    enum : int { AIn, AOut, DIn, DOut, Dir, PortA, PortB, PortC, Control, Counter };
    // The range items of a differential input, by range index, and the library's code of each.
    static const QStringList& VoltStrings();
    static constexpr std::array<int32_t, 8> BereichsCodes{15, 1, 0, 16, 2, 14, 3, 4};
    static constexpr std::array<long double, 8> BereichsGrenzen{20.0L, 10.0L, 5.0L, 4.0L, 2.5L, 2.0L, 1.25L, 1.0L};

    TPMD1008();
    QString Praefix() override;
    QString BiboName() override { return QStringLiteral("Meilhaus\rPMD-1008"); }
    QString Beschriftung() override { return QStringLiteral("PMD-1008"); }

    void MachEsJetzt() override;
    void setKonfigData() override;
    void getKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void SimStart() override;
    int DoKonfigDlg() override;
    void SetBasisAdresse() override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;

    void SetDiffInputs(bool diff);
    bool DiffInputs() const { return fDiffInputs; }
    void DiffInputsClick();
    int getOutputAnz() const;
    // The analog port's mode, the ports' directions sent to the box, the pin list.
    void SetConfig();
    // The library is there; shows the driver-required message otherwise.
    bool CheckDLL();
    // The range dialog of a differential input pin.
    void ConfigClick(TPin* pin);

    TBibliothekZeile BibliothekZeile;

    TPMD1008_DigPort* DigPort(int index) const;

    // A library call failed in this run: the inputs it would have read keep their values.
    // Reported once per run.
    void Bibliotheksfehler(int32_t status, const char* eintrag);
    bool LibFehler = false;
    int32_t LibFehlerAnzahl = 0;
    int32_t LibFehlerCode = 0;

    QStringList DirStrings;
    QStringList ModeStrings;
    int32_t DirAInt = 0;
    int32_t DirBInt = 0;
    int32_t DirCInt = 0;
    int32_t ModeInt = 0;
    TComboProp* ModeCombo = nullptr;

private:
    bool fDiffInputs = false;
    bool fFehlerGemeldet = false;
};
