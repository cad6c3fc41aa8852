#include "base/translate.h"
#include "drivers/serial/comports.h"
#include "drivers/serial/ports/joystick.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "tests/drivers/serial/ports/ports_testhelper.h"
#include "tests/support/joystickstandin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The number table in a temporary COMPORTS.INI, the stand-in source and a clock that moves
// only when the test says so.
class JoystickTest : public PortTreiberTest {
protected:
    void SetUp() override
    {
        PortTreiberTest::SetUp();
        ASSERT_TRUE(tmp.isValid());
        // Both roots lie in the temporary folder, so the table is not built from the /dev and /sys
        // of the machine running the test.
        ComPorts().SetWurzeln({tmp.filePath(QStringLiteral("dev")), tmp.filePath(QStringLiteral("sys"))});
        ComPortsLaden(ini());
    }
    void TearDown() override
    {
        // The driver stops while the table and the roots are still the ones it was started with;
        // the base fixture is taken down last.
        js.SimStop();
        ComPorts().Leeren();
        ComPorts().SetWurzeln({});
        PortTreiberTest::TearDown();
    }
    QString ini() const { return tmp.filePath(QStringLiteral("COMPORTS.INI")); }
    void tabelle(int n, const QString& id)
    {
        platform::IniFile f(ini());
        f.writeString(QStringLiteral("Joystick"), QStringLiteral("Joystick%1").arg(n), id);
    }
    void starte(int nummer)
    {
        // SetBasisAdresse() takes no argument and works on the number stored here, so the
        // assignment has to come first and the start last.
        js.BasisAdresse = nummer;
        js.SetBasisAdresse();
        js.SimStart();
    }
    void schritt(int ms)
    {
        // The clock moves before the poll. Without the advance, a repeated poll would fall inside
        // the driver's 25 ms pause and read nothing.
        uhr.clock.advanceMs(ms);
        js.MachEsJetzt();
    }

    QTemporaryDir tmp;
    platform::ScopedFakeClock uhr;
    serialkit::JoystickStandIn quelle;
    TJoystick js;
};

// Number 0 selects no stick. Even with one plugged in, both ports carry their error flag, the
// stick is not queried, and no warning appears because this is a valid setting.
TEST_F(JoystickTest, NumberZeroLeavesBothPortsInactive)
{
    auto& stick = quelle.stecke(QStringLiteral("/dev/input/by-id/a-event-joystick"), QStringLiteral("Stick A"));
    starte(0);
    schritt(100);
    EXPECT_TRUE(js.PortListe[0]->PinListe.size() == 3 && static_cast<TJoystickAInPort&>(*js.PortListe[0]).ErrorFlag);
    EXPECT_TRUE(static_cast<TJoystickDInPort&>(*js.PortListe[1]).ErrorFlag);
    EXPECT_EQ(stick.Abfragen, 0);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(JoystickTest, AxesAndButtons)
{
    auto& stick = quelle.stecke(QStringLiteral("a"), QStringLiteral("Stick A"));
    starte(1);
    // An axis maps 0..65535 to -100..+100, with Y reversed. X = 32767 gives 32767 * 200 / 65535 -
    // 100 = -0.0015, hence the tolerance of 0.01. Button bit i appears on input 3 + i as 5 V, so
    // 0xA sets inputs 4 and 6.
    const struct {
        uint16_t x, y, z;
        uint32_t knoepfe;
        long double ex, ey, ez;
    } faelle[] = {
        {32767, 32768, 32767, 0x0, 0, 0, 0}, // the centre: about 0
        {0, 0, 65535, 0x1, -100, 100, 100},  // Y at the top reads +100
        {65535, 65535, 0, 0xA, 100, -100, -100},
    };
    for (const auto& f : faelle) {
        stick.Stand.Achsen = {f.x, f.y, f.z};
        stick.Stand.Knoepfe = f.knoepfe;
        schritt(25);
        EXPECT_NEAR(double(js.getInput(0)), double(f.ex), 0.01) << f.x;
        EXPECT_NEAR(double(js.getInput(1)), double(f.ey), 0.01) << f.y;
        EXPECT_NEAR(double(js.getInput(2)), double(f.ez), 0.01) << f.z;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(js.getInput(3 + i), (f.knoepfe >> i) & 1 ? 5.0L : 0.0L) << i;
    }
    // An axis the stick lacks keeps its value.
    stick.Stand.Achsen[2].reset();
    stick.Stand.Achsen[0] = uint16_t(65535);
    schritt(25);
    EXPECT_NEAR(double(js.getInput(0)), 100.0, 0.01);
    // The -100 is left over from the last table row, where Z was 0.
    EXPECT_NEAR(double(js.getInput(2)), -100.0, 0.01);
}

TEST_F(JoystickTest, PolledAtMostEvery25Milliseconds)
{
    auto& stick = quelle.stecke(QStringLiteral("a"), QStringLiteral("Stick A"));
    starte(1);
    // The baseline is taken after the start, so queries made while starting don't disturb the
    // counts below.
    const int nachStart = stick.Abfragen;
    schritt(25);
    EXPECT_EQ(stick.Abfragen, nachStart + 2); // once per port
    stick.Stand.Knoepfe = 1;
    // Only 10 ms after the last poll: the button is already down but must not be seen yet. The 15
    // ms further on complete the 25.
    schritt(10);
    EXPECT_EQ(stick.Abfragen, nachStart + 2);
    EXPECT_EQ(js.getInput(3), 0.0L);
    schritt(15);
    EXPECT_EQ(stick.Abfragen, nachStart + 4);
    EXPECT_EQ(js.getInput(3), 5.0L);
}

// The stored number used to be a position in the list: with #1 absent, #2 read the wrong stick.
TEST_F(JoystickTest, NumbersStayWhenAStickIsMissing)
{
    tabelle(1, QStringLiteral("a"));
    tabelle(2, QStringLiteral("b"));
    auto& b = quelle.stecke(QStringLiteral("b"), QStringLiteral("Stick B"));
    quelle.stecke(QStringLiteral("c"), QStringLiteral("Stick C"));
    // 0x4 is button bit 2, which arrives on input 3 + 2 = 5.
    b.Stand.Knoepfe = 0x4;
    starte(2);
    schritt(25);
    EXPECT_EQ(js.getInput(5), 5.0L);
    EXPECT_GT(b.Abfragen, 0);

    // The new stick took the lowest free number and keeps it in the table.
    EXPECT_EQ(platform::IniFile(ini()).readString(QStringLiteral("Joystick"), QStringLiteral("Joystick3"), {}), QStringLiteral("c"));
    js.SimStop();
    // Cleared so that the 3 expected below can only come from the dialog.
    js.BasisAdresse = 0;
    const int r = KonfigDialogSkript(js, [](TScriptedPropDialog& s) {
        auto* row = KonfigDialogZeile<TComboProp>(s, QStringLiteral("Joystick"));
        if (!row)
            return 0;
        EXPECT_EQ(row->Items(), (QStringList{Translate(QStringLiteral("Kein")), QStringLiteral("Joystick #2 (Stick B)"),
                                             QStringLiteral("Joystick #3 (Stick C)")}));
        // The list index is not the stick number: #1 is absent and not offered, so index 2 selects
        // #3.
        row->SetItemIndex(2);
        return 1;
    });
    ASSERT_EQ(r, 1);
    EXPECT_EQ(js.BasisAdresse, 3);

    platform::IniFile f(tmp.filePath(QStringLiteral("hw.ini")));
    js.writeToIni(f, QStringLiteral("HW"));
    EXPECT_EQ(f.readInteger(QStringLiteral("HW"), QStringLiteral("Joystick#"), 0), 3);
}

TEST_F(JoystickTest, AbsentAtStartAndUnpluggedInARun)
{
    auto& stick = quelle.stecke(QStringLiteral("a"), QStringLiteral("Stick A"));
    // Known to the source but not plugged in: the start must warn with the number.
    stick.Gesteckt = false;
    starte(1);
    schritt(25);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("#1"))) << warnings[0].toStdString();
    js.SimStop();

    // Plugged in: found at the next start.
    stick.Gesteckt = true;
    stick.Stand.Achsen[0] = uint16_t(65535);
    warnings.clear();
    starte(1);
    schritt(25);
    EXPECT_NEAR(double(js.getInput(0)), 100.0, 0.01);
    EXPECT_TRUE(warnings.isEmpty());

    // Unplugged: reading stops, said once, the pins keep their values.
    stick.Gesteckt = false;
    // Five polls, 125 ms in all, must produce one warning between them.
    for (int i = 0; i < 5; ++i)
        schritt(25);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Stick A"))) << warnings[0].toStdString();
    EXPECT_NEAR(double(js.getInput(0)), 100.0, 0.01);
}

TEST(JoystickEvdev, EnumeratesWithoutError)
{
    // The real interface: nothing here is a joystick.
    platform::EvdevJoystickQuelle echt;
    // Expects a machine with no joystick connected.
    EXPECT_TRUE(echt.liste().empty());
    EXPECT_EQ(echt.oeffnen(QStringLiteral("/dev/null")), nullptr);

    // Nodes that are no input devices are passed over.
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath(QStringLiteral("by-id"));
    QFile(tmp.filePath(QStringLiteral("event0"))).open(QIODevice::WriteOnly);
    // The link's name ends like that of a real joystick, but its target is an ordinary empty file,
    // so the name alone must not be enough.
    QFile::link(tmp.filePath(QStringLiteral("event0")), tmp.filePath(QStringLiteral("by-id/usb-x-event-joystick")));
    platform::EvdevJoystickQuelle falsch(tmp.path());
    EXPECT_TRUE(falsch.liste().empty());
}

} // namespace
