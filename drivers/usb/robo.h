#pragma once
// The fischertechnik ROBO Interface (with up to three extensions) through its maker's library.
// The library exchanges a transfer area with the interface in the background; the driver only
// copies bytes in and out of that area during a run and calls the library at start and stop.
//
// What the library must export (C calling convention, handles pointer-sized):
//   uint32_t InitFtLib(); uint32_t InitFtUsbDeviceList();
//   uint32_t GetAnzFtUsbDevice() or GetNumFtUsbDevice();     number of interfaces found
//   uintptr_t GetFtUsbDeviceHandle(uint8_t index);          0-based
//   const char* GetFtLongNameStrg(uintptr_t handle);
//   uint32_t OpenFtUsbDevice(uintptr_t handle);             0: opened
//   uint32_t SetFtDistanceSensorMode or SetDistanceSensorMode(uintptr_t handle, uint32_t mode,
//            uint32_t tol1, uint32_t tol2, uint32_t level1, uint32_t level2, uint32_t rep1, uint32_t rep2);
//   uint32_t StartFtTransferArea(uintptr_t handle, void* notify);  0: started
//   void* GetFtTransferAreaAddress(uintptr_t handle);       at least 112 bytes, 2-byte aligned
//   uint32_t StopFtTransferArea(uintptr_t handle); uint32_t CloseFtDevice(uintptr_t handle);
// Only one name of each pair needs to exist; without a device count the device row lists none,
// without a distance sensor entry the start leaves the mode as it is.

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"
#include "platform/vendorlib.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

enum TFtLibEintrag : int {
    ftInitFtLib,
    ftInitFtUsbDeviceList,
    ftGetFtUsbDeviceHandle,
    ftGetFtLongNameStrg,
    ftOpenFtUsbDevice,
    ftStartFtTransferArea,
    ftGetFtTransferAreaAddress,
    ftStopFtTransferArea,
    ftCloseFtDevice,
    ftEintragAnzahl
};

namespace ftlib {
using Init = uint32_t (*)();
using Anzahl = uint32_t (*)();
using Handle = uintptr_t (*)(uint8_t index);
using Name = const char* (*)(uintptr_t handle);
using Aufruf = uint32_t (*)(uintptr_t handle);
using Abstand = uint32_t (*)(uintptr_t handle, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using Start = uint32_t (*)(uintptr_t handle, void* notify);
using Bereich = void* (*)(uintptr_t handle);
} // namespace ftlib

inline constexpr const char* FtLibName = "libftlib.so";
inline constexpr int FtTransferGroesse = 112; // bytes of the area the driver touches

// Loaded on first use and kept until the program ends.
platform::VendorLibrary& FtLibBibliothek();
bool LoadFtLibLibrary();

class TRoboInterface;

// One port of the interface; what it does is its row of the port table.
class TRoboInterfacePort : public TIOPort {
public:
    struct Art;
    TRoboInterfacePort(const Art& art);
    QString ClassName() const override;
    void SimStart() override;
    void MachEsJetzt() override;

    // The transfer area while the run uses it, else null.
    uint8_t* TransferData = nullptr;

private:
    const Art& fArt;
    // Inputs: the bytes or words last taken (unknown at a start); outputs: raised by any pin of
    // the port that may have changed, so an idle step copies nothing.
    std::array<uint32_t, 16> fAlt{};
    bool fGeaendert = true;
};

class TRoboInterface : public TIOInterface {
public:
    TRoboInterface();
    ~TRoboInterface() override;
    QString Praefix() override { return QStringLiteral("ROBO Interface-"); }
    QString BiboName() override { return QStringLiteral("ft\rROBO Interface"); }
    QString Beschriftung() override { return QStringLiteral("fischertechnik"); }
    void getKonfigData() override;
    void setKonfigData() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    void SetBasisAdresse() override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    void GetRequiredExtFiles(QStringList& FilesRequired) override;
    bool CheckDLL();

    // The run uses the transfer area (opened and started at this run's start).
    bool isOpen() const { return fOffen; }

    uintptr_t DevHandle = 0;
    uint8_t* TransferData = nullptr;
    std::unique_ptr<QStringList> DevStrings; // the device row's items, made once
    TBibliothekZeile BibliothekZeile;

private:
    void nichtGeoeffnet(const QString& warum);
    bool fOffen = false;
};
