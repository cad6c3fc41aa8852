/*
 * Checks serial line settings in two stages. First applyLineSettings works on a termios2 in
 * memory, starting from a terminal-like state, so every flag, rate and refusal can be compared
 * without a device. Then the fixture makes a pty pair: the layer opens the slave, and the test
 * plays the far end through the master. A pty has neither modem lines nor a real line format, so
 * those tests check error codes and the stored speed instead.
 */
#include "platform/serialport.h"

#include <asm/termbits.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace platform;

namespace {

// A termios2 as a terminal might hand it over: canonical, echoing, with flow control.
termios2 cooked()
{
    // The flags start out set where raw mode must clear them, so a bit that applyLineSettings
    // forgot would show. The control characters start at zero, so the values expected later must
    // come from the call.
    termios2 t{};
    t.c_iflag = ICRNL | IXON | IXOFF | INPCK | ISTRIP | BRKINT;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    // CRTSCTS starts on so that Keep and Off give different results, and HUPCL is there to show
    // that unrelated bits survive.
    t.c_cflag = B38400 | CS7 | PARENB | HUPCL | CRTSCTS;
    return t;
}

TEST(SerialTermios, EverySettingTranslates)
{
    // Mark and space parity are both PARENB with CMSPAR; PARODD tells them apart, set for mark and
    // clear for space. In the last field of the line format, 3 stands for one and a half stop
    // bits.
    const struct {
        const char* name;
        SerialLineSettings s;
        tcflag_t set;   // c_cflag bits that must be set
        tcflag_t clear; // c_cflag bits that must be clear
    } cases[] = {
        {"8N1", {9600, 8, SerialParity::None, 1}, CS8, PARENB | PARODD | CMSPAR | CSTOPB},
        {"7E1", {9600, 7, SerialParity::Even, 1}, CS7 | PARENB, PARODD | CMSPAR},
        {"7O2", {9600, 7, SerialParity::Odd, 2}, CS7 | PARENB | PARODD | CSTOPB, CMSPAR},
        {"6M1", {9600, 6, SerialParity::Mark, 1}, CS6 | PARENB | PARODD | CMSPAR, 0},
        {"5S1", {9600, 5, SerialParity::Space, 1}, CS5 | PARENB | CMSPAR, PARODD},
        {"1.5 stop bits go out as 2", {9600, 8, SerialParity::None, 3}, CSTOPB, 0},
        {"handshake off", {9600, 8, SerialParity::None, 1, SerialHandshake::Off}, 0, CRTSCTS},
        {"handshake kept", {9600, 8, SerialParity::None, 1, SerialHandshake::Keep}, CRTSCTS, 0},
    };
    for (const auto& c : cases) {
        termios2 t = cooked();
        ASSERT_EQ(applyLineSettings(t, c.s), 0) << c.name;
        EXPECT_EQ(t.c_cflag & CSIZE, c.set & CSIZE ? c.set & CSIZE : t.c_cflag & CSIZE) << c.name;
        // The character size is a field of several bits, not a set of flags, so it is masked out
        // of this check.
        EXPECT_EQ(t.c_cflag & (c.set & ~CSIZE), c.set & ~CSIZE) << c.name;
        EXPECT_EQ(t.c_cflag & c.clear, 0u) << c.name;
        EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL)) << c.name << ": receiver on, carrier ignored";
        EXPECT_EQ(t.c_cflag & HUPCL, tcflag_t(HUPCL)) << c.name << ": what the settings do not name stays";
        EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | INPCK | ISTRIP | BRKINT), 0u) << c.name;
        EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.name;
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << c.name;
        EXPECT_EQ(t.c_cc[VMIN], 1) << c.name;
        // 17 and 19 are the usual XON and XOFF characters, Ctrl-Q and Ctrl-S.
        EXPECT_EQ(t.c_cc[VSTART], 17) << c.name;
        EXPECT_EQ(t.c_cc[VSTOP], 19) << c.name;
    }
}

TEST(SerialTermios, RatesWithoutACodeGoThroughBother)
{
    // BOTHER tells the kernel to take the speed as a number from c_ospeed, which is how a rate
    // with no B constant, such as 14400 or 250000, can be set.
    const struct {
        uint32_t rate;
        tcflag_t code;
    } cases[] = {{110, B110},       {300, B300},         {9600, B9600},       {14400, BOTHER},
                 {56000, BOTHER},   {57600, B57600},     {115200, B115200},   {128000, BOTHER},
                 {256000, BOTHER},  {230400, B230400},   {921600, B921600},   {250000, BOTHER}};
    for (const auto& c : cases) {
        termios2 t = cooked();
        SerialLineSettings s;
        s.baud = c.rate;
        ASSERT_EQ(applyLineSettings(t, s), 0);
        EXPECT_EQ(t.c_cflag & CBAUD, c.code) << c.rate;
        EXPECT_EQ(t.c_cflag & CIBAUD, 0u) << c.rate << ": input at the output's speed";
        // The numeric fields carry the rate even when a B code exists.
        EXPECT_EQ(t.c_ospeed, c.rate);
        EXPECT_EQ(t.c_ispeed, c.rate);
    }
}

TEST(SerialTermios, RefusedSettingsChangeNothing)
{
    // 4 and 9 lie just outside the accepted range of 5 to 8 data bits.
    for (uint8_t bits : {0, 4, 9}) {
        termios2 t = cooked();
        const termios2 before = t;
        SerialLineSettings s;
        s.dataBits = bits;
        EXPECT_EQ(applyLineSettings(t, s), EINVAL) << int(bits);
        EXPECT_EQ(t.c_cflag, before.c_cflag);
    }
    termios2 t = cooked();
    SerialLineSettings s;
    s.baud = 0;
    EXPECT_EQ(applyLineSettings(t, s), EINVAL);
}

// A pty pair whose slave is opened through the layer.
class SerialPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        // posix_openpt: <pty.h> would bring <termios.h>, which clashes with termios2.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The slave can be opened only after grantpt and unlockpt, so each step must succeed
        // before the next.
        ASSERT_GE(master_, 0);
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        slave_ = QString::fromLocal8Bit(::ptsname(master_));
        // This second descriptor keeps the slave open throughout a test, so the pty does not see
        // its last slave close when the device under test goes away.
        slaveHold_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slaveHold_, 0);
    }
    // GoogleTest calls this even when SetUp stopped at a failed assertion, so either descriptor
    // may still be -1.
    void TearDown() override
    {
        if (master_ >= 0)
            ::close(master_);
        if (slaveHold_ >= 0)
            ::close(slaveHold_);
    }
    int master_ = -1;
    int slaveHold_ = -1;
    QString slave_;
};

TEST_F(SerialPty, OpensExclusively)
{
    int error = -1;
    // The fixture's own descriptor is already open on the slave and does not stand in the way;
    // only a device opened through the layer claims it.
    auto dev = openSerialDevice(slave_, error);
    ASSERT_TRUE(dev);
    EXPECT_EQ(error, 0);
    int second = 0;
    EXPECT_FALSE(openSerialDevice(slave_, second)) << "no sharing, not even within the process or as root";
    EXPECT_EQ(second, EBUSY);
    dev.reset();
    EXPECT_TRUE(openSerialDevice(slave_, second)) << "free again once closed";
}

TEST_F(SerialPty, RefusesWhatIsNoTerminal)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The plain file can be opened and fails only as a terminal, while the missing one fails at
    // the open itself; the two errors must stay distinct.
    const struct {
        QString path;
        int error;
    } cases[] = {{dir.filePath(QStringLiteral("plain")), ENOTTY}, {dir.filePath(QStringLiteral("missing")), ENOENT}};
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_FALSE(openSerialDevice(c.path, error)) << c.path.toStdString();
        EXPECT_EQ(error, c.error) << c.path.toStdString();
    }
}

TEST_F(SerialPty, AllRatesOnAPtyWithoutReadBack)
{
    int error = 0;
    auto dev = openSerialDevice(slave_, error);
    ASSERT_TRUE(dev);
    for (uint32_t rate : {110u, 300u, 600u, 1200u, 2400u, 4800u, 9600u, 14400u, 19200u, 38400u, 56000u, 57600u,
                          115200u, 128000u, 256000u, 230400u, 460800u, 921600u}) {
        SerialLineSettings s;
        s.baud = rate;
        // Seven bits with mark parity is a format the pty does not keep, so setLine can succeed
        // here only if it does not compare the result with the request.
        s.dataBits = 7;
        s.parity = SerialParity::Mark;
        ASSERT_EQ(dev->setLine(s), 0) << rate;
        termios2 t{};
        // Asks the kernel for the settings in force, not for what was passed in.
        ASSERT_EQ(::ioctl(dev->fd(), TCGETS2, &t), 0);
        EXPECT_EQ(t.c_ospeed, rate);
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8)) << "the pty keeps 8N; nothing reads it back";
    }
}

TEST_F(SerialPty, DataQueuesAndHangUp)
{
    int error = 0;
    auto dev = openSerialDevice(slave_, error);
    ASSERT_TRUE(dev);
    ASSERT_EQ(dev->setLine(SerialLineSettings{}), 0);
    char buf[16];
    EXPECT_EQ(dev->read(buf, sizeof buf), 0) << "nothing waits: returns at once";
    ASSERT_EQ(::write(master_, "hello", 5), 5);
    // Bytes written to the master may reach the slave's queue a little later, so this polls in 1
    // ms steps, about a second at most.
    for (int i = 0; i < 1000 && dev->inQueue() < 5; ++i)
        ::usleep(1000);
    EXPECT_EQ(dev->inQueue(), 5);
    // Three of the five bytes are taken, which leaves two for flush to discard; an empty queue
    // afterwards is therefore the work of flush.
    EXPECT_EQ(dev->read(buf, 3), 3);
    EXPECT_EQ(dev->flush(true, false), 0);
    EXPECT_EQ(dev->inQueue(), 0);
    EXPECT_EQ(dev->write("ab", 2), 2);
    EXPECT_EQ(dev->outQueue(), 0) << "a pty hands written data over at once";

    uint32_t lines = 0;
    const int e = dev->modemLines(lines);
    EXPECT_TRUE(e == ENOTTY || e == EINVAL) << "a pty has no modem lines: " << e;

    ::close(master_);
    // Marked as closed so that TearDown does not close the same number again.
    master_ = -1;
    ::close(slaveHold_);
    slaveHold_ = -1;
    // Failures come back as a negative errno, which keeps a hang-up apart from the 0 that means
    // nothing is waiting.
    EXPECT_EQ(dev->read(buf, sizeof buf), -EIO);
    EXPECT_LT(dev->write("x", 1), 0);
}

} // namespace
