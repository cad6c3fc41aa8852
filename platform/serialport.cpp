/*
 * Drives a Linux tty with ioctls on termios2, which can carry a baud rate as a plain number.
 * openSerialDevice checks and locks a path, then hands the descriptor to a TermiosDevice, which
 * owns it until it is destroyed. setLine reads the device's structure, lets applyLineSettings edit
 * that copy in memory and writes it back. Callers reach all this through the factory pointer,
 * which can be swapped atomically at run time.
 */
#include "platform/serialport.h"

#include <asm/termbits.h> // termios2, BOTHER, CMSPAR; <termios.h> would clash with it
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

struct BaudCode {
    uint32_t rate;
    uint32_t code;
};
// Rates with their own code; every other rate is sent as BOTHER with the number itself.
constexpr BaudCode kBaudCodes[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

// 115200 gives B115200; 250000 is not in the table and gives BOTHER, with which the kernel takes
// the rate from c_ispeed and c_ospeed. applyLineSettings fills those two in either case.
uint32_t baudCode(uint32_t rate)
{
    for (const BaudCode& b : kBaudCodes)
        if (b.rate == rate)
            return b.code;
    return BOTHER;
}

// The system call has to be the argument itself, so that nothing can overwrite errno in between.
int errnoOf(int result) { return result < 0 ? errno : 0; }

// Read in both directions: tiocmOf turns our bits into the kernel's, modemLines the kernel's into
// ours. A new line needs only a row here.
struct LineBit {
    uint32_t line;
    int tiocm;
};
constexpr LineBit kLineBits[] = {{LineDtr, TIOCM_DTR}, {LineRts, TIOCM_RTS},  {LineCts, TIOCM_CTS},
                                 {LineDsr, TIOCM_DSR}, {LineRing, TIOCM_RI}, {LineDcd, TIOCM_CD}};

// LineDtr | LineCts (0x05) gives TIOCM_DTR | TIOCM_CTS; bits without a row are dropped.
int tiocmOf(uint32_t lines)
{
    int bits = 0;
    for (const LineBit& b : kLineBits)
        if (lines & b.line)
            bits |= b.tiocm;
    return bits;
}

// Repeats a request that a signal interrupted. Other failures come back as -1 with errno intact,
// so the caller must read errno at once.
int ioctlRetry(int fd, unsigned long request, void* arg)
{
    int r;
    do
        r = ::ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

class TermiosDevice final : public SerialDevice {
public:
    explicit TermiosDevice(int fd) : fd_(fd) {}
    // Undoes openSerialDevice in reverse order. The explicit LOCK_UN frees the lock even while a
    // forked child still holds a copy of the descriptor.
    ~TermiosDevice() override
    {
        ::ioctl(fd_, TIOCNXCL); // a pseudo-terminal's slave keeps the flag while its master lives
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }

    int fd() const override { return fd_; }

    int64_t read(void* buffer, size_t count) override
    {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, count);
            // A request for 0 bytes also returns 0, so it must leave here before 0 is taken for a
            // hang-up.
            if (n > 0 || count == 0)
                return n;
            if (n == 0)
                return -EIO; // end of file on a terminal: it was hung up
            if (errno == EINTR)
                continue;
            return errno == EAGAIN ? 0 : -errno;
        }
    }

    // May take fewer bytes than offered; the caller has to send the rest itself.
    int64_t write(const void* buffer, size_t count) override
    {
        for (;;) {
            const ssize_t n = ::write(fd_, buffer, count);
            if (n >= 0)
                return n;
            if (errno == EINTR)
                continue;
            return errno == EAGAIN ? 0 : -errno;
        }
    }

    int64_t inQueue() override
    {
        int n = 0;
        return ioctlRetry(fd_, FIONREAD, &n) < 0 ? -errno : n;
    }

    int64_t outQueue() override
    {
        int n = 0;
        return ioctlRetry(fd_, TIOCOUTQ, &n) < 0 ? -errno : n;
    }

    int flush(bool input, bool output) override
    {
        if (!input && !output)
            return 0;
        // TCFLSH takes its selector by value, not through a pointer, hence the plain ioctl.
        const long which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
        return errnoOf(::ioctl(fd_, TCFLSH, which));
    }

    // Starts from the device's current state, so whatever applyLineSettings leaves alone survives,
    // such as CRTSCTS with SerialHandshake::Keep. TCSETS2 acts at once, without waiting for queued
    // output to drain.
    int setLine(const SerialLineSettings& s) override
    {
        termios2 t{};
        if (ioctlRetry(fd_, TCGETS2, &t) < 0)
            return errno;
        if (const int e = applyLineSettings(t, s))
            return e;
        // No read-back: a pseudo-terminal keeps 8 data bits without parity whatever it is told.
        if (ioctlRetry(fd_, TCSETS2, &t) < 0)
            return errno;
        handshake_.store((t.c_cflag & CRTSCTS) != 0, std::memory_order_relaxed);
        return 0;
    }

    bool handshakeOn() override { return handshake_.load(std::memory_order_relaxed); }

    int modemLines(uint32_t& lines) override
    {
        int bits = 0;
        if (ioctlRetry(fd_, TIOCMGET, &bits) < 0)
            return errno;
        lines = 0;
        for (const LineBit& b : kLineBits)
            if (bits & b.tiocm)
                lines |= b.line;
        return 0;
    }

    // Sets before it clears, so a line named in both masks ends up off. If the second request
    // fails, the first has already taken effect.
    int setModemLines(uint32_t set, uint32_t clear) override
    {
        // Only the outputs: the inputs cannot be set.
        int on = tiocmOf(set & (LineDtr | LineRts)), off = tiocmOf(clear & (LineDtr | LineRts));
        if (on && ioctlRetry(fd_, TIOCMBIS, &on) < 0)
            return errno;
        if (off && ioctlRetry(fd_, TIOCMBIC, &off) < 0)
            return errno;
        return 0;
    }

    int waitLineChange(uint32_t lines) override
    {
        // No retry: EINTR is the caller's stop.
        const unsigned long mask = unsigned(tiocmOf(lines & (LineCts | LineDsr | LineRing | LineDcd)));
        return errnoOf(::ioctl(fd_, TIOCMIWAIT, mask));
    }

    int setBreak(bool on) override { return errnoOf(::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK)); }

    int setOutputFlow(bool on) override { return errnoOf(::ioctl(fd_, TCXONC, on ? TCOON : TCOOFF)); }

    int counters(SerialCounters& c) override
    {
        serial_icounter_struct ic{};
        if (ioctlRetry(fd_, TIOCGICOUNT, &ic) < 0)
            return errno;
        // The kernel counts in signed ints; as uint32_t the difference of two readings stays right
        // across a wrap-around.
        c.breaks = uint32_t(ic.brk);
        c.frame = uint32_t(ic.frame);
        c.parity = uint32_t(ic.parity);
        c.overrun = uint32_t(ic.overrun);
        c.bufOverrun = uint32_t(ic.buf_overrun);
        return 0;
    }

private:
    int fd_;
    // Written by setLine and read without an ioctl, possibly from another thread. False until the
    // first successful setLine.
    std::atomic<bool> handshake_{false};
};

class TermiosFactory final : public SerialDeviceFactory {
public:
    std::unique_ptr<SerialDevice> open(const QString& path, int& error) override
    {
        return openSerialDevice(path, error);
    }
};

TermiosFactory gTermios;
// Not null at any time, because setSerialDeviceFactory turns nullptr into gTermios;
// serialDeviceFactory relies on that.
std::atomic<SerialDeviceFactory*> gFactory{&gTermios};

} // namespace

int applyLineSettings(termios2& t, const SerialLineSettings& s)
{
    tcflag_t size;
    // Both checks come before the first write to t, which is what leaves it unchanged on EINVAL.
    switch (s.dataBits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return EINVAL;
    }
    if (s.baud == 0)
        return EINVAL;

    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                           IUCLC | IXON | IXANY | IXOFF | IMAXBEL);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE |
                           IEXTEN | TOSTOP | XCASE);

    tcflag_t c = t.c_cflag;
    // The old size, parity and speed bits must go first, or the new ones would be ORed into them.
    c &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CBAUD | CIBAUD);
    c |= size | CREAD | CLOCAL;
    switch (s.parity) {
    case SerialParity::None: break;
    case SerialParity::Odd: c |= PARENB | PARODD; break;
    case SerialParity::Even: c |= PARENB; break;
    // CMSPAR makes the parity bit constant: 1 (mark) with PARODD, 0 (space) without.
    case SerialParity::Mark: c |= PARENB | CMSPAR | PARODD; break;
    case SerialParity::Space: c |= PARENB | CMSPAR; break;
    }
    if (s.stopBits != 1)
        c |= CSTOPB;
    if (s.handshake == SerialHandshake::Off)
        c &= ~tcflag_t(CRTSCTS);
    c |= baudCode(s.baud); // the input speed field stays 0: the same as the output
    t.c_cflag = c;
    t.c_ispeed = s.baud;
    t.c_ospeed = s.baud;

    // With VMIN 1 an empty queue gives EAGAIN (the descriptor is non-blocking) and a read of 0
    // bytes means end of file: the line was hung up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    t.c_cc[VSTART] = s.xonChar;
    t.c_cc[VSTOP] = s.xoffChar;
    return 0;
}

std::unique_ptr<SerialDevice> openSerialDevice(const QString& path, int& error)
{
    const QByteArray name = path.toLocal8Bit();
    int fd;
    // O_NONBLOCK also keeps open() from waiting for a carrier, as CLOCAL may not be set yet.
    do
        fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    // A terminal only: a plain file or a folder named by mistake is no port.
    int queued = 0;
    // FIONREAD alone would not do, since it also succeeds on a plain file.
    if (::ioctl(fd, FIONREAD, &queued) < 0 || ::isatty(fd) != 1) {
        error = ENOTTY;
        ::close(fd);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) < 0) {
        // errno is read before close(), which may change it.
        error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return nullptr;
    }
    // Comes last, so an open refused by the lock leaves the tty's exclusive flag as it was.
    if (::ioctl(fd, TIOCEXCL) < 0) {
        error = errno;
        ::close(fd);
        return nullptr;
    }
    error = 0;
    return std::make_unique<TermiosDevice>(fd);
}

void setSerialDeviceFactory(SerialDeviceFactory* factory)
{
    // The release pairs with the acquire in serialDeviceFactory: a thread that gets the pointer
    // also sees the finished factory behind it.
    gFactory.store(factory ? factory : &gTermios, std::memory_order_release);
}

SerialDeviceFactory& serialDeviceFactory() { return *gFactory.load(std::memory_order_acquire); }

} // namespace platform
