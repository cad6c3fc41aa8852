#pragma once
// USB devices reached by vendor control transfers on endpoint 0 (boards with their own
// firmware, such as EZ-USB controllers): the list of present devices, opening one, and
// control-in / control-out requests. The real side is libusb; tests install a fake backend that
// emulates the board.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct UsbDeviceInfo {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint8_t bus = 0;
    uint8_t address = 0;
};

// One open device; the destructor closes it. Use from one thread at a time.
class UsbLink {
public:
    virtual ~UsbLink() = default;
    // A vendor request to the device (data stage host to device): bytes sent, or -1 when the
    // device is gone or refused it.
    virtual int controlOut(uint8_t request, uint16_t value, uint16_t index, const uint8_t* data, int size,
                           int timeoutMs) = 0;
    // A vendor request from the device (data stage device to host): bytes received, or -1.
    virtual int controlIn(uint8_t request, uint16_t value, uint16_t index, uint8_t* data, int size,
                          int timeoutMs) = 0;
};

class UsbBackend {
public:
    virtual ~UsbBackend() = default;
    // The present devices, ordered by bus and address (a stable order while nothing is plugged).
    virtual std::vector<UsbDeviceInfo> list() = 0;
    // The device, or nullptr with the reason in `error`.
    virtual std::unique_ptr<UsbLink> open(const UsbDeviceInfo& device, QString& error) = 0;
};

// Installs a backend (nullptr: libusb). Not owned.
void setUsbBackend(UsbBackend* backend);
UsbBackend& usbBackend();

// A vendor/product id list as written in settings: "0547:2131; 04B4:8613" (hexadecimal pairs,
// separated by ";" or ","). Malformed entries are skipped.
std::vector<std::pair<uint16_t, uint16_t>> parseUsbIdList(const QString& text);

} // namespace platform
