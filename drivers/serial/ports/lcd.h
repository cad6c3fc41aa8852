#pragma once
// A character LCD with an HD44780-compatible controller on a PC parallel port: the eight data
// lines on the data register; E (bit 0, inverted), R/W (bit 1, inverted), RS (bit 2) and the
// backlight (bit 3, on when clear) on the control register at base + 2. The driver holds 256
// screens chosen by eight select pins and fed by nine analog/text pins, and writes only the lines
// that changed, as a queue of bus steps of which one runs per pass, so a slow display never holds
// the circuit. Without a port address above 255 it runs and shows the bus lines on its pins.

#include "drivers/serial/ports/lcdscreen.h"
#include "drivers/serial/ports/tvicinterface.h"

#include <array>

class QObject;

enum TLCDType : int32_t {
    LCD1x8, LCD1x16, LCD88, LCD1x20, LCD1x40, LCD2x8, LCD2x12, LCD2x16, LCD2x20, LCD2x24, LCD2x40, LCD4x16, LCD4x20
};
constexpr int LCDTypeAnzahl = 13;

// One display geometry: the dialog's text, lines, characters per line and the display RAM
// address of each line.
struct TLCDGeometrie {
    const char* Text;
    int Zeilen;
    int Spalten;
    std::array<uint8_t, 4> Adresse;
};
const TLCDGeometrie& LCDGeometrie(int typ);
// 1 and 1 for a value outside the table.
int LCDLineCount(int typ);
int LCDColumnCount(int typ);
uint8_t getDDRAMAdress(int typ, int zeile);

// The value link has a TCommand of its own.
namespace lcd {
enum TCommand : uint8_t { ccSetEN, ccSetRS, ccSetRW, ccSetData };
} // namespace lcd
using enum lcd::TCommand;

struct TOutputCommand {
    lcd::TCommand Command = ccSetData;
    uint8_t Param = 0;
    uint8_t Delay = 0;    // ms to pause after the step
    uint8_t Zeile = 0;    // display line the step writes (1 .. 4); 0 for the initialisation
    bool Anfang = false;  // the first step of a byte or of a mode change: the queue may be cut here
};

// The four lines the display shows now; an empty line is unknown and is written again.
struct TLCDZeilen {
    std::array<std::array<char, TLCDScreen::Spalten>, TLCDScreen::Zeilen> Text{};
    std::array<uint8_t, TLCDScreen::Zeilen> Laenge{};
    void Leeren() { Laenge.fill(0); }
    QString Zeile(int n) const; // 1 .. 4
};

class TLCDControlPort : public TDInPort {
public:
    // More than an initialisation, a full rewrite of the widest display and the initialisation
    // of a stop.
    static constexpr int QueueKapazitaet = 512;

    TLCDControlPort();
    QString ClassName() const override { return QStringLiteral("TLCDControlPort"); }
    void MachEsJetzt() override;
    void SimStart() override;

    void AddCommand(lcd::TCommand c, uint8_t param, int delay, uint8_t zeile = 0, bool anfang = false);
    void LCDClock(uint8_t zeile = 0);
    void LCDDoDisplayCommand(uint8_t c, int delay, uint8_t zeile = 0);
    void LCDSetDDRamPosition(uint8_t b, uint8_t zeile = 0);
    void LCDTextOut(const char* s, int n, uint8_t zeile = 0);
    void LCDInit();
    bool GetCommand(TOutputCommand& c);
    int Anzahl() const { return fAnzahl; }
    void LeereQueue() { fAnzahl = 0; }
    // Queues what differs between the screen's built lines and the display.
    void SetScreen(TLCDScreen& sc);
    // Drops the pending writes of a screen when the queue stands at the start of a byte; the
    // lines they were for count as unknown. True when it dropped.
    bool TextVerwerfen();

    TLCDType LCDType = LCD4x16;
    TLCDZeilen CurrentScreen;
    TLCDScreen* fScreen = nullptr;
    bool Backlight = false;

private:
    const TOutputCommand& kopf() const { return fQueue[size_t(fKopf)]; }
    // Read-modify-write of one control bit; false (and the port marked) when the port fails.
    bool steuerBit(uint8_t maske, bool setzen);

    std::array<TOutputCommand, QueueKapazitaet> fQueue{};
    int fKopf = 0;
    int fAnzahl = 0;
    int fBacklightGeschrieben = -1; // -1: not yet written in this run
};

class TLCDSelectScreenPort : public TDOutPort {
public:
    TLCDSelectScreenPort();
    QString ClassName() const override { return QStringLiteral("TLCDSelectScreenPort"); }
};

class TLCDAnalogPort : public TDOutPort {
public:
    static constexpr int BacklightPin = 8;
    TLCDAnalogPort();
    QString ClassName() const override { return QStringLiteral("TLCDAnalogPort"); }
    // A text that differs raises the pin's change flag, as a changed value does.
    void setStringOutput(int index, const QString& aStatus) override;
};

// What the screen editor works on: copies of the driver's screens and settings.
struct TLCDEntwurf {
    std::array<TLCDScreen, 256> Screen;
    int32_t LCDType = LCD4x16;
    int32_t ScreenIndex = 0;
    bool ClearOnStop = false;
};

// The screen editor as the driver sees it; the program installs its dialog
// (drivers/serial/ui/lcddlg.h). Without one the "Konfiguration" row opens nothing.
class TLCDEditor {
public:
    virtual ~TLCDEditor() = default;
    virtual QObject* Dialog() = 0;
    // Copies in what the next showing edits; after OK, Holen copies the edits out.
    virtual void Setzen(const TLCDEntwurf& e) = 0;
    virtual void Holen(TLCDEntwurf& e) const = 0;
};
TLCDEditor* LCDDlg();
void SetLCDDlg(TLCDEditor* editor); // not owned; nullptr: none

class TLCD : public TTVicInterface {
public:
    static constexpr int ScreenAnzahl = 256;

    TLCD();
    ~TLCD() override;
    QString ClassName() const override { return QStringLiteral("TLCD"); }
    QString Praefix() override { return QStringLiteral("LCD"); }
    QString BiboName() override;
    QString Beschriftung() override { return BiboName(); }

    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void getResources() override;
    void writeToStream(TWriter& w) override;
    // Refuses a type outside the table and screens with counts out of range; the screens are
    // read aside and taken only when all 256 were read.
    void readFromStream(TReader& r) override;

    TLCDControlPort* ControlPort;
    TLCDSelectScreenPort* ScreenSelectPort;
    TLCDAnalogPort* AnalogPort;
    std::array<TLCDScreen, ScreenAnzahl> Screen;
    int32_t ScreenIndex = 0;
    bool ClearOnStop = false;
    int32_t Options = 0;
    int32_t LCDDlgResult = 0;

protected:
    int PortAnzahl() const override { return 4; }
    // Only a real port address is granted: below 256 the driver shows the bus on its pins alone.
    int32_t PortBasis() const override { return BasisAdresse > 255 ? BasisAdresse : 0; }

private:
    int gewaehlterScreen() const;
    // The screen is built again only when a pin it reads, the selection or (for time and date)
    // the clock moved: an idle pass costs a few comparisons.
    bool neuAufbauen(int nr);

    std::unique_ptr<TLCDEntwurf> fEntwurf;
    bool fEingangGeaendert = true;
    int fScreenNr = -1;
    bool fMitUhr = false;
    uint64_t fUhrTakt = 0;
};
