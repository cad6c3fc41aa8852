#pragma once
// Counts what a port asks of its lines, changed or not: every DTR, RTS and break call, and the
// device paths opened. Wraps the factory installed before it (SimulatedLines, usually) and puts
// that one back when it goes; the line status can be made unreadable.

#include "platform/serialport.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>

namespace serialkit {

class LineCalls : public platform::SerialDeviceFactory {
public:
    LineCalls();  // installs itself over the current factory
    ~LineCalls(); // puts that factory back
    std::unique_ptr<platform::SerialDevice> open(const QString& path, int& error) override;

    int dtrCalls() const { return dtr_.load(); }
    int rtsCalls() const { return rts_.load(); }
    int breakCalls() const { return break_.load(); }
    void clear();
    QStringList opened() const; // paths, in order

    // While set, reading the modem lines fails with EIO.
    void setLinesUnreadable(bool on) { unreadable_.store(on); }

private:
    class Device;
    platform::SerialDeviceFactory& inner_;
    std::atomic<int> dtr_{0}, rts_{0}, break_{0};
    std::atomic<bool> unreadable_{false};
    mutable std::mutex lock_;
    QStringList opened_;
};

} // namespace serialkit
