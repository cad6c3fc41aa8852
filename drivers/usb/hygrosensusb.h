#pragma once
// B+B HygroSens USB boards through their makers' libraries: the relay card (8 relays, 8 inputs;
// libusb8io.so), IN32-OUT32 (32 outputs, 32 inputs; libusb32io.so) and OUT8-IN8-AD4-DA (8
// outputs, 8 inputs, 4 analog inputs on a PCF8591 converter, 1 analog output; libusb8ioadd.so).
// A board sits in a device slot 0..31 of its library and is chosen by the card number 0..31 set
// on it: before a run the driver opens every slot, and the slot whose OpenDevice answers the
// board type's id plus the card number is the one. Every transfer runs at most every 100 ms.
//
// What a library for them must export (C calling convention, 32-bit int arguments):
//   int OpenDevice(int slot, const char* deviceClass /* "EZUSB" */, int, int)  card id in the low word
//   int CloseDevice(int slot);  int SetDeviceEnabled(int slot, int enabled);
//   int SetDeviceDisabled(int slot);  int GetDeviceError(int slot)  0 while the slot works
//   libusb8io.so, libusb8ioadd.so: int PB_ReadByte(int slot, int outputs)  the input byte
//   libusb32io.so: int PB_WriteBlockInc(int slot, int address, const unsigned char* data, int n)
//                  int PB_ReadBlockInc(int slot, int address, unsigned char* data, int n)
//   libusb8ioadd.so: int I2C_WriteBlock(int slot, int i2cAddress, const unsigned char* data, int n)
//                    int I2C_ReadBlock(int slot, int i2cAddress, unsigned char* data, int n)
// A transfer counts as failed when GetDeviceError answers other than 0 after it: the driver
// reports it once, keeps its inputs and transfers nothing more in that run.

#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"
#include "platform/vendorlib.h"

#include <cstdint>

// Slots of the three bindings; each library has the common entries and its own.
enum THygroSensEintrag : int {
    hsOpenDevice,
    hsCloseDevice,
    hsSetDeviceEnabled,
    hsSetDeviceDisabled,
    hsGetDeviceError,
    hsTransfer1, // PB_ReadByte, or PB_WriteBlockInc
    hsTransfer2, // PB_ReadBlockInc, or I2C_ReadBlock
    hsTransfer3, // I2C_WriteBlock
};

namespace hygrosens {
using OpenDevice = int32_t (*)(int32_t slot, const char* deviceClass, int32_t, int32_t);
using Slot = int32_t (*)(int32_t slot);
using SetDeviceEnabled = int32_t (*)(int32_t slot, int32_t enabled);
using ReadByte = int32_t (*)(int32_t slot, int32_t outputs);
using Block = int32_t (*)(int32_t slot, int32_t address, uint8_t* data, int32_t count);
} // namespace hygrosens

inline constexpr const char* Usb8ioLibName = "libusb8io.so";
inline constexpr const char* Usb32ioLibName = "libusb32io.so";
inline constexpr const char* Usb8ioAddLibName = "libusb8ioadd.so";

platform::VendorLibrary& Usb8ioBibliothek();
platform::VendorLibrary& Usb32ioBibliothek();
platform::VendorLibrary& Usb8ioAddBibliothek();
bool LoadUsb8ioLibrary();
bool LoadUsb32ioLibrary();
bool LoadUsb8ioAddLibrary();
void UnloadUsb8ioLibrary();
void UnloadUsb32ioLibrary();

// The slot that holds card `karte` of the type whose ids start at `idBasis` (0x100, 0x200,
// 0x400), or 255. Every slot opened is closed again.
uint8_t HygroSensKarteSuchen(const platform::VendorLibrary& lib, uint8_t karte, uint16_t idBasis);

// Analog input modes of the OUT8-IN8-AD4-DA.
enum TADInputMode : int32_t { AD4SE = 0, AD3DIFF = 1, AD2SE2DIFF = 2, AD2DIFF = 3 };

class THygroSensUsb;

// One port of a board; what it does is its row of the board's port table.
class THygroSensPort : public TIOPort {
public:
    struct Art;
    THygroSensPort(THygroSensUsb& treiber, const Art& art);
    QString ClassName() const override;
    void MachEsJetzt() override;
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;
    // The analog input port: its pins for mode m (none outside 0..3).
    void setADInputMode(int32_t m);

    uint64_t AltZeit = 0;       // time of the last transfer (ms)
    TADInputMode fADInputMode = AD4SE;
    uint8_t ConfigByte = 0x44;  // the converter's control byte (analog input port)

private:
    bool faellig();

    THygroSensUsb& fTreiber;
    const Art& fArt;
};

// What the three boards share: binding, card search, card number row, reports.
class THygroSensUsb : public TIOInterface {
public:
    struct Modell;
    QString Praefix() override;
    QString BiboName() override;
    QString Beschriftung() override;
    void GetRequiredExtFiles(QStringList& FilesRequired) override;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;
    void SimPrepare() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;

    platform::VendorLibrary& Bibliothek() const;
    // The slot of the card in this run; 255 when not found (the driver is then inactive).
    uint8_t DeviceNumber = 255;
    // The input byte returned by the output port's last transfer (relay card, 8841).
    uint8_t InputByte = 0;
    // Checks the library's error state after a transfer; false (reported once) when it failed.
    bool Pruefen();
    bool Aktiv() const { return DeviceNumber != 255 && !fVerloren; }
    THygroSensPort* AnalogEingang() const { return fAnalogEin; }
    TBibliothekZeile BibliothekZeile;

protected:
    explicit THygroSensUsb(const Modell& m);
    const Modell& fModell;
    THygroSensPort* fAnalogEin = nullptr;
    size_t fAktiverPort = 0;
    bool fVerloren = false;
    bool fBibliothekFehlt = false;
};

class THT_USB_REL : public THygroSensUsb {
public:
    THT_USB_REL();
};

class THT_USB_32In32Out : public THygroSensUsb {
public:
    THT_USB_32In32Out();
};

class THT_USB_8841 : public THygroSensUsb {
public:
    THT_USB_8841();
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    // The mode row changed while the dialog is open: the pin list follows it.
    void InputModeChange(int32_t m);
    int32_t ModeInt = 0;
};
