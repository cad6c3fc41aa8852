#pragma once
// Silicon Labs' CP2110 USB-HID-to-UART bridge through the maker's HID-to-UART library: the
// binding, and the base of the drivers of instruments that carry the chip. The base lists the
// chips of one vendor/product id whose product string matches a filter, offers them as numbered
// entries in the dialog, opens the chosen one at the start of a run and closes it at the end. A
// chip that is absent at the start, or fails a call during the run, is looked for again at most
// every 2 s while the run goes on. That it fails, and that it answers again once a call on the
// reopened chip went through, is said once per change (a line in the log, the device's notice):
// a chip that opens but fails at once is still the same outage.

#include "drivers/serial/driverhelpers.h"
#include "hardware/geraetesuche.h"
#include "hardware/iointerface.h"
#include "platform/vendorlib.h"

#include <QStringList>
#include <cstdint>

// Slots of the binding, in the order they are looked up.
enum THidUartEintrag : int {
    huGetNumDevices,
    huGetString,
    huOpen,
    huClose,
    huFlushBuffers,
    huSetUartConfig,
    huSetTimeouts,
    huWrite,
    huRead,
    hidUartEintragAnzahl
};

// The entries' shapes; a status of 0 is success.
namespace hiduart {
using Device = void*;
using Status = int32_t;
using GetNumDevices = Status (*)(uint32_t* count, uint16_t vid, uint16_t pid);
using GetString = Status (*)(uint32_t index, uint16_t vid, uint16_t pid, char* buffer, uint32_t option);
using Open = Status (*)(Device* device, uint32_t index, uint16_t vid, uint16_t pid);
using Close = Status (*)(Device device);
using FlushBuffers = Status (*)(Device device, int32_t transmit, int32_t receive);
using SetUartConfig = Status (*)(Device device, uint32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits,
                                 uint8_t flowControl);
using SetTimeouts = Status (*)(Device device, uint32_t readMs, uint32_t writeMs);
using Write = Status (*)(Device device, const uint8_t* buffer, uint32_t count, uint32_t* written);
using Read = Status (*)(Device device, uint8_t* buffer, uint32_t wanted, uint32_t* read);

inline constexpr uint32_t ProductString = 6;
// The library's string buffers hold this many bytes.
inline constexpr int StringSize = 260;
// A read that returned fewer bytes than asked for within its time-out: what arrived is valid.
inline constexpr Status ReadTimedOut = 0x12;
// More chips than this are not listed: the count comes from outside.
inline constexpr uint32_t MaxDevices = 127;
} // namespace hiduart

inline constexpr const char* HidUartLibName = "libslabhidtouart.so";

platform::VendorLibrary& HidUartBibliothek();
bool LoadHidUartLibrary();
bool HidUartLoaded();
// At the program's end (every binding is freed there by the main window).
void UnloadHidUartLibrary();
template <typename Fn>
Fn HidUartEntry(THidUartEintrag e)
{
    return HidUartBibliothek().entry<Fn>(e);
}

// The chips of the last count and their product strings in enumeration order.
extern uint32_t HidUartDeviceCount;
extern QStringList HidUartDeviceStrings;

class THIDUARTPort : public TIOPort {
public:
    QString ClassName() const override { return QStringLiteral("THIDUARTPort"); }
};

class THIDUARTDevice : public TIOInterface {
public:
    THIDUARTDevice();
    QString Praefix() override { return QStringLiteral("HUART"); }
    QString BiboName() override { return QStringLiteral("HIDUART"); }
    QString Beschriftung() override { return BiboName(); }
    void GetRequiredExtFiles(QStringList& FilesRequired) override;

    // The library is there; shows the driver-required message with the driver's name otherwise.
    bool CheckDLL();
    void CountHidUartDevices();
    bool DeviceNameFilter(const QString& name) const;
    // The enumeration index of the chosen chip (BasisAdresse, 1-based among the matching), or -1.
    int32_t GetDeviceIndex();

    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    // The driver record, then the vendor and product id.
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    QString DeviceNameFilterString = QStringLiteral("CP2110 HID USB-to-UART Bridge");
    hiduart::Device DeviceHandle = nullptr;
    uint16_t theVID = 0x10C4;
    uint16_t thePID = 0xEA80;
    bool isOpen = false;
    // The device row's items while the dialog is open.
    QStringList GeraeteItems;
    TBibliothekZeile BibliothekZeile;

protected:
    // A call on the open chip failed: closed, reported once per outage, looked for again while
    // running.
    void GeraetVerloren();
    // A call on the open chip went through: after an outage, reported that it is back.
    void GeraetAntwortet()
    {
        if (fAusfall) [[unlikely]]
            wiederDa();
    }
    // The chip is open (at the start or again during the run): the subclass sets it up.
    virtual void GeraetOffen() {}
    // The chip went away during the run, or was not there at the start.
    virtual void GeraetWeg() {}

private:
    bool oeffnen();
    void wiederDa();
    QString geraet() const { return QStringLiteral("#%1").arg(BasisAdresse); }
    TGeraeteSuche fSuche; // a chip chosen but not open is looked for every 2 s
    bool fAusfall = false; // missing or failing, and no call has gone through since
};
