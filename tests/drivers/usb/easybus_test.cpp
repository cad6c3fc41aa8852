#include "drivers/usb/easybus.h"

#include "base/proprows.h"
#include "base/typedstream.h"
#include "hardware/treiberklassen.h"
#include "platform/inifile.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using standin::hub;

namespace {

// Holds the bus: a transaction waits inside the library until the test lets it answer.
class EasyBusBus {
public:
    // The responder runs inside the library call, so it blocks the driver's worker and not the
    // test's thread. Calls other than EBTransmit return at once, which lets the bus be opened and
    // closed while a transaction hangs. Set it before the step that starts the transaction.
    void halten()
    {
        hub().setResponder([this](const QString& call) {
            if (!call.startsWith(QLatin1String("EBTransmit(")))
                return;
            std::unique_lock lock(m);
            ++drin;
            cv.notify_all();
            // The wait gives up the mutex, so bisDrin and freigeben can take it while the worker
            // hangs here.
            cv.wait(lock, [this] { return frei; });
        });
    }
    void bisDrin(int n = 1)
    {
        // drin is never counted down: n means transactions entered since the fixture was made, not
        // those inside now. The limit of 10 s turns a transaction that never starts into a failed
        // test instead of a hang.
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return drin >= n; }));
    }
    void freigeben()
    {
        // frei stays true from here on, so one fixture can hold the bus once; transactions after
        // this run through without waiting.
        std::lock_guard lock(m);
        frei = true;
        cv.notify_all();
    }

private:
    std::mutex m;
    std::condition_variable cv;
    int drin = 0;
    bool frei = false;
};

class EasyBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub().reset();
        EasyBusBibliothek().unload();
        EasyBusBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_B32E));
    }
    void TearDown() override
    {
        // Must come first: SimStop waits for a running worker, and a test that ended early may
        // have left one hanging in the held call. The drivers then go before the library they call
        // is unloaded.
        bus.freigeben();
        for (auto& t : treiber)
            t->SimStop();
        treiber.clear();
        hub().reset();
        EasyBusBibliothek().unload();
        EasyBusBibliothek().setPath(QString());
    }
    TEasyBus& neu(int adresse)
    {
        // Created by class name through the registry. The vector holds pointers, so the returned
        // reference stays valid when later calls make it grow.
        treiber.emplace_back(static_cast<TEasyBus*>(TreiberKlassen().Create(QStringLiteral("TEasyBus"))));
        TEasyBus& t = *treiber.back();
        t.BasisAdresse = adresse;
        for (int i = 0; i < t.OutputAnz; ++i)
            t.setOutputAngeschlossen(i, true);
        t.setOutput(3, 5.0L); // trigger high
        return t;
    }
    // One pass: every driver steps in order.
    void pass()
    {
        for (auto& t : treiber)
            t->MachEsJetzt();
    }
    // Pin 3 is active low: going from 5 V to 0 V is the request, and going back up only arms the
    // next one.
    static void trigger(TEasyBus& t, bool hoch) { t.setOutput(3, hoch ? 5.0L : 0.0L); }
    // Waits until the driver's transaction is done, not yet taking its results.
    static void fertigAbwarten(TEasyBus& t)
    {
        // Needs a transaction already started. A failed ASSERT leaves only this helper; the
        // calling test runs on.
        ASSERT_TRUE(t.TransmitThread && usbtest::arbeitFertig(t.TransmitThread.get()));
    }
    static long double ein(TEasyBus& t, int i) { return t.getInput(i); }
    QStringList aufrufe(const char* eintrag) { return hub().callsOf(QString::fromLatin1(eintrag)); }

    EasyBusBus bus;
    usbtest::Warnungen warnungen;
    std::vector<std::unique_ptr<TEasyBus>> treiber;
};

// The order of the short names fixes the pin numbers used in the other tests: 0 to 2 are VAL, INT
// and PRI on both sides, 3 is the trigger among the outputs and BSY among the inputs.
TEST_F(EasyBusTest, IdentityAndPins)
{
    TEasyBus& t = neu(0);
    EXPECT_EQ(t.Name, QStringLiteral("EasyBus - EBTransmit"));
    EXPECT_EQ(t.Praefix(), QStringLiteral("EsyB-"));
    EXPECT_EQ(t.ConverterType, 8);
    QStringList aus, ein;
    for (int i = 0; i < t.OutputAnz; ++i)
        aus << t.OutKurzName(i);
    for (int i = 0; i < t.InputAnz(); ++i)
        ein << t.InKurzName(i);
    EXPECT_EQ(aus, QStringList({"VAL", "INT", "PRI", "|TRG"}));
    EXPECT_EQ(ein, QStringList({"VAL", "INT", "PRI", "BSY"}));
    QStringList dateien;
    t.GetRequiredExtFiles(dateien);
    EXPECT_EQ(dateien, QStringList{"libb32e.so"});
}

// Three drivers, only the second triggered: the token reaches it, stays while its transaction
// runs, and goes on to the third when the results are taken. BSY is high from the request until
// the pass after the results.
TEST_F(EasyBusTest, TokenWaitsForTheTransactionThenMovesOn)
{
    TEasyBus& a = neu(3);
    TEasyBus& b = neu(4);
    TEasyBus& c = neu(5);
    b.FunctionCode = 254;
    // These reach the library as EBTransmit(4,254,2,7): address, function code, then PRI before
    // INT, with 7.4 passed as the whole number 7.
    b.setOutput(0, 21.5L);
    b.setOutput(1, 7.4L);
    b.setOutput(2, 2.0L);
    for (auto& t : treiber)
        t->SimStart();
    EXPECT_EQ(aufrufe("EBOpenCom"), QStringList{"EBOpenCom(0,4800,8)"}) << "one bus for the ring";
    // The value comes back in thousandths: 23250 is read as 23.25 on pin 0.
    hub().setResult(QStringLiteral("EBTransmit.val_milli"), 23250);
    hub().setResult(QStringLiteral("EBTransmit.int"), -9);
    hub().setResult(QStringLiteral("EBTransmit.pri"), 1);
    bus.halten();
    // Lets every driver see its trigger high once; without that step the drop that follows would
    // not be an edge.
    pass();
    trigger(b, false);
    pass();
    bus.bisDrin();
    EXPECT_EQ(aufrufe("EBTransmit"), QStringList{"EBTransmit(4,254,2,7)"});
    EXPECT_EQ(ein(b, 3), 5.0L);
    for (int i = 0; i < 5; ++i)
        pass();
    EXPECT_TRUE(b.HatToken());
    EXPECT_FALSE(c.HatToken());
    EXPECT_EQ(ein(b, 3), 5.0L);
    EXPECT_EQ(ein(b, 0), 0.0L) << "nothing before the transaction is done";

    bus.freigeben();
    fertigAbwarten(b);
    // Only b steps here. A whole pass would step c right after it, and c, having no request, would
    // hand the token on before the check.
    b.MachEsJetzt();
    EXPECT_TRUE(c.HatToken());
    EXPECT_EQ(ein(b, 0), 23.25L);
    EXPECT_EQ(ein(b, 1), -9.0L);
    EXPECT_EQ(ein(b, 2), 1.0L);
    EXPECT_EQ(ein(b, 3), 5.0L) << "BSY falls in the next pass";
    c.MachEsJetzt();
    a.MachEsJetzt();
    b.MachEsJetzt();
    EXPECT_EQ(ein(b, 3), 0.0L);
    EXPECT_EQ(ein(a, 3), 0.0L);
    EXPECT_EQ(ein(c, 3), 0.0L);

    // Held low, the trigger asks for nothing more; a new falling edge does.
    for (int i = 0; i < 10; ++i)
        pass();
    EXPECT_EQ(aufrufe("EBTransmit").size(), 1);
    trigger(b, true);
    pass();
    trigger(b, false);
    // The token may be anywhere in the ring, so the request can take several passes to be served.
    // The loop ends as soon as the worker exists, which fertigAbwarten relies on.
    for (int i = 0; i < 4 && !b.TransmitThread; ++i)
        pass();
    fertigAbwarten(b);
    EXPECT_EQ(aufrufe("EBTransmit").size(), 2);
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

// An error result leaves the three values as they were, sets the error state and says so once.
TEST_F(EasyBusTest, ErrorResultKeepsTheValues)
{
    TEasyBus& t = neu(1);
    t.SimStart();
    t.MachEsJetzt(); // the trigger seen high first
    hub().setResult(QStringLiteral("EBTransmit.val_milli"), 5000);
    trigger(t, false);
    t.MachEsJetzt();
    fertigAbwarten(t);
    t.MachEsJetzt();
    EXPECT_EQ(ein(t, 0), 5.0L);

    // A result other than 0 is the error. The value is set along with it, so a driver that took it
    // anyway would show 99 instead of 5.
    hub().setResult(QStringLiteral("EBTransmit"), 3);
    hub().setResult(QStringLiteral("EBTransmit.val_milli"), 99000);
    // Two failures in a row: the error counter reaches 2 while the warning list stays at one
    // entry.
    for (int n = 0; n < 2; ++n) {
        trigger(t, true);
        t.MachEsJetzt();
        trigger(t, false);
        t.MachEsJetzt();
        fertigAbwarten(t);
        t.MachEsJetzt();
    }
    EXPECT_EQ(ein(t, 0), 5.0L);
    EXPECT_TRUE(t.Fehler);
    EXPECT_EQ(t.FehlerCode, 3);
    EXPECT_EQ(t.FehlerAnzahl, 2u);
    EXPECT_EQ(warnungen.liste.size(), 1);
}

// A stop while the bus is busy waits for the worker; the bus is closed after it, by the last
// driver of the ring. Stopping one of three keeps the ring for the others.
TEST_F(EasyBusTest, StopJoinsTheWorkerAndTheLastDriverClosesTheBus)
{
    TEasyBus& a = neu(1);
    TEasyBus& b = neu(2);
    TEasyBus& c = neu(3);
    for (auto& t : treiber)
        t->SimStart();
    a.SimStop();
    EXPECT_EQ(TEasyBus::RingGroesse(), 2);
    EXPECT_TRUE(aufrufe("EBCloseCom").isEmpty());
    pass();
    trigger(c, false);
    for (int i = 0; i < 3 && !c.TransmitThread; ++i)
        pass();
    fertigAbwarten(c);
    pass();
    EXPECT_EQ(aufrufe("EBTransmit"), QStringList{"EBTransmit(3,0,0,0)"});

    bus.halten();
    trigger(b, true);
    pass();
    trigger(b, false);
    for (int i = 0; i < 3 && !b.TransmitThread; ++i)
        pass();
    bus.bisDrin();
    c.SimStop();
    // b.SimStop blocks this thread until the worker returns, so another thread has to release the
    // bus. The 30 ms let the stop begin its wait first.
    std::thread loesen([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        bus.freigeben();
    });
    b.SimStop();
    loesen.join();
    const QStringList calls = hub().calls();
    EXPECT_EQ(aufrufe("EBCloseCom").size(), 1);
    EXPECT_LT(calls.indexOf(QStringLiteral("EBTransmit.ende(2)")), calls.indexOf(QStringLiteral("EBCloseCom()")));
    EXPECT_EQ(TEasyBus::RingGroesse(), 0);
}

TEST_F(EasyBusTest, MissingLibraryIsReportedOncePerRunAndKeepsTheDriverOut)
{
    // Replaces the path from SetUp before a driver needs the library. SimPrepare and SimStart both
    // run into the missing file, yet one message is expected, and the driver neither joins the
    // ring nor starts a worker on a trigger.
    EasyBusBibliothek().setPath(QStringLiteral("/nonexistent/libb32e.so"));
    TEasyBus& t = neu(1);
    t.SimPrepare();
    t.SimStart();
    trigger(t, false);
    t.MachEsJetzt();
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("EasyBus - EBTransmit | ")));
    EXPECT_EQ(TEasyBus::RingGroesse(), 0);
    EXPECT_FALSE(t.TransmitThread);
}

TEST_F(EasyBusTest, SettingsInTheRecordTheIniAndTheDialog)
{
    // 0x1F is 31; the ini holds it as four hexadecimal digits, "001F", and reading it back must
    // give 31 again.
    TEasyBus& t = neu(0x1F);
    t.ConverterType = 6;
    t.ComPortNo = 3;
    t.FunctionCode = 203;
    const QByteArray bytes = ComRecordBytes(t);
    TEasyBus kopie;
    EXPECT_EQ(ReadBytes(bytes, [&](TReader& r) { kopie.readFromStream(r); }), 0) << "the whole record read";
    EXPECT_EQ(kopie.ConverterType, 6);
    EXPECT_EQ(kopie.ComPortNo, 3);
    EXPECT_EQ(kopie.FunctionCode, 203);
    EXPECT_EQ(kopie.OutPort->BasisAdresse, 0x1F);

    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("links.ini")));
    t.writeToIni(ini, QStringLiteral("EsyB-1"));
    EXPECT_EQ(ini.readString(QStringLiteral("EsyB-1"), QStringLiteral("Device"), QString()), QStringLiteral("001F"));
    TEasyBus ausIni;
    ausIni.readFromIni(ini, QStringLiteral("EsyB-1"));
    EXPECT_EQ(ausIni.BasisAdresse, 0x1F);

    usbtest::Dialog d(t);
    auto* com = d.zeile<TComboProp>(QStringLiteral("COM"));
    auto* conv = d.zeile<TComboProp>(QStringLiteral("Converter"));
    auto* fkt = d.zeile<TComboProp>(QStringLiteral("Function"));
    ASSERT_TRUE(com && conv && fkt);
    EXPECT_EQ(com->Items().size(), 31);
    EXPECT_EQ(conv->Items().size(), 20);
    EXPECT_EQ(conv->Items()[8], QStringLiteral("8 GRS3100, GRS3105 (for hand-held devices)"));
    // A converter number without a name keeps the blank after it, while a function number without
    // one, as in the list below, has none.
    EXPECT_EQ(conv->Items()[2], QStringLiteral("2 "));
    ASSERT_EQ(fkt->Items().size(), 513);
    EXPECT_EQ(fkt->Items()[254], QStringLiteral("254 EB_GetSoftwareInfo"));
    EXPECT_EQ(fkt->Items()[2], QStringLiteral("2"));
    // The list starts at 0, so the index is the function code itself; it reaches the driver when
    // the dialog is closed with true.
    fkt->SetItemIndex(3);
    d.schliessen(true);
    EXPECT_EQ(t.FunctionCode, 3);
}

} // namespace
