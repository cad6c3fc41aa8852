// The serial port layer on pseudo-terminals: throughput both ways, a request/response exchange
// with the reply handed to the user-interface thread, and the processor time of idle ports.

#include "drivers/serial/cate.h"
#include "drivers/serial/comports.h"
#include "platform/serialport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// A pty whose slave is COM n; the bench speaks for the device on the master.
class BenchPty {
public:
    explicit BenchPty(int com)
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::grantpt(master_);
        ::unlockpt(master_);
        const char* name = ::ptsname(master_);
        hold_ = ::open(name, O_RDWR | O_NOCTTY); // the master must not see a hang-up meanwhile
        ComPorts().SetPfad(com, QString::fromLocal8Bit(name));
    }
    ~BenchPty()
    {
        ::close(hold_);
        ::close(master_);
    }
    int master() const { return master_; }

private:
    int master_ = -1;
    int hold_ = -1;
};

double cpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The port writes 64 KiB blocks; a thread drains the device end.
void BM_WriteThroughput(benchmark::State& state)
{
    BenchPty pty(1);
    TCate c;
    c.SetPort(Com1);
    std::atomic<bool> stop{false};
    std::thread device([&] {
        std::vector<char> buf(1 << 16);
        pollfd p{pty.master(), POLLIN, 0};
        while (!stop) {
            if (::read(pty.master(), buf.data(), buf.size()) <= 0)
                ::poll(&p, 1, 10);
        }
    });
    const std::vector<char> block(1 << 16, 'x');
    int64_t bytes = 0;
    for (auto _ : state)
        bytes += std::max(0, c.Write(block.data(), int32_t(block.size())));
    stop = true;
    device.join();
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteThroughput)->UseRealTime()->MinTime(1.0);

// The device end writes as fast as it can; the port reads what the queue holds.
void BM_ReadThroughput(benchmark::State& state)
{
    BenchPty pty(1);
    TCate c;
    c.SetPort(Com1);
    std::atomic<bool> stop{false};
    std::thread device([&] {
        const std::vector<char> block(1 << 16, 'y');
        pollfd p{pty.master(), POLLOUT, 0};
        while (!stop)
            if (::write(pty.master(), block.data(), block.size()) <= 0)
                ::poll(&p, 1, 10);
    });
    std::vector<char> buf(1 << 16);
    int64_t bytes = 0;
    for (auto _ : state) {
        const int32_t n = c.Read(buf.data(), int32_t(buf.size()));
        if (n == 0)
            std::this_thread::yield();
        bytes += n;
    }
    stop = true;
    device.join();
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadThroughput)->UseRealTime()->MinTime(1.0);

// One byte out, fourteen back, the reply taken in OnRxChar on this (the user-interface) thread.
void BM_RequestResponse(benchmark::State& state)
{
    BenchPty pty(1);
    std::atomic<bool> stop{false};
    std::thread device([&] {
        const char reply[14] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D'};
        pollfd p{pty.master(), POLLIN, 0};
        char b;
        while (!stop) {
            if (::poll(&p, 1, 20) > 0 && ::read(pty.master(), &b, 1) == 1)
                [[maybe_unused]] ssize_t n = ::write(pty.master(), reply, sizeof reply);
        }
    });
    TCate c;
    int got = 0;
    char buf[64];
    c.OnRxChar = [&](TCustomComm& s, int32_t count) { got += s.Read(buf, std::min<int32_t>(count, 64)); };
    c.SetPort(Com1);
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        got = 0;
        c.Write("?", 1);
        while (got < 14)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    stop = true;
    device.join();
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
}
BENCHMARK(BM_RequestResponse)->UseRealTime()->Iterations(5000);

// Devices that answer the line queries and wait for line changes that never come, as an idle
// UART does.
class LinesFactory : public platform::SerialDeviceFactory {
public:
    std::unique_ptr<platform::SerialDevice> open(const QString& path, int& error) override
    {
        auto real = platform::openSerialDevice(path, error);
        if (!real)
            return nullptr;
        return std::make_unique<Device>(std::move(real));
    }

private:
    class Device final : public platform::SerialDevice {
    public:
        explicit Device(std::unique_ptr<platform::SerialDevice> r) : r_(std::move(r)) {}
        int fd() const override { return r_->fd(); }
        int64_t read(void* b, size_t n) override { return r_->read(b, n); }
        int64_t write(const void* b, size_t n) override { return r_->write(b, n); }
        int64_t inQueue() override { return r_->inQueue(); }
        int64_t outQueue() override { return r_->outQueue(); }
        int flush(bool i, bool o) override { return r_->flush(i, o); }
        int setLine(const platform::SerialLineSettings& s) override { return r_->setLine(s); }
        bool handshakeOn() override { return false; }
        int modemLines(uint32_t& lines) override
        {
            r_->inQueue(); // one ioctl, as the query of a UART's lines
            lines = 0;
            return 0;
        }
        int setModemLines(uint32_t, uint32_t) override { return 0; }
        int waitLineChange(uint32_t) override
        {
            ::ppoll(nullptr, 0, nullptr, nullptr); // until the port's stop signal
            return errno;
        }
        int setBreak(bool) override { return 0; }
        int setOutputFlow(bool on) override { return r_->setOutputFlow(on); }
        int counters(platform::SerialCounters& c) override
        {
            r_->inQueue();
            c = {};
            return 0;
        }

    private:
        std::unique_ptr<platform::SerialDevice> r_;
    };
};

// Ten open ports with nothing to do: processor time per wall second, in percent of one core.
// Argument: 0 ptys, 1 devices with modem lines, 2 the same with a line handler (lines watched).
void BM_TenIdlePorts(benchmark::State& state)
{
    LinesFactory lines;
    if (state.range(0) > 0)
        platform::setSerialDeviceFactory(&lines);
    std::vector<std::unique_ptr<BenchPty>> ptys;
    std::vector<std::unique_ptr<TCate>> ports;
    for (int i = 1; i <= 10; ++i) {
        ptys.push_back(std::make_unique<BenchPty>(i));
        ports.push_back(std::make_unique<TCate>());
        ports.back()->OnRxChar = [](TCustomComm&, int32_t) {};
        if (state.range(0) == 2)
            ports.back()->OnCts = [](TCustomComm&) {};
        ports.back()->SetPort(TPort(i));
    }
    double percent = 0;
    for (auto _ : state) {
        const double cpu0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        percent = 100.0 * (cpuSeconds() - cpu0) / wall;
    }
    state.counters["cpu_percent"] = percent;
    ports.clear();
    platform::setSerialDeviceFactory(nullptr);
}
BENCHMARK(BM_TenIdlePorts)->Arg(0)->Arg(1)->Arg(2)->ArgName("kind")->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ComPorts().Leeren();
    ComPorts().SetWurzeln({QStringLiteral("/nonexistent/dev"), QStringLiteral("/nonexistent/sys")});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
