#pragma once
// The PWM/I/O module "Modrix" in a circuit: three output ports carry the circuit's values for the
// module's ports B, C and D, three input ports bring back the 18 values the module reports. One
// 20-byte exchange per request interval, over its virtual COM port (the COM table's port object,
// counted with the other drivers of that number) or tunnelled through a network module. Modes,
// sources and names are set beforehand in the configuration form (TModrixKonfigForm).

#include "drivers/modules/modrix.h"
#include "drivers/modules/netconfig.h"
#include "drivers/serial/serialinterface.h"

#include <functional>
#include <memory>
#include <optional>

class QObject;

// One port of the module: "WRITE B/C/D" (outputs) or, from the letters E, F, G, "READ B/C/D".
class TModrixPort : public TIOPort {
public:
    TModrixPort();
    QString ClassName() const override { return QStringLiteral("TModrixPort"); }
    // A channel's mode, set on the module, makes it an input or an output: its read and its
    // write pin are the one line.
    bool RichtungWaehlbar(const TPin&) const override { return true; }
    void setPortChar(char aChar);
    char PortChar = 'B';
};

// What the driver hands the configuration form and takes back from it.
struct TModrixVerbindung {
    QString Host;
    QString PortText;
    int32_t Com = 0;
    bool USB = false;
};

// The configuration form as the driver sees it; the program's form installs a maker for it.
class TModrixKonfigForm {
public:
    virtual ~TModrixKonfigForm() = default;
    virtual QObject* Dialog() = 0;
    // Before showing: the driver's connection settings; the form connects with them.
    virtual void ConfigDialogShow(const TModrixVerbindung& v) = 0;
    // After closing: the settings the form shows now.
    virtual TModrixVerbindung Verbindung() const = 0;
};
// The one form of the program, made by the installed maker on first use and kept; nullptr when
// the program has no dialogs.
TModrixKonfigForm* ModrixKonfigForm();
void SetModrixKonfigFormMacher(std::function<TModrixKonfigForm*()> macher);

// A UDP port text: a decimal number 1 .. 65535, else nothing.
std::optional<int> ModrixUdpPort(const QString& text);

class TQUIRBA_Modrix : public TSerialInterface {
public:
    TQUIRBA_Modrix();
    ~TQUIRBA_Modrix() override;
    QString ClassName() const override { return QStringLiteral("TQUIRBA_Modrix"); }
    QString Praefix() override { return QStringLiteral("Modrix"); }
    QString BiboName() override { return QStringLiteral("Modrix"); }
    QString Beschriftung() override { return QStringLiteral("Modrix"); }

    void getKonfigData() override;
    void setKonfigData() override;
    void ConfigDialogShow();
    void ConfigDialogClose(int ergebnis);
    void setComParams() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void getResources() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;

    // The next request from the output pins: "T" (NurLesen) or "S", with the first timed channel
    // whose pin changed as ChannelNo.
    TRequest BaueAnfrage();
    // A complete reply's 18 values onto the input pins.
    void AntwortAnwenden(const TRequest& antwort);

    QString DeviceHost = QStringLiteral("192.168.2.221");
    int32_t DevicePort = 37155;
    int32_t DeviceCOM = 0;
    bool DeviceIsUSB = false;
    int32_t RequestDelay = 250;
    bool NurLesen = true;
    bool Requested = false;
    uint64_t RequestTime = 0;
    uint32_t WaitForReconnect = 0;
    TModrix aModrix;
    std::unique_ptr<TLanboxUdp> UDPClient; // network mode: aimed at the module at each start
    TModrixPort* PortInB;
    TModrixPort* PortInC;
    TModrixPort* PortInD;
    TModrixPort* PortOutB;
    TModrixPort* PortOutC;
    TModrixPort* PortOutD;
    int32_t KonfigErgebnis = 2;
    // The run's mode read ("E") came back; polling follows it.
    bool ModiGelesen = false;

private:
    TModrixPort* fAus[3];
    TModrixPort* fEin[3];
    uint64_t fFreiAb = 0; // the port settles after opening: no request before this tick
    int32_t fSpaete = 0;  // aModrix.Spaete already counted
    TAnkunftsWache fWache; // arrivals on the port between requests
    TRequest fAnfrage;
};
