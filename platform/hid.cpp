/*
 * Reaches HID devices through hidapi unless another backend has been installed. Callers go through
 * hidBackend(), list the devices and open one by its path; both steps first make sure that hidapi
 * is initialised. On opening, the node's report descriptor in sysfs is scanned for report numbers,
 * and the result stays with the device, whose read() uses it to put the number byte in front where
 * the kernel leaves it out.
 */
#include "platform/hid.h"

#include <QFile>
#include <QFileInfo>
#include <hidapi/hidapi.h>
#include <mutex>

namespace platform {

namespace {

QString vomWide(const wchar_t* s) { return s ? QString::fromWCharArray(s) : QString(); }

bool hidapiBereit()
{
    static std::once_flag einmal;
    static bool bereit = false;
    // Runs once even with several threads calling; a failed start is remembered and not tried
    // again.
    std::call_once(einmal, [] { bereit = hid_init() == 0; });
    return bereit;
}

// hidraw hands reports of a device without report numbers over without the number: the
// descriptor in sysfs tells which kind the node is.
bool nodeHatBerichtsnummern(const QByteArray& path)
{
    const QString node = QFileInfo(QString::fromLocal8Bit(path)).fileName();
    QFile f(QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor").arg(node));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return hidDescriptorHasReportIds(f.read(4096));
}

class HidapiDevice final : public HidDevice {
public:
    HidapiDevice(hid_device* dev, bool nummeriert) : dev_(dev), nummeriert_(nummeriert) {}
    ~HidapiDevice() override { hid_close(dev_); }

    int read(uint8_t* data, int size, int timeoutMs) override
    {
        // A report needs room for its number and at least one byte of data.
        if (size < 2)
            return 0;
        if (nummeriert_)
            return hid_read_timeout(dev_, data, size_t(size), timeoutMs);
        // Without numbers the data goes in from byte 1 behind a 0: an 8-byte report returns 9. A
        // time-out (0) or failure (-1) passes unchanged, or it would look like a report.
        data[0] = 0;
        const int n = hid_read_timeout(dev_, data + 1, size_t(size - 1), timeoutMs);
        return n > 0 ? n + 1 : n;
    }
    int write(const uint8_t* data, int size) override { return hid_write(dev_, data, size_t(size)); }
    int sendFeatureReport(const uint8_t* data, int size) override
    {
        return hid_send_feature_report(dev_, data, size_t(size));
    }

private:
    hid_device* dev_;
    bool nummeriert_;
};

class HidapiBackend final : public HidBackend {
public:
    std::vector<HidDeviceInfo> enumerate() override
    {
        std::vector<HidDeviceInfo> liste;
        if (!hidapiBereit())
            return liste;
        hid_device_info* alle = hid_enumerate(0, 0);
        for (const hid_device_info* d = alle; d; d = d->next) {
            HidDeviceInfo e;
            e.path = QByteArray(d->path ? d->path : "");
            e.vendorId = d->vendor_id;
            e.productId = d->product_id;
            e.product = vomWide(d->product_string);
            const QString maker = vomWide(d->manufacturer_string);
            e.description = maker.isEmpty() ? QString::fromLocal8Bit(e.path)
                                            : maker + QStringLiteral(", ") + QString::fromLocal8Bit(e.path);
            liste.push_back(std::move(e));
        }
        // The list belongs to hidapi; the entries hold their own copies by now.
        hid_free_enumeration(alle);
        return liste;
    }

    std::unique_ptr<HidDevice> open(const QByteArray& path, QString& error) override
    {
        if (!hidapiBereit()) {
            error = QStringLiteral("hidapi could not be initialised");
            return nullptr;
        }
        hid_device* dev = hid_open_path(path.constData());
        if (!dev) {
            // No device exists to ask, so hidapi's global error is read.
            error = vomWide(hid_error(nullptr));
            if (error.isEmpty())
                error = QStringLiteral("cannot open %1").arg(QString::fromLocal8Bit(path));
            return nullptr;
        }
        return std::make_unique<HidapiDevice>(dev, nodeHatBerichtsnummern(path));
    }
};

HidBackend* installiert = nullptr;

} // namespace

// Only the pointer is kept: the backend must outlive its use.
void setHidBackend(HidBackend* backend) { installiert = backend; }

HidBackend& hidBackend()
{
    static HidapiBackend echt;
    return installiert ? *installiert : echt;
}

bool hidDescriptorHasReportIds(const QByteArray& d)
{
    // Short items: a prefix byte (tag, type, size 0/1/2/4) and its data; long items: 0xFE, data
    // size, long tag, data. A Report ID is the global item with tag 8 (prefix 0x84 | size).
    qsizetype i = 0;
    while (i < d.size()) {
        const uint8_t prefix = uint8_t(d[i]);
        if (prefix == 0xFE) {
            if (i + 1 >= d.size())
                return false;
            // Three header bytes plus the data: a size of 2 moves on by 5.
            i += 3 + uint8_t(d[i + 1]);
            continue;
        }
        // Size code 3 stands for four bytes. Data is stepped over, so that a value of 0x85 is not
        // taken for a Report ID: in 05 01 85 01 the prefixes sit at 0 and 2, and the second one
        // matches.
        const int groesse = (prefix & 3) == 3 ? 4 : prefix & 3;
        if ((prefix & 0xFC) == 0x84)
            return true;
        i += 1 + groesse;
    }
    return false;
}

} // namespace platform
