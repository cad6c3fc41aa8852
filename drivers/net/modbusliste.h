#pragma once
// A whole Modbus request list in a circuit: a sequence of read and write requests to any number
// of Modbus TCP, RTU or ASCII devices. A falling edge of "Clock" (or, with AutoWrite, a changed
// write pin) runs the sequence once; each request runs on a worker thread while the circuit goes
// on, and its result reaches its text pin through a queued call on the user-interface thread.
// Results carry the run they belong to: after a stop (or with the driver gone) none is applied.

#include "drivers/net/modbusdatei.h"
#include "hardware/iointerface.h"

#include <memory>

class QObject;

// The request-list editor as the driver sees it; the program's dialog installs itself.
class TModbusListEditor {
public:
    virtual ~TModbusListEditor() = default;
    // What the driver dialog's "Konfiguration" row opens.
    virtual QObject* Dialog() = 0;
    // The lists the editor works on (in place) and its caption.
    virtual void SetListen(TModbusListen* listen, const QString& caption) = 0;
    // Shows the editor modally: 1 OK, 2 cancel.
    virtual int Bearbeiten() = 0;
};
TModbusListEditor* ModbusRequestListDlg();
void SetModbusRequestListDlg(TModbusListEditor* editor); // not owned; nullptr: none

class TMB_ControlPort : public TIOPort {
public:
    TMB_ControlPort();
    QString ClassName() const override { return QStringLiteral("TMB_ControlPort"); }
    // "Clock" (driven by the circuit), "Busy", "Error", "Last Error" (set by the driver).
    void PinsErzeugen();
};

class TMB_ReadPort : public TIOPort {
public:
    TMB_ReadPort();
    QString ClassName() const override { return QStringLiteral("TMB_ReadPort"); }
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
};

class TMB_WritePort : public TIOPort {
public:
    TMB_WritePort();
    QString ClassName() const override { return QStringLiteral("TMB_WritePort"); }
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
};

class TModbusThread;
class TModbusListEmpfaenger;

class TModbusList : public TIOInterface {
public:
    TModbusList();
    ~TModbusList() override;
    QString ClassName() const override { return QStringLiteral("TModbusList"); }
    QString Praefix() override { return QStringLiteral("MBL"); }
    QString BiboName() override;
    QString Beschriftung() override;

    // A falling clock edge, or with AutoWrite a write pin whose text changed.
    virtual bool IsTriggered();
    // Pins from the sequence: "$R" + n per read request, "$W" + n per write request.
    void BuildPins();
    // The editor on the driver's lists; pins rebuilt on OK.
    int EditModbusList();

    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    TMB_ReadPort* ReadPort = nullptr;
    TMB_WritePort* WritePort = nullptr;
    TMB_ControlPort* ControlPort = nullptr;
    TModbusListen Listen;
    int32_t RequestNo = 0;
    int32_t ReadPinNo = 0;
    int32_t WritePinNo = 0;
    bool AutoWrite = false;

    bool Busy() const;
    bool LaeuftAnfrage() const { return currentThread != nullptr; }
    TPin& ClockPin() { return *ControlPort->PinListe[0]; }
    TPin& BusyPin() { return *ControlPort->PinListe[1]; }
    TPin& ErrorPin() { return *ControlPort->PinListe[2]; }
    TPin& LastErrorPin() { return *ControlPort->PinListe[3]; }

private:
    friend class TModbusListEmpfaenger;
    void OnRequestCallback(uint64_t lauf, const QString& ergebnis);
    void anfrageBeenden();

    std::unique_ptr<QObject> fEmpfaenger;
    std::unique_ptr<TModbusThread> currentThread;
    QString currentName; // of the running request
    int currentPin = -1; // read pin index of the running request, -1 for a write
    uint64_t fLauf = 0;
    bool fClockAlt = false;
    int32_t fEditorErgebnis = 0;
};
