#pragma once
// FTDI USB chips through the vendor's D2XX library: the binding, the message for D2XX status
// codes, and the base of the FTDI drivers, which finds its device among the connected ones by
// description, offers it as a numbered entry in the dialog, opens it at the start of a run and
// closes it at the end. The drivers do their own framing on the open handle.

#include "drivers/serial/driverhelpers.h"
#include "drivers/serial/pacing.h"
#include "hardware/iointerface.h"
#include "platform/vendorlib.h"

#include <QStringList>
#include <cstdint>

// Slots of the binding. Two names stand in two slots each (the library takes two argument forms).
enum TFtdiEintrag : int {
    ftListDevices,        // (address of the count, null, FT_LIST_NUMBER_ONLY)
    ftListDevicesByIndex, // (index by value, description buffer, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION)
    ftOpen,
    ftOpenEx,
    ftOpenEx2,
    ftClose,
    ftRead,
    ftWrite,
    ftResetDevice,
    ftSetBaudRate,
    ftSetDivisor,
    ftSetDataCharacteristics,
    ftSetFlowControl,
    ftSetDtr,
    ftClrDtr,
    ftSetRts,
    ftClrRts,
    ftGetModemStatus,
    ftSetChars,
    ftPurge,
    ftSetTimeouts,
    ftGetQueueStatus,
    // The rest up to FT_SetBitMode are bound but called by no driver.
    ftSetBitMode = 48,
    ftSetUSBParameters,
    ftdiEintragAnzahl
};

// The shapes of the entries the drivers call. A status of 0 is success.
namespace ftdi {
using Handle = void*;
using Status = uint32_t;
using ListDevices = Status (*)(void* arg1, void* arg2, uint32_t flags);
using Open = Status (*)(int32_t index, Handle* handle);
using OpenEx = Status (*)(void* arg, uint32_t flags, Handle* handle);
using Close = Status (*)(Handle h);
using ResetDevice = Status (*)(Handle h);
using SetBaudRate = Status (*)(Handle h, uint32_t baud);
using SetDataCharacteristics = Status (*)(Handle h, uint8_t wordLength, uint8_t stopBits, uint8_t parity);
using SetFlowControl = Status (*)(Handle h, uint16_t flow, uint8_t xon, uint8_t xoff);
using SetTimeouts = Status (*)(Handle h, uint32_t readMs, uint32_t writeMs);
using Purge = Status (*)(Handle h, uint32_t mask);
using SetBitMode = Status (*)(Handle h, uint8_t mask, uint8_t mode);
using Write = Status (*)(Handle h, void* data, uint32_t count, uint32_t* written);
using Read = Status (*)(Handle h, void* buffer, uint32_t count, uint32_t* read);
using GetQueueStatus = Status (*)(Handle h, uint32_t* waiting);
using SetChars = Status (*)(Handle h, uint8_t event, uint8_t eventOn, uint8_t error, uint8_t errorOn);

inline constexpr uint32_t ListNumberOnly = 0x80000000u;
inline constexpr uint32_t ListByIndexDescription = 0x40000002u;
inline constexpr uint32_t ListByIndexSerial = 0x40000001u;
inline constexpr uint32_t OpenBySerial = 1;
inline constexpr uint32_t PurgeRx = 1;
inline constexpr uint32_t PurgeTx = 2;
inline constexpr Status StatusNichtOffen = 3; // FT_DEVICE_NOT_OPENED
inline constexpr int DescriptionSize = 64;
// More devices than this are not listed: the count comes from outside.
inline constexpr int32_t MaxDevices = 127;
// An answer's time limit ms from now, and whether it has passed (the pass's clock).
uint64_t frist(uint64_t ms);
bool abgelaufen(uint64_t frist);

// A module whose replies carry nothing of their request (no channel, no id) is asked one request
// at a time. A reply later than the answer time still answers its request, which stays open up to
// AufgabeMs. A request given up may still be answered after that, so the next one goes out only
// once the line has been quiet as long again: a reply up to twice AufgabeMs late is dropped, never
// taken as the answer to a later request.
inline constexpr uint64_t AufgabeMs = 2000;
class TStille {
public:
    // The outstanding request was given up: the line must be quiet for ms before the next.
    void abwarten(uint64_t ms)
    {
        fMs = ms;
        fBis = frist(ms);
        fAktiv = true;
    }
    // After draining the line (`gelesen` bytes dropped): true when the next request may go.
    bool ruhig(int gelesen)
    {
        if (!fAktiv)
            return true;
        if (gelesen > 0)
            fBis = frist(fMs);
        if (!abgelaufen(fBis))
            return false;
        fAktiv = false;
        return true;
    }
    bool aktiv() const { return fAktiv; }
    void zuruecksetzen() { fAktiv = false; }

private:
    uint64_t fMs = 0, fBis = 0;
    bool fAktiv = false;
};
} // namespace ftdi

inline constexpr const char* FtdiLibName = "libftd2xx.so";

platform::VendorLibrary& FtdiBibliothek();
bool LoadFtdiLibrary();
bool FtdiLoaded();
// The main window at the program's end.
void UnloadFtdiLibrary();
template <typename Fn>
Fn FtdiEntry(TFtdiEintrag e)
{
    return FtdiBibliothek().entry<Fn>(e);
}

// The number of connected devices as last counted, and their descriptions in D2XX index order.
extern int32_t FtdiDeviceCount;
extern QStringList FtdiDeviceList;

// The context followed by the text of the status; empty for status 0.
QString FtdiStatusMeldung(const QString& context, uint32_t status);
// Shows that message as an error (nothing for status 0).
void FtdiStatusText(const QString& context, uint32_t status);
// Counts the connected devices into FtdiDeviceCount; a failure is shown. Returns the D2XX status.
uint32_t GetFTDeviceCount();

// A module's state during a run: a failed call marks it lost (the driver's inputs keep their
// values); a lost or absent module is looked for again at most every 2 s. That it is lost and
// that it is open again is said once per change, in the log and in the module's notice.
// Replies that fail their frame check and requests left unanswered are counted. A module that
// answers again after an outage may have been off meanwhile: its driver forgets what it sent
// (TIOInterface::AusgabenVergessen), so every output the circuit holds goes out again.
class TFtdiWache {
public:
    static constexpr uint64_t SuchMs = 2000;

    // A new run of `treiber`: nothing lost, nothing reported, the counts kept. `name` is what the
    // lines and notices name the driver with (empty: the driver name each call is given), `geraet`
    // its module.
    void start(TIOInterface& treiber, const QString& name = QString(), const QString& geraet = QString());
    // True for status 0. Otherwise the module counts as lost; a loss is reported with the
    // driver's name and the failed entry.
    bool ok(uint32_t status, const QString& driver, const char* entry);
    // The module was not found or not opened at the start: reported, looked for.
    void fehlt(const QString& driver);
    bool verloren() const { return fVerloren; }
    // Whether a new look for the lost module is due now (at most every 2 s).
    bool suchen();
    // Found and open again.
    void wieder(const QString& driver);

    // Whether the module answers, as every device driver keeps it: an accepted reply (`spaet`: one
    // that came after its question's stale time, which shows a module that answers late); a
    // refused one (bytes that fail the check, or arrive where no reply is awaited), counted, and
    // refused for the stale time an outage; a request given up in silence, an outage, unless it
    // is a held question asked again (`nochmal`) of a module known to answer late or at its
    // question's first give-up (`erstes`). One log line for each change of state.
    void angenommen(const QString& driver, bool spaet = false);
    // The answer of a held question (TNachfrage::Art): in time, late, or, asked more than once,
    // not known yet (an outage ends, the rest stays until its twins tell).
    void angenommen(const QString& driver, TNachfrage::TArt art);
    void verworfen(const QString& driver);
    // A twin of an answer taken: dropped and counted, no sign of an outage; once every ask was
    // answered, the module answers late.
    void zwilling(const QString& driver, TNachfrage& frage);
    void ausgeblieben(const QString& driver, bool nochmal = false, bool erstes = false);
    // A held question ended: a reply of it that never came is told, one line.
    void frageEnde(const QString& driver, TNachfrage& frage);
    // When the ask of `frage` is over unanswered: told, and a piece of a reply that came (`teil`)
    // is none: refused and dropped, its ask stays out.
    void abgelaufen(const QString& driver, TNachfrage& frage, QByteArray& teil, uint64_t jetzt);
    bool stumm() const { return fAntworten.Stumm(); }
    bool spaet() const { return fAntworten.Spaet(); }
    // The resource line's addition: " (keine Antwort)" or " (antwortet verspätet)", and the
    // refused count of this run.
    QString zusatz() const;

    uint32_t RahmenFehler = 0; // replies dropped by the frame check
    uint32_t Zeitueberschreitungen = 0; // requests given up unanswered
    uint32_t Verluste = 0;
    int32_t VerloreneAntworten = 0; // replies that never came of questions answered (this run)
    int32_t VerworfenImLauf = 0;

private:
    const QString& wer(const QString& driver) const { return fName.isEmpty() ? driver : fName; }
    void zustand(const QString& driver, const QString& text) const;
    TAntwortStand fAntworten{2000};
    // An outage ended: the driver's outputs go out again.
    void zurueck();
    TIOInterface* fTreiber = nullptr;
    bool fVerloren = false;
    uint64_t fSuchZeit = 0;
    QString fName, fGeraet;
};

// The run of a module reached through D2XX, on a driver base with DeviceHandle: opened at the
// start ("Kein" opens nothing and says nothing; a module not there is reported once and looked
// for), stepped while open, found again after a loss.
template <class Basis>
class TFtdiLauf : public Basis {
public:
    void SimStart() override
    {
        Wache.start(*this, ProtokollName(), QStringLiteral("USB #") + QString::number(this->BasisAdresse));
        if (!BibliothekDa())
            return; // stays stopped: the steps do nothing
        TIOInterface::SimStart();
        const bool offen = this->BasisAdresse > 0 && Oeffnen();
        Anfangen();
        if (this->BasisAdresse > 0 && !offen)
            Wache.fehlt(this->Name);
    }
    void SimStop() override
    {
        TIOInterface::SimStop();
        Schliessen();
    }
    // The ports' lines, after the driver's own: its module and whether it answers.
    void getResources() override
    {
        Basis::getResources();
        const QString modul = this->BasisAdresse > 0 ? QStringLiteral("USB #") + QString::number(this->BasisAdresse)
                                                     : QStringLiteral("keine");
        this->Resources.prepend(this->Name + QStringLiteral(": ") + modul +
                                (this->SimGestartet ? Wache.zusatz() : QString()));
    }
    void MachEsJetzt() override
    {
        if (!this->SimGestartet)
            return;
        if (!this->DeviceHandle) [[unlikely]] {
            if (!Wache.verloren() || !Wache.suchen() || !Oeffnen())
                return;
            Wache.wieder(this->Name);
            Anfangen();
        }
        Schritt();
    }

    TFtdiWache Wache;

protected:
    // What the log and the notices name the driver: its name, or where several drivers of one
    // name share a module, one of its own.
    virtual QString ProtokollName() const { return this->Name; }
    // The library is bound; says so once otherwise.
    virtual bool BibliothekDa() = 0;
    // Finds the chosen module, opens it into DeviceHandle and sets its line up; false when it is
    // not there or a setting failed.
    virtual bool Oeffnen() = 0;
    virtual void Schliessen() = 0;
    // The run's first state (outputs unknown, nothing outstanding); also after a re-open.
    virtual void Anfangen() = 0;
    // One step on the open module.
    virtual void Schritt() = 0;

    // A call's status; a failure marks the module lost (reported once) and closes it.
    bool einstellen(uint32_t status, const char* entry)
    {
        if (Wache.ok(status, this->Name, entry))
            return true;
        Schliessen();
        return false;
    }
};

class TFTDIPort : public TIOPort {
public:
    QString ClassName() const override { return QStringLiteral("TFTDIPort"); }
};

class TFTDIDevice : public TIOInterface {
public:
    TFTDIDevice();
    QString Praefix() override { return QStringLiteral("LPT"); }
    QString BiboName() override { return QStringLiteral("FTDI"); }
    QString Beschriftung() override { return BiboName(); }

    // The library is there; shows the driver-required message with the driver's name otherwise.
    bool CheckDLL();
    // An empty filter lets every device pass; otherwise the description must match exactly.
    bool DeviceNameFilter(const QString& description) const;
    // The D2XX index of the chosen device (BasisAdresse, 1-based among the matching), or -1.
    int32_t GetDeviceIndex();

    void getKonfigData() override;
    void setKonfigData() override;
    // Opens the chosen device; without it (or without the library) the driver stays stopped.
    void SimStart() override;
    void SimStop() override;
    // Lists the devices anew and opens the chosen one into DeviceHandle; false when it is not
    // there or cannot be opened.
    bool GeraetOeffnen();

    QString DeviceNameFilterString;
    ftdi::Handle DeviceHandle = nullptr;
    // The device row's items while the dialog is open.
    QStringList GeraeteItems;
    TBibliothekZeile BibliothekZeile;
};
