/*
 * Runs the receiving ports and the request-response port against a scripted device on a pty. A
 * falling clock starts a wait, the device's bytes gather in the receive queue, and further steps
 * move them into the port's window until a separator or a fixed length completes the answer. Bytes
 * cross the pty in their own time, so the tests poll with waitUntil instead of counting steps. The
 * request-response tests add a frame around the request and cover break, flush, a closed port and
 * a device that hangs up.
 */
#include "drivers/serial/cominports.h"

#include "base/format.h"
#include "platform/ansicodepage.h"
#include "tests/drivers/serial/com_testhelper.h"

#include <cmath>

using serialkit::FakeDevice;
using serialkit::waitUntil;
using RR = TComRequestResponsePort;

namespace {

class ComInPortsTest : public ComFixture {
protected:
    // The clock falls; the step after it only ends the delay.
    static void takt(TComInterface& d)
    {
        // The pin goes to 5 first so that the 0 is a falling edge whatever level it had before.
        d.setOutput(0, 5);
        d.setOutput(0, 0);
        d.MachEsJetzt();
    }
    // Steps until the port stops waiting.
    static bool bisFertig(TComInterface& d)
    {
        // The cast is unchecked, so this fits only components whose first port is a TComInPort.
        // Each poll runs one more step of the driver.
        auto* port = static_cast<TComInPort*>(d.PortListe[0].get());
        return waitUntil([&] {
            d.MachEsJetzt();
            return !port->isWaiting;
        });
    }
    template <class P>
    static P& port(TComInterface& d)
    {
        return static_cast<P&>(*d.PortListe[0]);
    }
    // All of `n` bytes the device sent are in the receive queue.
    static bool angekommen(TComInterface& d, int n)
    {
        // Polls without running a step, so the bytes are still in the queue afterwards. Bytes that
        // earlier steps have already taken out don't count towards n.
        return waitUntil([&] { return d.getCate()->InQueLen() >= n; });
    }
};

TEST_F(ComInPortsTest, NumberReceiveUpToTheSeparator)
{
    // Separators are written as byte numbers: 13 is CR, 13 10 is CR LF, and $3B is the semicolon
    // in hex. For text that is no number the expected value comes from ParseNumberText itself, so
    // the port has to agree with the parser.
    const struct {
        const char* sync;
        QByteArray bytes;
        long double wert;
    } faelle[] = {
        {"13", "12.5\r", 12.5L},
        {"13", "abc\r", ParseNumberText(QStringLiteral("abc"))},
        {"13 10", "-7\r\n", -7.0L},
        {"$3B", "1e3;", 1000.0L},
    };
    for (const auto& f : faelle) {
        auto d = gestartet(ComReceiveValue);
        port<TComZahlInPort>(*d).setSyncString(f.sync);
        takt(*d);
        EXPECT_EQ(d->getInput(1), 5.0L) << "BSY while waiting";
        dev->send(f.bytes);
        ASSERT_TRUE(bisFertig(*d)) << f.bytes.constData();
        const long double v = d->getInput(0);
        // NaN is unequal even to itself, so EXPECT_EQ could not confirm it.
        if (std::isnan(double(f.wert)))
            EXPECT_TRUE(std::isnan(double(v))) << f.bytes.constData();
        else
            EXPECT_EQ(v, f.wert) << f.bytes.constData();
        EXPECT_EQ(d->getInput(1), 0.0L);
        d->SimStop();
    }
}

TEST_F(ComInPortsTest, AnswerSplitOverStepsAndWritesStillCompletes)
{
    auto d = gestartet(ComReceiveValue);
    takt(*d);
    dev->send("4");
    ASSERT_TRUE(angekommen(*d, 1));
    d->MachEsJetzt();
    dev->send("2.");
    // The step before has taken the 4 out of the queue, so only the two new bytes are waited for.
    ASSERT_TRUE(angekommen(*d, 2));
    d->MachEsJetzt();
    EXPECT_TRUE(port<TComZahlInPort>(*d).isWaiting);
    dev->send("25\r");
    ASSERT_TRUE(bisFertig(*d));
    EXPECT_EQ(d->getInput(0), 42.25L);
    d->SimStop();
}

TEST_F(ComInPortsTest, WithoutSeparatorOnlyTheLast250BytesStay)
{
    auto d = gestartet(ComReceiveValue);
    takt(*d);
    QByteArray bytes;
    // The letters repeat every 26 bytes and contain no CR. The last 250 of 300 begin at index 50,
    // which is a y (50 % 26 = 24), so a window that is off by one byte would not match.
    for (int i = 0; i < 300; ++i)
        bytes += char('a' + i % 26);
    dev->send(bytes);
    auto& p = port<TComZahlInPort>(*d);
    const QByteArray rest = bytes.right(250);
    ASSERT_TRUE(waitUntil([&] {
        d->MachEsJetzt();
        return QByteArray(reinterpret_cast<const char*>(p.DatenPuffer.data()), p.DatenPuffer.Laenge()) == rest;
    }));
    EXPECT_TRUE(p.isWaiting) << "a missing separator never completes";
    d->SimStop();
}

TEST_F(ComInPortsTest, StringReceiveDropsTheWholeSeparator)
{
    auto d = gestartet(ComReceiveString);
    port<TComStringInPort>(*d).setSyncString("13 10");
    takt(*d);
    // The text travels as one ANSI byte per character and has to come back as the same Unicode
    // text. If only one byte of the separator were cut off, the result would still end in CR.
    dev->send(platform::toAnsi(QStringLiteral("Grüße")) + "\r\n");
    ASSERT_TRUE(bisFertig(*d));
    EXPECT_EQ(d->getStringInput(0), QStringLiteral("Grüße"));
    d->SimStop();
}

// Bytes that arrive within the 5 ms after a separator extend the text; without the option the
// first separator ends it.
TEST_F(ComInPortsTest, SyncWaitExtendsTheText)
{
    for (const bool warten : {true, false}) {
        auto d = gestartet(ComReceiveString);
        auto& p = port<TComStringInPort>(*d);
        p.SetSyncWait5ms(warten);
        takt(*d);
        dev->send("AB\rCD\r");
        // All 6 bytes are queued before the port looks at them, so the result depends on the
        // option and not on how the pty splits the write. With the option the inner CR stays in
        // the text and only the last one is dropped.
        ASSERT_TRUE(angekommen(*d, 6));
        ASSERT_TRUE(bisFertig(*d));
        EXPECT_EQ(d->getStringInput(0), warten ? QStringLiteral("AB\rCD") : QStringLiteral("AB")) << warten;
        d->SimStop();
    }
}

class RequestResponseTest : public ComInPortsTest {
protected:
    std::unique_ptr<TComInterface> rr(int com = 3)
    {
        // RahmenSetzen turns the two strings into bytes, so a request of ? goes out as 02 3F 03
        // hex. The three control pins are left high after one step, which makes the first fallend
        // a real edge.
        auto d = gestartet(ComRequestResponse, com);
        d->PrefixString = QStringLiteral("2");
        d->SuffixString = QStringLiteral("3");
        d->RahmenSetzen();
        for (int i : {RR::Clk, RR::Brk, RR::Flush}) {
            d->setOutputAngeschlossen(i, true); // open, a digital input stays high
            d->setOutput(i, 5);
        }
        d->MachEsJetzt();
        return d;
    }
    static TPin& pin(TComInterface& d, RR::Pin p) { return *d.PortListe[0]->PinListe[size_t(p)]; }
    static void fallend(TComInterface& d, RR::Pin p)
    {
        // The pin goes back to high only after the step that saw it low. The tests run a step of
        // their own before they let the same pin fall again.
        d.setOutput(p, 0);
        d.MachEsJetzt();
        d.setOutput(p, 5);
    }
    static void anfrage(TComInterface& d, const QString& text, int readLength = -1)
    {
        // Text and length have to be set before the clock falls, because that step sends the
        // request. A negative readLength leaves the pin unconnected, and the separator then ends
        // the answer; 0 or more connects it and asks for a fixed length.
        d.setStringOutput(RR::Request, text);
        pin(d, RR::ReadLength).angeschlossen = readLength >= 0;
        d.setOutput(RR::ReadLength, readLength);
        fallend(d, RR::Clk);
    }
};

TEST_F(RequestResponseTest, FixedLengthCompletesAfterItsBytes)
{
    // The device answers with 6 bytes and the request asks for 4, so the CR in third place is
    // ordinary data and EF is left over.
    dev->on("\x02?\x03", FakeDevice::Reply::whole("AB\rDEF"));
    auto d = rr();
    anfrage(*d, QStringLiteral("?"), 4);
    EXPECT_EQ(pin(*d, RR::Busy).GetStatus(), 1.0L) << "Busy rises in the step of the request";
    EXPECT_EQ(port<RR>(*d).ReadLen, 4);
    ASSERT_TRUE(bisFertig(*d));
    EXPECT_EQ(pin(*d, RR::Response).StringStatus, QStringLiteral("AB\rD")) << "the separator does not count";
    EXPECT_EQ(pin(*d, RR::Busy).GetStatus(), 0.0L);
    EXPECT_EQ(pin(*d, RR::Error).GetStatus(), 0.0L);
    d->SimStop();
}

TEST_F(RequestResponseTest, ReadLengthIsKeptWithinTheWindow)
{
    const struct {
        // 1000 is cut to 995, -3 is raised to 0, 2.6 rounds to 3 and NaN counts as 0.
        long double wert;
        int readLen;
    } faelle[] = {{1000, 995}, {-3, 0}, {2.6L, 3}, {NAN, 0}};
    for (const auto& f : faelle) {
        auto d = rr();
        d->setStringOutput(RR::Request, QStringLiteral("x"));
        pin(*d, RR::ReadLength).angeschlossen = true;
        pin(*d, RR::ReadLength).fStatus = f.wert;
        fallend(*d, RR::Clk);
        EXPECT_EQ(port<RR>(*d).ReadLen, f.readLen) << double(f.wert);
        d->SimStop();
    }
}

TEST_F(RequestResponseTest, ClockWhileWaitingSendsNothingAndBreakEndsTheWait)
{
    dev->on("\x02?\x03", FakeDevice::Reply::silent());
    auto d = rr();
    anfrage(*d, QStringLiteral("?"));
    d->MachEsJetzt();
    fallend(*d, RR::Clk);
    // Further into the wait Busy reads 5, unlike the 1 it shows in the step of the request. A test
    // for Busy should therefore ask for non-zero and not for one fixed level.
    EXPECT_EQ(pin(*d, RR::Busy).GetStatus(), 5.0L);
    fallend(*d, RR::Brk);
    EXPECT_FALSE(port<RR>(*d).isWaiting);
    EXPECT_EQ(pin(*d, RR::Busy).GetStatus(), 0.0L) << "Busy falls in the step of the break";
    d->MachEsJetzt();
    anfrage(*d, QStringLiteral("!"));
    // Two framed requests of 3 bytes each make 6. Had the clock during the wait sent anything, a
    // second copy of the first request would stand where the ! frame is expected.
    EXPECT_TRUE(dev->waitReceived(6));
    EXPECT_EQ(dev->received(), QByteArray("\x02?\x03\x02!\x03")) << "the second clock sent nothing";
    d->SimStop();
}

TEST_F(RequestResponseTest, SeparatorEndsTheAnswerAndFlushEmptiesTheQueues)
{
    // The literal is split because a is a hex digit and would otherwise become part of the \x02
    // escape.
    dev->on("\x02" "a\x03", FakeDevice::Reply::whole("ok\rrest"));
    auto d = rr();
    anfrage(*d, QStringLiteral("a"));
    ASSERT_TRUE(bisFertig(*d));
    EXPECT_EQ(pin(*d, RR::Response).StringStatus, QStringLiteral("ok"));
    anfrage(*d, QStringLiteral("b")); // no answer: the rest waits in the window
    ASSERT_TRUE(waitUntil([&] {
        d->MachEsJetzt();
        // The 4 bytes are the word rest, which came behind the first separator. The second request
        // keeps them, and without a separator they don't complete it.
        return port<RR>(*d).DatenPuffer.Laenge() == 4;
    }));
    dev->send("zz");
    // No step runs between here and the flush, so zz is still in the receive queue while rest is
    // in the window.
    ASSERT_TRUE(angekommen(*d, 2));
    fallend(*d, RR::Flush);
    EXPECT_FALSE(port<RR>(*d).isWaiting);
    EXPECT_EQ(d->getCate()->InQueLen(), 0);
    d->SimStop();
}

TEST_F(RequestResponseTest, ClosedPortSetsError)
{
    auto d = rr(5); // no device has COM 5
    EXPECT_FALSE(d->getCate()->isOpen());
    // The one step inside rr is enough to raise Error; no request has been made.
    EXPECT_EQ(pin(*d, RR::Error).GetStatus(), 1.0L);
    d->SimStop();
}

// The device hangs up in the middle of its answer: the wait ends with the line, the driver's
// reconnect attempts find nothing, and the next request after the device is back is answered.
TEST_F(RequestResponseTest, HangUpMidAnswerEndsInRecovery)
{
    // Only 123 of the 6 bytes are sent, so the port holds part of an answer and no separator when
    // the line goes down.
    dev->on("\x02?\x03", FakeDevice::Reply::partial("12345\r", 3));
    auto d = rr();
    anfrage(*d, QStringLiteral("?"));
    ASSERT_TRUE(waitUntil([&] {
        d->MachEsJetzt();
        return port<RR>(*d).DatenPuffer.Laenge() == 3;
    }));
    // The device object works on this pty, so it is taken away before the pty is unplugged.
    dev.reset();
    pty->unplug();
    ASSERT_TRUE(waitUntil([&] {
        d->MachEsJetzt();
        return pin(*d, RR::Error).GetStatus() == 1.0L;
    }));
    // The fixture's clock stands still by itself, so a reconnect attempt falls due only through
    // this jump. The pty is still unplugged and the attempt finds nothing.
    clock.clock.advanceMs(2001);
    d->MachEsJetzt();
    EXPECT_FALSE(port<RR>(*d).isWaiting) << "no answer comes on a closed port";
    EXPECT_EQ(pin(*d, RR::Busy).GetStatus(), 0.0L);

    pty->plug();
    dev = std::make_unique<FakeDevice>(*pty);
    // The new device object starts without any script, so the reply has to be registered again.
    dev->on("\x02?\x03", FakeDevice::Reply::whole("ok\r"));
    clock.clock.advanceMs(2001);
    d->MachEsJetzt();
    ASSERT_TRUE(d->getCate()->isOpen());
    // Clk gets a step at high in the reopened run, so that the drop inside anfrage is an edge
    // again.
    d->setOutput(RR::Clk, 5);
    d->MachEsJetzt();
    anfrage(*d, QStringLiteral("?"));
    ASSERT_TRUE(bisFertig(*d));
    EXPECT_EQ(pin(*d, RR::Response).StringStatus, QStringLiteral("ok"));
    d->SimStop();
}

} // namespace
