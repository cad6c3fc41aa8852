#pragma once
// Meilhaus cards through the ME-iDS library: the user picks a device and one of its sub-devices
// (analog out or in, digital I/O, out or in, counter); the driver's one port gets a pin per
// channel, every channel is configured at the run start and single values are exchanged in each
// step. The library is the maker's Linux iDS library, by default "libMEiDS.so" in the library
// folder (any other file through the library settings or the dialog's row).

#include "drivers/daq/daqfehler.h"
#include "drivers/serial/driverhelpers.h"
#include "hardware/iointerface.h"
#include "platform/vendorlib.h"

#include <QStringList>
#include <cstdint>
#include <vector>

class TComboProp;
class TPropSheet;

enum TIdsEintrag : int {
    meOpen, meQueryNumberDevices, meQueryNameDevice, meQueryNumberSubdevices, meQuerySubdeviceType,
    meQueryNumberChannels, meQuerySubdeviceCaps, meQueryNumberRanges, meQueryRangeInfo, meQueryInfoDevice,
    meIOSingleConfig, meIOSingle, meIOResetSubdevice, meUtilityPhysicalToDigital, meUtilityDigitalToPhysical,
    idsEintragAnzahl
};

// The shapes of the entries; each returns 0 on success, else the library's error code.
namespace ids {
// One request of meIOSingle: eight 32-bit fields.
struct Request {
    int32_t device, subdevice, channel, direction, value, timeout, flags, error;
};
using Open = int32_t (*)(int32_t flags);
using NumberDevices = int32_t (*)(int32_t* count);
using NameDevice = int32_t (*)(int32_t device, char* name, int32_t size);
using NumberSubdevices = int32_t (*)(int32_t device, int32_t* count);
using SubdeviceType = int32_t (*)(int32_t device, int32_t subdevice, int32_t* type, int32_t* subtype);
using NumberChannels = int32_t (*)(int32_t device, int32_t subdevice, int32_t* count);
using SubdeviceCaps = int32_t (*)(int32_t device, int32_t subdevice, int32_t* caps);
using NumberRanges = int32_t (*)(int32_t device, int32_t subdevice, int32_t unit, int32_t* count);
using RangeInfo = int32_t (*)(int32_t device, int32_t subdevice, int32_t range, int32_t* unit, double* min,
                              double* max, int32_t* maxData);
using InfoDevice = int32_t (*)(int32_t device, int32_t* vendorId, int32_t* deviceId, int32_t* serialNo,
                               int32_t* busType, int32_t* busNo, int32_t* devNo, int32_t* funcNo, int32_t* plugged);
using SingleConfig = int32_t (*)(int32_t device, int32_t subdevice, int32_t channel, int32_t config, int32_t ref,
                                 int32_t trigChan, int32_t trigType, int32_t trigEdge, int32_t flags);
using Single = int32_t (*)(Request* list, int32_t count, int32_t flags);
using ResetSubdevice = int32_t (*)(int32_t device, int32_t subdevice, int32_t flags);
using PhysicalToDigital = int32_t (*)(double min, double max, int32_t maxData, double physical, int32_t* digital);
using DigitalToPhysical = int32_t (*)(double min, double max, int32_t maxData, int32_t digital, int32_t modType,
                                      double refValue, double* physical);

inline constexpr int32_t AO = 0x180001, AI = 0x180002, DIO = 0x180003, DO = 0x180004, DI = 0x180005, CTR = 0x180006,
                         EXT_IRQ = 0x180007;
inline constexpr int32_t Ctr8254 = 0x190003;
inline constexpr int32_t CapsDir1 = 0x1, CapsDir8 = 0x2, CapsDir16 = 0x4, CapsDir32 = 0x8, CapsSinkSource = 0x10;
inline constexpr int32_t CapsClkPrevious = 0x1, CapsClk1MHz = 0x2, CapsClk10MHz = 0x4, CapsClkExternal = 0x8;
inline constexpr int32_t ClkPrevious = 0x40001, Clk1MHz = 0x40002, Clk10MHz = 0x40003, ClkExternal = 0x40004;
inline constexpr int32_t RefSingleEnded = 0x50001, RefDifferential = 0x50002, RefOutput = 0x60001;
inline constexpr int32_t TrigChanDefault = 0x70001, TrigTypeSw = 0x80001;
inline constexpr int32_t CfgInput = 0xd0001, CfgOutput = 0xd0002, CfgHighZ = 0xd0003, CfgSink = 0xd0004,
                         CfgSource = 0xd0005, CfgCounterMode0 = 0xe0001;
inline constexpr int32_t DirInput = 0xf0001, DirOutput = 0xf0002;
inline constexpr int32_t UnitVolt = 0x170001, UnitAmpere = 0x170002, UnitAny = 0x170003;
inline constexpr int32_t BusPci = 0x1a0001, BusUsb = 0x1a0002;
// Requests that fit one call of meIOSingle.
inline constexpr int MaxRequests = 32;
// What the lists and ports take at most of the library's counts.
inline constexpr int MaxDevices = 64, MaxSubdevices = 64, MaxChannels = 256, MaxRanges = 64;
} // namespace ids

inline constexpr const char* IdsLibName = "libMEiDS.so";

platform::VendorLibrary& IdsBibliothek();
// Binds the library and opens it (meOpen) once per load; true while bound.
bool LoadIdsLibrary();

template <typename Fn>
Fn IdsEntry(TIdsEintrag e)
{
    return IdsBibliothek().entry<Fn>(e);
}

class TIDSPort : public TIOPort {
public:
    TIDSPort();
    QString ClassName() const override { return QStringLiteral("TIDSPort"); }
    // A digital I/O sub-device's lines take the directions its dialog sets.
    bool RichtungWaehlbar(const TPin&) const override { return SubDeviceType == ids::DIO; }
    // The pins of the sub-device type, n of them (at most ids::MaxChannels), all 0 .. 5.
    void SetNumChannels(int n);
    void PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const override;

    int32_t SubDeviceType = 0;
};

class TIDSInterface : public TIOInterface {
public:
    // The counter's pins.
    enum : int { CW, CR, LD, RST };

    TIDSInterface();
    QString Praefix() override { return QStringLiteral("IDS"); }
    QString Beschriftung() override { return QStringLiteral("IDS"); }
    QString BiboName() override;

    bool CheckDLL();
    int DoKonfigDlg() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void SimStart() override;
    void MachEsJetzt() override;
    void GetRequiredExtFiles(QStringList& FilesRequired) override;

    // The dialog's handlers and helpers.
    void FillSubDeviceCombo();
    void FillSubDeviceOptions();
    void OnDeviceComboChange();
    void OnSubDeviceComboChange();
    void OnCounterSourceComboChange();
    void PinConfigClick(TPin* pin);
    // Configures every channel of the chosen sub-device in the library; a channel whose
    // configuration is refused stays out of the run's exchange.
    void SetChannelKonfig();

    // The device list: "NONE", then "DEVICE n: name".
    QStringList DeviceList() const;
    // Width of a direction group of a digital I/O sub-device from its capability bits: 1, 8,
    // 16, 32, or 0 without any.
    static int DirBreite(int32_t caps);
    // A range text: "min unit ... max unit".
    static QString RangeText(int32_t unit, double min, double max);

    TIDSPort* IDS_Port = nullptr;
    int32_t DeviceNo = 0;
    int32_t SubDeviceNo = 0;
    int32_t Dir0Int = 0, Dir1Int = 0, Dir2Int = 0, Dir3Int = 0;
    int32_t SinkSourceInt = 0;
    int32_t CounterMode = 0;
    int32_t CounterSource = ids::ClkExternal;
    int32_t CounterSourceIndex = 0;
    int32_t TriggerInt = 0, TriggChannel = 0, TriggType = 0, Triggedge = 0, ConfigFlags = 0, IOFlags = 0;
    int32_t BusType = 0;

    TComboProp* DeviceCombo = nullptr;
    TComboProp* SubDeviceCombo = nullptr;
    TComboProp* CounterSourceCombo = nullptr;
    TComboProp* Dir0Prop = nullptr;
    TComboProp* Dir1Prop = nullptr;
    TComboProp* Dir2Prop = nullptr;
    TComboProp* Dir3Prop = nullptr;
    TComboProp* SinkSourceProp = nullptr;
    TComboProp* CounterModeProp = nullptr;

    TDaqFehler Fehler;
    TBibliothekZeile BibliothekZeile;
    // Per pin: whether it takes part in this run (configured, within the sub-device).
    std::vector<uint8_t> Aktiv;

private:
    int32_t d() const { return DeviceNo - 1; }
    bool ok(int32_t code, const char* eintrag);
    // Range r of the sub-device into the pin's limits and largest raw value; false when the
    // library has no such range.
    bool RangeLesen(TPin& p, int32_t r);
    void ZeilenVergessen();
    void PortNameSetzen(int32_t typ);
    void MachCounter();
    void LoadCounter(uint16_t v);
    // One meIOSingle call; false when it or a request failed (reported).
    bool Senden(ids::Request* list, int count);
    void Eingang(TPin& p, const ids::Request& r);

    std::vector<ids::Request> fRequests; // one per pin, sized at the start
    std::vector<TPin*> fRequestPins;
    bool fRstAlt = true, fLdAlt = true;
    int32_t fCaps = 0;
};
