/*
 * Checks how serial devices are found and named, using a made-up device tree in a temporary
 * directory instead of the machine's own. The fixture points the process-wide ComPorts() at that
 * tree and ties one adapter to COM 3, and the tests then read the port list or let
 * AddFriendlyPortNames complete the rows of a COM selection. The last test switches to a sandbox
 * with a pseudo-terminal.
 */
#include "drivers/serial/serialportlist.h"

#include "drivers/serial/comports.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "tests/support/serialkit.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SerialPortListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.addUsb(QStringLiteral("ttyUSB0"), QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
                    QStringLiteral("usb-FTDI_FT232R_USB_UART_A1-if00-port0"));
        tree.addUsb(QStringLiteral("ttyACM0"), QStringLiteral("Arduino Uno"), QStringLiteral("Arduino"));
        tree.addUart(QStringLiteral("ttyS0"), 4);
        // Stores the same adapter as a corpus entry: an ini text with the COM assignment, then the
        // device's fields. The zero bytes are appended as single characters because a string
        // literal would end at them.
        FuzzKorpusAblegen("serielleports", QByteArray("[COM]\nCOM3=") + QFile::encodeName(tree.dev()) +
                                               QByteArray("/ttyUSB0\n") + "FT232R USB UART" + '\0' + "FTDI" + '\0' +
                                               '\x04' + '\0' + "usb-FTDI_FT232R_USB_UART_A1-if00-port0");
        // Earlier assignments are dropped first, then the roots are set, and only then is COM 3
        // tied to a node below them.
        ComPorts().Leeren();
        ComPorts().SetWurzeln({tree.dev(), tree.sys()});
        ComPorts().SetPfad(3, tree.dev() + QStringLiteral("/ttyUSB0")); // the node; its link finds it too
    }
    void TearDown() override
    {
        // ComPorts() outlives the test while the directory does not, so both assignments and roots
        // are reset.
        ComPorts().Leeren();
        ComPorts().SetWurzeln({});
    }
    QString node(const char* name) const { return tree.dev() + QLatin1Char('/') + QLatin1String(name); }

    QTemporaryDir dir;
    // Must stay below dir: members are initialised in the order of declaration, and the tree is
    // built inside that directory.
    serialkit::FakeDevTree tree{dir.path()};
};

TEST_F(SerialPortListTest, PortsWithTheirDeviceNames)
{
    const TSerialPortListEnhanced list;
    ASSERT_EQ(list.PortCount(), 3);
    const struct {
        QString port, friendly, description, bus;
    } expected[] = {
        {QStringLiteral("COM1"), QStringLiteral("16550A UART (") + node("ttyS0") + QLatin1Char(')'), QStringLiteral("16550A UART"),
         QStringLiteral("pnp")},
        {QStringLiteral("COM2"), QStringLiteral("Arduino Uno (") + node("ttyACM0") + QLatin1Char(')'),
         QStringLiteral("Arduino Arduino Uno"), QStringLiteral("usb")},
        {QStringLiteral("COM3"), QStringLiteral("FT232R USB UART (") + node("ttyUSB0") + QLatin1Char(')'),
         QStringLiteral("FTDI FT232R USB UART"), QStringLiteral("usb-serial")},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.PortNames(i), expected[i].port);
        EXPECT_EQ(list.FriendlyNames(i), expected[i].friendly);
        EXPECT_EQ(list.DeviceDescriptions(i), expected[i].description);
        EXPECT_EQ(list.Busses(i), expected[i].bus);
    }
    EXPECT_EQ(list.SymbolicNames(2), node("ttyUSB0"));
    EXPECT_EQ(list.LastError(), 0);
}

TEST_F(SerialPortListTest, ComRowItems)
{
    // One entry for no port and 99 numbers make 100 rows, with the row index equal to the COM
    // number.
    QStringList items{QStringLiteral("Kein")};
    for (int i = 1; i <= 99; ++i)
        items << QStringLiteral("COM %1").arg(i);
    AddFriendlyPortNames(items);
    ASSERT_EQ(items.size(), 100);
    EXPECT_EQ(items[0], QStringLiteral("Kein"));
    EXPECT_EQ(items[3], QStringLiteral("COM 3 - FT232R USB UART (") + node("ttyUSB0") + QLatin1Char(')'));
    EXPECT_EQ(items[1], QStringLiteral("COM 1 - 16550A UART (") + node("ttyS0") + QLatin1Char(')'));
    EXPECT_EQ(items[4], QStringLiteral("COM 4 ---"));
    EXPECT_EQ(items[99], QStringLiteral("COM 99 ---"));
    EXPECT_EQ(items.filter(QStringLiteral("ttyUSB0")).size(), 1) << "the adapter and its by-id link are one device";

    // Here COM3 stands in row 1 and is written without a space. It still gets the adapter's name,
    // so the number is taken from the text and not from the position.
    QStringList kurz{QStringLiteral("None"), QStringLiteral("COM3")};
    AddFriendlyPortNames(kurz);
    EXPECT_EQ(kurz[1], QStringLiteral("COM3 - FT232R USB UART (") + node("ttyUSB0") + QLatin1Char(')'));
    QStringList eins{QStringLiteral("Kein")};
    AddFriendlyPortNames(eins);
    EXPECT_EQ(eins, QStringList{QStringLiteral("Kein")});
}

TEST_F(SerialPortListTest, PseudoTerminalByItsName)
{
    serialkit::ComPortSandbox box;
    box.attach(5);
    const TSerialPortListEnhanced list;
    // Only the sandbox's terminal is listed; the three devices of the fixture's tree no longer
    // count.
    ASSERT_EQ(list.PortCount(), 1);
    EXPECT_EQ(list.PortNames(0), QStringLiteral("COM5"));
    EXPECT_EQ(list.FriendlyNames(0), QStringLiteral("Pseudo-Terminal (") + box.pty(5).slave() + QLatin1Char(')'));
}

} // namespace
