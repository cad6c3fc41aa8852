/*
 * Plays HID devices from memory in place of the system's backend. HidStandIn owns the devices and
 * opens them by path; an open yields a FakeHandle, which checks that its device is still live and
 * then passes the call on to it. A write is recorded and compared with the rules, and the replies
 * of the matching rule join the same queue that scripted reports enter and reads take from. Tests
 * and handles may work on a device from different threads, so its queue, records and counters are
 * guarded by its mutex.
 */
#include "tests/support/hidstandin.h"

#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

namespace hidkit {

// Holds a plain reference to its device, so the HidStandIn that owns the device must outlive every
// open handle.
class FakeHandle final : public platform::HidDevice {
public:
    FakeHandle(FakeHid& dev) : dev_(dev)
    {
        const std::lock_guard lock(dev_.mutex_);
        // The generation at opening ties the handle to this plugging. Opened at 0, it is dead once
        // unplug() makes it 1, and plug() does not bring it back.
        generation_ = dev.generation_;
        ++dev_.opens_;
    }
    ~FakeHandle() override
    {
        const std::lock_guard lock(dev_.mutex_);
        ++dev_.closes_;
    }

    // live() releases the mutex before the device's read takes it again; std::mutex is not
    // recursive, so the two must not nest.
    int read(uint8_t* data, int size, int timeoutMs) override { return dev_.live(generation_) ? dev_.read(data, size, timeoutMs) : -1; }
    int write(const uint8_t* data, int size) override { return dev_.live(generation_) ? dev_.write(data, size) : -1; }
    int sendFeatureReport(const uint8_t* data, int size) override { return dev_.live(generation_) ? dev_.feature(data, size) : -1; }

private:
    FakeHid& dev_;
    int generation_;
};

FakeHid::FakeHid(QByteArray path, uint16_t vendorId, uint16_t productId, QString product)
    : path_(std::move(path)), vendorId_(vendorId), productId_(productId), product_(std::move(product))
{
}

bool FakeHid::live(int generation) const
{
    const std::lock_guard lock(mutex_);
    return plugged_ && generation_ == generation;
}

// The caller holds mutex_. A negative delay counts as none; 300 ms queued at tick 1000 falls due
// at 1300.
void FakeHid::reportLocked(const QByteArray& bytes, int afterMs)
{
    pending_.push_back({platform::tickCount64() + uint64_t(std::max(afterMs, 0)), bytes});
}

void FakeHid::report(const QByteArray& bytes, int afterMs)
{
    const std::lock_guard lock(mutex_);
    reportLocked(bytes, afterMs);
}

void FakeHid::reports(const QList<QByteArray>& list)
{
    // report() locks for each entry, so taking the mutex here as well would deadlock.
    for (const QByteArray& r : list)
        report(r);
}

void FakeHid::clearReports()
{
    const std::lock_guard lock(mutex_);
    pending_.clear();
}

int FakeHid::pendingReports() const
{
    const std::lock_guard lock(mutex_);
    return int(pending_.size());
}

bool FakeHid::plugged() const
{
    const std::lock_guard lock(mutex_);
    return plugged_;
}

QList<QByteArray> FakeHid::written() const
{
    const std::lock_guard lock(mutex_);
    return written_;
}

QList<QByteArray> FakeHid::features() const
{
    const std::lock_guard lock(mutex_);
    return features_;
}

int FakeHid::opens() const
{
    const std::lock_guard lock(mutex_);
    return opens_;
}

int FakeHid::closes() const
{
    const std::lock_guard lock(mutex_);
    return closes_;
}

int FakeHid::reads() const
{
    const std::lock_guard lock(mutex_);
    return reads_;
}

int FakeHid::longestWaitMs() const
{
    const std::lock_guard lock(mutex_);
    return longestWait_;
}

void FakeHid::garbage(int count, uint32_t seed, int size)
{
    std::mt19937 rnd(seed);
    for (int i = 0; i < count; ++i) {
        QByteArray r(size, '\0');
        for (char& c : r)
            c = char(rnd() & 0xFF);
        report(r);
    }
}

void FakeHid::on(const QByteArray& requestPrefix, const QList<QByteArray>& replies)
{
    const std::lock_guard lock(mutex_);
    rules_.push_back({requestPrefix, replies});
}

void FakeHid::unplug()
{
    const std::lock_guard lock(mutex_);
    plugged_ = false;
    ++generation_;
    pending_.clear();
}

void FakeHid::plug(const QByteArray& newPath)
{
    const std::lock_guard lock(mutex_);
    if (!newPath.isEmpty())
        path_ = newPath;
    // The generation stays as unplug() left it, so only handles opened from now on match.
    plugged_ = true;
}

// The counts of opens, closes and reads run on.
void FakeHid::clearRecords()
{
    const std::lock_guard lock(mutex_);
    written_.clear();
    features_.clear();
    longestWait_ = 0;
}

void FakeHid::slowReads(int ms, std::function<void(int)> hook)
{
    const std::lock_guard lock(mutex_);
    readMs_ = ms;
    readHook_ = std::move(hook);
}

int FakeHid::read(uint8_t* data, int size, int timeoutMs)
{
    int ms = 0, nr = 0;
    // Copied under the lock but run without it, so that the hook may itself script or unplug the
    // device.
    std::function<void(int)> hook;
    {
        const std::lock_guard lock(mutex_);
        ms = readMs_;
        hook = readHook_;
        nr = reads_ + 1;
    }
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (hook)
        hook(nr);
    const std::lock_guard lock(mutex_);
    ++reads_;
    longestWait_ = std::max(longestWait_, timeoutMs);
    // Only the front is looked at: a report due in 300 ms holds back one queued after it without
    // delay.
    if (pending_.empty() || pending_.front().atMs > platform::tickCount64())
        return 0;
    const QByteArray r = pending_.front().bytes;
    pending_.pop_front();
    // A report longer than the buffer is cut and its rest is lost, as it has already left the
    // queue.
    const int n = std::min(size, int(r.size()));
    std::memcpy(data, r.constData(), size_t(n));
    return n;
}

int FakeHid::write(const uint8_t* data, int size)
{
    const std::lock_guard lock(mutex_);
    const QByteArray w(reinterpret_cast<const char*>(data), size);
    written_ << w;
    for (const Rule& rule : rules_)
        if (w.startsWith(rule.prefix)) {
            for (const QByteArray& r : rule.replies)
                reportLocked(r, 0);
            // The first matching rule wins, so a longer prefix must be added before a shorter one
            // that it begins with.
            break;
        }
    return size;
}

int FakeHid::feature(const uint8_t* data, int size)
{
    const std::lock_guard lock(mutex_);
    features_ << QByteArray(reinterpret_cast<const char*>(data), size);
    return size;
}

HidStandIn::HidStandIn() { platform::setHidBackend(this); }

// Unregisters before the members, and with them the devices, are destroyed.
HidStandIn::~HidStandIn() { platform::setHidBackend(nullptr); }

FakeHid& HidStandIn::add(const QByteArray& path, uint16_t vendorId, uint16_t productId, const QString& product)
{
    // Held by pointer, so references returned earlier stay valid when the vector grows.
    devices_.push_back(std::make_unique<FakeHid>(path, vendorId, productId, product));
    return *devices_.back();
}

std::vector<platform::HidDeviceInfo> HidStandIn::enumerate()
{
    ++enumerations_;
    std::vector<platform::HidDeviceInfo> liste;
    for (const auto& d : devices_) {
        if (!d->plugged())
            continue;
        platform::HidDeviceInfo e;
        e.path = d->path();
        e.vendorId = d->vendorId();
        e.productId = d->productId();
        e.product = d->product();
        e.description = QString::fromLatin1(d->path());
        liste.push_back(std::move(e));
    }
    return liste;
}

std::unique_ptr<platform::HidDevice> HidStandIn::open(const QByteArray& path, QString& error)
{
    for (const auto& d : devices_)
        if (d->plugged() && d->path() == path) {
            if (!d->openDenied().isEmpty()) {
                error = d->openDenied();
                return nullptr;
            }
            return std::make_unique<FakeHandle>(*d);
        }
    error = QStringLiteral("no such device: %1").arg(QString::fromLatin1(path));
    return nullptr;
}

} // namespace hidkit
