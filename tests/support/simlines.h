#pragma once
// Modem lines, break and line errors for devices that have none (a pty): see serialkit.h.

#include "platform/serialport.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace serialkit {

class FakeDevice;

// One change the port made on its lines, as a logic analyser on the wire would list it.
struct LineChange {
    // Start: a byte was written; its start bit is a clock for boards clocked that way (listed,
    // and told to the board, only while a board hangs on the lines).
    enum Line { Dtr, Rts, Break, OutputFlow, Start };
    Line line;
    bool on;
    bool operator==(const LineChange&) const = default;
};

// A board on the handshake lines (a converter clocked through them): told every change of DTR,
// RTS and break in order, it drives CTS and DSR, which a read after the change sees. The same
// board can hang on the simulated lines or on a simulated UART (wandlermodelle.h).
class LineBoard {
public:
    virtual ~LineBoard() = default;
    virtual void change(const LineChange& c) = 0;
    virtual bool cts() const = 0;
    virtual bool dsr() const { return false; }
};

// While it lives, every serial device opened (platform::serialDeviceFactory) is the real one
// with simulated lines: the port's DTR, RTS, break and output flow are recorded, CTS, DSR, RING,
// DCD, breaks and line errors come from the test, the applied line settings are kept (a pty
// itself stays 8N), and any operation can be made to fail. All devices share one line state,
// which outlives reopening, as a cable does.
class SimulatedLines : public platform::SerialDeviceFactory {
public:
    enum class Op { Read, Write, Flush, SetLine, SetModemLines, Counters, WaitLineChange };

    SimulatedLines();  // installs itself
    ~SimulatedLines(); // puts the termios factory back
    std::unique_ptr<platform::SerialDevice> open(const QString& path, int& error) override;

    // What the port drives.
    bool dtr() const;
    bool rts() const;
    bool breakOn() const;
    std::vector<LineChange> changes() const; // only real changes, in order
    void clearChanges();
    std::vector<platform::SerialLineSettings> settings() const; // every setLine, in order
    int opened() const { return opened_.load(); }
    int lineWaits() const { return lineWaits_.load(); } // waitLineChange calls begun
    // Bytes the code under test has written, on every device: the device's end has them all
    // once it received as many (a pty may still hold some when the write returns).
    int64_t written() const { return written_.load(); }
    // Bytes the code under test has taken from its devices: read, or dropped with a purge of its
    // input (which reads them here, so none goes uncounted). It has seen everything a device
    // sent once it took as many (FakeDevice::sent()).
    int64_t taken() const { return taken_.load(); }
    // Counts the output queue as a UART does: with the count of bytes the device's end has
    // received (from when the lines were made; e.g. FakeDevice::received().size()), the queue
    // is what was written and has not arrived. A pty reports no queue, yet hands written bytes
    // on later from a kernel worker, and a purge drops those it still holds; a driver that waits
    // for its queue before a purge waits here as at a UART. Set before the port opens.
    void setReceived(std::function<int64_t()> received);

    // What the device drives; a line change ends the device's waitLineChange at once (the port
    // polls the lines every 10 ms instead while WaitLineChange fails). Breaks and line errors
    // come with the next byte that arrives (send it through the PtyDevice, as a UART delivers a
    // break as a 0 byte).
    void setCts(bool on);
    void setDsr(bool on);
    void setRing(bool on);
    void setDcd(bool on);
    void sendBreak();
    void frameError();
    void parityError();
    void overrun();
    // The board sees every later change and drives CTS and DSR from now on (nullptr: the test
    // does again). Not owned.
    void setBoard(LineBoard* board);

    // The next call of `op` fails with errno `error` (once), or every call with failAlways.
    void failNext(Op op, int error);
    void failAlways(Op op, int error);
    void clearFailures();
    // While held, every call of `op` waits (on the thread that makes it) until released: a port's
    // event thread held in Counters is one a busy machine runs late. holding(): calls waiting.
    void hold(Op op, bool on);
    int holding() const;

private:
    class Device;
    friend class Device;
    int failure(Op op); // 0 or the errno to fail with
    void drive(LineChange::Line line, bool on);
    void startbits(int64_t bytes);
    void input(uint32_t line, bool on);
    void boardInputs(); // under lock_

    mutable std::mutex lock_;
    uint32_t lines_ = 0; // platform::SerialLine bits
    bool break_ = false;
    bool flowOn_ = true;
    bool handshake_ = false;
    platform::SerialCounters counters_;
    std::vector<LineChange> changes_;
    LineBoard* board_ = nullptr;
    std::vector<platform::SerialLineSettings> settings_;
    struct Failure {
        int error = 0;
        bool always = false;
    };
    Failure failures_[7];
    bool held_[7] = {};
    int holding_ = 0;
    std::condition_variable released_;
    std::vector<int> waiters_; // an eventfd per open device, written at every line change
    std::atomic<int> opened_{0};
    std::atomic<int> lineWaits_{0};
    std::atomic<int64_t> written_{0};
    std::atomic<int64_t> taken_{0};
    std::mutex receivedLock_;
    std::function<int64_t()> received_;
};

// The bytes on one line, counted from when it is made: what the code under test wrote and took
// (SimulatedLines) against what the device received and sent (FakeDevice). Tells when the line
// is through, so a test moves its clock on after that event, never after a moment of real time
// a loaded machine may not give the device.
class LineCount {
public:
    // `arrivals`: the port's count of arrivals now, when it is open already (see through()).
    LineCount(const SimulatedLines& lines, const FakeDevice& dev, uint32_t arrivals = 0);
    // The device has received everything written and answered it, and the code under test holds
    // all the device sent: taken, or in its port's input queue (`queued`; -1 for a closed port,
    // which takes nothing: its device's bytes wait for the next open).
    // With `arrivals` (the port's count of arrivals its event thread has seen): a port object
    // that looks at its queue only after that count moved holds queued bytes once the count has
    // moved since the line was last through; on a busy machine that thread may count an answer
    // well after its bytes are queued, and a test that moved its clock meanwhile would run out
    // the answer's time in no time at all.
    bool through(const std::function<int32_t()>& queued, const std::function<uint32_t()>& arrivals = {}) const;
    // Waits for through(); false after `timeoutMs` (a deadline a stalled machine does not reach).
    bool waitThrough(const std::function<int32_t()>& queued, const std::function<uint32_t()>& arrivals = {},
                     int timeoutMs = 10000) const;

private:
    const SimulatedLines& lines_;
    const FakeDevice& dev_;
    int64_t writtenOffset_;
    int64_t takenOffset_;
    // When the line was last through: what the device had sent, and the port's arrivals then.
    mutable int64_t sentThrough_;
    mutable uint32_t arrivalsThrough_;
};

} // namespace serialkit
