/*
 * Lists USB devices, opens one and sends it vendor control requests, all through a single libusb
 * context created on first use. list() returns plain numbers, not libusb pointers; open() searches
 * a fresh device list for them and wraps the handle in a LibusbLink. usbBackend() decides whether
 * callers get this implementation or an installed one.
 */
#include "platform/usblink.h"

#include "platform/systemgrund.h"

#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <libusb.h>
#include <mutex>

namespace platform {

namespace {

// libusb's reasons are English words: the common ones are said through the system's reasons.
QString usbGrund(int rc)
{
    int nummer = 0;
    switch (rc) {
    case LIBUSB_ERROR_ACCESS: nummer = EACCES; break;
    case LIBUSB_ERROR_NO_DEVICE: nummer = ENODEV; break;
    case LIBUSB_ERROR_NOT_FOUND: nummer = ENOENT; break;
    case LIBUSB_ERROR_BUSY: nummer = EBUSY; break;
    case LIBUSB_ERROR_IO: nummer = EIO; break;
    default: break;
    }
    // A code without a case stays negative, so systemGrund finds no row and prints the number: a
    // timeout (-7) gives "Das USB-Gerät meldet den Fehler -7.", translated.
    return systemGrund(nummer ? nummer : rc, "Das USB-Gerät meldet den Fehler %1.");
}

constexpr uint8_t usbVendorOut = uint8_t(LIBUSB_ENDPOINT_OUT) | uint8_t(LIBUSB_REQUEST_TYPE_VENDOR) | uint8_t(LIBUSB_RECIPIENT_DEVICE);
constexpr uint8_t usbVendorIn = uint8_t(LIBUSB_ENDPOINT_IN) | uint8_t(LIBUSB_REQUEST_TYPE_VENDOR) | uint8_t(LIBUSB_RECIPIENT_DEVICE);

// One context for the program; null when libusb cannot start (no usbfs in a container).
libusb_context* libusbKontext()
{
    static std::once_flag einmal;
    static libusb_context* ctx = nullptr;
    // Runs once even when several threads ask at the same time. A failed start is not tried again:
    // ctx stays null for the rest of the run.
    std::call_once(einmal, [] {
        if (libusb_init(&ctx) != 0)
            ctx = nullptr;
    });
    return ctx;
}

// Folds libusb's error codes into -1; otherwise the result is the number of bytes transferred,
// which may be less than asked for.
int usbErgebnis(int r) { return r < 0 ? -1 : r; }

// Owns the handle and closes it on destruction.
class LibusbLink final : public UsbLink {
public:
    explicit LibusbLink(libusb_device_handle* h) : h_(h) {}
    ~LibusbLink() override { libusb_close(h_); }

    // size must lie in 0..65535, because the length field of a control transfer has 16 bits. A
    // timeoutMs of 0 waits without limit.
    int controlOut(uint8_t request, uint16_t value, uint16_t index, const uint8_t* data, int size,
                   int timeoutMs) override
    {
        // libusb takes a non-const buffer for both directions; it does not write an out stage.
        return usbErgebnis(libusb_control_transfer(h_, usbVendorOut, request, value, index, const_cast<uint8_t*>(data),
                                                uint16_t(size), unsigned(timeoutMs)));
    }
    int controlIn(uint8_t request, uint16_t value, uint16_t index, uint8_t* data, int size, int timeoutMs) override
    {
        return usbErgebnis(
            libusb_control_transfer(h_, usbVendorIn, request, value, index, data, uint16_t(size), unsigned(timeoutMs)));
    }

private:
    libusb_device_handle* h_;
};

class LibusbBackend final : public UsbBackend {
public:
    std::vector<UsbDeviceInfo> list() override
    {
        std::vector<UsbDeviceInfo> r;
        libusb_context* ctx = libusbKontext();
        if (!ctx)
            return r;
        libusb_device** devs = nullptr;
        // On failure n is negative and devs stays null: the loop does not run and the result is an
        // empty list.
        const ssize_t n = libusb_get_device_list(ctx, &devs);
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor d{};
            if (libusb_get_device_descriptor(devs[i], &d) != 0)
                continue;
            r.push_back({d.idVendor, d.idProduct, libusb_get_bus_number(devs[i]), libusb_get_device_address(devs[i])});
        }
        if (devs)
            libusb_free_device_list(devs, 1);
        // Gives a fixed order whatever libusb's own is: bus/address 2/1, 1/5, 1/3 become 1/3, 1/5,
        // 2/1.
        std::sort(r.begin(), r.end(), [](const UsbDeviceInfo& a, const UsbDeviceInfo& b) {
            return a.bus != b.bus ? a.bus < b.bus : a.address < b.address;
        });
        return r;
    }

    std::unique_ptr<UsbLink> open(const UsbDeviceInfo& device, QString& error) override
    {
        libusb_context* ctx = libusbKontext();
        if (!ctx) {
            error = QStringLiteral("libusb cannot start (no USB device access on this system)");
            return nullptr;
        }
        libusb_device** devs = nullptr;
        const ssize_t n = libusb_get_device_list(ctx, &devs);
        libusb_device_handle* h = nullptr;
        // Stands when no device matches; otherwise rc holds the result of the last libusb_open,
        // from which the message is made.
        int rc = LIBUSB_ERROR_NO_DEVICE;
        for (ssize_t i = 0; i < n && !h; ++i) {
            libusb_device_descriptor d{};
            // Bus and address alone are not enough: after a replug another device may have the
            // same address, so the IDs must match too.
            if (libusb_get_bus_number(devs[i]) != device.bus || libusb_get_device_address(devs[i]) != device.address ||
                libusb_get_device_descriptor(devs[i], &d) != 0 || d.idVendor != device.vendorId ||
                d.idProduct != device.productId)
                continue;
            rc = libusb_open(devs[i], &h);
        }
        // Dropping the list's references leaves h valid, as libusb_open took one of its own.
        if (devs)
            libusb_free_device_list(devs, 1);
        if (!h) {
            error = usbGrund(rc);
            return nullptr;
        }
        return std::make_unique<LibusbLink>(h);
    }
};

// Not owned: the backend must live as long as callers may use it. nullptr selects the built-in
// one.
UsbBackend* usbInstalliert = nullptr;

} // namespace

void setUsbBackend(UsbBackend* backend) { usbInstalliert = backend; }

UsbBackend& usbBackend()
{
    static LibusbBackend libusb;
    return usbInstalliert ? *usbInstalliert : libusb;
}

// Entries are hexadecimal vendor:product pairs, separated by commas or semicolons; malformed ones
// are skipped silently. "1234:00ff, 12345:1; x" gives only (0x1234, 0x00ff): 12345 exceeds 0xFFFF
// and x has no colon. Order and duplicates are kept.
std::vector<std::pair<uint16_t, uint16_t>> parseUsbIdList(const QString& text)
{
    std::vector<std::pair<uint16_t, uint16_t>> r;
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char(';'));
    for (const QString& teil : t.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList vp = teil.trimmed().split(QLatin1Char(':'));
        if (vp.size() != 2)
            continue;
        bool ok1 = false, ok2 = false;
        const uint vid = vp[0].trimmed().toUInt(&ok1, 16);
        const uint pid = vp[1].trimmed().toUInt(&ok2, 16);
        if (ok1 && ok2 && vid <= 0xFFFF && pid <= 0xFFFF)
            r.emplace_back(uint16_t(vid), uint16_t(pid));
    }
    return r;
}

} // namespace platform
