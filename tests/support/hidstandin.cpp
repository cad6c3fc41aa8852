#include "tests/support/hidstandin.h"

#include "platform/clock.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace hidkit {

class FakeHandle final : public platform::HidDevice {
public:
    FakeHandle(FakeHid& dev) : dev_(dev), generation_(dev.generation_) { ++dev_.opens_; }
    ~FakeHandle() override { ++dev_.closes_; }

    int read(uint8_t* data, int size, int timeoutMs) override { return live() ? dev_.read(data, size, timeoutMs) : -1; }
    int write(const uint8_t* data, int size) override { return live() ? dev_.write(data, size) : -1; }
    int sendFeatureReport(const uint8_t* data, int size) override
    {
        if (!live())
            return -1;
        dev_.features_ << QByteArray(reinterpret_cast<const char*>(data), size);
        return size;
    }

private:
    bool live() const { return dev_.plugged_ && dev_.generation_ == generation_; }
    FakeHid& dev_;
    int generation_;
};

FakeHid::FakeHid(QByteArray path, uint16_t vendorId, uint16_t productId, QString product)
    : path_(std::move(path)), vendorId_(vendorId), productId_(productId), product_(std::move(product))
{
}

void FakeHid::report(const QByteArray& bytes, int afterMs)
{
    pending_.push_back({platform::tickCount64() + uint64_t(std::max(afterMs, 0)), bytes});
}

void FakeHid::reports(const QList<QByteArray>& list)
{
    for (const QByteArray& r : list)
        report(r);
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
    rules_.push_back({requestPrefix, replies});
}

void FakeHid::unplug()
{
    plugged_ = false;
    ++generation_;
    pending_.clear();
}

void FakeHid::plug(const QByteArray& newPath)
{
    if (!newPath.isEmpty())
        path_ = newPath;
    plugged_ = true;
}

void FakeHid::clearRecords()
{
    written_.clear();
    features_.clear();
    longestWait_ = 0;
}

int FakeHid::read(uint8_t* data, int size, int timeoutMs)
{
    ++reads_;
    longestWait_ = std::max(longestWait_, timeoutMs);
    if (pending_.empty() || pending_.front().atMs > platform::tickCount64())
        return 0;
    const QByteArray r = pending_.front().bytes;
    pending_.pop_front();
    const int n = std::min(size, int(r.size()));
    std::memcpy(data, r.constData(), size_t(n));
    return n;
}

int FakeHid::write(const uint8_t* data, int size)
{
    const QByteArray w(reinterpret_cast<const char*>(data), size);
    written_ << w;
    for (const Rule& rule : rules_)
        if (w.startsWith(rule.prefix)) {
            reports(rule.replies);
            break;
        }
    return size;
}

HidStandIn::HidStandIn() { platform::setHidBackend(this); }

HidStandIn::~HidStandIn() { platform::setHidBackend(nullptr); }

FakeHid& HidStandIn::add(const QByteArray& path, uint16_t vendorId, uint16_t productId, const QString& product)
{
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
        if (d->plugged() && d->path() == path)
            return std::make_unique<FakeHandle>(*d);
    error = QStringLiteral("no such device: %1").arg(QString::fromLatin1(path));
    return nullptr;
}

} // namespace hidkit
