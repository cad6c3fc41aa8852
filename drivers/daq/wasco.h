#pragma once
// WASCO PCI cards through the card library "libwasco.so": one register read or written on each
// falling edge of the clock pin. The registers are one table of names and offsets; the cards
// are opened at the start of a run and closed when the last driver on a card stops.

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"
#include "platform/vendorlib.h"

#include <QStringList>
#include <cstdint>
#include <span>

// Slots of the binding, in the order they are looked up.
enum TWascoEintrag : int {
    wascoGetBoardInfo,
    wascoOpenBoard,
    wascoReadAnalogInp,
    wascoSetChannelProperties,
    wascoWriteAnalogOut,
    wascoWriteAnalogOutEx,
    wascoInportB,
    wascoInportW,
    wascoInportD,
    wascoOutportB,
    wascoOutportW,
    wascoOutportD,
    wascoEintragAnzahl
};

namespace wasco {
using GetBoardInfo = uint32_t (*)(uint32_t board, void* info);
using OpenBoard = uint32_t (*)(uint16_t* handle, void* info);
using CloseBoard = uint32_t (*)(uint32_t handle);
using Inport = uint32_t (*)(uint32_t handle, uint32_t offset);
using Outport = uint32_t (*)(uint32_t handle, uint32_t offset, uint32_t value);

inline constexpr int InfoLaenge = 336;
inline constexpr int BoardAnzahl = 256;
// The dialog lists the boards up to here, whatever the library says.
inline constexpr int MaxBoards = 64;
} // namespace wasco

inline constexpr const char* WascoLibName = "libwasco.so";

platform::VendorLibrary& WascoBibliothek();
bool LoadWascoLibrary();
// The main window at the program's end. The board handles stay.
void UnloadWascoLibrary();
// The handle a start obtained for a board (0: none).
uint16_t WascoBoardHandle(int board);

enum TWascoFunction : uint8_t {
    fkt_wasco_inportB,
    fkt_wasco_inportW,
    fkt_wasco_inportD,
    fkt_wasco_outportB,
    fkt_wasco_outportW,
    fkt_wasco_outportD,
    fkt_wasco_readAnalogInp,
    fkt_wasco_writeAnalogOut,
    fkt_wasco_writeAnalogOutEx,
    fkt_wasco_setChannelProperties,
};

// One register: the name the dialog shows and the offset the library gets.
struct TWascoRegister {
    const char* name;
    uint16_t offset;
};
std::span<const TWascoRegister> WascoRegister();
inline constexpr int po_OPTO_IN_A = 15;

class TWascoFunctionPort : public TIOPort {
public:
    TWascoFunctionPort();
    QString ClassName() const override { return QStringLiteral("TWascoFunctionPort"); }
    void MachEsJetzt() override;
    void SimStart() override;
    // Register member to offset; 0 for a number outside the table.
    static uint16_t GetWascoOffset(int reg);
    // Stores the operation and rebuilds the pins: the data pins, then the clock.
    void SetWascoFunction(TWascoFunction f);
    TPin* ClockPin() const { return PinListe.back().get(); }
    size_t DatenPins() const { return PinListe.size() - 1; }

    TWascoFunction fWascoFunction = fkt_wasco_inportB;
    bool CLK_Alt = false;
    int32_t WascoPortOffset = po_OPTO_IN_A;
    // A library call failed in this run: the pins keep their values.
    bool Fehler = false;
    uint32_t FehlerAnzahl = 0;
};

class TWasco : public TIOInterface {
public:
    TWasco();
    ~TWasco() override;
    QString Praefix() override { return QStringLiteral("WSCO-"); }
    QString BiboName() override { return QStringLiteral("WASCO\rPCI PORT"); }
    QString Beschriftung() override { return QStringLiteral("WASCO PCI PORT"); }
    void GetRequiredExtFiles(QStringList& FilesRequired) override;

    bool CheckDLL();
    int DoKonfigDlg() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;
    void SimStop() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    // The names of the boards the library knows, after "Kein" (item k is board k).
    static QStringList BoardListe();

    TWascoFunctionPort* WascoFunctionPort = nullptr;
    // The dialog's rows while it is open.
    QStringList BoardItems;
    int32_t FunktionInt = 0;
    int32_t RegisterInt = 0;
    TBibliothekZeile BibliothekZeile;

private:
    // The board this driver opened in the run (-1: none); closed when the last user stops.
    int32_t fOffenesBoard = -1;
};
