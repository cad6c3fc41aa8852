#pragma once
// The Universal Library function driver: one library function on a board, chosen in the dialog.
// Its parameters are input pins and its results output pins; the control port runs one call per
// falling clock edge and shows busy, the status and its text. The analog scan also streams its
// samples at the scan rate while a background scan runs.

#include "core/timetext.h"
#include "drivers/daq/pmd1008.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

// The functions in the order of the function list; stored as their number.
enum TULFunctionType : int32_t {
    ftFlashLED,
    ftAIn,
    ftAOut,
    ftVIn,
    ftVOut,
    ftTIn,
    ftTInScan,
    ftAInputMode,
    ftAChanInputMode,
    ftDConfigBit,
    ftDBitIn,
    ftDBitOut,
    ftDConfigPort,
    ftDIn,
    ftDOut,
    ftDIn32,
    ftDOut32,
    ftCIn,
    ftCIn32,
    ftCLoad,
    ftCLoad32,
    ftDigitalPort,
    ftPulseOutStart,
    ftPulseOutStop,
    ftCConfigScan,
    ftStopBackground,
    ftGetStatus,
    ftSetTrigger,
    ftAInScan,
    ftULAnzahl
};

class TULInterface;

class TUL_Port : public TIOPort {
public:
    explicit TUL_Port(const char* klasse) : fKlasse(klasse) {}
    QString ClassName() const override { return QString::fromLatin1(fKlasse); }

private:
    const char* fKlasse;
};

// Clock (set by the circuit), Busy, Error No. and the error text.
class TUL_ControlPort : public TUL_Port {
public:
    enum : int { Clk, Bsy, Err, ErrText };
    TUL_ControlPort();
    // A falling clock while Busy is low raises Busy and marks a call due; Busy falls in the
    // step after the call.
    void MachEsJetzt() override;
    TPin& pin(int i) { return *PinListe[size_t(i)]; }
    bool Triggered = false;
};

class TUL_FunctionPort : public TUL_Port {
public:
    explicit TUL_FunctionPort(TULInterface& treiber);
    ~TUL_FunctionPort() override;

    // Stores the type and builds its pins; a number outside the list gives ftFlashLED.
    void setFunctionType(int32_t t);
    void SimStart() override;
    // The chosen function, once; its status goes to ULresult.
    void MachEsJetzt() override;
    // Every step of an analog scan: samples of a running background scan at the scan rate on
    // "$D", and the whole scan on "~D" once the board reports it ended. Returns the status of a
    // status query that failed (the scan then ended), else 0.
    int32_t SetStreamDataPin();
    // Ends a background scan at the run's stop: stop it, wait at most StopGrenzeMs on the clock
    // for the board to become idle, then free the buffer. False when the board never did.
    bool ScanBeenden();
    // Drives bits sb .. sb+7 whose direction bit is set from `out`, reads all eight back into
    // `in`; the first status that is not 0.
    static int32_t DigitalPortHelper(int32_t board, int32_t port, uint8_t& in, int32_t sb, uint8_t dir, uint8_t out);
    // A stored record brings the pins of its function; the type read after it rebuilds them.
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;

    bool ScanLaeuft() const { return scMemHandle != nullptr; }
    TPin* DPin() { return PinListe.empty() ? nullptr : PinListe.back().get(); }

    TULFunctionType FunctionType = ftFlashLED;
    int32_t ULresult = 0;
    // "~D": one line of the channels' values per sample set, each with its time stamp.
    QStringList SampleDataList;
    std::vector<TTimeStampObject> SampleZeiten;
    void* scMemHandle = nullptr; // the library's buffer while a scan may fill it
    int32_t ScanIndexAlt = 0;
    int64_t T_Resample = 0;
    int64_t T_Alt = 0;
    int32_t scLowChan = 0;
    int32_t scHighChan = 0;
    int32_t scGain = 0;
    int32_t scOptions = 0;
    int32_t scCount = 0;
    int32_t scRate = 0;
    // Raw samples taken from the buffer and not yet shown; read from StreamLesen on.
    std::vector<uint16_t> StreamBuf;
    size_t StreamLesen = 0;
    double SamplesToRead = 0;
    bool DevIdle = true;
    std::array<float, 1000> scTempValues{};

    static constexpr int64_t StopGrenzeMs = 2000;

private:
    void tempScan(const double* ein);
    void analogScan(const double* ein);
    // The whole buffer to "~D", in one piece; the buffer is freed.
    void scanUebernehmen();
    void pufferFreigeben();
    int32_t kanaele() const { return scHighChan - scLowChan + 1; }
    // "$D": one set of raw samples as values joined with ";".
    void streamZeile(const uint16_t* roh);

    TULInterface& fTreiber;
    std::vector<uint16_t> fRoh; // the buffer's copy while a scan is taken over
    QString fZeile;
};

class TULInterface : public TCbwBox {
public:
    enum : int { Control, Function };
    TULInterface();
    QString Praefix() override { return QStringLiteral("UL-"); }
    QString BiboName() override { return Name; }
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void SetConfig() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    // "cbFlashLED" .. "cbAInScan"; entries the bound library lacks are marked " - not found!".
    static const QStringList& FunktionsListe();
    // The status of the call `eintrag` on "Error No." and its text (or "OK") on "Error"; a failure
    // has the frame pace the next step and tell the board's failure (TCbwBox::Bibliotheksfehler).
    void Ergebnis(int32_t status, const char* eintrag);

    TUL_ControlPort* ControlPort = nullptr;
    TUL_FunctionPort* FunctionPort = nullptr;
    int32_t FunctionInt = 0; // the function row while the dialog is open
    // The run found the library; without it the driver does nothing until the next start.
    bool Aktiv = false;

protected:
    void EigeneZeilen(TPropSheet& s) override;
    void EigeneZeilenUebernehmen() override;
};
