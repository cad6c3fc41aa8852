#pragma once
// The OPC Data Access 2.0 client drivers: a read driver puts the values of a list of server items
// on component outputs, a write driver writes component inputs to items while "Write Enable" is
// high. OPC DA runs on COM/DCOM, which no Linux program reaches, so both are kept, not driven
// (hardware/nichtunterstuetzt.h): they load and save host, server, rate and items, their
// dialog edits them, a run says once that OPC DA 2.0 is not supported and changes no pin.

#include "hardware/nichtunterstuetzt.h"

#include <QStringList>

class QObject;

// What the OPC dialog edits.
struct TOPCAuswahl {
    QString HostName;
    QString ServerName;
    int64_t UpdateRate = 500; // ms; a stored value outside the dialog's range is kept
    QStringList Items;
};

// The OPC dialog as the driver sees it; the program's dialog installs itself.
class TOPCclientEditor {
public:
    virtual ~TOPCclientEditor() = default;
    // What the driver dialog's "Konfiguration" row opens.
    virtual QObject* Dialog() = 0;
    virtual void Setzen(const TOPCAuswahl& auswahl) = 0;
    // After OK: the choice as edited.
    virtual TOPCAuswahl Auswahl() const = 0;
};
TOPCclientEditor* OPCclientDlg();
void SetOPCclientDlg(TOPCclientEditor* editor); // not owned; nullptr: none

// The dialog's range of update rates.
inline constexpr int32_t OPCRateMin = 10, OPCRateMax = 100000;
QString OPCNichtUnterstuetztText();

class TOPC_DA2_Client_Port : public TIOPort {
public:
    QString ClassName() const override { return QStringLiteral("TOPC_DA2_Client_Port"); }
    // C item pins (read pins for an input port), and "Write Enable" last on an output port.
    void SetPinCount(int C, bool Eingang);
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
};

class TOPC_DA2_Client : public TNichtUnterstuetzt {
public:
    explicit TOPC_DA2_Client(bool lesen);
    void getKonfigData() override;
    void setKonfigData() override;
    bool Lesend() const { return fLesen; }

    QString HostName;
    QString ServerName;
    QStringList Items; // the item ids, in pin order
    uint32_t UpdateRate = 500;
    TOPC_DA2_Client_Port* ItemPort = nullptr;
    int32_t OPCDlgResult = 2;

protected:
    QString Hinweis() const override { return OPCNichtUnterstuetztText(); }
    void DatenSchreiben(TWriter& w) override;
    void DatenLesen(TReader& r) override;

private:
    bool fLesen;
    TOPCAuswahl fAuswahl; // what the dialog gave, until the sheet's OK
};

class TOPC_DA2_ReadClient : public TOPC_DA2_Client {
public:
    TOPC_DA2_ReadClient() : TOPC_DA2_Client(true) {}
};

class TOPC_DA2_WriteClient : public TOPC_DA2_Client {
public:
    TOPC_DA2_WriteClient() : TOPC_DA2_Client(false) {}
};
