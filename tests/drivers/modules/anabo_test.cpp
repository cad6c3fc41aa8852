/*
 * Drives the TADC_Anabo driver against scripted modules on pseudo terminals and checks its line
 * parser, polling, port search, property dialog and stored record. A test registers modules with
 * modul(), creates the driver with neu() and opens it with start(). Each MachEsJetzt() is then one
 * polling step that sends a request or deals with the one pending. The module answers on its own
 * thread in real time while the driver's delays run on a fake clock, so a test waits for the bytes
 * first and moves the clock afterwards.
 */
#include "drivers/modules/anabo.h"
#include "drivers/modules/quirbarelais.h"

#include "base/propdialog.h"
#include "base/typedstream.h"
#include "hardware/treiberklassen.h"
#include "tests/drivers/usb/usb_testhelper.h"
#include "tests/support/serialkit.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

using serialkit::FakeDevice;

namespace {

TEST(AnaboDatenzeile, FieldsAndLengths)
{
    const QByteArray gut = "000;001;002;003;004;005;006;007;008;FFF";
    ASSERT_EQ(gut.size(), 39);
    std::array<int32_t, 10> w{};
    ASSERT_TRUE(AnaboDatenzeile(gut + "\r\n", w));
    EXPECT_EQ(w, (std::array<int32_t, 10>{0, 1, 2, 3, 4, 5, 6, 7, 8, 4095}));
    // Apart from the first, each block has 39 bytes before CR LF, so something other than the
    // length decides it. In the fourth, three four-digit fields make up for the empty one:
    // 4+0+4+4+6*3 = 30 digits plus 9 separators. The last needs the explicit size 39, because a
    // plain literal would end at its NUL.
    const struct {
        const char* fall;
        QByteArray block;
        bool gut;
    } faelle[] = {
        {"38 characters", "000;001;002;003;004;005;006;007;008;FF\r\n\0", false},
        {"not hexadecimal", "000;001;002;003;004;0x5;006;007;008;FFF\r\n", false},
        {"lower case", "abc;001;002;003;004;005;006;007;008;fff\r\n", true},
        {"an empty field keeps its channel", "0000;;0002;0003;004;005;006;007;008;FFF\r\n", true},
        {"cut by a NUL", QByteArray("000;001;002;003;004\0;005;006;007;008;FFF", 39) + "\r\n", false},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(AnaboDatenzeile(f.block, w), f.gut) << f.fall;
    // Parsed again because the loop left w as its last case had it. The empty second field gives
    // -1 and the third still lands in w[2], so a gap does not shift the later channels.
    ASSERT_TRUE(AnaboDatenzeile("0000;;0002;0003;004;005;006;007;008;FFF\r\n", w));
    EXPECT_EQ(w[1], -1);
    EXPECT_EQ(w[2], 2);
}

// A module on a pty: answers "S", "K" and "D" as scripted; counts what it was asked.
class AnaboModul {
public:
    // The handler captures this, so the object must stay at its address while the device can call
    // it. Serial number and key are each followed by two NULs: 24 + 2 bytes for "S", 12 + 2 for
    // "K".
    AnaboModul(serialkit::PtyDevice& pty, const QByteArray& serie) : dev(pty), serie_(serie)
    {
        dev.onParse([this](const QByteArray& p, FakeDevice::Reply& r) {
            std::lock_guard<std::mutex> l(lock_);
            const char c = p.at(0);
            ++gefragt;
            if (c == 'S')
                r = FakeDevice::Reply::whole(serie_.leftJustified(24, '?') + QByteArray(2, '\0'));
            else if (c == 'K')
                r = FakeDevice::Reply::whole(QByteArray("KEY123456789") + QByteArray(2, '\0'));
            else if (c == 'D')
                r = zeile_.isEmpty() ? FakeDevice::Reply::silent() : FakeDevice::Reply::whole(zeile_.leftJustified(41, '\0'));
            else
                return -1;
            return 1;
        });
    }
    // An empty line makes the module ignore "D". Other lines are filled with NULs to 41 bytes, the
    // size of a full line with CR LF, so a line one character short still arrives as 41 bytes.
    void zeile(const QByteArray& z)
    {
        std::lock_guard<std::mutex> l(lock_);
        zeile_ = z;
    }
    FakeDevice dev;
    // Counts requests of every kind, the search's "S" included, so tests compare it with a value
    // taken beforehand. Atomic because tests read it without the lock.
    std::atomic<int> gefragt{0};

private:
    // Guards the scripted line, which the test replaces while the device thread may be answering.
    std::mutex lock_;
    QByteArray serie_;
    QByteArray zeile_ = "000;001;002;003;004;005;006;007;008;FFF\r\n";
};

class AnaboTest : public ::testing::Test {
protected:
    void SetUp() override { baum = std::make_unique<serialkit::FakeDevTree>(box.dir()); }
    // The driver is stopped and destroyed before the modules, so its port is closed while the
    // other end still exists.
    void TearDown() override
    {
        if (treiber && treiber->SimGestartet)
            treiber->SimStop();
        treiber.reset();
        module.clear();
    }
    // A module on COM n, reached through a USB serial adapter, or a built-in UART.
    AnaboModul& modul(int com, const QByteArray& serie, bool usb = true)
    {
        const QString knoten = QStringLiteral("ttyKIT%1").arg(com);
        if (usb)
            baum->addUsb(knoten, QStringLiteral("Anabo"), QStringLiteral("Quirba"));
        else
            baum->addUart(knoten, 4);
        // Held by pointer so that the reference returned here, and the this in the module's
        // handler, survive growth of the vector.
        module.push_back(std::make_shared<AnaboModul>(box.attach(com), serie));
        return *module.back();
    }
    // Replaces any earlier driver, which invalidates references to it. The cast is unchecked and
    // relies on the class name passed to the factory.
    TADC_Anabo& neu(int com)
    {
        treiber.reset(static_cast<TADC_Anabo*>(TreiberKlassen().Create(QStringLiteral("TADC_Anabo"))));
        treiber->setComIndex(com);
        return *treiber;
    }
    // The sleep handler is set after SimStart(), so it serves the pauses of later steps: each one
    // moves the fake clock by 1 ms.
    void start()
    {
        treiber->SimStart();
        treiber->AINPort->OnSleeping = [this] { clock.clock.advanceMs(1); };
    }
    // One step, after the module's answer to the request before it has come in.
    void antwortAbwarten()
    {
        // More than 40 means the whole 41-byte answer is queued. Stepping earlier could find only
        // part of a line.
        EXPECT_TRUE(serialkit::waitUntil([&] { return treiber->getCate()->InQueLen() > 40; }, 10000));
    }

    // Members are destroyed in reverse order, so the sandbox outlives the device tree, modules and
    // driver that use its ports.
    serialkit::ComPortSandbox box;
    std::unique_ptr<serialkit::FakeDevTree> baum;
    platform::ScopedFakeClock clock;
    usbtest::Warnungen warnungen;
    std::vector<std::shared_ptr<AnaboModul>> module;
    std::unique_ptr<TADC_Anabo> treiber;
};

TEST_F(AnaboTest, PollsTheModuleAndSetsTheChannels)
{
    modul(5, "anabo-000000000000000005");
    auto& t = neu(5);
    EXPECT_EQ(t.InputAnz(), 11);
    EXPECT_EQ(t.InKurzName(10), QStringLiteral("SYNC"));
    EXPECT_EQ(t.getCate()->BaudRate(), TBaudRate::br115200);
    start();
    ASSERT_TRUE(t.AINPort->Aktiv);
    EXPECT_EQ(t.SerialNo, QStringLiteral("anabo-000000000000000005"));
    EXPECT_EQ(t.KeyNo, QStringLiteral("KEY123456789"));

    t.MachEsJetzt(); // "D"
    EXPECT_EQ(t.getInput(10), 5.0L) << "the sample clock goes high with the request";
    antwortAbwarten();
    t.MachEsJetzt();
    // Full scale 4095 maps to 3.3, so channel 9 with FFF reads 3.3 and channel 1 with 001 reads
    // 3.3/4095, about 0.0008.
    EXPECT_NEAR(double(t.getInput(9)), 3.3, 1e-9);
    EXPECT_NEAR(double(t.getInput(1)), 3.3 / 4095, 1e-9);
    EXPECT_EQ(t.getInput(10), 0.0L);
    // Delay 0: the next step asks at once.
    t.MachEsJetzt();
    EXPECT_TRUE(t.AINPort->RequestPending);
}

TEST_F(AnaboTest, ShortLineDroppedAndAskedAgainAfterAQuietLine)
{
    AnaboModul& m = modul(5, "anabo-000000000000000005");
    auto& t = neu(5);
    start();
    m.zeile("000;001;002;003;004;005;006;007;008;FF\r\n");
    t.MachEsJetzt();
    antwortAbwarten();
    t.MachEsJetzt();
    EXPECT_FALSE(t.AINPort->RequestPending);
    EXPECT_EQ(t.AINPort->Verworfen, 1);
    EXPECT_EQ(t.getInput(9), 0.0L) << "the channels keep their values";
    EXPECT_EQ(t.getInput(10), 5.0L) << "the sample clock stays high";
    // Asked again once the line has been quiet: a refused line may be followed by its rest.
    const int vorher = m.dev.received().count('D');
    // The clock has not moved since the refusal, so this step must not send another "D".
    t.MachEsJetzt();
    EXPECT_EQ(m.dev.received().count('D'), vorher);
    clock.clock.advanceMs(t.Ruhe.RuheMs);
    t.MachEsJetzt();
    m.dev.waitReceived(int(m.dev.received().size()) + 1);
    EXPECT_EQ(m.dev.received().count('D'), vorher + 1);
}

TEST_F(AnaboTest, UnansweredRequestGivenUpAfterTwoSeconds)
{
    AnaboModul& m = modul(5, "anabo-000000000000000005");
    auto& t = neu(5);
    start();
    m.zeile(QByteArray());
    const int vorher = m.gefragt;
    t.MachEsJetzt();
    // The module takes the request on its own thread: it must have it (and stay silent) before
    // its line is scripted again below.
    ASSERT_TRUE(serialkit::waitUntil([&] { return m.gefragt > vorher; }));
    // Steps to both sides of the limit: at 1999 ms the request is still pending, at 2000 ms it is
    // dropped and counted in Verworfen.
    clock.clock.advanceMs(1999);
    t.MachEsJetzt();
    EXPECT_TRUE(t.AINPort->RequestPending);
    clock.clock.advanceMs(1);
    t.MachEsJetzt();
    EXPECT_FALSE(t.AINPort->RequestPending);
    EXPECT_EQ(t.AINPort->Verworfen, 1);
    // The frame's answer state: "no answer" on the resource line until the module answers.
    EXPECT_TRUE(t.KeineAntwort());
    t.getResources();
    // The expected text comes from AntwortZusatz() itself, so the check does not depend on its
    // wording.
    EXPECT_TRUE(t.Resources.join('|').contains(AntwortZusatz(TAntwortZustand::Stumm, 0))) << t.Resources.join('|').toStdString();
    m.zeile("000;001;002;003;004;005;006;007;008;FFF\r\n");
    const int gefragt = m.gefragt;
    t.MachEsJetzt();
    EXPECT_EQ(m.gefragt, gefragt) << "the line is quiet first";
    clock.clock.advanceMs(t.Ruhe.RuheMs);
    t.MachEsJetzt();
    antwortAbwarten();
    t.MachEsJetzt();
    EXPECT_NEAR(double(t.getInput(9)), 3.3, 1e-9) << "asked again, answered";
    EXPECT_FALSE(t.KeineAntwort());
}

TEST_F(AnaboTest, RequestDelayOnTheCounter)
{
    AnaboModul& m = modul(5, "anabo-000000000000000005");
    auto& t = neu(5);
    t.AINPort->RequestDelay = 200;
    start();
    t.MachEsJetzt(); // the first request at once
    antwortAbwarten();
    t.MachEsJetzt();
    // The answer is already queued here. The request stays pending only because the 200 ms since
    // it was sent have not passed.
    EXPECT_TRUE(t.AINPort->RequestPending) << "waits the delay before taking the answer";
    clock.clock.advanceMs(200);
    t.MachEsJetzt();
    EXPECT_FALSE(t.AINPort->RequestPending);
    EXPECT_NEAR(double(t.getInput(9)), 3.3, 1e-9);
    (void)m;
}

TEST_F(AnaboTest, SearchAsksUsbAdaptersBelowCom40Only)
{
    AnaboModul& uart = modul(3, "anabo-uart00000000000003", false);
    AnaboModul& erstes = modul(5, "anabo-first0000000000005");
    AnaboModul& zweites = modul(7, "anabo-second000000000007");
    AnaboModul& hoch = modul(40, "anabo-high00000000000040");
    auto& t = neu(0);
    // The list is static and shared by all drivers, so entries from earlier searches would spoil
    // the count below.
    TADC_Anabo::Gefunden().clear();
    // The search runs upwards from the given number, that number included, and returns 0 when
    // nothing fits. From 6 it finds COM 7; from 8 only COM 40 is left, which is out of range.
    EXPECT_EQ(t.FindDevicePort(1, QString()), 5);
    EXPECT_EQ(t.FindDevicePort(6, QString()), 7);
    EXPECT_EQ(t.FindDevicePort(8, QString()), 0);
    EXPECT_EQ(t.FindDevicePort(40, QString()), 0);
    EXPECT_EQ(t.FindDevicePort(1, QStringLiteral("ANABO-SECOND000000000007")), 7) << "any case";
    // Several searches met the same two modules, yet each is listed once.
    ASSERT_EQ(TADC_Anabo::Gefunden().size(), 2);
    EXPECT_EQ(TADC_Anabo::Gefunden()[1].Com, 7);
    EXPECT_EQ(uart.gefragt.load(), 0) << "a built-in UART is never asked";
    EXPECT_EQ(hoch.gefragt.load(), 0);
    EXPECT_GT(erstes.gefragt.load(), 0);
    EXPECT_GT(zweites.gefragt.load(), 0);

    // A port open in this program is not asked either.
    const int vorher = erstes.gefragt.load();
    // A driver of another class holds COM 5, so the search from 1 passes over it and returns 7.
    TQuirbaRelais anderer;
    anderer.setComIndex(5);
    anderer.SimStart();
    ASSERT_TRUE(anderer.getCate()->isOpen());
    EXPECT_EQ(t.FindDevicePort(1, QString()), 7);
    EXPECT_EQ(erstes.gefragt.load(), vorher);
    anderer.SimStop();
}

TEST_F(AnaboTest, StartTakesThePreferredModuleOrTheFirstFromItsPort)
{
    modul(5, "anabo-first0000000000005");
    modul(7, "anabo-second000000000007");
    auto& t = neu(6);
    start();
    EXPECT_EQ(t.ComIndex(), 7) << "the first module from the chosen number on";
    EXPECT_TRUE(t.AINPort->Aktiv);
    t.SimStop();

    // The driver now stands on COM 7, and a search only upwards from there would miss the
    // preferred module on COM 5.
    t.PreferedSerialNo = QStringLiteral("anabo-first0000000000005");
    start();
    EXPECT_EQ(t.ComIndex(), 5) << "searched again from COM 1";
    EXPECT_EQ(t.SerialNo, t.PreferedSerialNo);
}

TEST_F(AnaboTest, NoModuleOnThePortStaysIdleAndSaysSo)
{
    baum->addUart(QStringLiteral("ttyKIT4"), 4);
    auto& pty = box.attach(4);
    FakeDevice stumm(pty);
    stumm.on("S", FakeDevice::Reply::silent());
    auto& t = neu(4);
    start();
    EXPECT_FALSE(t.AINPort->Aktiv);
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].contains(QStringLiteral("COM 4")));
    t.MachEsJetzt();
    // Exactly one "S" shows that start asks the chosen port even though it is a built-in UART,
    // which the search skips, and that the step after it sent no "D".
    EXPECT_EQ(stumm.received(), QByteArray("S")) << "nothing polled";
}

TEST_F(AnaboTest, DialogListsTheModulesAndChoosingOneSetsItsPort)
{
    modul(5, "anabo-first0000000000005");
    modul(7, "anabo-second000000000007");
    auto& t = neu(0);
    usbtest::Dialog d(t);
    auto* zeile = d.zeile<TEditComboProp>(QStringLiteral("Serial No."));
    ASSERT_NE(zeile, nullptr);
    EXPECT_EQ(zeile->Items, (QStringList{"anabo-first0000000000005", "anabo-second000000000007"}));
    EXPECT_TRUE(d.namen().contains(QStringLiteral("Request Delay [ms]")));
    zeile->SetText(QStringLiteral("anabo-second000000000007"));
    ASSERT_NE(t.ComPortCombo, nullptr);
    // The combo's index equals the COM number. It follows the chosen serial number at once, before
    // the dialog is closed.
    EXPECT_EQ(t.ComPortCombo->ItemIndex(), 7);
    d.schliessen(true);
    EXPECT_EQ(t.PreferedSerialNo, QStringLiteral("anabo-second000000000007"));
    EXPECT_EQ(t.ComIndex(), 7);
}

TEST_F(AnaboTest, RecordKeepsDelayAndSerialNumber)
{
    auto& t = neu(9);
    t.AINPort->RequestDelay = 250;
    t.PreferedSerialNo = QStringLiteral("anabo-x");
    QByteArray bytes;
    {
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        TWriter w(b);
        t.writeToStream(w);
        // Flushed before the buffer goes out of scope, so that bytes holds the complete record
        // when it is read back.
        w.FlushBuffer();
    }
    TADC_Anabo u;
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    TReader r(b);
    u.readFromStream(r);
    EXPECT_EQ(u.ComIndex(), 9);
    EXPECT_EQ(u.AINPort->RequestDelay, 250);
    EXPECT_EQ(u.PreferedSerialNo, QStringLiteral("anabo-x"));
    // SyncPin points into the driver's own pin list, so after reading it must be the last pin of
    // u, not a stale or foreign one.
    EXPECT_EQ(u.AINPort->SyncPin, u.AINPort->PinListe.back().get());
    // Reading must consume exactly what was written; a field added on one side only would show up
    // here.
    EXPECT_TRUE(r.EndOfStream());
}

} // namespace
