#pragma once
// TTCP ("Tessel TCP"): one channel of the value link (drivers/net/tsserver.h) as a driver, in the
// client or the server role, carrying one analog value or a 16-bit word. It sends its transmit
// value when it changes while "Transmit Enable" is high and puts the value received for its
// channel on its receive pins; "Connected" shows the link.
//
// A client that (re)connects sends its value once even when unchanged, then asks for the
// channel's value, which the server's driver of that channel answers; requests for several
// channels are each answered, and the other drivers' changes go out meanwhile. A client whose link is
// down tries again only in seconds 0, 20 and 40 of a minute. A word travels as its number plus
// 0.1 and is taken back as the nearest integer.

#include "drivers/net/puretcp.h" // TcsType

class TComboProp;
class TEditProp;
class TTSClient;
class TTSServer;

enum TSignalType : int32_t { stAnalog, stDigital };

class TTCPOutPort : public TIOPort {
public:
    TTCPOutPort();
    QString ClassName() const override { return QStringLiteral("TTCPOutPort"); }
    void setSignalType(TSignalType typ);
    // Either shape (analog 2, digital 17) may come from a record; the driver checks it fits.
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
    // The last transmit value seen by the driver.
    long double AltWert = 0;
};

class TTCPInPort : public TIOPort {
public:
    TTCPInPort();
    QString ClassName() const override { return QStringLiteral("TTCPInPort"); }
    void setSignalType(TSignalType typ);
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
};

class TTCP : public TIOInterface {
public:
    TTCP();
    QString ClassName() const override { return QStringLiteral("TTCP"); }
    QString Praefix() override { return QStringLiteral("TCP"); }
    QString Beschriftung() override { return QStringLiteral("TCP"); }
    QString BiboName() override { return Name; }

    TSignalType SignalType() const { return fSignalType; }
    void setSignalType(TSignalType typ);

    void getKonfigData() override;
    void setKonfigData() override;
    // A port that is no number from 1 to 65535, or a shared key switched on without one, is
    // refused with a message; then nothing of the sheet is applied.
    int DoKonfigDlg() override;
    void DialogChange();
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    // In a run a client adds whether its link is up, or why the last attempt failed.
    void getResources() override;
    void MachServer();
    void MachClient();
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    // The sheet's rows check: empty when they may be applied, else why not.
    QString SheetFehler() const;
    // The name under which this end's shared key is kept.
    QString SchluesselName() const;

    // Dialog support.
    QStringList TypeStrings, SignalStrings;
    int32_t TypeInt = 0;
    int32_t SignalInt = 0;
    int32_t ChannelInt = 0;
    QString PortStr;
    bool SchluesselAn = false;
    QString NeuerSchluessel; // typed in the sheet; never filled from the stored key
    TEditProp* HostEdit = nullptr;
    TComboProp* TypeCombo = nullptr;
    TComboProp* SignalCombo = nullptr;

    TTSServer* TheServer = nullptr;
    TTSClient* TheClient = nullptr;
    TcsType csType = csClient;
    QString Hostname{"127.0.0.1"};
    uint16_t TCP_Port = 30000;
    uint8_t Channel = 0;
    TTCPInPort* InPort = nullptr;
    TTCPOutPort* OutPort = nullptr;
    bool StartFlag = false;
    int32_t sAlt = -1;
    bool AbweisungGemeldet = false; // a refused key is told once per run

private:
    long double sendeWert() const;
    void empfangen(double wert);
    void altWertKippen();
    void clientHolen();
    TSignalType fSignalType = stAnalog;
    QString key_; // this run's shared key, empty for the per-user token
};

// True while a value-link driver pauses after a send; every such driver skips its pass then.
bool TCPSendet();
