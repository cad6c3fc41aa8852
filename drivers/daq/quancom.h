#pragma once
// The QLIB card components: one component per library operation on a Quancom card (read digital
// inputs, write digital outputs, write an analog output, read an analog input, run a special
// function). Each component opens its own handle on the card it names (type and number).

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"

#include <QStringList>
#include <cstdint>

class TQuancomInterface;

class TQuancomPort : public TIOPort {
public:
    explicit TQuancomPort(TQuancomInterface& treiber) : fTreiber(treiber) {}
    QString ClassName() const override { return QStringLiteral("TQuancomPort"); }
    // The functions the port offers (index = command type); empty for a port of one function.
    virtual int FunktionAnzahl() const { return 1; }
    // Sets the function and rebuilds the pins when their count changes; false for an unknown one.
    virtual bool SetCommandType(int32_t typ);
    // The library's last call failed: reports it (once a run) and true; the caller keeps its values.
    bool fehlgeschlagen(const char* eintrag);

    uint32_t CardHandle = 0;
    uint8_t CommandType = 0;
    int32_t aChannel = 0;
    int32_t aMode = 0;

protected:
    TQuancomInterface& fTreiber;
};

// 1, 8, 16, 32 or 64 inputs read at once.
class TQuancom_DINPort : public TQuancomPort {
public:
    explicit TQuancom_DINPort(TQuancomInterface& t);
    QString ClassName() const override { return QStringLiteral("TQuancom_DINPort"); }
    int FunktionAnzahl() const override { return 5; }
    bool SetCommandType(int32_t typ) override;
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
    void MachEsJetzt() override;
};

// 1, 8, 16, 32 or 64 outputs, written when they change.
class TQuancom_DOUTPort : public TQuancomPort {
public:
    explicit TQuancom_DOUTPort(TQuancomInterface& t);
    QString ClassName() const override { return QStringLiteral("TQuancom_DOUTPort"); }
    int FunktionAnzahl() const override { return 5; }
    bool SetCommandType(int32_t typ) override;
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
    void MachEsJetzt() override;
    void SimStart() override;
    void AusgabenVergessen() override { WertUnbekannt = true; }

    uint64_t WriteValueAlt = 0;
    bool WertUnbekannt = true; // the card's outputs are unknown until the first write of a run
};

class TQuancom_DAPort : public TQuancomPort {
public:
    explicit TQuancom_DAPort(TQuancomInterface& t);
    QString ClassName() const override { return QStringLiteral("TQuancom_DAPort"); }
    int FunktionAnzahl() const override { return 2; }
    void MachEsJetzt() override;
    void SimStart() override;
    void AusgabenVergessen() override { WertUnbekannt = true; }

    int32_t WriteValueAlt = 0;
    bool WertUnbekannt = true;
};

class TQuancom_ADPort : public TQuancomPort {
public:
    explicit TQuancom_ADPort(TQuancomInterface& t);
    QString ClassName() const override { return QStringLiteral("TQuancom_ADPort"); }
    void MachEsJetzt() override;
};

// Job, two parameters and a clock: each falling clock edge runs the job; "Result" gets its result.
class TQuancom_SpecialPort : public TQuancomPort {
public:
    explicit TQuancom_SpecialPort(TQuancomInterface& t);
    QString ClassName() const override { return QStringLiteral("TQuancom_SpecialPort"); }
    void MachEsJetzt() override;
};

class TQuancomInterface : public TIOInterface {
public:
    TQuancomInterface();
    QString Praefix() override { return QStringLiteral("QLIB"); }
    QString Beschriftung() override { return QStringLiteral("QLIB"); }

    void SimStart() override;
    void SimStop() override;
    int DoKonfigDlg() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    void GetRequiredExtFiles(QStringList& FilesRequired) override;

    bool CheckDLL();
    void SetCommandType(int32_t typ);
    // The library reported a failed call: said once a run; the frame paces the next step.
    void Bibliotheksfehler(const QString& fehler, const char* eintrag);

    TQuancomPort* ThePort = nullptr;
    int32_t TypeInt = 0;
    int32_t CardID = 0;
    int32_t DevNo = 0;
    uint32_t CardHandle = 0;
    bool LibFehler = false;
    QStringList TypeStrings;
    TBibliothekZeile BibliothekZeile;

protected:
    // The component's port, and the names of its functions.
    void setzePort(std::unique_ptr<TQuancomPort> port, QStringList funktionen);
    // Whether the record carries channel and mode and the dialog offers them.
    virtual bool MitKanal() const { return true; }

private:
    bool fGemeldet = false; // one message a run
};

class TQuancom_ReadDI : public TQuancomInterface {
public:
    TQuancom_ReadDI();
    QString BiboName() override { return QStringLiteral("QLIB\rRead DI"); }
};

class TQuancom_WriteDO : public TQuancomInterface {
public:
    TQuancom_WriteDO();
    QString BiboName() override { return QStringLiteral("QLIB\rWrite DO"); }
};

class TQuancom_WriteDA : public TQuancomInterface {
public:
    TQuancom_WriteDA();
    QString BiboName() override { return QStringLiteral("QLIB\rWrite DA"); }
};

class TQuancom_ReadAD : public TQuancomInterface {
public:
    TQuancom_ReadAD();
    QString BiboName() override { return QStringLiteral("QLIB\rRead AD"); }
};

class TQuancom_SpecialFunc : public TQuancomInterface {
public:
    TQuancom_SpecialFunc();
    QString BiboName() override { return QStringLiteral("QLIB\rSpecial Command"); }

protected:
    bool MitKanal() const override { return false; }
};
