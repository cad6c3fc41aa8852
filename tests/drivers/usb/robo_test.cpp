#include "drivers/usb/robo.h"

#include "base/translate.h"
#include "hardware/treiberklassen.h"
#include "platform/inifile.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

using standin::hub;

namespace {

// Driver pins: outputs O1..O32 then PW1..PW32; inputs E1..E32, the sixteen analog values, the
// five IR keys, the six timers.
enum { o1 = 0, pw1 = 32 };
// Each value is the sum of the blocks before it: 32 digital inputs, then 16 analog values up to
// 47, five keys from 48, timers from 53 to 58. a1 is the third analog value.
enum { e1 = 0, ax = 32, a1 = 34, ir = 48, timer1 = 53 };

class RoboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub().reset();
        FtLibBibliothek().unload();
        FtLibBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_FTLIB));
        SprachIndex = 1;
    }
    void TearDown() override
    {
        if (treiber)
            treiber->SimStop();
        treiber.reset();
        FtLibBibliothek().unload();
        FtLibBibliothek().setPath(QString());
        SprachIndex = 0;
    }
    TRoboInterface& neu(int geraet)
    {
        // The cast is unchecked and relies on the class name just given. An earlier driver is
        // destroyed here, so references to it end.
        treiber.reset(static_cast<TRoboInterface*>(TreiberKlassen().Create(QStringLiteral("TRoboInterface"))));
        // Counted from 1, with 0 for no device; the library counts from 0, so device 2 asks for
        // the handle of index 1.
        treiber->BasisAdresse = geraet;
        treiber->SetBasisAdresse();
        for (auto& port : treiber->PortListe)
            for (auto& pin : port->PinListe)
                pin->angeschlossen = true;
        return *treiber;
    }
    // Starts the run; the area the stand-in exchanges, cleared.
    uint8_t* starten()
    {
        treiber->SimStart();
        // Cannot be an ASSERT_, as the method returns a value. Callers therefore check the pointer
        // themselves before they write through it.
        EXPECT_TRUE(treiber->isOpen());
        uint8_t* area = treiber->TransferData;
        // Starts every test from zero bytes, so that a bit found later was set by the test or by
        // the driver.
        if (area)
            std::memset(area, 0, FtTransferGroesse);
        return area;
    }

    usbtest::Warnungen warnungen;
    std::unique_ptr<TRoboInterface> treiber;
};

TEST_F(RoboTest, PinsOfTheTwelvePorts)
{
    TRoboInterface& t = neu(0);
    EXPECT_TRUE(t.Veraltet);
    EXPECT_EQ(t.PortListe.size(), 12u);
    EXPECT_EQ(t.OutputAnz, 64);
    // Digital inputs, analog values, IR keys and timers, in the order of the offsets above: 59 in
    // all.
    EXPECT_EQ(t.InputAnz(), 32 + 16 + 5 + 6);
    EXPECT_EQ(t.OutKurzName(o1 + 31), QStringLiteral("O32"));
    EXPECT_EQ(t.OutKurzName(pw1 + 31), QStringLiteral("PW32"));
    EXPECT_EQ(t.InKurzName(e1 + 31), QStringLiteral("E32"));
    EXPECT_EQ(t.InPinName(ax + 8), QStringLiteral("AX (Ext1) (0x20)"));
    EXPECT_EQ(t.InKurzName(ir + 4), QStringLiteral("C"));
    EXPECT_EQ(t.InPinName(timer1 + 5), QStringLiteral("Timer 1min inc."));
    EXPECT_EQ(t.PortListe[5]->Name, QStringLiteral("ROBO Ext.1: O9..O16 (M5-M8)"));
    EXPECT_EQ(t.PortListe[10]->ClassName(), QStringLiteral("TRoboInterfacePWMPort1"));
}

TEST_F(RoboTest, NoDeviceChosenOpensNothingAndStaysSilent)
{
    TRoboInterface& t = neu(0);
    t.SimStart();
    EXPECT_FALSE(t.isOpen());
    t.MachEsJetzt();
    // A stop without a device opened must not reach the library either.
    t.SimStop();
    // Loaded, and nothing else: above all no handle for index 255.
    EXPECT_TRUE(hub().calls().isEmpty()) << hub().calls().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

TEST_F(RoboTest, StartAndStopAreTheOnlyLibraryCalls)
{
    TRoboInterface& t = neu(2);
    uint8_t* area = starten();
    ASSERT_NE(area, nullptr);
    // The handle of index 1 is 101 and runs through all later calls. The sensor mode is set
    // between the open and the start of the transfer, and the address is asked for once the
    // transfer runs.
    EXPECT_EQ(hub().calls(), (QStringList{"InitFtLib()", "InitFtUsbDeviceList()", "GetFtUsbDeviceHandle(1)",
                                          "OpenFtUsbDevice(101)", "SetDistanceSensorMode(101,1,20,20,500,500,2,2)",
                                          "StartFtTransferArea(101,0)", "GetFtTransferAreaAddress(101)"}));
    hub().clearCalls();
    for (int i = 0; i < 5; ++i)
        t.MachEsJetzt();
    // Five steps without a call: inputs and outputs pass through the shared area alone.
    EXPECT_TRUE(hub().calls().isEmpty());
    t.SimStop();
    EXPECT_EQ(hub().calls(), (QStringList{"StopFtTransferArea(101)", "CloseFtDevice(101)"}));
    // The area is let go before the library stops exchanging it.
    EXPECT_EQ(t.TransferData, nullptr);
    // Each port keeps a pointer of its own to the area, and one left behind would point into
    // memory the library has given up.
    for (auto& port : t.PortListe)
        EXPECT_EQ(static_cast<TRoboInterfacePort&>(*port).TransferData, nullptr);
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

TEST_F(RoboTest, InputsAndOutputsAtTheirOffsets)
{
    TRoboInterface& t = neu(1);
    uint8_t* area = starten();
    ASSERT_NE(area, nullptr);
    area[0] = 0x81;                  // E1, E8
    // Byte 3 holds E25 to E32; bit 1 is the second of them.
    area[3] = 0x02;                  // E26
    // 0xE5 is 1110 0101 in binary. The lower five bits 00101 press the first and third key, and
    // the upper three must have no effect.
    area[14] = 0xE5;                 // IR: only bits 0..4 count
    area[16] = 0xFF, area[17] = 0x03; // AX = 1023
    area[20] = 0xFF, area[21] = 0x03; // A1 = 1023
    // Timers start at byte 48 with two bytes each, low byte first, so the sixth lies at 48 + 5 *
    // 2.
    area[48 + 10] = 0x34, area[49 + 10] = 0x12; // timer 6 = 0x1234
    t.setOutput(o1, 5.0L);
    t.setOutput(o1 + 2, 5.0L);
    t.setOutput(o1 + 31, 5.0L);
    t.MachEsJetzt();
    // O1 and O3 are bits 0 and 2 of the first output byte, which makes 0x05. O32 is bit 7 of the
    // fourth, byte 67.
    EXPECT_EQ(area[64], 0x05);
    EXPECT_EQ(area[67], 0x80);
    EXPECT_EQ(t.getInput(e1), 5.0L);
    EXPECT_EQ(t.getInput(e1 + 1), 0.0L);
    EXPECT_EQ(t.getInput(e1 + 7), 5.0L);
    EXPECT_EQ(t.getInput(e1 + 25), 5.0L);
    EXPECT_DOUBLE_EQ(double(t.getInput(ax)), 1023.0);
    // The same raw 1023 as AX, but this input is scaled: full scale reads as 10.
    EXPECT_DOUBLE_EQ(double(t.getInput(a1)), 10.0);
    const double keys[5] = {5, 0, 5, 0, 0};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(double(t.getInput(ir + k)), keys[k]) << k;
    EXPECT_EQ(double(t.getInput(timer1 + 5)), 0x1234);
}

TEST_F(RoboTest, PwmLevels)
{
    TRoboInterface& t = neu(1);
    uint8_t* area = starten();
    ASSERT_NE(area, nullptr);
    // Percent become levels 0 to 7, rounded: 50 gives 3.5 and so 4, 14.29 gives just over 1, 7.1
    // gives 0.497 and so 0. Values beyond the range are limited, infinities included, and NaN
    // switches off.
    const struct {
        long double wert;
        uint8_t stufe;
    } faelle[] = {{50, 4}, {100, 7}, {-3, 0}, {250, 7}, {std::numeric_limits<long double>::quiet_NaN(), 0},
                  {-std::numeric_limits<long double>::infinity(), 0}, {std::numeric_limits<long double>::infinity(), 7},
                  {14.29L, 1}, {7.1L, 0}};
    // Each case gets a PWM output of its own, so a single step covers them all; their levels lie
    // one byte apart from byte 80 on.
    for (size_t i = 0; i < std::size(faelle); ++i)
        t.setOutput(pw1 + int(i), faelle[i].wert);
    t.MachEsJetzt();
    for (size_t i = 0; i < std::size(faelle); ++i)
        EXPECT_EQ(area[80 + i], faelle[i].stufe) << double(faelle[i].wert);
}

TEST_F(RoboTest, WordsAreReadWholeWhileTheLibraryWritesThem)
{
    // The library's exchange changes AX between 0x00FF and 0x0300 in the background: a read
    // that took the bytes apart could see 0x0000 or 0x03FF; a whole word never does.
    TRoboInterface& t = neu(1);
    uint8_t* area = starten();
    ASSERT_NE(area, nullptr);
    auto* wort = reinterpret_cast<uint16_t*>(area + 16);
    // Written before the thread starts, because the cleared area holds 0 and a first step reading
    // that would look like a torn word.
    __atomic_store_n(wort, uint16_t(0x00FF), __ATOMIC_RELAXED);
    std::atomic<bool> fertig{false};
    std::thread tauscher([&] {
        // The XOR with both values combined flips the word between them: 0x00FF becomes 0x0300,
        // and the next round turns it back.
        for (uint16_t w = 0x00FF; !fertig.load(); w ^= 0x00FF ^ 0x0300)
            __atomic_store_n(wort, w, __ATOMIC_RELAXED);
    });
    bool nurGanze = true;
    for (int i = 0; i < 20000 && nurGanze; ++i) {
        t.MachEsJetzt();
        const double v = double(t.getInput(ax));
        // 0x00FF is 255 and 0x0300 is 768; any other number mixes bytes of both. The loop ends at
        // the first such reading.
        nurGanze = v == 255.0 || v == 768.0;
    }
    // The thread has to be joined before the test is left: it uses local variables and the area,
    // and destroying a std::thread that is still joinable ends the program.
    fertig = true;
    tauscher.join();
    EXPECT_TRUE(nurGanze);
}

TEST_F(RoboTest, AFailedOpenOrStartIsReportedOnceAndTheAreaUnused)
{
    // A failed start undoes just what had succeeded: nothing after a failed open, the close after
    // a failed transfer start, stop and close if the address is missing.
    const struct {
        const char* schluessel;
        QStringList schluss; // the calls after the failing one
    } faelle[] = {
        {"OpenFtUsbDevice", {}},
        {"StartFtTransferArea", {"CloseFtDevice(100)"}},
        {"GetFtTransferAreaAddress", {"StopFtTransferArea(100)", "CloseFtDevice(100)"}},
    };
    for (const auto& f : faelle) {
        hub().reset();
        warnungen.liste.clear();
        hub().setResult(QString::fromLatin1(f.schluessel), 1);
        TRoboInterface& t = neu(1);
        t.SimStart();
        EXPECT_FALSE(t.isOpen()) << f.schluessel;
        EXPECT_EQ(t.TransferData, nullptr);
        QStringList calls = hub().calls();
        // The expression has to match the whole entry, hence the part for the arguments.
        const int nach = int(calls.indexOf(QRegularExpression(QString::fromLatin1(f.schluessel) + QStringLiteral("\\(.*"))));
        // Without this, a missing call would give -1 and the comparison below would search the
        // whole log.
        ASSERT_GE(nach, 0) << f.schluessel;
        EXPECT_EQ(calls.mid(nach + 1).filter(QRegularExpression(QStringLiteral("^(Stop|Close)"))), f.schluss)
            << f.schluessel;
        hub().clearCalls();
        t.MachEsJetzt();
        t.SimStop();
        // The stop after a failed start must not close the device a second time.
        EXPECT_TRUE(hub().calls().isEmpty()) << f.schluessel;
        ASSERT_EQ(warnungen.liste.size(), 1) << f.schluessel;
        EXPECT_TRUE(warnungen.liste[0].startsWith(QLatin1String("ROBO Interface | Interface #1 was not opened")));
    }
}

TEST_F(RoboTest, EitherNameOfTheDistanceSensorEntryIsBound)
{
    for (const char* pfad : {TESSEL_STANDIN_FTLIB, TESSEL_STANDIN_FTLIB_ALT}) {
        hub().reset();
        // No driver exists at this point, neither in the first round nor in the second, which ends
        // by destroying its own.
        FtLibBibliothek().unload();
        FtLibBibliothek().setPath(QString::fromUtf8(pfad));
        TRoboInterface& t = neu(1);
        starten();
        EXPECT_EQ(hub().callsOf(QStringLiteral("SetDistanceSensorMode")).size(), 1) << pfad;
        // The device count is bound under either name too.
        usbtest::Dialog d(t);
        auto* geraet = d.zeile<TComboProp>(QStringLiteral("Device"));
        ASSERT_NE(geraet, nullptr) << d.namen().join(QLatin1Char('|')).toStdString();
        // "None" comes first, so the row's index equals the device number.
        EXPECT_EQ(geraet->Items(), (QStringList{"None", "Interface #1-ROBO Interface SN:4711"})) << pfad;
        d.schliessen(false);
        t.SimStop();
        treiber.reset();
    }
}

TEST_F(RoboTest, DeviceRowIniAndMissingLibrary)
{
    hub().setResult(QStringLiteral("GetAnzFtUsbDevice"), 2);
    TRoboInterface& t = neu(7); // beyond the list: the row shows "None"
    {
        usbtest::Dialog d(t);
        auto* geraet = d.zeile<TComboProp>(QStringLiteral("Device"));
        ASSERT_NE(geraet, nullptr);
        EXPECT_EQ(geraet->Items().size(), 3);
        EXPECT_EQ(geraet->Items().value(2), QStringLiteral("Interface #2-ROBO I/O Extension"));
        // Device 7 is not among the two listed, so the row falls back to index 0.
        EXPECT_EQ(t.BasisInt, 0);
        geraet->SetItemIndex(2);
        d.schliessen(true);
    }
    EXPECT_EQ(t.BasisAdresse, 2);

    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("hw.ini")));
    t.writeToIni(ini, QStringLiteral("R"));
    EXPECT_EQ(ini.readString(QStringLiteral("R"), QStringLiteral("Device"), QString()), QStringLiteral("0002"));
    // Altered by hand, so that the 1 read back can come from the file alone and not from the
    // driver's present 2.
    ini.writeString(QStringLiteral("R"), QStringLiteral("Device"), QStringLiteral("0001"));
    t.readFromIni(ini, QStringLiteral("R"));
    EXPECT_EQ(t.BasisAdresse, 1);
    QStringList dateien;
    t.GetRequiredExtFiles(dateien);
    // Asked twice on purpose: the file name must not be entered a second time.
    t.GetRequiredExtFiles(dateien);
    EXPECT_EQ(dateien, QStringList{QStringLiteral("libftlib.so")});

    // Without the library: its message at each start, nothing called, the pins keep their values.
    treiber.reset();
    FtLibBibliothek().unload();
    FtLibBibliothek().setPath(dir.filePath(QStringLiteral("libftlib.so")));
    warnungen.liste.clear();
    TRoboInterface& ohne = neu(1);
    ohne.SimStart();
    ohne.MachEsJetzt();
    EXPECT_FALSE(ohne.isOpen());
    // Start and step together give one message, which names the file that could not be loaded.
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].startsWith(QLatin1String("ROBO Interface | ")));
    EXPECT_TRUE(warnungen.liste[0].contains(QLatin1String("libftlib.so")));
}

} // namespace
