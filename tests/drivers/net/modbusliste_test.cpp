/*
 * Tests the driver that runs a list of Modbus requests and shows the results on pins. Requests are
 * put in the list first, BuildPins turns them into pins, SimStart readies the driver, and a clock
 * edge or a changed write text starts a run. A worker carries out the requests and posts its
 * results, which reach the pins only when the event loop turns. The run tests therefore drive
 * passes until Busy changes instead of checking right after the trigger.
 */
#include "drivers/net/modbusliste.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/treiberklassen.h"
#include "tests/drivers/net/net_testhelper.h"
#include "tests/support/sprachwahl.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

using nettest::pass;
using nettest::passesUntil;

// The returned request stays owned by the driver's list; callers use the pointer to adjust single
// fields before the pins are built.
TModbusRequest* mblAnfrage(TModbusList& d, const QString& name, TModbusFunctionType f, int start, int anzahl,
                           uint16_t port)
{
    TModbusRequest* q = d.Listen.SequenceList.AddNewRequest();
    q->Name = name;
    q->ModbusFunctionType = f;
    q->StartRegAddress = start;
    q->NumVars = anzahl;
    q->ResponseTimeout = 2000;
    q->ConnectData->Port = port;
    return q;
}

QStringList mblKurzNamen(const TIOPort& p)
{
    QStringList n;
    for (const auto& pin : p.PinListe)
        n << pin->KurzName;
    return n;
}

TEST(ModbusListe, PinsFollowTheSequence)
{
    std::unique_ptr<TIOInterface> i(TreiberKlassen().Create(QStringLiteral("TModbusList")));
    auto& d = dynamic_cast<TModbusList&>(*i);
    EXPECT_EQ(d.Praefix(), QStringLiteral("MBL"));
    mblAnfrage(d, QStringLiteral("a"), mbReadCoils, 1, 1, 502);
    mblAnfrage(d, QStringLiteral("w"), mbWriteRegs, 1, 1, 502);
    mblAnfrage(d, QStringLiteral("b"), mbReadHoldingRegs, 1, 1, 502);
    d.BuildPins();
    // Reads and writes are numbered separately, each in sequence order: a, w, b become $R1, $W1,
    // $R2. Inserting a request therefore renumbers just the later ones of its own direction.
    EXPECT_EQ(mblKurzNamen(*d.ReadPort), (QStringList{"$R1", "$R2"}));
    EXPECT_EQ(mblKurzNamen(*d.WritePort), (QStringList{"$W1"}));
    EXPECT_EQ(mblKurzNamen(*d.ControlPort), (QStringList{"|CLK", "BSY", "ERR", "$ERR"}));
    EXPECT_EQ(d.Listen.SequenceList[1]->IDString, QStringLiteral("$W1"));
    EXPECT_EQ(d.ReadPort->PinListe[1]->Name, QStringLiteral("b"));
    // Circuit-driven pins first: the clock and the write value.
    EXPECT_EQ(d.OutputAnz, 2);

    EXPECT_EQ(d.BiboName(), QStringLiteral("Modbus Request List"));
    d.Listen.ConnectDataList.AddNewConnectData()->Name = QStringLiteral("Kessel");
    EXPECT_EQ(d.BiboName(), QStringLiteral("Kessel"));
    EXPECT_EQ(d.Beschriftung(), QStringLiteral("Kessel"));
}

TEST(ModbusListe, RecordCarriesListsAndAutoWrite)
{
    TModbusList d;
    d.Listen.ConnectDataList.AddNewConnectData()->Name = QStringLiteral("Kessel");
    mblAnfrage(d, QStringLiteral("w"), mbWriteRegs, 5, 2, 1502);
    mblAnfrage(d, QStringLiteral("r"), mbReadHoldingRegs, 5, 2, 1502);
    d.AutoWrite = true;
    d.BuildPins();
    QByteArray b;
    {
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        TWriter w(buf);
        d.writeToStream(w);
    }
    TModbusList e;
    QBuffer buf(&b);
    buf.open(QIODevice::ReadOnly);
    TReader r(buf);
    e.readFromStream(r);
    // Reaching the end shows that the reader consumed exactly what the writer produced. BuildPins
    // is not called on e, so the pins checked below come from the loading itself.
    EXPECT_TRUE(r.EndOfStream());
    EXPECT_TRUE(e.AutoWrite);
    EXPECT_EQ(e.Name, QStringLiteral("Kessel"));
    ASSERT_EQ(e.Listen.SequenceList.size(), 2u);
    EXPECT_EQ(e.Listen.SequenceList[1]->ConnectData->Port, 1502);
    EXPECT_EQ(mblKurzNamen(*e.ReadPort), (QStringList{"$R1"}));
    EXPECT_EQ(mblKurzNamen(*e.WritePort), (QStringList{"$W1"}));
}

// A driver in a run against pymodbus on loopback.
class ModbusListeLauf : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer.ok()) << peer.fehler().constData(); }
    void TearDown() override { d.SimStop(); }
    void start()
    {
        d.BuildPins();
        d.SimStart();
    }
    // True means that the run started and ended, not that its requests succeeded; a run with
    // failed requests returns true as well, so errors have to be checked on the pins.
    bool sequenz()
    {
        nettest::flanke(d, d.ClockPin());
        return fertig();
    }
    bool fertig()
    {
        // Waiting for Busy to rise comes first: directly after the trigger it may still be false,
        // and the second wait would then take a run that has not begun for a finished one.
        if (!passesUntil(d, [&] { return d.Busy(); }, 2000))
            return false;
        return passesUntil(d, [&] { return !d.Busy(); }, 10000);
    }
    // Declared before d so that the driver is destroyed first, while its peer still exists.
    nettest::ModbusPeer peer;
    TModbusList d;
};

TEST_F(ModbusListeLauf, SequenceWritesThenReads)
{
    mblAnfrage(d, QStringLiteral("schreiben"), mbWriteRegs, 501, 3, peer.port());
    mblAnfrage(d, QStringLiteral("lesen"), mbReadHoldingRegs, 501, 3, peer.port());
    start();
    TPin& lesen = *d.ReadPort->PinListe[0];
    EXPECT_EQ(lesen.StringStatus, QStringLiteral("lesen")); // its own name until a result comes
    d.WritePort->PinListe[0]->StringStatus = QStringLiteral("1;2;3");
    ASSERT_TRUE(sequenz());
    EXPECT_EQ(lesen.StringStatus, QStringLiteral("1;2;3"));
    EXPECT_EQ(lesen.GetStatus(), 1.0L);
    EXPECT_FALSE(d.ErrorPin().getBoolStatus());
    EXPECT_EQ(d.LastErrorPin().StringStatus, QStringLiteral("OK"));
    // The next run without a new write text sends the default value.
    ASSERT_TRUE(sequenz());
    EXPECT_EQ(lesen.StringStatus, QStringLiteral("1;2;3"));
    // A single value is repeated over all registers of the request: "4" for three registers is
    // read back as 4;4;4.
    d.WritePort->PinListe[0]->StringStatus = QStringLiteral("4");
    ASSERT_TRUE(sequenz());
    EXPECT_EQ(lesen.StringStatus, QStringLiteral("4;4;4"));
}

TEST_F(ModbusListeLauf, AutoWriteRunsTheWholeSequence)
{
    mblAnfrage(d, QStringLiteral("lesen"), mbReadInputRegs, 1, 1, peer.port());
    mblAnfrage(d, QStringLiteral("schreiben"), mbWriteSingleReg, 601, 1, peer.port());
    d.AutoWrite = true;
    start();
    // Auto write alone must not start anything; a run begins once the write text changes. The read
    // pin then shows 1000 although no clock edge came and the read stands before the write, so the
    // run covers the whole list.
    nettest::passes(d, 20);
    EXPECT_FALSE(d.Busy());
    EXPECT_EQ(d.ReadPort->PinListe[0]->StringStatus, QStringLiteral("lesen"));
    d.WritePort->PinListe[0]->StringStatus = QStringLiteral("9");
    ASSERT_TRUE(fertig());
    EXPECT_EQ(d.ReadPort->PinListe[0]->StringStatus, QStringLiteral("1000"));
    // Unchanged since: no further run.
    nettest::passes(d, 20);
    EXPECT_FALSE(d.Busy());
}

TEST_F(ModbusListeLauf, TriggerWhileRunningIsIgnored)
{
    auto* q = mblAnfrage(d, QStringLiteral("lesen"), mbReadInputRegs, 1, 1, peer.port());
    // The pause stretches the run, so that the second edge falls into it. The passes at the end
    // would reveal a trigger that had been remembered and carried out later.
    q->PauseAfter = 200;
    start();
    nettest::flanke(d, d.ClockPin());
    ASSERT_TRUE(passesUntil(d, [&] { return d.LaeuftAnfrage(); }));
    nettest::flanke(d, d.ClockPin());
    ASSERT_TRUE(passesUntil(d, [&] { return !d.Busy(); }, 10000));
    nettest::passes(d, 30);
    EXPECT_FALSE(d.Busy());
}

TEST_F(ModbusListeLauf, FailedRequestSetsErrorAndKeepsItsPin)
{
    // Fixes the language while the test runs, since the error text is compared word for word.
    const TestSprache en(1);
    auto* q = mblAnfrage(d, QStringLiteral("lesen"), mbReadInputRegs, 1, 1, nettest::freierPort());
    q->ConnectData->Name = QStringLiteral("Kessel");
    q->ConnectData->ConnectTimeOut = 300;
    // Register addresses count from 1, so 65536 is the last one and a quantity of 2 reaches past
    // the end, which the peer answers with an exception. This request still runs after the first
    // has failed to connect, and the last error is therefore its own.
    mblAnfrage(d, QStringLiteral("ausnahme"), mbReadHoldingRegs, 65536, 2, peer.port());
    start();
    ASSERT_TRUE(sequenz());
    EXPECT_TRUE(d.ErrorPin().getBoolStatus());
    EXPECT_EQ(d.ReadPort->PinListe[0]->StringStatus, QStringLiteral("lesen"));
    EXPECT_EQ(d.ReadPort->PinListe[1]->StringStatus, QStringLiteral("ausnahme"));
    EXPECT_EQ(d.LastErrorPin().StringStatus, QStringLiteral("ausnahme: Modbus Error: Illegal Data Address"));
}

// A server of the test's own that takes the request and never answers.
class SchweigenderServer {
public:
    SchweigenderServer()
    {
        // Port 0 lets the system pick a free port, which the test then asks for with serverPort.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] { ++verbindungen; });
    }
    QTcpServer server;
    int verbindungen = 0;
};

TEST(ModbusListeStopp, StopDuringARequestEndsTheWorker)
{
    for (const bool zerstoeren : {false, true}) {
        SchweigenderServer s;
        auto d = std::make_unique<TModbusList>();
        // An hour: a stop that does not cut the wait short hangs the test.
        mblAnfrage(*d, QStringLiteral("lesen"), mbReadHoldingRegs, 1, 1, s.server.serverPort())->ResponseTimeout = 3600000;
        d->BuildPins();
        d->SimStart();
        nettest::flanke(*d, d->ClockPin());
        // The connection shows that the worker is under way, so the stop hits a request in
        // progress rather than one not yet begun.
        ASSERT_TRUE(passesUntil(*d, [&] { return s.verbindungen > 0; }));
        // This reference dies with the driver, so only the branch that keeps the driver may use
        // it.
        TPin& lesen = *d->ReadPort->PinListe[0];
        if (zerstoeren) {
            d.reset();
        } else {
            d->SimStop();
            EXPECT_FALSE(d->LaeuftAnfrage());
            nettest::passes(*d, 10);
            EXPECT_EQ(lesen.StringStatus, QStringLiteral("lesen"));
            EXPECT_FALSE(d->ErrorPin().getBoolStatus());
        }
        // Delivers whatever the worker may still have posted. In the second round the driver is
        // already gone, and a late result must not reach it.
        QCoreApplication::processEvents();
    }
}

// The worker's result is posted; a stop before it is delivered keeps it off the pins.
TEST_F(ModbusListeLauf, ResultOfAStoppedRunIsDropped)
{
    mblAnfrage(d, QStringLiteral("lesen"), mbReadInputRegs, 1, 1, peer.port());
    start();
    nettest::flanke(d, d.ClockPin());
    ASSERT_TRUE(passesUntil(d, [&] { return d.LaeuftAnfrage(); }));
    // Let the worker finish and post without the event loop turning.
    QThread::msleep(500);
    // The sleep blocked this thread, so a posted result is still waiting here. The stop comes
    // before processEvents, which would otherwise put the value on the pin.
    d.SimStop();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.ReadPort->PinListe[0]->StringStatus, QStringLiteral("lesen"));
}

} // namespace
