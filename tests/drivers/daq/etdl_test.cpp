/*
 * Checks the ETDL components against a recording library: address parsing, requests timed by a
 * delay, refused calls, and connections shared by components with the same address. A test creates
 * components, starts them, steps each one itself and compares pins, messages and recorded calls.
 * One digital write or poll shows up as two library calls, so the expected counts are twice the
 * number of requests. Tests that depend on time run on a fake clock, which the driver's waits move
 * forward.
 */
#include "drivers/daq/etdl.h"

#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/vendorlib.h"
#include "tests/drivers/daq/daq_treibertest.h"

#include <QTemporaryDir>

using standin::hub;

namespace {

class EtdlTest : public daqtest::TreiberTest {
protected:
    EtdlTest() : TreiberTest(EtdlBibliothek(), TESSEL_STANDIN_ETDL) {}
    TETDLInterface& geraet(const char* klasse, const char* ip, int32_t delay = 0)
    {
        auto& t = neu<TETDLInterface>(klasse);
        EXPECT_TRUE(t.ThePort->SetzeAdresse(QString::fromLatin1(ip)));
        // Delay 0 lets each step make its request at once; a larger value holds requests back
        // until that many milliseconds have passed.
        t.ThePort->RequestDelay = delay;
        return t;
    }
    // The driver's waits move the fake clock instead of sleeping.
    void start(TETDLInterface& t, platform::FakeClock& uhr)
    {
        t.SimStart();
        // The fake clock stands still unless it is told to move, so each sleep of the driver adds
        // the millisecond it waits for.
        t.ThePort->OnSleeping = [&uhr] { uhr.advanceMs(1); };
    }
};

// The parser has three outcomes: an address, 0 for text that is not four numbers, and no value for
// four numbers of which one is outside 0 to 255. Callers treat the last two differently, as the
// next test shows.
TEST(EtdlAdresseTest, TextToAddress)
{
    struct Fall {
        const char* text;
        std::optional<uint32_t> ip;
    };
    const Fall faelle[] = {
        {"192.168.1.44", 0xC0A8012Cu}, {"10.0.0", 0u},       {"a.1.2.3", 0u},      {"1.2.3.4.5", 0u},
        {"", 0u},                      {"192.168.1.300", {}}, {"256.0.0.1", {}},    {"1.-2.3.4", {}},
        {"255.255.255.255", 0xFFFFFFFFu},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(EtdlAdresse(QString::fromLatin1(f.text)), f.ip) << f.text;
    EXPECT_EQ(EtdlAdressText(0xC0A8012C), QStringLiteral("192.168.1.44"));
}

TEST_F(EtdlTest, RefusedAddressKeepsTheOldOneInDialogAndIni)
{
    auto& t = geraet("TETDL_WriteDO", "10.1.2.3");
    EXPECT_EQ(t.Beschriftung(), QStringLiteral("ETDL Write DO"));
    EXPECT_TRUE(t.Veraltet);
    {
        usbtest::Dialog d(t);
        EXPECT_EQ(d.namen(), QStringList({"ETDL", "IP", "Modul", "Optionen", "Request Delay [ms] ", "Bibliothek"}));
        // Four numbers, but 300 is out of range: the old address stays and one message quotes the
        // text.
        d.zeile<TEditProp>(QStringLiteral("IP"))->SetText(QStringLiteral("192.168.1.300"));
        d.schliessen(true);
    }
    EXPECT_EQ(t.ThePort->DeviceIP, 0x0A010203u);
    EXPECT_EQ(t.ThePort->IPString, QStringLiteral("10.1.2.3"));
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].contains(QStringLiteral("192.168.1.300")));

    {
        usbtest::Dialog d(t);
        d.zeile<TEditProp>(QStringLiteral("IP"))->SetText(QStringLiteral("10.0.0"));
        d.schliessen(true);
    }
    EXPECT_EQ(t.ThePort->IPString, QStringLiteral("0.0.0.0"));

    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("links.ini")));
    ini.writeString(QStringLiteral("HW"), QStringLiteral("IP"), QStringLiteral("192.168.1.300"));
    t.readFromIni(ini, QStringLiteral("HW"));
    // The old address kept again: it has been 0 since the second dialog.
    EXPECT_EQ(t.ThePort->DeviceIP, 0u);
    ini.writeString(QStringLiteral("HW"), QStringLiteral("IP"), QStringLiteral("192.168.1.44"));
    t.readFromIni(ini, QStringLiteral("HW"));
    t.ThePort->ModulNo = 9;
    t.ThePort->RequestDelay = 250;
    auto& k = dynamic_cast<TETDLInterface&>(kopie(t));
    EXPECT_EQ(k.ThePort->IPString, QStringLiteral("192.168.1.44"));
    EXPECT_EQ(k.ThePort->ModulNo, 9);
    EXPECT_EQ(k.ThePort->RequestDelay, 250);
}

TEST_F(EtdlTest, OutputSentOnceAfterTheStartAndOnChange)
{
    auto& t = geraet("TETDL_WriteDO", "10.0.0.5");
    t.ThePort->ModulNo = 3;
    t.SimStart();
    // The first step sends the outputs although they are still 0, since the device's state is not
    // known at the start. The next two find nothing new.
    for (int i = 0; i < 3; ++i)
        t.MachEsJetzt();
    setze(t, "DO1", 5);
    t.MachEsJetzt();
    t.MachEsJetzt();
    // The last argument carries the outputs as bits, so DO1 alone gives 2. Two writes of two calls
    // each make the four entries.
    EXPECT_EQ(aufrufe("WriteDigital"), QStringList({"WriteDigital(10.0.0.5,0,3,0)", "WriteDigital(10.0.0.5,0,3,0)",
                                                    "WriteDigital(10.0.0.5,0,3,2)", "WriteDigital(10.0.0.5,0,3,2)"}));
}

// A write the device refuses is not taken as done: it goes again at the next request, and the
// refusal is said once.
TEST_F(EtdlTest, ARefusedWriteGoesAgain)
{
    auto& t = geraet("TETDL_WriteDO", "10.0.0.5");
    t.ThePort->ModulNo = 3;
    t.SimStart();
    // A result other than 0 is a refusal. Both steps send the value again, two calls each, but
    // give one message.
    hub().setResult(QStringLiteral("WriteDigital"), 4);
    setze(t, "DO0", 5);
    t.MachEsJetzt();
    t.MachEsJetzt();
    EXPECT_EQ(aufrufe("WriteDigital").size(), 4) << "sent again, not taken as done";
    EXPECT_TRUE(t.Fehler);
    EXPECT_EQ(warnungen.liste.size(), 1);
    hub().setResult(QStringLiteral("WriteDigital"), 0);
    // This step repeats the refused value and is accepted, which brings the count to 6; the second
    // step has nothing left to send.
    t.MachEsJetzt();
    t.MachEsJetzt();
    EXPECT_EQ(aufrufe("WriteDigital").size(), 6) << "once accepted, sent only on a change";
    EXPECT_EQ(aufrufe("WriteDigital").last(), QStringLiteral("WriteDigital(10.0.0.5,0,3,1)"));
    EXPECT_EQ(warnungen.liste.size(), 1);
}

TEST_F(EtdlTest, PendingAnalogReadKeepsItsValueUntilTheNextRequest)
{
    platform::ScopedFakeClock uhr;
    auto& ai = geraet("TETDL_ReadAI", "10.0.0.7", 100);
    auto& di = geraet("TETDL_ReadDI", "10.0.0.7");
    start(ai, uhr.clock);
    start(di, uhr.clock);
    // A queued code answers one call, after which ReadAnalog succeeds again. The value 3250 is
    // already there while the answer is pending, but it must not reach AI0.
    hub().push(QStringLiteral("ReadAnalog.codes"), QByteArray(1, char(1))); // the first answer: pending
    hub().setResult(QStringLiteral("ReadAnalog.value"), 3250);
    // Bit 7 alone, so DI7 reads 5.
    hub().setResult(QStringLiteral("ReadDigital.value"), 0x80);
    auto pass = [&] {
        ai.MachEsJetzt();
        di.MachEsJetzt();
    };
    pass(); // too early for the analog input
    EXPECT_TRUE(aufrufe("ReadAnalog").isEmpty());
    EXPECT_EQ(lies(di, "DI7"), 5.0L);
    uhr.clock.advanceMs(100);
    pass();
    EXPECT_EQ(aufrufe("ReadAnalog").size(), 1);
    EXPECT_EQ(lies(ai, "AI0"), 0.0L);
    // Half the delay after the pending answer: it is not asked again early. The 60 ms further down
    // bring the distance to 110 ms, and the second request delivers 3250 as 3.25.
    uhr.clock.advanceMs(50);
    pass();
    EXPECT_EQ(aufrufe("ReadAnalog").size(), 1);
    uhr.clock.advanceMs(60);
    pass();
    EXPECT_EQ(aufrufe("ReadAnalog").size(), 2);
    EXPECT_DOUBLE_EQ(double(lies(ai, "AI0")), 3.25);
    // Four passes with two calls each.
    EXPECT_EQ(aufrufe("ReadDigital").size(), 8) << "the digital input polled in every pass";
    EXPECT_EQ(aufrufe("ETDL_Connect"), QStringList({"ETDL_Connect(10.0.0.7)"}));
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

TEST_F(EtdlTest, SilentDeviceKeepsTheInputs)
{
    auto& di = geraet("TETDL_ReadDI", "10.0.0.7");
    di.SimStart();
    hub().setResult(QStringLiteral("ReadDigital.value"), 0x01);
    di.MachEsJetzt();
    // From here on the reads fail. Two failing steps set Fehler but add one message between them.
    hub().setResult(QStringLiteral("ReadDigital"), 3);
    di.MachEsJetzt();
    di.MachEsJetzt();
    EXPECT_EQ(lies(di, "DI0"), 5.0L);
    EXPECT_TRUE(di.Fehler);
    EXPECT_EQ(warnungen.liste.size(), 1);
}

// Analog reads that keep failing: a pending answer or two are normal, but failing past the
// stale time is said once, and the input keeps its value.
TEST_F(EtdlTest, AnalogReadsThatKeepFailingAreReportedOnce)
{
    platform::ScopedFakeClock uhr;
    auto& ai = geraet("TETDL_ReadAI", "10.0.0.7", 100);
    start(ai, uhr.clock);
    hub().setResult(QStringLiteral("ReadAnalog.value"), 1500);
    uhr.clock.advanceMs(100);
    ai.MachEsJetzt();
    ASSERT_DOUBLE_EQ(double(lies(ai, "AI0")), 1.5);
    hub().setResult(QStringLiteral("ReadAnalog"), 5);
    // Would read as 4.0 if a failed answer were used; AI0 must stay at the 1.5 of the last good
    // read.
    hub().setResult(QStringLiteral("ReadAnalog.value"), 4000);
    // 15 requests 100 ms apart put the last good read 1.5 s back, still without a message. The 30
    // after them extend that to 4.5 s, and the one message has to fall in between.
    for (int i = 0; i < 15; ++i) {
        uhr.clock.advanceMs(100);
        ai.MachEsJetzt();
    }
    EXPECT_TRUE(warnungen.liste.isEmpty()) << "within the stale time";
    for (int i = 0; i < 30; ++i) {
        uhr.clock.advanceMs(100);
        ai.MachEsJetzt();
    }
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(ai.Fehler);
    EXPECT_DOUBLE_EQ(double(lies(ai, "AI0")), 1.5);
}

TEST_F(EtdlTest, OneConnectionPerDeviceClosedByTheLastUser)
{
    auto& a = geraet("TETDL_ReadDI", "10.0.0.7");
    auto& b = geraet("TETDL_WriteDO", "10.0.0.7");
    auto& c = geraet("TETDL_ReadAI", "10.0.0.8");
    for (auto* t : {&a, &b, &c})
        t->SimStart();
    EXPECT_EQ(aufrufe("ETDL_Connect"), QStringList({"ETDL_Connect(10.0.0.7)", "ETDL_Connect(10.0.0.8)"}));
    EXPECT_EQ(TETDLInterface::Verbindungen(), 2);
    a.SimStop();
    c.SimStop();
    EXPECT_TRUE(aufrufe("ETDL_Disconnect").isEmpty());
    EXPECT_TRUE(b.Connected);
    hub().clearCalls();
    // The first step after b's start, so it sends the output once, as two calls, over the
    // connection that a had opened.
    b.MachEsJetzt();
    EXPECT_EQ(aufrufe("WriteDigital").size(), 2) << "still connected";
    b.SimStop();
    EXPECT_EQ(aufrufe("ETDL_Disconnect"), QStringList({"ETDL_Disconnect()"}));
    EXPECT_EQ(TETDLInterface::Verbindungen(), 0);
}

TEST_F(EtdlTest, RefusedConnectionLeavesTheDriverIdle)
{
    // A result other than 0 refuses the connection. The step and the stop then stay away from the
    // library, so the attempt to connect is the one call recorded.
    hub().setResult(QStringLiteral("ETDL_Connect"), 1);
    auto& t = geraet("TETDL_ReadDI", "10.0.0.9");
    t.SimStart();
    t.MachEsJetzt();
    t.SimStop();
    EXPECT_EQ(hub().calls(), QStringList({"ETDL_Connect(10.0.0.9)"}));
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_FALSE(t.Connected);
}

} // namespace
