#pragma once
// The base of every driver of a USB device of the HID class: the list of present devices (entry
// 0 "Kein"), the device the driver wants (vendor and product id and its rank among equal
// devices), opening it at the start of a run and closing it at the end. Drivers that open the
// same path share one open device, held by count: the last one closes it. A device that goes
// away during a run is let go and reported once; the driver looks for the same vendor and
// product id and rank at most every 2000 ms and hands the device to its ports again. A device
// that comes back may have been powered anew: it gets its whole state again, as at a run's
// start (THIDPort::ZustandSenden, then the driver's GeraetWieder).

#include "hardware/geraetesuche.h"
#include "hardware/iointerface.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class HidDevice;
}

// One open device path. Reads, writes and feature reports of a device that has gone away give
// -1, and from the first failure on it counts as gone: its path is free for a fresh open. One
// thread may read while another writes (a reader thread beside the pass); the device itself is
// let go only with this object.
class THIDGeraet {
public:
    THIDGeraet(QByteArray Pfad, std::unique_ptr<platform::HidDevice> Device);
    ~THIDGeraet();
    THIDGeraet(const THIDGeraet&) = delete;
    THIDGeraet& operator=(const THIDGeraet&) = delete;

    const QByteArray& Pfad() const { return fPfad; }
    bool Getrennt() const { return fWeg.load(std::memory_order_acquire); }
    // One input report (report number first), waiting at most `WarteMs`: bytes, 0 or -1.
    int Lesen(uint8_t* Daten, int Groesse, int WarteMs = 0);
    int Schreiben(const uint8_t* Daten, int Groesse);
    int FeatureSenden(const uint8_t* Daten, int Groesse);
    // Drops the input reports waiting now (at most 1000); a stop ends it between two reads
    // (TPassRahmen::SchleifeGehtWeiter).
    void EingangLeeren();

private:
    void weg();
    QByteArray fPfad;
    std::unique_ptr<platform::HidDevice> fDevice;
    std::atomic<bool> fWeg{false};
};

// The device handle ports and protocol objects get: the driver's open device, or nullptr (the
// invalid handle). Only the driver holds the device; it takes the handle back before letting go.
using THIDHandle = THIDGeraet*;

// Open device paths of the process (the shared table), for tests and the resource view.
int HIDOffeneGeraete();

class TDeviceInfo {
public:
    uint16_t VendorID = 0;
    uint16_t ProductID = 0;
    QByteArray Driver; // the device path; empty for entry 0
    QString Name;
    uint16_t DeviceIndex = 0; // rank among present devices of these ids, from 1; 0 = none
    // Everything but DeviceIndex.
    void assign(const TDeviceInfo& Quelle);
};

class THIDPort : public TIOPort {
public:
    QString ClassName() const override { return QStringLiteral("THIDPort"); }
    THIDHandle HUSB() const { return fHUSB; }
    virtual void SetUSBHandle(THIDHandle Handle) { fHUSB = Handle; }
    // What the device gets at a run's start and again when it comes back in the run: its
    // settings and directions, and every output as unknown, so the next step sends it.
    virtual void ZustandSenden() {}

protected:
    THIDHandle fHUSB = nullptr;
};

class THIDInterface : public TIOInterface {
public:
    THIDInterface();
    ~THIDInterface() override;

    THIDHandle HUSB() const { return fGeraet.get(); }

    // The list anew: entry 0 "Kein" / "None" / "Aucun", then every present HID interface whose
    // ids pass the filter (0 lets any pass; the filter 1B67:000A also keeps product id 4).
    static void FillInList(std::vector<TDeviceInfo>& Liste, uint16_t VendorID, uint16_t ProductID);
    // The index in DeviceList of the wanted device (its DeviceIndex-th entry with its ids); 0
    // when absent or when DeviceIndex is 0.
    uint16_t FindDevice(const TDeviceInfo& D) const;
    // Opens the path, or shares it when another driver has it open; nothing when a device is open.
    void OpenDriver(const QByteArray& Pfad);
    void CloseDriver();
    // The dialog's row `Zeile` of DeviceList becomes the wanted device, with its rank among the
    // entries of its ids.
    void WunschAusZeile(int32_t Zeile);
    // The dialog's device rows: DeviceList anew for the ids, the names of its entries and the
    // row of the wanted device.
    void GeraeteZeilen(uint16_t VendorID, uint16_t ProductID, QStringList& Namen, int32_t& Zeile);
    // The driver record with the wanted device: its rank as the base address, then its ids as
    // two raw 16-bit words, low byte first.
    void GeraeteSatzSchreiben(TWriter& w);
    void GeraeteSatzLesen(TReader& r);

    void MachEsJetzt() override;
    void reset() override { TIOInterface::reset(); }
    void SimPrepare() override;
    void SimStart() override;
    void SimStop() override;
    void getResources() override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;

    std::vector<TDeviceInfo> DeviceList;
    TDeviceInfo WantedDevice;
    // Windows' overlapped, shared opening; kept for the drivers that set it. hidraw nodes are
    // always opened for shared plain I/O.
    bool Overlapped = true;
    // Why the wanted device is not open in this run (empty while open or when none is wanted).
    QString NichtOffen;

protected:
    // The device went away during the run; the ports have the invalid handle again.
    virtual void GeraetGetrennt() {}
    // The device is open again during the run, the ports have its handle and their state again
    // (ZustandSenden): what the driver itself gives it anew.
    virtual void GeraetWieder() {}
    // The open device in the ports (nullptr: none).
    void HandleVerteilen();
    // The wanted device from a fresh list, opened; false when it is not there.
    bool WunschGeraetOeffnen();

private:
    void suchen();
    void zustandSenden(); // every port's ZustandSenden
    QString geraetText() const;
    // The log's line when `geraet` does not open, and why, in the user's language.
    QString nichtOffenZeile(const QString& geraet, const QString& grund) const;

    std::shared_ptr<THIDGeraet> fGeraet;
    // A wanted device missing at the start or unplugged: reported once per run, looked for.
    TGeraeteSuche fSuche;
};
