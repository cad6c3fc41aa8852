#pragma once
// FTDI USB chips through the vendor's D2XX library: the binding, the message for D2XX status
// codes, and the base of the FTDI drivers, which finds its device among the connected ones by
// description, offers it as a numbered entry in the dialog, opens it at the start of a run and
// closes it at the end. The drivers do their own framing on the open handle.

#include "drivers/serial/driverhelpers.h"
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
    // The rest are bound but called by no driver.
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

inline constexpr uint32_t ListNumberOnly = 0x80000000u;
inline constexpr uint32_t ListByIndexDescription = 0x40000002u;
inline constexpr int DescriptionSize = 64;
// More devices than this are not listed: the count comes from outside.
inline constexpr int32_t MaxDevices = 127;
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

    QString DeviceNameFilterString;
    ftdi::Handle DeviceHandle = nullptr;
    // The device row's items while the dialog is open.
    QStringList GeraeteItems;
    TBibliothekZeile BibliothekZeile;
};
