#include "drivers/usb/iowarrior.h"

#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "tests/drivers/usb/usb_testhelper.h"
#include "tests/support/logfang.h"

#include <gtest/gtest.h>

#include <memory>

using standin::hub;

namespace {

// A report of 64 bytes as the stand-in records it: the given bytes, then zeros.
QString bericht(std::initializer_list<int> bytes, int laenge = 64)
{
    // The values are cut to their low byte, and there must be no more of them than laenge. For
    // example {2, 10 | 0xC0} begins with 02ca.
    QByteArray b(laenge, 0);
    int i = 0;
    for (int v : bytes)
        b[i++] = char(v);
    return QString::fromLatin1(b.toHex());
}

class IowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub().reset();
        UnloadIowKitLibrary();
        IowKitBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_IOWKIT));
    }
    // The driver goes first, while the library it uses is still loaded.
    void TearDown() override
    {
        treiber.reset();
        UnloadIowKitLibrary();
        IowKitBibliothek().setPath(QString());
    }
    // The product id must be set before SimStart, which compares it with the driver's model. Calls
    // are cleared before the driver is created, so reports sent during the start stay in the list,
    // and tests that don't want them clear it again. An earlier driver is destroyed here, and
    // references to it end with it.
    TWarrior& gestartet(const char* klasse, int produkt, int geraet = 1)
    {
        hub().setResult(QStringLiteral("IowKitGetProductId"), produkt);
        hub().clearCalls();
        treiber.reset(static_cast<TWarrior*>(TreiberKlassen().Create(QString::fromLatin1(klasse))));
        // Digital outputs read high while unwired: wired, they follow their values.
        for (int i = 0; i < treiber->OutputAnz; ++i)
            treiber->setOutputAngeschlossen(i, true);
        treiber->BasisAdresse = geraet;
        treiber->SimStart();
        return *treiber;
    }
    // A step when the controller's exchange is due (TaktMs after the last one) unless told.
    void schritt(int64_t ms = int64_t(TWarrior::TaktMs))
    {
        uhr.clock.advanceMs(ms);
        treiber->MachEsJetzt();
    }
    QStringList geschrieben() { return hub().callsOf(QStringLiteral("IowKitWrite")); }
    void antwort(int pipe, const QByteArray& b) { hub().setData(QStringLiteral("IowKitRead.%1").arg(pipe), b); }
    // A falling edge on the clock pin (driver output index).
    void flanke(int clock)
    {
        // High and low each get a step of their own. Without the step between them the driver
        // would never see the high level, and so no edge.
        treiber->setOutput(clock, 5);
        schritt();
        treiber->setOutput(clock, 0);
        schritt();
    }

    platform::ScopedFakeClock uhr;
    usbtest::Warnungen warnungen;
    std::unique_ptr<TWarrior> treiber;
};

TEST_F(IowTest, CreatingTouchesNoDeviceAndPortsAreNamed)
{
    // Ports 0 to 11 write and 12 to 23 read, so input port 10 is at index 22.
    treiber.reset(static_cast<TWarrior*>(TreiberKlassen().Create(QStringLiteral("TWarrior100"))));
    EXPECT_TRUE(hub().callsOf(QStringLiteral("IowKitOpenDevice")).isEmpty());
    EXPECT_EQ(treiber->PortListe.size(), 24u);
    EXPECT_EQ(treiber->PortListe[0]->Name, QStringLiteral("Port 0 (Write)"));
    EXPECT_EQ(treiber->PortListe[12 + 1]->PinListe[3]->KurzName, QStringLiteral("na"));
    EXPECT_EQ(treiber->PortListe[12 + 10]->PinListe[6]->KurzName, QStringLiteral("R10.6"));
}

TEST_F(IowTest, Warrior24WritesOnChangeAndReadsFromTheSecondStep)
{
    TWarrior& t = gestartet("TWarrior", 0x1500);
    EXPECT_EQ(hub().callsOf(QStringLiteral("IowKitOpenDevice")).size(), 1);
    t.setOutput(0, 5); // W0.0
    t.setOutput(9, 5); // W1.1
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    antwort(0, QByteArray("\x00\x81\x02\x03\x04", 5));
    schritt();
    // Byte 0 is the report number and the ports follow. Output 0 sets bit 0 of the first port byte
    // (01), output 9 bit 1 of the second (02).
    EXPECT_EQ(geschrieben(), QStringList{"IowKitWrite(0,0001020000)"});
    EXPECT_TRUE(hub().callsOf(QStringLiteral("IowKitReadNonBlocking")).isEmpty());
    schritt();
    schritt();
    EXPECT_EQ(geschrieben().size(), 1) << "constant outputs are written once";
    // Three steps give two reads, as the first step only writes.
    EXPECT_EQ(hub().callsOf(QStringLiteral("IowKitReadNonBlocking")).size(), 2);
    EXPECT_EQ(t.getInput(0), 5.0L);  // R0.0 of 0x81
    EXPECT_EQ(t.getInput(7), 5.0L);  // R0.7
    EXPECT_EQ(t.getInput(9), 5.0L);  // R1.1 of 0x02
    EXPECT_EQ(t.getInput(8), 0.0L);
}

// The pass comes far more often than the controller's clock: the library is called once per
// TaktMs, whatever the pass rate; a clock that went back does not hold the exchanges.
TEST_F(IowTest, ExchangesFollowTheControllersClockNotThePass)
{
    const struct {
        const char* klasse;
        int produkt;
    } faelle[] = {{"TWarrior56", 0x1503}, {"TWarrior100", 0x1506}, {"TWarrior100_adc", 0x1506}};
    const QString lesen = QStringLiteral("IowKitReadNonBlocking"); // once in every exchange
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.klasse);
        gestartet(f.klasse, f.produkt);
        hub().clearCalls();
        // A thousand passes may lead to 90 to 101 reads, which fits an exchange about every 10 ms.
        for (int i = 0; i < 1000; ++i) // one second of passes, 1 ms apart
            schritt(1);
        const int n = int(hub().callsOf(lesen).size());
        EXPECT_GE(n, 90);
        EXPECT_LE(n, 101);
        // After the jump back the last exchange lies 500 ms ahead. Waiting for the clock to catch
        // up would stop the exchanges for that long, so the next pass must make one at once.
        uhr.clock.advanceMs(-500);
        hub().clearCalls();
        schritt(0);
        EXPECT_FALSE(hub().callsOf(lesen).isEmpty()) << "the clock went back";
    }
}

TEST_F(IowTest, OtherModelOrAbsentDeviceDoesNothingAndSaysSoOnce)
{
    // 0x1500 is the id used for the plain TWarrior, while TWarrior56 runs with 0x1503.
    gestartet("TWarrior56", 0x1500);
    schritt();
    EXPECT_TRUE(geschrieben().isEmpty());
    EXPECT_EQ(warnungen.liste.size(), 1);
    warnungen.liste.clear();
    hub().reset();
    // The model is right this time, but there is no device number 3. One long step must not add a
    // second warning.
    gestartet("TWarrior", 0x1500, 3);
    schritt(5000);
    EXPECT_TRUE(geschrieben().isEmpty());
    EXPECT_EQ(warnungen.liste.size(), 1);
}

TEST_F(IowTest, I2CWriteSplitsIntoReports)
{
    // A report has room for 62 data bytes after its number and its count byte. The count byte
    // carries 0x80 in the first report of a transfer and 0x40 in the last. 62 bytes fit in one
    // report with both flags (0xFE); 63 need two, 0xBE with 62 bytes and 0x41 with the last one.
    const struct {
        int laenge;
        QStringList berichte;
    } faelle[] = {
        {62, {bericht({2, 62 | 0x80 | 0x40})}},
        {63, {bericht({2, 62 | 0x80}), bericht({2, 1 | 0x40})}},
        {10, {bericht({2, 10 | 0xC0})}},
    };
    for (const auto& f : faelle) {
        TWarrior& t = gestartet("TWarrior100_writeI2C", 0x1506);
        EXPECT_EQ(geschrieben(), QStringList{"IowKitWrite(2," + bericht({1, 1}) + ")"}) << "I²C on";
        hub().clearCalls();
        t.setStringOutput(0, QString(f.laenge, u'\0'));
        flanke(1);
        ASSERT_EQ(geschrieben().size(), f.berichte.size()) << f.laenge;
        // Four hex digits are two bytes: the report number and the count byte with its flags.
        for (int i = 0; i < f.berichte.size(); ++i)
            EXPECT_TRUE(geschrieben()[i].startsWith(QStringLiteral("IowKitWrite(2,") + f.berichte[i].left(4)))
                << f.laenge << " " << geschrieben()[i].left(24).toStdString();
        // The bytes after the report number appear on inputs 0 and 1.
        antwort(2, QByteArray("\x02\x07\x09", 3));
        schritt();
        EXPECT_EQ(t.getInput(0), 7.0L);
        EXPECT_EQ(t.getInput(1), 9.0L);
    }
}

TEST_F(IowTest, I2CReadTakesOnlyTheBytesTheReportCounts)
{
    TWarrior& t = gestartet("TWarrior100_readI2C", 0x1506);
    t.setOutput(0, 0x50);
    t.setOutput(1, 300);
    hub().clearCalls();
    flanke(2);
    // 300 doesn't fit in a byte, so its low part, 300 & 0xFF = 44, stands before the address 0x50.
    EXPECT_EQ(geschrieben(), QStringList{"IowKitWrite(2," + bericht({3, 300 & 0xFF, 0x50, 1}) + ")"});
    schritt(); // no answer yet: the step goes on
    // The filler would show up in the string if more than the three counted bytes were taken.
    QByteArray a(64, 'z');
    a[0] = 3;
    a[1] = 3;
    a.replace(2, 3, "abc");
    antwort(2, a);
    schritt();
    EXPECT_EQ(t.getStringInput(0), QStringLiteral("abc"));
    EXPECT_EQ(t.getInput(1), 0.0L);
    // 0x80 marks an error and the low bits hold its code. 5 reaches input 1, and the text from the
    // last good read stays.
    a[1] = char(0x80 | 5);
    flanke(2);
    antwort(2, a);
    schritt();
    EXPECT_EQ(t.getStringInput(0), QStringLiteral("abc")) << "an error report changes no data";
    EXPECT_EQ(t.getInput(1), 5.0L);
}

TEST_F(IowTest, PwmAndDacWords)
{
    TWarrior& p = gestartet("TWarrior100_pwm", 0x1506);
    p.setOutputAngeschlossen(5, false); // the cycle pin: the full 16-bit cycle
    p.setOutput(0, 100);
    p.setOutput(1, 0);
    // Sent as a 16-bit word with the low byte first, the 7, 0 in the report.
    p.setOutput(4, 7);
    hub().clearCalls();
    schritt();
    EXPECT_EQ(geschrieben(), QStringList{"IowKitWrite(1," + bericht({0x21, 0, 7, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + ")"});
    schritt();
    EXPECT_EQ(geschrieben().size(), 1) << "unchanged: not written again";

    // This destroys the PWM driver, so p must not be used from here on.
    TWarrior& d = gestartet("TWarrior100_dac", 0x1506);
    d.setOutput(0, 50);
    // 150 is beyond full scale and is limited to 100, giving 0x0FFF = 4095. The 50 gives 0x0800 =
    // 2048. Both are sent low byte first.
    d.setOutput(1, 150);
    hub().clearCalls();
    schritt();
    EXPECT_EQ(geschrieben(), QStringList{"IowKitWrite(1," + bericht({0x25, 0, 0x00, 0x08, 0xFF, 0x0F}) + ")"});
}

TEST_F(IowTest, AdcPercent)
{
    TWarrior& t = gestartet("TWarrior100_adc", 0x1506);
    EXPECT_EQ(geschrieben(), QStringList{"IowKitWrite(3," + bericht({0x1C, 1, 4, 0, 0, 1}) + ")"});
    // ff 0f is 0x0FFF, the highest 12-bit value, and reads as 100 percent. One step is enough
    // here, as this driver reads in its first exchange.
    antwort(3, QByteArray("\x1d\x00\xff\x0f\x00\x00", 6));
    schritt();
    EXPECT_EQ(t.getInput(0), 100.0L);
    EXPECT_EQ(t.getInput(1), 0.0L);
}

TEST_F(IowTest, MissingLibraryOrEntryAndAFailingDevice)
{
    // One path has no file, the other a library without all its entries. In both cases the run
    // doesn't start, one warning is given and the dialog offers nothing but "Kein".
    for (const char* pfad : {"/nonexistent/libiowkit.so", TESSEL_STANDIN_IOWKIT_PARTIAL}) {
        UnloadIowKitLibrary();
        IowKitBibliothek().setPath(QString::fromLatin1(pfad));
        warnungen.liste.clear();
        TWarrior& t = gestartet("TWarrior", 0x1500);
        EXPECT_FALSE(t.SimGestartet) << pfad;
        EXPECT_EQ(warnungen.liste.size(), 1) << pfad;
        usbtest::Dialog dlg(t);
        EXPECT_EQ(t.DevStrings, QStringList{"Kein"});
        dlg.schliessen(false);
    }
    UnloadIowKitLibrary();
    IowKitBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_IOWKIT));
    warnungen.liste.clear();
    TWarrior& t = gestartet("TWarrior", 0x1500);
    schritt();
    // 0x0f sets bits 0 to 3. Input 3 goes high in the second step, the first one that reads.
    antwort(0, QByteArray("\x00\x0f\x00\x00\x00", 5));
    schritt();
    ASSERT_EQ(t.getInput(3), 5.0L);
    hub().setResult(QStringLiteral("IowKitWrite"), 0);
    // Constant outputs are not written again, so a changed value is needed to bring about the
    // failing write.
    t.setOutput(0, 5);
    serialkit::LogFang log;
    for (int i = 0; i < 10; ++i) // reopened and failing again: the same outage
        schritt(300);
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_EQ(t.getInput(3), 5.0L) << "inputs kept";
    // Writes succeed again, and the value set during the outage has to reach the device without
    // another change.
    hub().setResult(QStringLiteral("IowKitWrite"), -1);
    hub().clearCalls();
    for (int i = 0; i < 10; ++i)
        schritt(300);
    EXPECT_FALSE(geschrieben().isEmpty()) << "values flow again";
    EXPECT_EQ(warnungen.liste.size(), 2) << "and the notice says so";
    // The log must show the loss before the reopening.
    EXPECT_EQ(log.folge({QStringLiteral("CodeMercs IO-Warrior 24/40: #1 antwortet nicht"),
                         QStringLiteral("CodeMercs IO-Warrior 24/40: #1 wieder geöffnet")}),
              std::vector<int>({0, 1}));
    UnloadIowKitLibrary();
    EXPECT_FALSE(hub().callsOf(QStringLiteral("IowKitCloseDevice")).isEmpty());
}

} // namespace
