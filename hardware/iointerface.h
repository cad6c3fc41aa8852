#pragma once
// The frame of every hardware driver: a driver (TIOInterface) owns ports (TIOPort), a port owns
// pins (TPin). The hardware component sees the driver as one flat pin list, outputs first, and
// in every pass calls setOutput ..., MachEsJetzt, getInput ... on it.

#include "hardware/iopin.h"
#include "hardware/hardwaredienste.h"
#include "hardware/passrahmen.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
class IniFile;
}

// Called on every turn of TIOPort::mySleep, in fast mode as often as fits into a millisecond of
// the wait. A run binds it to a pass of the main circuit, so the circuit keeps its pace while a
// driver waits; such a pass steps no driver (TPassRahmen::TAusDemWarten). Tests bind their clock.
using TSleepEvent = std::function<void()>;

extern bool SimSchnell;                      // fast run mode: mySleep does not sleep 1 ms per turn
extern bool BiboLesen;                       // a library file is being read: ports read pins in place
extern platform::IniFile* HardwareLinksIni;  // "Settings\HardwareLinks.ini"; owned by the main window

// What a port's pins carry as channels of the device: the hardware list's counts (DI, DO, AI, AO,
// REL, COUNT) are these. Only a description: a pin behaves as its PinType says, and typing a pin
// to describe it would change that (an unwired digital output reads high, which would switch a
// motor on). A line whose direction the user sets is Digital, or Analog where it can also be an
// analogue input.
enum class TKanalArt : uint8_t {
    NachPin, // as the pin's PinType says: ptDigital digital, ptTemperature analogue; else undescribed
    Digital,
    Analog,
    Relais,  // a relay's contact, an output
    Zaehler, // a counter's count, an input
    Kein,    // no channel: a clock, reset, gate, direction, mode, status, text or protocol pin
};
// So many pins in a row of one kind.
struct TKanalAbschnitt {
    int anzahl;
    TKanalArt art;
};

// The pace of one function of a device after a vendor call of it failed: the function rests
// WiederholMs, then is tried again, so a failing call is asked at a steady pace, not in every
// pass. A port's step is one function (TIOInterface::TFunktion around it); a driver that makes
// its calls itself keeps one of these per function (a channel that fails on its own, too).
// While its calls fail the function counts as failing for its driver, until it runs again
// without a failed call.
class TAufrufTakt {
public:
    static constexpr uint64_t WiederholMs = 50;
    // Whether the function may call now; a rest that is over ends here.
    bool Frei() { return fNaechster == 0 || frei(); }
    // Its call failed: it rests from now.
    void Fehlgeschlagen();
    // It ran and none of its calls failed: a failure before is over.
    void Gelungen()
    {
        if (fGezaehlt) [[unlikely]]
            gesund();
    }
    // A new run: nothing rests, nothing fails. `zaehler` counts the driver's failing functions;
    // without one, a failure counts for the driver whose step is under way.
    void start(int* zaehler = nullptr)
    {
        fNaechster = 0;
        fZaehler = zaehler;
        fGezaehlt = nullptr;
    }

private:
    bool frei();
    void gesund();
    uint64_t fNaechster = 0;    // ms tick before which the function is not tried again; 0: at once
    int* fZaehler = nullptr;    // the driver's count of failing functions
    int* fGezaehlt = nullptr;   // the count this function is in while it fails
};

class TIOPort {
public:
    TIOPort();
    virtual ~TIOPort();
    TIOPort(const TIOPort&) = delete;
    TIOPort& operator=(const TIOPort&) = delete;

    // The registered class name; stream records and the links file are keyed by it.
    virtual QString ClassName() const { return QStringLiteral("TIOPort"); }

    bool fIstEingang = false;
    bool BisteCompiler = false;
    bool Simulieren = false;
    QStringList Resources;
    std::vector<std::unique_ptr<TPin>> PinListe;
    int32_t BasisAdresse = 0;
    QString Name;
    std::unique_ptr<TKonfigDialog> KonfigDlg;
    bool SimGestartet = false;
    bool isSleeping = false;
    // Some port of the program waits in mySleep: a pass is on hold while it does, and no turn of
    // the run starts meanwhile (only the passes the wait runs itself).
    static bool EinerWartet() { return sWartend.load(std::memory_order_relaxed) > 0; }
    TSleepEvent OnSleeping;
    bool DisableProcessMessages = false;
    int32_t CurrentPortVersion = 1;
    int32_t FilePortVersion = 0;
    int64_t QPCAltZeit = 0;
    int32_t fNumPinsAngeschlossen = 0;
    bool ScopewellFlag = false;
    // A port access failed in this run (PortIOAusfall); the driver then stays inactive.
    bool PortIOGestoert = false;
    // The pace of this port's step after a failed vendor call (TIOInterface::TFunktion).
    TAufrufTakt AufrufTakt;
    uint16_t PortIOAdresse = 0;

    bool istEingang() const { return fIstEingang; }

    virtual int Pinanzahl();
    virtual void MachEsJetzt() {}
    virtual void setOutput(int index, long double aStatus);
    virtual void setStringOutput(int index, const QString& aStatus);
    virtual long double OutputState(int index);
    virtual long double getInput(int index);
    virtual QString getStringInput(int index);
    virtual QStringList* getListInput(int index);
    virtual int64_t getTimeCount(int index);
    virtual void reset();
    virtual void setKonfigData();
    virtual void getKonfigData() {}
    virtual void writeToStream(TWriter& w);
    virtual void readFromStream(TReader& r);
    virtual void loeschePinListe();
    virtual void SimStart();
    virtual void SimStop();
    virtual void SimPrepare() {}
    virtual void getResources();
    virtual void Clock() {}
    // The device came back (plugged in again, or answering again after it failed): what was last
    // sent is unknown, so the next step sends every output the circuit holds, changed or not.
    virtual void AusgabenVergessen() {}
    virtual int enable_NT_Ports() { return 0; }
    // Whether the user sets this pin's direction (a digital line of programmable direction, in
    // the driver's dialog or its pin's): the hardware list counts such lines as PIO, not by the
    // direction they have now.
    virtual bool RichtungWaehlbar(const TPin&) const { return false; }
    // The kind of channel this port's pins are; set beside the pins where PinType does not say it.
    // A port whose pins are of several kinds lists them in pin order in KanalFolge; pins past the
    // list are of KanalArt. Kept apart from the pins, so a port that rebuilds them keeps it.
    TKanalArt KanalArt = TKanalArt::NachPin;
    std::vector<TKanalAbschnitt> KanalFolge;
    // The kind of pin `index`, NachPin resolved by its type; NachPin when nothing describes it.
    TKanalArt KanalArtVon(int index) const;
    virtual void setOutputAngeschlossen(int index, bool aBoolean);
    virtual void setInputAngeschlossen(int index, bool aBoolean);

    // The pin counts a stored port record may bring. A record within them rebuilds the pins as
    // stored; any other keeps this port's pins, fills them from the first records and skips the
    // rest. By default only the present count fits; ports whose channel count is a setting widen it.
    virtual void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const;

    // A port access of this port or driver failed (no way to the port at `adresse`). Marks the
    // port; the driver reports it once and stays inactive for the rest of the run.
    virtual void PortIOAusfall(uint16_t adresse);

    TPin* neuerPin(const QString& aName, const QString& aKurzName, long double LowVal, long double HighVal,
                   bool einstellbar);
    TPin* neuerDigitalPin(const QString& aName, const QString& aKurzName, TPinDirection Direction);
    void setIstEingang(bool Eingang);
    int NumPinsAngeschlossen();
    void mySleep(double T);
    void SetPortWord(uint16_t W);
    uint16_t getPortWord() const;
    void SetPortDWord(uint32_t W);
    uint32_t getPortDWord() const;
    uint16_t getPortChangesWord();
    uint32_t getPortChangesDWord();
    bool ZeitVergangen(uint32_t ms);

private:
    // One turn of a wait that ends at the performance counter's `Ende`.
    void sleepTurn(int64_t Ende);
    static constexpr int kHoechstWeckrufe = 1 << 16;
    static std::atomic<int> sWartend; // ports in mySleep
};

class TIOInterface : public TIOPort {
public:
    TIOInterface();
    ~TIOInterface() override;
    // The name the driver table created it under; a driver of one class may name itself instead.
    QString ClassName() const override
    {
        return fKlassenName.isEmpty() ? QStringLiteral("TIOInterface") : fKlassenName;
    }
    void SetKlassenName(const QString& Name) { fKlassenName = Name; }

    // The driver's part of a pass (outputs in, MachEsJetzt, inputs out) goes through one of
    // these, whichever driver it is. A step that waits, or whose vendor library serves events,
    // holds the user's input while it lasts (TPassRahmen). False, and the driver's turn comes
    // later: the step is already under way; a pass run from a driver's wait is under way; the
    // operator waits for the pass to return (the next turn begins with this driver); the driver
    // waits for its own turn in a turn that resumes a cut one; or a vendor call of its last step
    // failed (AufrufFehlgeschlagen) outside any function's own pace (TFunktion) less than
    // WiederholMs ago, so a failing call is tried again at a steady pace, not in every pass.
    class TSchritt {
    public:
        // The checks that refuse the step in a pass run from a wait come first, in line: such
        // passes come often, and the drivers in them cost that much.
        explicit TSchritt(TIOInterface& T)
            : fT(T), fFrei(!T.fImSchritt && !TPassRahmen::AusDemWarten() && frei(T)), fFehlerVorher(sFehlAufrufe),
              fGelungenVorher(sGelungen), fDienst(fFrei)
        {
            if (fFrei) {
                fT.fImSchritt = true;
                ++sSchritte;
                fTreiberVorher = std::exchange(sTreiber, &fT);
            }
        }
        ~TSchritt()
        {
            if (fFrei)
                ende();
        }
        TSchritt(const TSchritt&) = delete;
        TSchritt& operator=(const TSchritt&) = delete;
        explicit operator bool() const { return fFrei; }

    private:
        static bool frei(TIOInterface& T);
        void ende();
        TIOInterface& fT;
        bool fFrei;
        uint32_t fFehlerVorher;
        uint32_t fGelungenVorher;
        TIOInterface* fTreiberVorher = nullptr;
        const TPassRahmen::TTreiberDienst fDienst;
    };
    static constexpr uint64_t WiederholMs = TAufrufTakt::WiederholMs;
    // A vendor call failed (counted by the drivers' error paths). Inside a function's own pace
    // (TFunktion: a port's step, or a function a driver paces itself) that function rests
    // WiederholMs, and the driver's other functions keep their pace. Outside of one, the driver's
    // step it happened in is followed by a pause of WiederholMs before the driver's next. One
    // pause however many calls failed: a failing step makes no more calls than a healthy one, so
    // the pace of steps bounds the calls.
    static void AufrufFehlgeschlagen()
    {
        ++sFehler;
        if (sTakt)
            sTakt->Fehlgeschlagen();
        else
            ++sFehlAufrufe;
    }
    // A vendor call went through (counted by the families' checks): a function or a device that
    // failed is back only once one has.
    static void AufrufGelungen() { ++sGelungen; }
    // A device of this driver failed in a run (a failed call, as the family's error path sees
    // it). Its state is told once per change: a failure that is news (none told since the device
    // last worked) goes to the log and to the device's notice, keyed by `geraet` ("#1"); the
    // frame tells that it is back at the end of a step of the driver in which a call went
    // through, once every function whose call failed has run again with calls that went through
    // and none that failed. A failure in a run's start counts (the start's steps before the
    // frame's SimStart too); a run's stop forgets it. A family formats its text only when
    // AusfallNeu: a failing call is asked again and again.
    bool AusfallNeu() const { return !fAusfall; }
    void Ausfall(const QString& geraet, const QString& text);
    // A driver whose start calls its library before the frame's SimStart begins its run's state here.
    void AusfallVergessen() { fAusfall = false; }
    // Around one function of a driver's step: false while the function rests after a failed
    // call; else a vendor call that fails meanwhile rests this function alone. The pace is the
    // frame's: a driver stepped outside a TSchritt (a test of its protocol) steps every function.
    class TFunktion {
    public:
        explicit TFunktion(TAufrufTakt& Takt) : fTakt(Takt), fGetaktet(sSchritte > 0), fFrei(!fGetaktet || Takt.Frei())
        {
            if (fGetaktet && fFrei) {
                fVorher = std::exchange(sTakt, &Takt);
                fFehlerVorher = sFehler;
                fGelungenVorher = sGelungen;
            }
        }
        ~TFunktion()
        {
            if (fGetaktet && fFrei) {
                sTakt = fVorher;
                if (sFehler == fFehlerVorher && sGelungen != fGelungenVorher)
                    fTakt.Gelungen();
            }
        }
        TFunktion(const TFunktion&) = delete;
        TFunktion& operator=(const TFunktion&) = delete;
        explicit operator bool() const { return fFrei; }

    private:
        TAufrufTakt& fTakt;
        bool fGetaktet;
        bool fFrei;
        TAufrufTakt* fVorher = nullptr;
        uint32_t fFehlerVorher = 0;
        uint32_t fGelungenVorher = 0;
    };
    // The count of failing functions of the driver whose step is under way; null outside one.
    static int* SchrittZaehler() { return sTreiber ? &sTreiber->fFehlende : nullptr; }
    // A port's step at its own pace.
    static void PortSchritt(TIOPort& Port)
    {
        if (const TFunktion f{Port.AufrufTakt})
            Port.MachEsJetzt();
    }
    bool ImSchritt() const { return fImSchritt; }

    QString BasisStr;
    int32_t BasisInt = 0;
    int32_t fTesselHelpContext = 35500;
    uint32_t Status = 0;
    std::vector<std::unique_ptr<TIOPort>> PortListe; // the driver's pins are copies of theirs
    int32_t OutputAnz = 8;
    bool WertFlag = false;
    bool Veraltet = false;
    // The driver record taken by getKonfigData, read back by RestorePinNamen.
    std::optional<QByteArray> KonfigStream;

    // Appends a port and returns it.
    template <class P>
    P* neuerPort(std::unique_ptr<P> port)
    {
        P* p = port.get();
        PortListe.push_back(std::move(port));
        return p;
    }

    int Pinanzahl() override;
    void MachEsJetzt() override;
    void setOutput(int index, long double aStatus) override;
    void setStringOutput(int index, const QString& aStatus) override;
    long double OutputState(int index) override;
    long double getInput(int index) override;
    QString getStringInput(int index) override;
    QStringList* getListInput(int index) override;
    int64_t getTimeCount(int index) override;
    void reset() override;
    void setKonfigData() override;
    void getKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    void getResources() override;
    void Clock() override;
    // Every port's (the frame calls it when a device whose failure it told is back).
    void AusgabenVergessen() override;
    void setOutputAngeschlossen(int index, bool aBoolean) override;
    void setInputAngeschlossen(int index, bool aBoolean) override;
    void PortIOAusfall(uint16_t adresse) override;

    virtual QString InPinName(int Index);
    virtual QString OutPinName(int Index);
    virtual QString InKurzName(int Index);
    virtual QString OutKurzName(int Index);
    virtual void getPinListe();
    virtual int DoKonfigDlg();
    // A new configuration dialog (HardwareDienste().CreateKonfigDlg); none where the program has no
    // dialogs. The hardware component owns it through KonfigDlg and frees it afterwards.
    virtual std::unique_ptr<TKonfigDialog> CreateKonfigDlg();
    virtual void RestorePinNamen();
    virtual void SetBasisAdresse();
    virtual void loeschePortListe();
    virtual void writeToIni(platform::IniFile& f, const QString& s);
    virtual void readFromIni(platform::IniFile& f, const QString& s);
    virtual QString Praefix() { return QStringLiteral("HW"); }
    virtual QString BiboName() { return QStringLiteral("Hardware"); }
    virtual QString Beschriftung() { return QStringLiteral("Interface"); }
    // The component hint's line for the base address, as the dialog shows it ("Port 0378h ( 888 )");
    // empty for a driver that has none.
    virtual QString AdressZeile() const;
    virtual void GetRequiredExtFiles(QStringList& FilesRequired) {}

    int InputAnz();
    // Where driver input 0 stands in the pin copies: after the outputs. A driver whose component
    // inputs are not all pins (a clock it handles itself) counts them apart.
    virtual int EingangsBasis() const { return OutputAnz; }
    void SetHelpContext(int aContext) { fTesselHelpContext = aContext; }
    int GetHelpContext() const;
    void ShowHerstellerDlg();

private:
    // The copy at driver index `index`, and its port; false when either does not exist.
    bool pinZiel(int index, TIOPort*& port, int& pinIndex) const;

    // The device is back (every failing function ran again without a failure): said once.
    void wiederDa();

    QString fKlassenName;
    bool fImSchritt = false;
    TAufrufTakt fSchrittTakt; // the step's pace after a failure outside any function's own
    int fFehlende = 0;        // functions whose last call failed (TAufrufTakt)
    bool fAusfall = false;    // a failure was told, and no return since
    QString fAusfallGeraet;   // the device the failure named
    static inline uint32_t sFehler = 0;         // every failed call
    static inline uint32_t sGelungen = 0;       // every call that went through
    static inline TIOInterface* sTreiber = nullptr; // the driver whose step is under way
    static inline uint32_t sFehlAufrufe = 0;
    static inline TAufrufTakt* sTakt = nullptr; // the function under way (TFunktion)
    static inline int sSchritte = 0;            // drivers' steps under way through the frame
};

// The four plain ports; their names follow the language chosen at creation.
class TDOutPort : public TIOPort {
public:
    TDOutPort();
    QString ClassName() const override { return QStringLiteral("TDOutPort"); }
};

class TDInPort : public TIOPort {
public:
    TDInPort();
    QString ClassName() const override { return QStringLiteral("TDInPort"); }
};

class TAOutPort : public TIOPort {
public:
    TAOutPort();
    QString ClassName() const override { return QStringLiteral("TAOutPort"); }
};

class TAInPort : public TIOPort {
public:
    TAInPort();
    QString ClassName() const override { return QStringLiteral("TAInPort"); }
};

// Four hexadecimal digits, upper case (more when the value needs them).
QString HexWord4(int32_t value);
