#pragma once
// Data Translation boards through the Open Layers library: the binding "liboldaapi32.so" with its
// 31 entries, the board list the library enumerates, and the five drivers that each put one
// subsystem of a board into a circuit (analog in and out, a digital input or output port, one
// counter/timer). Each driver owns one port whose pins are the subsystem's channels; the board
// is opened at the run start and closed at its end.

#include "drivers/daq/daqfehler.h"
#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"
#include "platform/vendorlib.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class TPropSheet;

// Slots of the binding, in the order they are looked up.
enum TOlEintrag : int {
    olEnumBoards, olInitialize, olTerminate, olGetDASS, olReleaseDASS, olGetSingleValue, olPutSingleValue,
    olSetDataFlow, olConfig, olSetChannelListEntry, olSetChannelListSize, olSetRange, olGetRange,
    olSetChannelRange, olGetChannelRange, olSetChannelType, olGetChannelType, olGetEncoding, olGetResolution,
    olSetCTMode, olSetClockSource, olSetGateType, olSetCascadeMode, olSetPulseType, olSetMeasureStartEdge,
    olSetMeasureStopEdge, olSetClockFrequency, olSetPulseWidth, olReadEvents, olStart, olStop,
    olEintragAnzahl
};

// The shapes of the entries. Every entry returns the library's code, 0 when the call succeeded;
// handles are the library's opaque pointers, null when nothing is open.
namespace ol {
using Handle = void*;
// Called once per board with its name and driver name; a non-zero result continues.
using EnumProc = int32_t (*)(const char* board, const char* driver, intptr_t context);
using EnumBoards = uint32_t (*)(EnumProc proc, intptr_t context);
using Initialize = uint32_t (*)(const char* board, Handle* dev);
using Terminate = uint32_t (*)(Handle dev);
using GetDASS = uint32_t (*)(Handle dev, int32_t type, uint32_t element, Handle* dass);
using ReleaseDASS = uint32_t (*)(Handle dass);
using GetSingleValue = uint32_t (*)(Handle dass, int32_t* value, uint32_t channel, double gain);
using PutSingleValue = uint32_t (*)(Handle dass, int32_t value, uint32_t channel, double gain);
using SetCode = uint32_t (*)(Handle dass, uint32_t code); // data flow, channel type, C/T settings
using Plain = uint32_t (*)(Handle dass);                  // config, start, stop
using SetRange = uint32_t (*)(Handle dass, double max, double min);
using GetRange = uint32_t (*)(Handle dass, double* max, double* min);
using SetChannelRange = uint32_t (*)(Handle dass, uint32_t channel, double max, double min);
using GetChannelRange = uint32_t (*)(Handle dass, uint32_t channel, double* max, double* min);
using GetCode = uint32_t (*)(Handle dass, uint32_t* code); // channel type, encoding, resolution
using SetDouble = uint32_t (*)(Handle dass, double value);  // clock frequency, pulse width
using ReadEvents = uint32_t (*)(Handle dass, uint32_t* count);

inline constexpr uint32_t NoError = 0;
// Subsystem types of GetDASS.
inline constexpr int32_t AD = 0, DA = 1, DIN = 2, DOUT = 3, CT = 5;
inline constexpr uint32_t SingleValues = 801;   // data flow
inline constexpr uint32_t SingleEnded = 100;    // channel types
inline constexpr uint32_t Differential = 101;
inline constexpr uint32_t BinaryEncoding = 200; // offset binary; anything else is two's complement
// Offsets of the C/T codes: the dialog's list index is added.
inline constexpr uint32_t CTModeBasis = 700, ClockSourceBasis = 400, GateTypeBasis = 500, CascadeBasis = 900,
                          PulseTypeBasis = 600, EdgeBasis = 750;
// The board list holds "no board" and at most this many boards.
inline constexpr int MaxBoards = 32;
} // namespace ol

// The file the binding looks for in the library folders.
inline constexpr const char* OlLibName = "liboldaapi32.so";

platform::VendorLibrary& OpenLayersBibliothek();
// Binds the library once; true while bound. A failure is tried again on the next call.
bool LoadOpenLayersLibrary();
// The board list of every Open Layers driver: Translate("Kein"), then the boards in the order
// the library reported them (at most ol::MaxBoards).
const QStringList& OpenLayersBoards();
// Fills the board list anew: "no board" only when the library is not bound.
void OpenLayersEnumBoards();

template <typename Fn>
Fn OlEntry(TOlEintrag e)
{
    return OpenLayersBibliothek().entry<Fn>(e);
}

// The subsystem's channels. The template pin is never shown; new channels are made from it.
class TOpenLayerPort : public TIOPort {
public:
    explicit TOpenLayerPort(const QString& klasse = QStringLiteral("TOpenLayerPort"));
    QString ClassName() const override { return fKlasse; }
    // Appends channels made from the template, or frees the last ones, until there are n.
    void SetNumChannels(int n);
    int GetNumChannels() const { return int(PinListe.size()); }
    // A stored record brings any channel count of the dialog's spin.
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;

    TPin PinDefault;
    int MaxKanaele = 32;

private:
    QString fKlasse;
};

class TOpenLayerDevice : public TIOInterface {
public:
    TOpenLayerDevice();
    ~TOpenLayerDevice() override;

    struct TBoardRec {
        ol::Handle hdrvr = nullptr;
        ol::Handle hdass = nullptr;
        uint32_t status = 0;
        QByteArray name; // 8-bit, as the library reported it
    };

    void setKonfigData() override;
    void getKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    // The dialog shows the missing library's message once, while its rows are made.
    void GetRequiredExtFiles(QStringList& FilesRequired) override;
    QString Praefix() override { return QStringLiteral("DTOL-"); }
    QString BiboName() override { return QStringLiteral("Data Translation\rOpen Layers"); }
    QString Beschriftung() override { return QStringLiteral("DT"); }

    // Opens the subsystem on the open board and configures it; false when a call failed (the
    // subsystem is then released again and the driver idles for the run).
    virtual bool InitSubSystem() { return true; }
    // The library is bound; shows the driver-required message otherwise.
    bool CheckDLL();
    void EnumDevices() { OpenLayersEnumBoards(); }
    // Whether the subsystem is open and the step may run.
    bool Offen() const { return Board.hdass != nullptr; }

    TBoardRec Board;
    int32_t ssIndex = 0;
    TOpenLayerPort* OpenLayerPort = nullptr;
    int32_t ChInt = 8;
    int32_t Reserved1 = 0, Reserved2 = 0, Reserved3 = 0;
    TDaqFehler Fehler;
    TBibliothekZeile BibliothekZeile;

protected:
    // Puts a port of the subsystem's class in place of the current one.
    void PortErsetzen(std::unique_ptr<TOpenLayerPort> port, int kanaele);
    // A call's code; a failure is counted and reported once per run.
    bool ok(uint32_t code, const char* eintrag);
    // Opens the subsystem of this type and sets single-value flow (all but C/T).
    bool DassOeffnen(int32_t typ, bool einzelwerte);
    // The wait after a channel access.
    void warten() { OpenLayerPort->mySleep(1.0); }
    // The subsystem's rows after the board row: its caption, "Subsystem #", then the rest.
    virtual void Zeilen(TPropSheet& s) { (void)s; }
    // Caption, subsystem number and, with a maximum, the channel count.
    void SubsystemZeilen(TPropSheet& s, const QString& titel, int maxKanaele);

private:
    void Schliessen();
    // The pins' ranges as the project holds them: the run sets the subsystem's own into the
    // pins for its conversions, and the stop puts these back, so a run changes no project.
    struct TPinBereich {
        uint16_t adLow, adHigh;
        long double low, high;
    };
    std::vector<TPinBereich> fProjektBereiche;
};

// Analog inputs and outputs share the converter settings the library reports.
class TOpenLayerAnalog : public TOpenLayerDevice {
public:
    void ConfigClick(TPin* pin);
    bool InitSubSystem() override;
    uint32_t Encoding = ol::BinaryEncoding;
    int32_t Resolution = 16;

protected:
    virtual int32_t DassTyp() const = 0;
    // The input mode of the channels, for the inputs; false when the library refused it.
    virtual bool KanalArt() { return true; }
    // The word the converter speaks: two's complement to offset binary and back.
    uint16_t Wort(uint32_t v) const
    {
        if (Encoding != ol::BinaryEncoding)
            v ^= 1u << (Resolution - 1);
        return uint16_t(v & ((1u << Resolution) - 1));
    }
};

class TOpenLayer_AD : public TOpenLayerAnalog {
public:
    TOpenLayer_AD();
    QString Praefix() override { return QStringLiteral("DTAD-"); }
    QString BiboName() override { return QStringLiteral("Open Layers\rAnalog IN"); }
    QString Beschriftung() override { return QStringLiteral("A/D"); }
    void setKonfigData() override;
    void MachEsJetzt() override;
    int32_t ModusInt = 0; // the dialog's copy of channel 0's input mode

protected:
    int32_t DassTyp() const override { return ol::AD; }
    bool KanalArt() override;
    void Zeilen(TPropSheet& s) override;
};

class TOpenLayer_DA : public TOpenLayerAnalog {
public:
    TOpenLayer_DA();
    QString Praefix() override { return QStringLiteral("DTDA-"); }
    QString BiboName() override { return QStringLiteral("Open Layers\rAnalog OUT"); }
    QString Beschriftung() override { return QStringLiteral("D/A"); }
    void SimStart() override;
    void MachEsJetzt() override;
    void AusgabenVergessen() override;
    std::vector<long double> WertAlt; // per channel the value last written; NaN: not yet

protected:
    int32_t DassTyp() const override { return ol::DA; }
    void Zeilen(TPropSheet& s) override;
};

// One digital port of the board, "Port A" .. "Port F".
class TOpenLayerDigital : public TOpenLayerDevice {
public:
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    int32_t PortNr = 0;

protected:
    void Zeilen(TPropSheet& s) override;
};

class TOpenLayer_DIN : public TOpenLayerDigital {
public:
    TOpenLayer_DIN();
    QString Praefix() override { return QStringLiteral("DTDI-"); }
    QString BiboName() override { return QStringLiteral("Open Layers\rDigital IN"); }
    QString Beschriftung() override { return QStringLiteral("DIN"); }
    bool InitSubSystem() override { return DassOeffnen(ol::DIN, true); }
    void MachEsJetzt() override;
};

class TOpenLayer_DOUT : public TOpenLayerDigital {
public:
    TOpenLayer_DOUT();
    QString Praefix() override { return QStringLiteral("DTDO-"); }
    QString BiboName() override { return QStringLiteral("Open Layers\rDigital OUT"); }
    QString Beschriftung() override { return QStringLiteral("DOUT"); }
    bool InitSubSystem() override;
    void MachEsJetzt() override;
    void AusgabenVergessen() override { DataAlt = uint16_t(~Data); }
    uint16_t Data = 0;
    uint16_t DataAlt = 0;
};

class TOpenLayer_CT : public TOpenLayerDevice {
public:
    enum : int { FRQ, PW, CNT };
    TOpenLayer_CT();
    QString Praefix() override { return QStringLiteral("DTCT-"); }
    QString BiboName() override { return QStringLiteral("Open Layers\rCounter/Timer"); }
    QString Beschriftung() override { return QStringLiteral("CNT"); }
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    bool InitSubSystem() override;
    void MachEsJetzt() override;
    // A board back gets the frequency and the pulse width again, as after the start.
    void AusgabenVergessen() override { FrqAlt = PwAlt = 0; }

    int32_t CTMode = 0, CTClockSource = 0, CTGateType = 0, CTCascade = 0, CTPulseType = 0, CTStartEdge = 0,
            CTStopEdge = 0;
    // The frequency and pulse width last sent; 0 at the start, as the pins.
    long double FrqAlt = 0, PwAlt = 0;
    // The dialog's lists, index 0 first.
    static const QStringList& ModeListe();
    static const QStringList& ClockListe();
    static const QStringList& GateListe();
    static const QStringList& CascadeListe();
    static const QStringList& PulseListe();
    static const QStringList& EdgeListe();

protected:
    void Zeilen(TPropSheet& s) override;
};
