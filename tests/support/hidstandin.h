#pragma once
// A HID stand-in for the device tests (library tessel_testkit): installed as the system's HID
// backend for its lifetime, it lists the scripted devices, opens them by path, hands out their
// input reports and records what is written to them. No hidraw node is needed.
//
//   hidkit::HidStandIn hid;
//   hidkit::FakeHid& m = hid.add("/dev/hidraw0", 0x0925, 0x1234, "Meter");
//   m.report(bytes);                         // an input report (report number first), due now
//   m.report(bytes, 300);                    // due 300 ms on the system clock from now (FakeClock)
//   m.on(request, {reply1, reply2});         // reports that answer an output report (its prefix)
//   m.garbage(5, seed);                      // five reports of noise
//   m.unplug(); m.plug(); m.plug("/dev/hidraw7");  // gone; back (on another node)
//   m.written(); m.features();               // output and feature reports, in order
//   m.longestWaitMs();                       // the longest time a read was allowed to wait
//
// Nothing waits: a read takes a report that is due or returns at once, whatever its time-out.
// A device may be read on one thread while the test or the pass writes and scripts it on another.

#include "platform/hid.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace hidkit {

class FakeHid {
public:
    FakeHid(QByteArray path, uint16_t vendorId, uint16_t productId, QString product);

    QByteArray path() const { return path_; }
    uint16_t vendorId() const { return vendorId_; }
    uint16_t productId() const { return productId_; }
    QString product() const { return product_; }

    void report(const QByteArray& bytes, int afterMs = 0);
    void reports(const QList<QByteArray>& list);
    // `count` reports of `size` random bytes, the same for the same seed.
    void garbage(int count, uint32_t seed = 1, int size = 9);
    void on(const QByteArray& requestPrefix, const QList<QByteArray>& replies);
    // The reports that are due or waiting, dropped.
    void clearReports();
    int pendingReports() const;

    // The device goes: it is no longer listed, opens fail, open handles read and write -1.
    void unplug();
    // It comes back (on `newPath` when given); handles of before stay dead.
    void plug(const QByteArray& newPath = {});
    bool plugged() const;
    // Listed, but an open fails with this reason (a node without access); empty: opens work.
    void denyOpen(const QString& reason) { openDenied_ = reason; }
    const QString& openDenied() const { return openDenied_; }

    QList<QByteArray> written() const;
    QList<QByteArray> features() const;
    void clearRecords();
    int opens() const;
    int closes() const;
    int openHandles() const { return opens() - closes(); }
    int reads() const;
    int longestWaitMs() const;
    // Every read takes `ms` of real time first (a slow bus), then runs `hook` with its number
    // (1-based), both outside the device's lock.
    void slowReads(int ms, std::function<void(int read)> hook = {});

private:
    friend class FakeHandle;
    struct Due {
        uint64_t atMs;
        QByteArray bytes;
    };
    struct Rule {
        QByteArray prefix;
        QList<QByteArray> replies;
    };
    int read(uint8_t* data, int size, int timeoutMs);
    int write(const uint8_t* data, int size);
    int feature(const uint8_t* data, int size);
    bool live(int generation) const;
    void reportLocked(const QByteArray& bytes, int afterMs);

    mutable std::mutex mutex_;

    QByteArray path_;
    uint16_t vendorId_, productId_;
    QString product_;
    bool plugged_ = true;
    QString openDenied_;
    int generation_ = 0;
    std::deque<Due> pending_;
    std::vector<Rule> rules_;
    QList<QByteArray> written_, features_;
    int opens_ = 0, closes_ = 0, reads_ = 0, longestWait_ = 0;
    int readMs_ = 0;
    std::function<void(int)> readHook_;
};

class HidStandIn final : public platform::HidBackend {
public:
    HidStandIn();  // installs itself
    ~HidStandIn() override; // the real backend again
    HidStandIn(const HidStandIn&) = delete;
    HidStandIn& operator=(const HidStandIn&) = delete;

    FakeHid& add(const QByteArray& path, uint16_t vendorId, uint16_t productId, const QString& product = QStringLiteral("HID"));
    int enumerations() const { return enumerations_; }

    std::vector<platform::HidDeviceInfo> enumerate() override;
    std::unique_ptr<platform::HidDevice> open(const QByteArray& path, QString& error) override;

private:
    std::vector<std::unique_ptr<FakeHid>> devices_;
    int enumerations_ = 0;
};

} // namespace hidkit
