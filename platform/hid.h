#pragma once
// USB devices of the HID class: the list of present devices, opening one by its path, reading
// input reports with a time-out, writing output reports and sending feature reports. The real
// side is hidapi on the kernel's hidraw nodes; tests install a stand-in that replays scripted
// reports. Reports always carry their report number as byte 0 (0 for a device without numbered
// reports), whatever the backend gives.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct HidDeviceInfo {
    QByteArray path; // what open() takes
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    QString product;      // the device's product string
    QString description;  // maker and node, as the system names them
};

// One open device; the destructor closes it. Use from one thread at a time.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    // One input report into `data` (at most `size` bytes, report number first), waiting at most
    // `timeoutMs` (0: only what has arrived). Bytes read, 0 when none came, -1 when the device
    // is gone or failed.
    virtual int read(uint8_t* data, int size, int timeoutMs) = 0;
    // An output report, report number first: bytes written, or -1.
    virtual int write(const uint8_t* data, int size) = 0;
    // A feature report, report number first: bytes sent, or -1.
    virtual int sendFeatureReport(const uint8_t* data, int size) = 0;
};

class HidBackend {
public:
    virtual ~HidBackend() = default;
    // The present HID interfaces in the system's order.
    virtual std::vector<HidDeviceInfo> enumerate() = 0;
    // The device at `path`, or nullptr with the reason in `error`.
    virtual std::unique_ptr<HidDevice> open(const QByteArray& path, QString& error) = 0;
};

// Installs a backend (nullptr: hidapi on hidraw). Not owned.
void setHidBackend(HidBackend* backend);
HidBackend& hidBackend();

// Whether a HID report descriptor declares report numbers (a Report ID item): only then does
// the kernel hand reports over with their number in front.
bool hidDescriptorHasReportIds(const QByteArray& descriptor);

} // namespace platform
