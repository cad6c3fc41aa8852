#pragma once
// Serial devices through termios: open, line settings, non-blocking read and write, queue
// lengths, purging, modem lines, break and the line error counters. No event loop and no
// thread of its own, so every call works from any thread. Callers go through SerialDevice and
// open devices through the installed SerialDeviceFactory, which tests replace (simulated modem
// lines on a pseudo-terminal).

#include <QString>
#include <cstdint>
#include <memory>

struct termios2;

namespace platform {

enum class SerialParity : uint8_t { None, Odd, Even, Mark, Space };

// What the RTS/CTS handshake does when the settings are applied.
enum class SerialHandshake : uint8_t { Keep, Off };

struct SerialLineSettings {
    uint32_t baud = 9600;   // any rate; rates without a Bnnn constant go through BOTHER
    uint8_t dataBits = 8;   // 5 .. 8; anything else is refused with EINVAL
    SerialParity parity = SerialParity::None;
    uint8_t stopBits = 1;   // 1; any other value sends two
    SerialHandshake handshake = SerialHandshake::Keep;
    uint8_t xonChar = 17;
    uint8_t xoffChar = 19;
};

// Puts the settings into a termios2 read from the device: raw I/O without parity checks,
// receiver on, carrier ignored (CLOCAL: a dropping DCD does not hang the line up), no software
// flow control, input and output at the same speed. 0 or EINVAL (nothing changed then).
int applyLineSettings(termios2& t, const SerialLineSettings& s);

// Modem lines, our own bits (not TIOCM_*), so the simulated devices of the tests need no
// kernel headers.
enum SerialLine : uint32_t {
    LineDtr = 0x01,
    LineRts = 0x02,
    LineCts = 0x04,
    LineDsr = 0x08,
    LineRing = 0x10,
    LineDcd = 0x20,
};

// Interrupt counters of the driver (TIOCGICOUNT); events are their changes.
struct SerialCounters {
    uint32_t breaks = 0;
    uint32_t frame = 0;
    uint32_t parity = 0;
    uint32_t overrun = 0;    // the UART's own overrun
    uint32_t bufOverrun = 0; // the receive buffer was full
};

// One open device. Every operation returns 0 (or a count) on success and an errno value (for
// counts: its negative) on failure; ENOTTY and EINVAL from the line operations mean the device
// has no such lines (a pseudo-terminal). Closing the object closes the descriptor.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;
    // For poll/epoll: readable, hang-up.
    virtual int fd() const = 0;
    // Bytes read (0 when nothing waits) or -errno; -EIO once the device was hung up.
    virtual int64_t read(void* buffer, size_t count) = 0;
    // Bytes written (0 when the queue is full) or -errno.
    virtual int64_t write(const void* buffer, size_t count) = 0;
    virtual int64_t inQueue() = 0;
    virtual int64_t outQueue() = 0;
    virtual int flush(bool input, bool output) = 0;
    virtual int setLine(const SerialLineSettings& s) = 0;
    // RTS/CTS handshake is on (after setLine kept what the device had).
    virtual bool handshakeOn() = 0;
    virtual int modemLines(uint32_t& lines) = 0;
    virtual int setModemLines(uint32_t set, uint32_t clear) = 0;
    // Blocks until one of the input `lines` (CTS, DSR, RING, DCD) changes: 0 then. A signal
    // ends the wait with EINTR, which is how the waiting thread is stopped; any other error
    // means the device cannot wait (a pseudo-terminal) and its lines must be polled.
    virtual int waitLineChange(uint32_t lines) = 0;
    virtual int setBreak(bool on) = 0;
    // Output stopped or resumed as if XOFF or XON had been received.
    virtual int setOutputFlow(bool on) = 0;
    virtual int counters(SerialCounters& c) = 0;
};

// Opens `path` read/write with O_NOCTTY|O_NONBLOCK, exclusive (TIOCEXCL and an flock, which
// also holds against root and against a second open in this process). Null with errno in
// `error` on failure.
std::unique_ptr<SerialDevice> openSerialDevice(const QString& path, int& error);

class SerialDeviceFactory {
public:
    virtual ~SerialDeviceFactory() = default;
    virtual std::unique_ptr<SerialDevice> open(const QString& path, int& error) = 0;
};

// Installs the factory every serial port opens its device with (nullptr: openSerialDevice).
// Not owned.
void setSerialDeviceFactory(SerialDeviceFactory* factory);
SerialDeviceFactory& serialDeviceFactory();

} // namespace platform
