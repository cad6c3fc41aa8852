#pragma once
// The CH341 USB bridge through its programming library: the shared binding every CH341 driver
// uses, their common base, and TCH341A, which lets a circuit call one library function on each
// falling edge of its clock pin, with numeric and text parameters and the results on pins.

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"
#include "platform/vendorlib.h"

#include <array>
#include <cstdint>

// Slots of the binding, in the order they are looked up.
enum TCh341Eintrag : int {
    ch341OpenDevice,
    ch341CloseDevice,
    ch341MemWriteAddr0,
    ch341MemWriteAddr1,
    ch341MemReadAddr0,
    ch341MemReadAddr1,
    ch341EppReadData,
    ch341EppWriteData,
    ch341EppReadAddr,
    ch341EppWriteAddr,
    ch341EppSetAddr,
    ch341GetStatus,
    ch341GetInput,
    ch341SetOutput,
    ch341Set_D5_D0,
    ch341StreamI2C,
    ch341ReadI2C,
    ch341WriteI2C,
    ch341ReadEEPROM,
    ch341WriteEEPROM,
    ch341SetStream,
    ch341BitStreamSPI,
    ch341StreamSPI4,
    ch341StreamSPI3,
    ch341EintragAnzahl
};

// The entries' shapes. The device index comes first; the low byte of the result is true on success.
namespace ch341 {
using Geraet = int32_t (*)(uint32_t index);
using Block = int32_t (*)(uint32_t index, void* buffer, uint32_t* length); // in: wanted, out: done
using Byte = int32_t (*)(uint32_t index, uint8_t value);
using Status = int32_t (*)(uint32_t index, uint32_t* status);
using SetOutput = int32_t (*)(uint32_t index, uint32_t enable, uint32_t direction, uint32_t data);
using SetD5D0 = int32_t (*)(uint32_t index, uint32_t direction, uint32_t data);
using StreamI2C = int32_t (*)(uint32_t index, uint32_t writeLength, void* writeBuffer, uint32_t readLength,
                              void* readBuffer);
using ReadI2C = int32_t (*)(uint32_t index, uint8_t device, uint8_t address, uint8_t* value);
using WriteI2C = int32_t (*)(uint32_t index, uint8_t device, uint8_t address, uint8_t value);
using Eeprom = int32_t (*)(uint32_t index, uint8_t type, uint32_t start, uint32_t length, void* buffer);
using Wort = int32_t (*)(uint32_t index, uint32_t value);
using BitStreamSPI = int32_t (*)(uint32_t index, uint32_t length, void* buffer);
using StreamSPI = int32_t (*)(uint32_t index, uint32_t chipSelect, uint32_t length, void* buffer);
} // namespace ch341

// The file the binding looks for in the library folders.
inline constexpr const char* Ch341LibName = "libch341.so";

platform::VendorLibrary& Ch341Bibliothek();
// Binds the library once; true while it is bound. A failure is tried again on the next call.
bool LoadCh341Library();
bool Ch341Loaded();
// The main window at the program's end.
void UnloadCh341Library();
// The entry for subsystem drivers that call it themselves; null while the library is not bound.
template <typename Fn>
Fn Ch341Entry(TCh341Eintrag e)
{
    return Ch341Bibliothek().entry<Fn>(e);
}

// Base of every CH341 driver: names the library a stand-alone program needs beside it.
class TCH341Interface : public TIOInterface {
public:
    void GetRequiredExtFiles(QStringList& FilesRequired) override;
};

// wa wb wc wd $w1 Clock from the circuit, ra rb rc rd $r1 Error to it.
class TCH341APort : public TIOPort {
public:
    TCH341APort();
    QString ClassName() const override { return QStringLiteral("TCH341APort"); }
};

class TCH341A : public TCH341Interface {
public:
    // The library functions a circuit can choose, in index order.
    static constexpr int FunktionAnzahl = 22;
    static constexpr int WriteEEPROMFunktion = 17;
    // The work buffer of one call.
    static constexpr size_t PufferGroesse = 1001;

    TCH341A();
    QString Praefix() override { return QStringLiteral("CH341A-"); }
    QString BiboName() override { return QStringLiteral("CH341A"); }
    QString Beschriftung() override { return QStringLiteral("CH341A"); }

    // The library is there; shows the driver-required message otherwise.
    bool CheckDLL();
    int DoKonfigDlg() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void SetBasisAdresse() override;
    void SimStart() override;
    void SimStop() override;
    // The driver record, then the function index.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    // One library call per high-to-low transition of Clock.
    void MachEsJetzt() override;

    static const QStringList& FunktionsNamen();

    uint32_t FunctionType = 0;
    // Writing the bridge's EEPROM can rewrite its identity: only when the user allowed it in this
    // driver's dialog. Not stored with the project, so every project starts with it off.
    bool EEPROMSchreibenErlaubt = false;
    TCH341APort* CH341APort;
    TBibliothekZeile BibliothekZeile;

private:
    // The call of the selected function; false when it failed or is not allowed.
    bool Aufruf(uint32_t index);

    bool fGeoeffnet = false;
    int32_t fFunktionInt = 0; // the function row's value while the dialog is open
    std::array<uint8_t, PufferGroesse + 1> fPuffer{}; // one more: the text keeps its end zero
};
