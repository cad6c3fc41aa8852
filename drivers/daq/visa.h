#pragma once
// Instruments through a VISA library ("libvisa.so", the standard VISA C calls): the binding, the
// session TVisaSession, and the two query drivers. On each falling clock edge a worker sends one
// query and reads the answer; the next passes hand the answer to the pins. The worker and the
// pass share only what is handed over under a lock, and a stop joins the worker before the
// session it uses is closed and freed.

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"
#include "hardware/treiberarbeiter.h"
#include "platform/vendorlib.h"

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// Slots of the binding, in the order they are looked up.
enum TVisaEintrag : int {
    viOpenDefaultRMSlot,
    viFindRsrcSlot,
    viFindNextSlot,
    viParseRsrcSlot,
    viParseRsrcExSlot,
    viOpenSlot,
    viCloseSlot,
    viStatusDescSlot,
    viSetAttributeSlot,
    viLockSlot,
    viUnlockSlot,
    viReadSlot,
    viWriteSlot,
    viClearSlot,
    viReadSTBSlot,
    visaEintragAnzahl
};

// The calls as the VISA standard shapes them (64-bit attribute values on 64-bit systems).
namespace visa {
using Status = int32_t;
using Session = uint32_t;
using OpenDefaultRM = Status (*)(Session* rm);
using Open = Status (*)(Session rm, const char* name, uint32_t mode, uint32_t timeout, Session* vi);
using Close = Status (*)(Session vi);
using StatusDesc = Status (*)(Session vi, Status status, char* desc);
using SetAttribute = Status (*)(Session vi, uint32_t attr, uint64_t value);
using Lock = Status (*)(Session vi, uint32_t lockType, uint32_t timeout, const char* requestedKey, char* accessKey);
using Unlock = Status (*)(Session vi);
using Clear = Status (*)(Session vi);
using Read = Status (*)(Session vi, unsigned char* buffer, uint32_t count, uint32_t* retCount);
using Write = Status (*)(Session vi, const unsigned char* buffer, uint32_t count, uint32_t* retCount);
using ReadSTB = Status (*)(Session vi, uint16_t* status);

inline constexpr Status Success = 0;
inline constexpr Status SuccessMaxCnt = 0x3FFF0006;
inline constexpr Status ErrorConnLost = int32_t(0xBFFF00A6u);
inline constexpr Status ErrorSystemError = int32_t(0xBFFF0000u);
inline constexpr uint32_t AttrTmoValue = 0x3FFF001Au;
inline constexpr uint32_t ExclusiveLock = 1;
inline constexpr uint32_t ReadChunk = 1024;
inline constexpr int DescLaenge = 4096;
// An answer longer than this is cut: an instrument that always reports more data would
// otherwise grow it without end.
inline constexpr qsizetype MaxAntwort = 4 * 1024 * 1024;
} // namespace visa

inline constexpr const char* VisaLibName = "libvisa.so";

platform::VendorLibrary& VisaBibliothek();
// Binds the library once; true while bound. Shows nothing.
bool LoadVisaLibrary();

// One session to one resource. The request operations may run on a worker; the status of the
// last call is read by the pass under its own lock.
class TVisaSession {
public:
    TVisaSession();
    ~TVisaSession();
    TVisaSession(const TVisaSession&) = delete;
    TVisaSession& operator=(const TVisaSession&) = delete;

    bool vi_Active() const { return fActive.load(std::memory_order_acquire); }
    // Opens (resource manager, resource, I/O timeout) or closes the session.
    void set_vi_Active(bool aktiv);

    QByteArray fAddress;              // the resource name (8-bit)
    uint32_t fConnectTimeout = 2000;  // open and I/O timeout, ms
    bool fThrowException = true;      // turn a failing status into its text
    // Called (on the thread of the failing call) when the connection is lost.
    std::function<void(TVisaSession&)> viOnClose;

    int32_t viLastError() const;
    QString viLastErrorString() const;
    // Both at once, so a status and its text always belong together.
    void letzterFehler(int32_t& status, QString& text) const;
    void fehlerLoeschen();

    // Sends every byte; ends early when the session closes, the library refuses, or a call
    // accepts nothing (its status stays the last error). True when every byte went out.
    bool vi_Write(const QByteArray& daten);
    // Reads 1024-byte chunks while the library reports more data.
    QByteArray vi_Read();
    QByteArray vi_Query(const QByteArray& frage);
    void vi_Command(const QByteArray& befehl);
    void vi_Lock(uint32_t timeout);
    void vi_Unlock();
    void vi_DeviceClear();
    uint8_t vi_ReadSTB();
    // An IEEE 488.2 definite or indefinite block as the answer; at most laenge bytes copied.
    int vi_QueryBlock(const QByteArray& frage, char* daten, int laenge);
    int vi_CommandBlock(const QByteArray& befehl, const char* daten, int laenge);

    // A stop is under way: the write and read loops end after the call in progress.
    void abbrechen() { fAbbruch.store(true, std::memory_order_release); }

private:
    visa::Status pruefe(visa::Status status);
    bool weiter() const { return vi_Active() && !fAbbruch.load(std::memory_order_acquire); }

    std::atomic<bool> fActive{false};
    std::atomic<bool> fAbbruch{false};
    visa::Session fRM = 0;
    visa::Session fHandle = 0;
    std::mutex fLock; // the request operations
    mutable std::mutex fStatusLock;
    int32_t fLastError = 0;
    QString fLastErrorString;
};

// One query on a thread of its own. The answer is handed to the pass under a lock once the
// worker is done.
class TQueryThread {
public:
    TQueryThread(TVisaSession& session, QString anfrage);
    bool fertig() const { return fArbeiter.fertig(); }
    QString ResponseString() const;

    TVisaSession& TheSession;
    const QString RequestString;

private:
    void Execute();

    mutable std::mutex fMutex;
    QString fResponse;
    TTreiberArbeiter fArbeiter; // last: joined first when the query is dropped
};

class TVISA_Port : public TIOPort {
public:
    TVisaSession* aSession = nullptr;
};

class TVISA_ControlPort : public TVISA_Port {
public:
    TVISA_ControlPort();
    QString ClassName() const override { return QStringLiteral("TVISA_ControlPort"); }
    TPin* CLKPin() const { return PinListe[0].get(); }
    TPin* BSYPin() const { return PinListe[1].get(); }
    TPin* ERRPin() const { return PinListe[2].get(); }
    TPin* ERRSPin() const { return PinListe[3].get(); }
};

class TVISA_FunctionPort : public TVISA_Port {
public:
    TVISA_FunctionPort();
    ~TVISA_FunctionPort() override;
    QString ClassName() const override { return QStringLiteral("TVISA_FunctionPort"); }
    void MachEsJetzt() override;
    TPin* RESPin() const { return PinListe[0].get(); }
    // The pause after an answer has not run out yet (the driver skips its steps meanwhile).
    bool wartet() const;
    // Ends the query in flight and joins its worker.
    void beenden();

    bool Busy = false;
    int32_t WaitAfterQueryMS = 5;
    uint32_t TimeoutMS = 2000;
    QString CommandString = QStringLiteral("READ?");
    std::unique_ptr<TQueryThread> QueryThread;

protected:
    virtual void vorDerAnfrage() {}

private:
    uint64_t fWartenBis = 0;
};

class TVISA_FunctionPortEx : public TVISA_FunctionPort {
public:
    TVISA_FunctionPortEx();
    QString ClassName() const override { return QStringLiteral("TVISA_FunctionPortEx"); }
    TPin* CMDPin() const { return PinListe[1].get(); }

protected:
    void vorDerAnfrage() override;
};

class TVisaInterface : public TIOInterface {
public:
    TVisaInterface();
    ~TVisaInterface() override;
    QString Praefix() override { return QStringLiteral("SQ-"); }
    QString BiboName() override { return QStringLiteral("NI-VISA\rSimple Query"); }
    QString Beschriftung() override { return QStringLiteral("NI-VISA"); }

    void SetBasisAdresse() override;
    void SetConfig();
    bool CheckDLL();
    int DoKonfigDlg() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    // A falling edge of the clock since the last look.
    virtual bool triggered();

    std::unique_ptr<TVisaSession> aSession;
    TVISA_ControlPort* ControlPort = nullptr;
    TVISA_FunctionPort* FunctionPort = nullptr;
    QString OpenString;
    TBibliothekZeile BibliothekZeile;

protected:
    explicit TVisaInterface(std::unique_ptr<TVISA_FunctionPort> funktion);

private:
    // A new session opened on OpenString; false without a resource.
    bool Verbinden();
    // After an open: the query port runs on an open session only; a failed open is told.
    void verbunden();
    // A call of the session failed: the next step is paced, and the instrument's failure told
    // once per change (TIOInterface::Ausfall, keyed by the resource); a query that went through
    // tells it is back.
    void fehlgeschlagen();
    // The worker joined, then the session cleared, closed and freed.
    void Trennen();
    void fehlerZeigen();

    int64_t fVersuchMinute = -1; // the minute of the last reconnection attempt
};

class TVisaInterfaceEx : public TVisaInterface {
public:
    TVisaInterfaceEx();
    QString Praefix() override { return QStringLiteral("SQX-"); }
};
