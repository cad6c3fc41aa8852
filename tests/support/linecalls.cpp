/*
 * Puts a counting layer between the port code and the real or simulated devices. Opening a path
 * records it, lets the previous factory open it and wraps the result; the wrapper passes calls on
 * and counts those that touch DTR, RTS or break. The counters belong to the factory object, which
 * must therefore outlive the devices it opened.
 */
#include "tests/support/linecalls.h"

#include <cerrno>

namespace serialkit {

class LineCalls::Device final : public platform::SerialDevice {
public:
    Device(std::unique_ptr<platform::SerialDevice> inner, LineCalls& calls) : inner_(std::move(inner)), calls_(calls) {}

    int fd() const override { return inner_->fd(); }
    int64_t read(void* buffer, size_t count) override { return inner_->read(buffer, count); }
    int64_t write(const void* buffer, size_t count) override { return inner_->write(buffer, count); }
    int64_t inQueue() override { return inner_->inQueue(); }
    int64_t outQueue() override { return inner_->outQueue(); }
    int flush(bool input, bool output) override { return inner_->flush(input, output); }
    int setLine(const platform::SerialLineSettings& s) override { return inner_->setLine(s); }
    bool handshakeOn() override { return inner_->handshakeOn(); }
    int modemLines(uint32_t& lines) override
    {
        // Checked at each call, so a test can break and restore the line status of an open device.
        if (calls_.unreadable_.load())
            return EIO;
        return inner_->modemLines(lines);
    }
    int setModemLines(uint32_t set, uint32_t clear) override
    {
        // Set or clear both count, and one call that touches both lines adds to both counters.
        if ((set | clear) & platform::LineDtr)
            ++calls_.dtr_;
        if ((set | clear) & platform::LineRts)
            ++calls_.rts_;
        return inner_->setModemLines(set, clear);
    }
    int waitLineChange(uint32_t lines) override { return inner_->waitLineChange(lines); }
    int setBreak(bool on) override
    {
        ++calls_.break_;
        return inner_->setBreak(on);
    }
    int setOutputFlow(bool on) override { return inner_->setOutputFlow(on); }
    int counters(platform::SerialCounters& c) override { return inner_->counters(c); }

private:
    std::unique_ptr<platform::SerialDevice> inner_;
    LineCalls& calls_;
};

// The current factory must be fetched before this one is installed, or inner_ would refer to this
// object itself.
LineCalls::LineCalls() : inner_(platform::serialDeviceFactory()) { platform::setSerialDeviceFactory(this); }

LineCalls::~LineCalls() { platform::setSerialDeviceFactory(&inner_); }

std::unique_ptr<platform::SerialDevice> LineCalls::open(const QString& path, int& error)
{
    {
        // Recorded before the attempt, so paths that fail to open are listed too.
        std::lock_guard g(lock_);
        opened_ << path;
    }
    std::unique_ptr<platform::SerialDevice> d = inner_.open(path, error);
    if (!d)
        return nullptr;
    return std::make_unique<Device>(std::move(d), *this);
}

void LineCalls::clear()
{
    dtr_.store(0);
    rts_.store(0);
    break_.store(0);
    std::lock_guard g(lock_);
    opened_.clear();
}

QStringList LineCalls::opened() const
{
    std::lock_guard g(lock_);
    return opened_;
}

} // namespace serialkit
