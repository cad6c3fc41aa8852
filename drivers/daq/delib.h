#pragma once
// The DELIB module components: one component per library operation on a Deditec module (digital
// in and out, analog out and in, the watchdog timeout, a special command, a counter). Components
// that name the same module (type and number) share one handle, counted; the last one to stop
// closes it. The started components are served one at a time in rotation, one per call of a step.

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"

#include <QStringList>
#include <cstdint>

namespace platform {
class VendorLibrary;
}

// The binding of "libdelib.so": its 37 entries by slot, in the order they are looked up.
enum TDelibEintrag : int {
    delibOpenModule, delibCloseModule, delibScanModule, delibGetDELIBVersion, delibPing, delibWriteByte,
    delibWriteWord, delibWriteLong, delibReadByte, delibReadWord, delibReadLong, delibGetLastError,
    delibDIGet1, delibDIGet8, delibDIGet16, delibDIGet32, delibDIGetFF32, delibDOSet1, delibDOSet8, delibDOSet16,
    delibDOSet32, delibDOReadback32, delibADGet, delibADGetVolt, delibADGetmA, delibADSetMode, delibADGetMode,
    delibDASet, delibDASetVolt, delibDASetmA, delibDASetMode, delibDAGetMode, delibStepperCommand,
    delibStepperCommandEx, delibStepperGetStatus, delibSpecialCommand, delibDIGetCounter, delibEintragAnzahl
};

inline constexpr const char* DelibLibName = "libdelib.so";
platform::VendorLibrary& DelibBibliothek();
// Binds the library once; true while bound. A failure is tried again on the next call.
bool LoadDelibLibrary();
void UnloadDelibLibrary();

class TDEDITECInterface;

class TDEDITECPort : public TIOPort {
public:
    explicit TDEDITECPort(TDEDITECInterface& treiber);
    QString ClassName() const override { return QStringLiteral("TDEDITECPort"); }
    virtual int FunktionAnzahl() const { return 1; }
    // Sets the function and rebuilds the pins when their count changes, keeping the request
    // delay; false for an unknown function.
    virtual bool SetCommandType(int32_t typ);
    // The least time after a library call, in ms: option word 7 of the first pin.
    int32_t RequestDelay() const;
    void SetRequestDelay(int32_t ms);

    uint32_t CardHandle = 0;
    uint8_t CommandType = 0;
    int32_t aChannel = 0;
    int32_t aMode = 0;

protected:
    // The library's last call failed: reports it once a run and true; the caller keeps its values.
    bool fehlgeschlagen(const char* eintrag);
    // The request delay after a call, with no events handled.
    void warten() { mySleep(RequestDelay()); }
    // Rebuilds `anzahl` pins "<name>1" ... with the request delay carried over.
    void digitalPins(int anzahl, const char* name, const char* kurz, TPinDirection richtung);

    TDEDITECInterface& fTreiber;
};

class TDEDITEC_DINPort : public TDEDITECPort {
public:
    explicit TDEDITEC_DINPort(TDEDITECInterface& t);
    QString ClassName() const override { return QStringLiteral("TDEDITEC_DINPort"); }
    int FunktionAnzahl() const override { return 5; }
    bool SetCommandType(int32_t typ) override;
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
    void MachEsJetzt() override;
};

class TDEDITEC_DOUTPort : public TDEDITECPort {
public:
    explicit TDEDITEC_DOUTPort(TDEDITECInterface& t);
    QString ClassName() const override { return QStringLiteral("TDEDITEC_DOUTPort"); }
    int FunktionAnzahl() const override { return 4; }
    bool SetCommandType(int32_t typ) override;
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
    void MachEsJetzt() override;
    void SimStart() override;
    void AusgabenVergessen() override { WertUnbekannt = true; }

    uint64_t WriteValueAlt = 0;
    bool WertUnbekannt = true; // the module's outputs are unknown until the first write of a run
};

class TDEDITEC_DAPort : public TDEDITECPort {
public:
    explicit TDEDITEC_DAPort(TDEDITECInterface& t);
    QString ClassName() const override { return QStringLiteral("TDEDITEC_DAPort"); }
    int FunktionAnzahl() const override { return 4; }
    void MachEsJetzt() override;
    void SimStart() override;
    void AusgabenVergessen() override { WertUnbekannt = true; }

    int32_t WriteValueAlt = 0; // DASet and DASetMode
    float FloatAlt = 0;        // DASetVolt and DASetmA
    bool WertUnbekannt = true;
};

class TDEDITEC_ADPort : public TDEDITECPort {
public:
    explicit TDEDITEC_ADPort(TDEDITECInterface& t);
    QString ClassName() const override { return QStringLiteral("TDEDITEC_ADPort"); }
    int FunktionAnzahl() const override { return 3; }
    void MachEsJetzt() override;
};

// The enable pin switches the module's timeout on and off; while on, it is renewed every half
// timeout.
class TDEDITEC_TimeoutPort : public TDEDITECPort {
public:
    explicit TDEDITEC_TimeoutPort(TDEDITECInterface& t);
    QString ClassName() const override { return QStringLiteral("TDEDITEC_TimeoutPort"); }
    void MachEsJetzt() override;
    void SimStart() override;
    // A module back may have lost its timeout: the time goes again, then the enable.
    void AusgabenVergessen() override
    {
        ZeitOffen = true;
        EnableAlt = -1;
    }

    int32_t TimeOutValue = 0; // seconds
    uint64_t TAlt = 0;        // tick count of the last command
    int8_t EnableAlt = -1;    // the enable last sent; -1 unknown (every start)
    bool ZeitOffen = false;   // the time is to be sent before the enable (the start sends it)
};

class TDEDITEC_SpecialCmdPort : public TDEDITECPort {
public:
    explicit TDEDITEC_SpecialCmdPort(TDEDITECInterface& t);
    QString ClassName() const override { return QStringLiteral("TDEDITEC_SpecialCmdPort"); }
    void MachEsJetzt() override;
};

class TDEDITEC_GetCounterPort : public TDEDITECPort {
public:
    explicit TDEDITEC_GetCounterPort(TDEDITECInterface& t);
    QString ClassName() const override { return QStringLiteral("TDEDITEC_GetCounterPort"); }
    void MachEsJetzt() override;
};

class TDEDITECInterface : public TIOInterface {
public:
    // What a member keeps in its record and offers in its dialog.
    enum Feld : uint8_t { fdTyp = 1, fdKanal = 2, fdModus = 4, fdTimeout = 8, fdDelay = 16 };
    // The module types (index = CardID) and the analog ranges (index = aMode).
    static const QStringList& CardStrings();
    static const QStringList& ModeStrings();
    static const QStringList& CounterModeStrings();
    static constexpr int ModulTypen = 64;
    // The range's mode code for the library, and the limits of a written value.
    struct Bereich {
        int32_t code;
        float unten, oben;
    };
    static Bereich BereichVon(int32_t mode);

    TDEDITECInterface();
    ~TDEDITECInterface() override;
    QString Praefix() override { return QStringLiteral("DELIB"); }
    QString Beschriftung() override { return QStringLiteral("DELIB"); }

    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    // The module is back: it is shared, so every started component on it sends its outputs again.
    void AusgabenVergessen() override;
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
    void Bibliotheksfehler(uint32_t code, const char* eintrag);
    // Open module handles of the program (for tests and the log).
    static int OffeneModule();
    static int GestarteteKomponenten();

    TDEDITECPort* ThePort = nullptr;
    int32_t TypeInt = 0;
    int32_t CardID = 0;
    int32_t DevNo = 0;
    int32_t DelayInt = 0;
    uint32_t CardHandle = 0;
    bool LibFehler = false;
    QStringList TypeStrings;
    TBibliothekZeile BibliothekZeile;

protected:
    void setzePort(std::unique_ptr<TDEDITECPort> port, QStringList funktionen, uint8_t felder, const char* titel);
    // The member's own part of the start, after the base start, with the module open.
    virtual void Anfangen() {}

private:
    void verlassen(); // leaves the rotation and gives the module back
    // The module as every message names it: its type's name and number ("RO-USB #0").
    QString modulText() const;
    uint8_t fFelder = 0;
    const char* fTitel = nullptr;
    bool fGemeldet = false;
};

class TDEDITEC_ReadDI : public TDEDITECInterface {
public:
    TDEDITEC_ReadDI();
    QString BiboName() override { return QStringLiteral("DELIB\rDigital In"); }
};

class TDEDITEC_WriteDO : public TDEDITECInterface {
public:
    TDEDITEC_WriteDO();
    QString BiboName() override { return QStringLiteral("DELIB\rDigital Out"); }
};

class TDEDITEC_WriteDA : public TDEDITECInterface {
public:
    TDEDITEC_WriteDA();
    QString BiboName() override { return QStringLiteral("DELIB\rAnalog Out"); }

protected:
    void Anfangen() override;
};

class TDEDITEC_ReadAD : public TDEDITECInterface {
public:
    TDEDITEC_ReadAD();
    QString BiboName() override { return QStringLiteral("DELIB\rAnalog In"); }

protected:
    void Anfangen() override;
};

class TDEDITEC_Timeout : public TDEDITECInterface {
public:
    TDEDITEC_Timeout();
    QString BiboName() override { return QStringLiteral("DELIB\rTimeout"); }

protected:
    void Anfangen() override;
};

class TDEDITEC_SpecialCmd : public TDEDITECInterface {
public:
    TDEDITEC_SpecialCmd();
    QString BiboName() override { return QStringLiteral("DELIB\rSpecial Command"); }
};

class TDEDITEC_GetCounter : public TDEDITECInterface {
public:
    TDEDITEC_GetCounter();
    QString BiboName() override { return QStringLiteral("DELIB\rGet Counter"); }
};
