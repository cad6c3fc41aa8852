/*
 * Tests the numbering of serial devices as COM ports against a fake device tree in a temporary
 * directory. ComPortsLaden reads the table in the INI file, gives the devices it finds a number
 * and writes the result back; the tests then ask the shared ComPorts() table for paths and
 * numbers. Loading the same file a second time plays the next program start, which shows whether a
 * number lasts. Because ComPorts() outlives a test, the fixture points it at the fake tree first
 * and empties it afterwards.
 */
#include "drivers/serial/comports.h"

#include "platform/inifile.h"
#include "tests/support/serialkit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A machine with two by-id adapters, on-board ports with and without a UART and a bare adapter.
class ComPortsTest : public ::testing::Test {
protected:
    // The devices go in unsorted, ttyS10 before ttyS0, so the order the tests expect cannot come
    // from the order of adding. ttyS1, added with 0, is the port that must get no number.
    void SetUp() override
    {
        tree.addUsb(QStringLiteral("ttyUSB0"), QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
                    QStringLiteral("usb-FTDI_FT232R_USB_UART_A1-if00-port0"));
        tree.addUsb(QStringLiteral("ttyACM0"), QStringLiteral("Arduino Uno"), QStringLiteral("Arduino"),
                    QStringLiteral("usb-Arduino_Uno_123-if00"));
        tree.addUsb(QStringLiteral("ttyUSB1"), QStringLiteral("CP2102"), QStringLiteral("Silicon Labs"));
        tree.addUart(QStringLiteral("ttyS10"), 4);
        tree.addUart(QStringLiteral("ttyS1"), 0);
        tree.addUart(QStringLiteral("ttyS0"), 4);
        ComPorts().SetWurzeln({tree.dev(), tree.sys()});
    }
    void TearDown() override
    {
        ComPorts().Leeren();
        ComPorts().SetWurzeln({});
    }
    QString dev(const QString& name) const { return tree.dev() + QLatin1Char('/') + name; }
    QString byId(const QString& name) const { return tree.dev() + QStringLiteral("/serial/by-id/") + name; }

    QTemporaryDir dir;
    // Built from dir.path(), so dir has to stay declared above it: members are initialised in
    // declaration order.
    serialkit::FakeDevTree tree{dir.path()};
    QString ini = dir.filePath(QStringLiteral("Settings/COMPORTS.INI"));
};

TEST_F(ComPortsTest, DefaultNumbersInStableOrder)
{
    ComPortsLaden(ini);
    const QString expected[] = {byId(QStringLiteral("usb-Arduino_Uno_123-if00")),
                                byId(QStringLiteral("usb-FTDI_FT232R_USB_UART_A1-if00-port0")), dev(QStringLiteral("ttyS0")),
                                dev(QStringLiteral("ttyS10")), dev(QStringLiteral("ttyUSB1"))};
    // COM numbers start at 1, so expected[0] belongs to COM1: first the links by name, then the
    // bare nodes by name.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ComPorts().Pfad(i + 1), expected[i]) << "COM" << i + 1;
    EXPECT_EQ(ComPorts().Pfad(6), QString()) << "ttyS1 has no UART; ttyUSB0 and ttyACM0 came by their links";
    EXPECT_EQ(ComPorts().Pfad(0), QString());
    EXPECT_EQ(ComPorts().Pfad(101), QString());

    const platform::IniFile f(ini);
    EXPECT_EQ(f.readString(QStringLiteral("COM"), QStringLiteral("COM2"), QString()), expected[1]) << "written back";
    EXPECT_EQ(ComPorts().Nummer(dev(QStringLiteral("ttyUSB0"))), 2) << "the node leads to the same device";
    EXPECT_EQ(ComPorts().Nummer(expected[1]), 2);
    EXPECT_EQ(ComPorts().Nummer(dev(QStringLiteral("ttyS1"))), 0);
}

TEST_F(ComPortsTest, ALinkNameTheTableCannotKeepGivesTheNode)
{
    // A line break or a space at its end would read back from the table as another path, and
    // the adapter would get a new number at every start.
    for (const char* name : {"usb-Kaputt\nCOM9=x", "usb-Kaputt ", "usb-Kaputt\r"}) {
        tree.remove(QStringLiteral("ttyUSB1"));
        tree.addUsb(QStringLiteral("ttyUSB1"), QStringLiteral("CP2102"), QStringLiteral("Silicon Labs"),
                    QString::fromLatin1(name));
        // ttyUSB1 comes last in the default order, hence COM5. The second load reads what the
        // first wrote; had the path changed on its way through the file, the node would count as
        // new and show up at COM6.
        ComPortsLaden(ini);
        EXPECT_EQ(ComPorts().Pfad(5), dev(QStringLiteral("ttyUSB1"))) << name;
        ComPortsLaden(ini);
        EXPECT_EQ(ComPorts().Pfad(5), dev(QStringLiteral("ttyUSB1"))) << name;
        EXPECT_EQ(ComPorts().Pfad(6), QString()) << name;
        // Both the table in memory and the file have to go, or the COM5 entry of this round would
        // already satisfy the next name.
        ComPorts().Leeren();
        QFile::remove(ini);
    }
}

TEST_F(ComPortsTest, NumbersStayWhenAnotherAdapterGoes)
{
    ComPortsLaden(ini);
    tree.remove(QStringLiteral("ttyUSB0"));
    // Without a link this adapter is known by its node. COM1 to COM5 are taken, COM2 by the absent
    // device, so it gets COM6.
    tree.addUsb(QStringLiteral("ttyUSB2"), QStringLiteral("PL2303"), QStringLiteral("Prolific"));
    ComPortsLaden(ini);
    EXPECT_EQ(ComPorts().Pfad(2), byId(QStringLiteral("usb-FTDI_FT232R_USB_UART_A1-if00-port0")))
        << "the absent adapter keeps its number";
    EXPECT_EQ(ComPorts().Pfad(5), dev(QStringLiteral("ttyUSB1")));
    EXPECT_EQ(ComPorts().Pfad(6), dev(QStringLiteral("ttyUSB2"))) << "the new one takes the lowest free number";

    // Back again: found under its link, no new number.
    tree.addUsb(QStringLiteral("ttyUSB0"), QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
                QStringLiteral("usb-FTDI_FT232R_USB_UART_A1-if00-port0"));
    EXPECT_FALSE(ComPorts().Durchsuchen());
}

TEST_F(ComPortsTest, AnyNumberNamesAnyPath)
{
    {
        platform::IniFile f(ini);
        f.writeString(QStringLiteral("COM"), QStringLiteral("COM1"), dev(QStringLiteral("ttyUSB1")));
        f.writeString(QStringLiteral("COM"), QStringLiteral("COM42"), QStringLiteral("/somewhere/else"));
        // ttyUSB0 is named by its node although it also has a link, and must not get a second
        // number under that link. This leaves 2, 4 and 5 for the Arduino, ttyS0 and ttyS10.
        f.writeString(QStringLiteral("COM"), QStringLiteral("COM3"), dev(QStringLiteral("ttyUSB0")));
    }
    ComPortsLaden(ini);
    EXPECT_EQ(ComPorts().Pfad(1), dev(QStringLiteral("ttyUSB1")));
    EXPECT_EQ(ComPorts().Pfad(3), dev(QStringLiteral("ttyUSB0"))) << "a device the user named keeps that name";
    EXPECT_EQ(ComPorts().Pfad(42), QStringLiteral("/somewhere/else"));
    EXPECT_EQ(ComPorts().Pfad(2), byId(QStringLiteral("usb-Arduino_Uno_123-if00")));
    EXPECT_EQ(ComPorts().Pfad(4), dev(QStringLiteral("ttyS0")));
    EXPECT_EQ(ComPorts().Pfad(5), dev(QStringLiteral("ttyS10")));
    EXPECT_EQ(ComPorts().Pfad(6), QString()) << "each device once";

    ComPorts().SetPfad(7, QStringLiteral("/dev/pts/9"));
    ComPorts().SetPfad(42, QString());
    ComPortsLaden(ini);
    EXPECT_EQ(ComPorts().Pfad(7), QStringLiteral("/dev/pts/9"));
    EXPECT_EQ(ComPorts().Pfad(42), QString());
}

// The table is a file users edit by hand: written back as it was read (and a new one as plain
// UTF-8), so a line appended after a start is used at the next one.
TEST_F(ComPortsTest, ALineAppendedByHandAfterAStartIsUsed)
{
    QDir().mkpath(QFileInfo(ini).absolutePath());
    const auto anhaengen = [this](const QByteArray& zeile) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(zeile);
    };
    anhaengen("[COM]\nCOM9=/dev/mein-port\n");
    ComPortsLaden(ini); // numbers the devices found and writes the file back
    EXPECT_EQ(ComPorts().Pfad(1), byId(QStringLiteral("usb-Arduino_Uno_123-if00")));
    // The line carries no section header, so it counts only if the file written back still ends
    // inside [COM] with a line break.
    anhaengen("COM7=/dev/pts/7\n");
    ComPortsLaden(ini);
    EXPECT_EQ(ComPorts().Pfad(7), QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(ComPorts().Pfad(9), QStringLiteral("/dev/mein-port"));

    QFile::remove(ini);
    ComPortsLaden(ini);
    QFile neu(ini);
    // The raw bytes are compared from the very first one, so a byte-order mark would fail here.
    ASSERT_TRUE(neu.open(QIODevice::ReadOnly));
    EXPECT_TRUE(neu.readAll().startsWith("[COM]\nCOM1=")) << "a new file is plain UTF-8";
}

} // namespace
