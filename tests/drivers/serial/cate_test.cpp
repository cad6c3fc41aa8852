/*
 * Exercises the serial port class TCate on pseudo-terminals that a sandbox assigns to COM numbers.
 * Where a test needs modem lines, counters or a record of applied settings, SimulatedLines stands
 * in for them and has to exist before the port is opened. Received bytes and line changes are
 * noticed on the port's own event thread; handlers then run on the application's thread, or
 * directly on the event thread when SyncEvents is false. Tests of the first kind therefore need
 * the event loop turned, which waitUntil does, while plain sleeping holds deliveries back on
 * purpose.
 */
#include "drivers/serial/cate.h"

#include "drivers/serial/comports.h"

#include "tests/support/serialkit.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using serialkit::FakeDevice;
using serialkit::LineChange;
using serialkit::waitUntil;

namespace {

// Log lines of the code under test.
class LogCapture {
public:
    // The handler has to be a plain function pointer, so the lambda can capture nothing; that is
    // why the lines and their mutex are static. Clearing them first keeps an earlier capture's
    // lines out of the count.
    LogCapture()
    {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) {
            // Messages may come from a port's event thread while the test reads the list.
            std::lock_guard g(lock());
            lines() << msg;
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // Returns a copy and leaves the lines in place, so a second call gives the total since
    // construction, not just what is new.
    static QStringList taken()
    {
        std::lock_guard g(lock());
        return lines();
    }

private:
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    QtMessageHandler previous_;
};

TEST(CateTest, NamesAndRates)
{
    EXPECT_EQ(TCustomComm::PortString(0), QStringLiteral("NoPort"));
    EXPECT_EQ(TCustomComm::PortString(9), QStringLiteral("COM9"));
    // From 10 on Windows needs the device prefix; with the escapes resolved the text is \\.\COM10.
    EXPECT_EQ(TCustomComm::PortString(10), QStringLiteral("\\\\.\\COM10"));
    // In the order of the enum, which is not ascending: 256000 comes before 230400. The two named
    // checks below the loop pin that down.
    const int32_t rates[] = {110,   300,   600,    1200,   2400,   4800,   9600,   14400,  19200,
                             38400, 56000, 57600, 115200, 128000, 256000, 230400, 460800, 921600};
    for (int i = 0; i < BaudRateAnzahl; ++i)
        EXPECT_EQ(TCustomComm::BaudrateToInt(TBaudRate(i)), rates[i]) << i;
    EXPECT_EQ(TCustomComm::BaudrateToInt(TBaudRate::br256000), 256000);
    EXPECT_EQ(TCustomComm::BaudrateToInt(TBaudRate::br230400), 230400);
    // 40 lies outside the enum and falls back to 9600.
    EXPECT_EQ(TCustomComm::BaudrateToInt(TBaudRate(40)), 9600);
    // Nine events, one bit each: 0x1FF is bits 0 to 8.
    EXPECT_EQ(CommEventMaske(AlleCommEvents), 0x1FFu);
    EXPECT_EQ(CommEventMaske(CommEvent(evBreak) | CommEvent(evRxChar)), uint32_t(EV_BREAK | EV_RXCHAR));
}

TEST(CateTest, ErrorMessageEndsInBlank)
{
    try {
        RaiseCommError(QStringLiteral("Port already assigned (open)"), -1);
        FAIL();
    } catch (const ECommError& e) {
        // The code is appended in parentheses with a blank after it; the blank is part of the text
        // that is compared.
        EXPECT_EQ(e.Message(), QStringLiteral("Port already assigned (open) (Error: -1) "));
        EXPECT_EQ(e.ErrorCode, -1);
    }
}

class CatePty : public ::testing::Test {
protected:
    serialkit::ComPortSandbox box;
};

TEST_F(CatePty, MissingDeviceStaysClosed)
{
    // Three ways to have no device: COM 4 has a path where nothing exists, COM 5 is given none
    // here, and COM 3 is unplugged before the port object is made.
    box.attach(3);
    ComPorts().SetPfad(4, box.devRoot() + QStringLiteral("/gone"));
    for (TPort port : {Com4, Com5, Com3}) {
        if (port == Com3)
            box.pty(3).unplug();
        TCate c;
        EXPECT_NO_THROW(c.SetPort(port)) << int(port);
        EXPECT_FALSE(c.isOpen()) << int(port);
        char buf[4] = {1, 2, 3, 4};
        // A closed port moves 0 bytes, but its queue lengths are -1, so a caller can tell "no
        // port" from "nothing waiting".
        EXPECT_EQ(c.Write(buf, 4), 0);
        EXPECT_EQ(c.Read(buf, 4), 0);
        EXPECT_EQ(c.InQueLen(), -1);
        EXPECT_EQ(c.OutQueLen(), -1);
        EXPECT_NO_THROW(c.SetDTRState(true));
        EXPECT_NO_THROW(c.FlushInQue());
        EXPECT_FALSE(c.CTS());
    }
}

TEST_F(CatePty, SettingsThatNeedAClosedPort)
{
    box.attach(3);
    TCate c;
    c.SetReadBufferSize(8000); // closed: stored
    c.SetPort(Com3);
    ASSERT_TRUE(c.isOpen());
    // Each setter is called twice: with the value already set, which is accepted while open, and
    // with a different one, which must throw.
    const std::function<void(TCate&, bool)> setters[] = {
        [](TCate& p, bool change) { p.SetReadBufferSize(change ? 100 : p.ReadBufferSize()); },
        [](TCate& p, bool change) { p.SetWriteBufferSize(change ? 100 : p.WriteBufferSize()); },
        [](TCate& p, bool change) { p.SetEvents(change ? CommEvent(evRxChar) : p.Events()); },
    };
    for (const auto& set : setters) {
        EXPECT_NO_THROW(set(c, false)) << "the current value while open";
        try {
            set(c, true);
            ADD_FAILURE() << "a change while open";
        } catch (const ECommError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Port already assigned (open) (Error: -1) "));
        }
    }
    // Still the size stored before opening: the refused 100 left no trace.
    EXPECT_EQ(c.ReadBufferSize(), 8000);
    EXPECT_TRUE(c.isOpen());
}

TEST_F(CatePty, AllRatesAndSettingsReachTheDevice)
{
    serialkit::SimulatedLines lines;
    box.attach(3);
    TCate c;
    c.SetPort(Com3);
    ASSERT_TRUE(c.isOpen());
    for (int i = 0; i < BaudRateAnzahl; ++i)
        EXPECT_NO_THROW(c.SetBaudRate(TBaudRate(i))) << i;
    c.SetDatabits(TDataBits::db7);
    c.SetParity(TParity::Mark);
    c.SetStopbits(TStopBits::sb1_5);
    const auto applied = lines.settings();
    // Opening applies settings too, so the number of records is only bounded from below and the
    // rates are found by counting back from the end.
    ASSERT_GE(applied.size(), size_t(BaudRateAnzahl + 3));
    // The last three records belong to data bits, parity and stop bits. With 18 rates and, say, 22
    // records, rate 0 is at 22 - 3 - 18 = 1 and rate 17 at 18.
    for (int i = 0; i < BaudRateAnzahl; ++i)
        EXPECT_EQ(applied[applied.size() - 3 - BaudRateAnzahl + i].baud, uint32_t(TCustomComm::BaudrateToInt(TBaudRate(i))));
    const auto& last = applied.back();
    // The later setters hand over the whole set again, so the last record still carries the last
    // rate of the loop.
    EXPECT_EQ(last.baud, 921600u);
    EXPECT_EQ(last.dataBits, 7);
    EXPECT_EQ(last.parity, platform::SerialParity::Mark);
    EXPECT_EQ(last.stopBits, 2) << "1.5 stop bits go out as 2";
    EXPECT_EQ(last.handshake, platform::SerialHandshake::Off) << "Multimeter switches the handshake off";

    // Index 1 is the XON and index 2 the XOFF character. One is added to the usual 0x11 and 0x13
    // so that the values seen below can only come from these calls.
    c.EventChars().SetEventChar(1, 0x11 + 1);
    c.EventChars().SetEventChar(2, 0x13 + 1);
    EXPECT_EQ(lines.settings().back().xonChar, 0x12) << "a flow character applies at once";
    EXPECT_EQ(lines.settings().back().xoffChar, 0x14);
    char buf[4];
    EXPECT_EQ(c.Read(buf, 0), 0);
}

TEST_F(CatePty, FourDataBitsAreRefused)
{
    box.attach(3);
    TCate c;
    c.SetPort(Com3);
    try {
        c.SetDatabits(TDataBits::db4);
        FAIL();
    } catch (const ECommError& e) {
        // EINVAL is the system's code for a setting that is not valid, and it is passed on in the
        // message.
        EXPECT_EQ(e.Message(), QStringLiteral("Error updating DataControlBlock (Error: %1) ").arg(EINVAL));
    }
    EXPECT_TRUE(c.isOpen()) << "a refused setting leaves an open port open";
    // Opening with them fails inside Open: the port is closed again and its thread ended.
    c.SetPort(NoPort);
    c.SetDatabits(TDataBits::db4); // closed: only stored
    // Unlike a missing device, which leaves the port closed without a word, a device that is there
    // but refuses its settings makes SetPort throw.
    EXPECT_THROW(c.SetPort(Com3), ECommError);
    EXPECT_FALSE(c.isOpen());
    c.SetDatabits(TDataBits::db8);
    // Would fail if the throwing open had kept hold of the device.
    c.SetPort(Com3);
    EXPECT_TRUE(c.isOpen()) << "the device was let go";
}

TEST_F(CatePty, LineFlagsOnSimulatedLines)
{
    const struct {
        const char* name;
        bool multimeter, biste;
        std::vector<LineChange> changes;
    } cases[] = {
        {"Multimeter", true, false, {{LineChange::Dtr, true}}},
        {"BisteGDM", false, true, {{LineChange::Rts, true}}},
        {"BisteGDM wins", true, true, {{LineChange::Rts, true}}},
        {"neither: lines as they are", false, false, {}},
    };
    // Each case opens a new port on new lines. The flags are set before SetPort because they act
    // during opening: Multimeter raises DTR, BisteGDM raises RTS, and with both set only RTS is
    // raised.
    for (const auto& c : cases) {
        serialkit::SimulatedLines lines;
        box.attach(3);
        TCate cate;
        cate.Multimeter = c.multimeter;
        cate.BisteGDM = c.biste;
        cate.SetPort(Com3);
        ASSERT_TRUE(cate.isOpen()) << c.name;
        EXPECT_EQ(lines.changes(), c.changes) << c.name;
        EXPECT_EQ(lines.settings().back().handshake,
                  c.multimeter || c.biste ? platform::SerialHandshake::Off : platform::SerialHandshake::Keep)
            << c.name;
        // Drops what opening did, so the check below sees only the two setters.
        lines.clearChanges();
        cate.SetFlowControl(fcCTS);
        cate.SetOptions(1 << coParityCheck);
        EXPECT_TRUE(lines.changes().empty()) << c.name << ": flow control and options change nothing on the line";
    }
}

TEST_F(CatePty, HandshakeLinesInOrder)
{
    serialkit::SimulatedLines lines;
    box.attach(3);
    TCate c;
    // With Multimeter on, opening would raise DTR by itself and put an extra entry at the head of
    // the record.
    c.Multimeter = false;
    c.SetPort(Com3);
    c.SetDTRState(true);
    c.SetRTSState(true);
    c.SetBREAKState(true);
    c.SetBREAKState(false);
    c.SetDTRState(false);
    c.SetXONState(false);
    c.SetXONState(true);
    const std::vector<LineChange> expected = {{LineChange::Dtr, true},   {LineChange::Rts, true},
                                              {LineChange::Break, true}, {LineChange::Break, false},
                                              {LineChange::Dtr, false},  {LineChange::OutputFlow, false},
                                              {LineChange::OutputFlow, true}};
    EXPECT_EQ(lines.changes(), expected);
    // Only CTS and DCD are raised; DSR and RING reading false shows that the inputs are not mixed
    // up. RLSD is the name here for DCD.
    lines.setCts(true);
    lines.setDcd(true);
    EXPECT_TRUE(c.CTS());
    EXPECT_FALSE(c.DSR());
    EXPECT_FALSE(c.RING());
    EXPECT_TRUE(c.RLSD());
    EXPECT_FALSE(c.CtsHold()) << "the handshake is off";
}

TEST_F(CatePty, OwnNumberReopens)
{
    serialkit::SimulatedLines lines;
    serialkit::PtyDevice& pty = box.attach(3);
    TCate c;
    c.SetPort(Com3);
    ASSERT_EQ(lines.opened(), 1);
    // Setting the number the port already has is not skipped: the device is closed and opened once
    // more, so the count goes from 1 to 2.
    c.SetPort(Com3);
    EXPECT_EQ(lines.opened(), 2);
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(c.Write("ok", 2), 2);
    EXPECT_EQ(pty.read(2), QByteArray("ok"));
}

TEST_F(CatePty, RxCharOnTheHomeThread)
{
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    TCate c;
    std::atomic<int> calls{0};
    std::atomic<bool> fremd{false};
    QByteArray got;
    c.OnRxChar = [&](TCustomComm& s, int32_t count) {
        ++calls;
        // Keeps a single call on a wrong thread on record, even if later calls come on the right
        // one.
        fremd = fremd || QThread::currentThread() != QCoreApplication::instance()->thread();
        QByteArray b(count, 0);
        got += b.left(s.Read(b.data(), count));
    };
    c.SetPort(Com3);
    dev.send("0123456789ABCD");
    // The bytes may arrive in several portions, so the test waits for their sum and not for one
    // call.
    ASSERT_TRUE(waitUntil([&] { return got.size() >= 14; }));
    EXPECT_EQ(got, QByteArray("0123456789ABCD"));
    EXPECT_FALSE(fremd);

    // Read before the queued event is handled: the queue is empty then, so no OnRxChar.
    const int before = calls;
    dev.send("xyz");
    for (int i = 0; i < 5000 && c.InQueLen() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // no event handling meanwhile
    char buf[8];
    EXPECT_EQ(c.Read(buf, 8), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, before);
}

// A port object looks at its queue after its event thread counted a new arrival, and a busy
// machine may run that thread well after the bytes are queued: the line count holds queued bytes
// only once the port counted them, or a test moving its fake clock meanwhile would run out an
// answer's time in no real time at all.
TEST_F(CatePty, TheLineCountHoldsQueuedBytesOnceThePortCountedThem)
{
    serialkit::SimulatedLines lines;
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    const serialkit::LineCount zaehler(lines, dev);
    TCate c;
    c.SetPort(Com3);
    ASSERT_TRUE(c.isOpen());
    // Two views of the same port: the bytes in its queue, and the arrivals its event thread has
    // counted. The checks below turn on the moment when these differ.
    const auto wartend = [&] { return c.InQueLen(); };
    const auto ankuenfte = [&] { return c.Ankuenfte(); };

    dev.send("A");
    ASSERT_TRUE(zaehler.waitThrough(wartend, ankuenfte));
    EXPECT_GE(c.Ankuenfte(), 1u);

    // The event thread held after its next count, as a starved one is.
    lines.hold(serialkit::SimulatedLines::Op::Counters, true);
    dev.send("B");
    // Only once the thread stands still is it certain that it cannot count "C" as well.
    ASSERT_TRUE(waitUntil([&] { return lines.holding() == 1; }));
    ASSERT_TRUE(zaehler.through(wartend, ankuenfte)); // B was counted before the thread stood
    const uint32_t gezaehlt = c.Ankuenfte();
    dev.send("C");
    // Three because nothing is read in this test: "A" and "B" are still queued.
    ASSERT_TRUE(waitUntil([&] { return c.InQueLen() == 3; }));
    EXPECT_TRUE(zaehler.through(wartend)) << "in the queue is all the queue says";
    EXPECT_FALSE(zaehler.through(wartend, ankuenfte)) << "C is queued, yet the port has not counted it";
    EXPECT_EQ(c.Ankuenfte(), gezaehlt);

    // Let go, the thread catches up with "C" and the count passes the one noted above.
    lines.hold(serialkit::SimulatedLines::Op::Counters, false);
    EXPECT_TRUE(zaehler.waitThrough(wartend, ankuenfte));
    EXPECT_GT(c.Ankuenfte(), gezaehlt);
}

TEST_F(CatePty, AHandlerTakingPartOfTheQueueIsCalledUntilItIsEmpty)
{
    // Bytes that came in one burst raise one event; a handler that reads a few at a time still
    // gets them all, though nothing more arrives.
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    TCate c;
    QByteArray got;
    c.OnRxChar = [&](TCustomComm& s, int32_t count) {
        char b[4];
        // At most four bytes a call, so the 60 bytes of the burst need at least 15 calls, far more
        // than the arrivals alone need raise.
        got += QByteArray(b, s.Read(b, std::min<int32_t>(count, 4)));
    };
    c.SetPort(Com3);
    const QByteArray burst = QByteArray("0123456789").repeated(6);
    dev.send(burst);
    EXPECT_TRUE(waitUntil([&] { return got.size() >= burst.size(); }));
    EXPECT_EQ(got, burst);
}

TEST_F(CatePty, MadeOnAWorkerDeliversToTheUserInterfaceThread)
{
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    std::atomic<int> calls{0};
    std::atomic<bool> fremd{false};
    // Runs on a worker thread: makes a port there, waits until a byte is queued, and then either
    // frees the port on that thread or hands it out still open.
    auto arbeit = [&](bool freigeben) {
        auto c = std::make_unique<TCate>();
        c->OnRxChar = [&](TCustomComm& s, int32_t) {
            ++calls;
            fremd = QThread::currentThread() != QCoreApplication::instance()->thread();
            char buf[8];
            s.Read(buf, 8);
        };
        c->SetPort(Com3);
        dev.send("w");
        // Sleeps and turns no event loop, so the delivery is still pending when the port is freed
        // or returned.
        for (int i = 0; i < 5000 && c->InQueLen() < 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!freigeben)
            return c;
        c.reset(); // freed with its delivery still queued
        return c;
    };
    std::unique_ptr<TCate> behalten;
    // The main thread is blocked in join and serves no events, so the port is gone before its
    // delivery could run. The processEvents after it would bring a leftover call to light.
    std::thread([&] { arbeit(true); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0) << "a freed port gets nothing";
    // This port outlives the thread that made it. Its handler must be called on the application's
    // thread, since the worker has ended and could deliver nothing.
    std::thread([&] { behalten = arbeit(false); }).join();
    EXPECT_TRUE(waitUntil([&] { return calls > 0; }));
    EXPECT_FALSE(fremd);
}

TEST_F(CatePty, RxCharOnTheEventThreadAfterOpenAsync)
{
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    TCate c;
    // Set before opening. The handler now runs on the port's event thread, which is why the
    // variables it writes are atomic.
    c.SyncEvents = false;
    std::atomic<bool> eigen{false};
    std::atomic<int> bytes{0};
    c.OnRxChar = [&](TCustomComm& s, int32_t count) {
        eigen = QThread::currentThread() != QCoreApplication::instance()->thread();
        char buf[64];
        bytes += s.Read(buf, std::min(count, 64));
    };
    c.SetPort(Com3);
    dev.send("hello");
    // No event processing here: the handler runs by itself.
    for (int i = 0; i < 5000 && bytes < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(bytes, 5);
    EXPECT_TRUE(eigen);
}

TEST_F(CatePty, HandlerClosesItsOwnPort)
{
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    TCate c;
    c.SyncEvents = false;
    std::atomic<int> reopened{0};
    c.OnRxChar = [&](TCustomComm& s, int32_t) {
        char buf[64];
        s.Read(buf, 64);
        // Reopening closes first, and closing ends the event thread. Here that is the calling
        // thread, so a plain join would wait for itself.
        static_cast<TCate&>(s).SetPort(Com3); // from the event thread itself
        ++reopened;
    };
    c.SetPort(Com3);
    for (int round = 1; round <= 3; ++round) {
        dev.send("x");
        ASSERT_TRUE(waitUntil([&] { return reopened >= round; })) << round;
        // The next byte goes out only when the port is open again.
        ASSERT_TRUE(waitUntil([&] { return c.isOpen(); }));
    }
    // Closed by hand because reopened is declared after the port and is destroyed before it; the
    // handler must not run by then.
    c.SetPort(NoPort);
}

// Line changes end the device's wait at once; a device that cannot wait has its lines polled.
TEST_F(CatePty, LineChangeEndsTheWaitOrIsPolled)
{
    box.attach(3);
    for (const bool kannWarten : {true, false}) {
        SCOPED_TRACE(kannWarten ? "wait" : "poll");
        serialkit::SimulatedLines lines;
        // Makes each wait for a line change fail, which leaves polling as the only way to notice
        // one.
        if (!kannWarten)
            lines.failAlways(serialkit::SimulatedLines::Op::WaitLineChange, EINVAL);
        TCate c;
        std::atomic<int> cts{0};
        c.SyncEvents = false;
        c.OnCts = [&](TCustomComm&) { ++cts; };
        c.SetPort(Com3);
        // The first change should meet a wait that has already begun.
        if (kannWarten) {
            ASSERT_TRUE(waitUntil([&] { return lines.lineWaits() >= 1; }));
        }
        for (int i = 1; i <= 3; ++i) {
            // On, off, on: each round is a real change, so three rounds give three events.
            lines.setCts(i % 2 == 1);
            ASSERT_TRUE(waitUntil([&] { return cts >= i; })) << i;
            if (kannWarten) {
                // One wait from opening plus one for each change so far: after the second change
                // at least three.
                EXPECT_TRUE(waitUntil([&] { return lines.lineWaits() >= i + 1; })) << "waits again";
            }
        }
        c.SetPort(NoPort); // ends the waiting thread
        EXPECT_FALSE(c.isOpen());
    }
}

TEST_F(CatePty, LineEventsFromTheDevice)
{
    serialkit::SimulatedLines lines;
    serialkit::PtyDevice& pty = box.attach(3);
    TCate c;
    std::vector<QString> seen;
    int32_t errors = 0;
    c.OnCts = [&](TCustomComm&) { seen.push_back(QStringLiteral("CTS")); };
    c.OnDsr = [&](TCustomComm&) { seen.push_back(QStringLiteral("DSR")); };
    c.OnRing = [&](TCustomComm&) { seen.push_back(QStringLiteral("RING")); };
    c.OnRlsd = [&](TCustomComm&) { seen.push_back(QStringLiteral("RLSD")); };
    c.OnBreak = [&](TCustomComm&) { seen.push_back(QStringLiteral("BREAK")); };
    // Error bits are gathered over all steps, so the comparison at the end also fails if a step
    // other than the frame error reported one.
    c.OnErr = [&](TCustomComm&, int32_t e) {
        seen.push_back(QStringLiteral("ERR"));
        errors |= e;
    };
    c.OnTxEmpty = [&](TCustomComm&) { seen.push_back(QStringLiteral("TXEMPTY")); };
    c.SetPort(Com3);
    const struct {
        std::function<void()> act;
        QString event;
    } steps[] = {
        {[&] { lines.setCts(true); }, QStringLiteral("CTS")},
        {[&] { lines.setDsr(true); }, QStringLiteral("DSR")},
        {[&] { lines.setRing(true); }, QStringLiteral("RING")},
        {[&] { lines.setDcd(true); }, QStringLiteral("RLSD")},
        {[&] { lines.sendBreak(); pty.write(QByteArray(1, '\0')); }, QStringLiteral("BREAK")},
        {[&] { lines.frameError(); pty.write("?"); }, QStringLiteral("ERR")},
        {[&] { c.Write("a", 1); }, QStringLiteral("TXEMPTY")},
    };
    for (const auto& s : steps) {
        // No lock is needed: SyncEvents is left as it is, so the handlers run on this thread,
        // inside waitUntil.
        seen.clear();
        s.act();
        EXPECT_TRUE(waitUntil([&] { return !seen.empty(); })) << s.event.toStdString();
        ASSERT_FALSE(seen.empty());
        // Only the first event is compared, since a step may raise more than one: two of them also
        // send a byte.
        EXPECT_EQ(seen.front(), s.event);
    }
    EXPECT_EQ(errors, int32_t(CE_FRAME));
}

TEST_F(CatePty, WriteTimesOutAndLeavesNothingPending)
{
    serialkit::PtyDevice& pty = box.attach(3);
    TCate c;
    c.WriteTimeout = 100;
    c.SetPort(Com3);
    // Nobody reads the device: the queue fills.
    const QByteArray big(1 << 20, 'x');
    // A timeout gives -1 and not the number of bytes that did get through; those are drained next,
    // and there must be fewer than were asked for.
    EXPECT_EQ(c.Write(big.constData(), int32_t(big.size())), -1);
    const QByteArray drained = pty.read(1 << 20, 200);
    EXPECT_LT(drained.size(), big.size());
    EXPECT_TRUE(pty.read(1, 100).isEmpty()) << "no write outlives its call";
    EXPECT_EQ(c.Write("ok", 2), 2) << "the port goes on working";
    EXPECT_EQ(pty.read(2), QByteArray("ok"));
}

TEST_F(CatePty, HangUpIsReportedOnceAndReopens)
{
    LogCapture log;
    serialkit::PtyDevice& pty = box.attach(3);
    TCate c;
    c.SetPort(Com3);
    ASSERT_TRUE(c.isOpen());
    // Noted while the port is open, to compare with the device named in the log line.
    const QString pfad = c.Geraet();
    pty.unplug();
    // No call on the port brings this about: its event thread notices the loss and the port then
    // counts as closed.
    ASSERT_TRUE(waitUntil([&] { return !c.isOpen(); }));
    char buf[4];
    EXPECT_EQ(c.Read(buf, 4), 0) << "reads as closed";
    EXPECT_EQ(c.Write("x", 1), 0);
    EXPECT_EQ(c.InQueLen(), -1);
    const QStringList lines = LogCapture::taken();
    // One line in all, although Read, Write and InQueLen were called on the lost port as well.
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("COM 3 (") + pfad + QStringLiteral("): ")));

    c.Open();
    EXPECT_FALSE(c.isOpen()) << "still unplugged";
    pty.plug();
    c.Open();
    ASSERT_TRUE(c.isOpen());
    EXPECT_EQ(c.Write("back", 4), 4);
    EXPECT_EQ(pty.read(4), QByteArray("back"));
    // The capture keeps its earlier line, so 1 means that neither the failed nor the successful
    // Open logged anything.
    EXPECT_EQ(LogCapture::taken().size(), 1);
}

TEST_F(CatePty, ReadAndWriteFromThreadsWhileReopening)
{
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    // The answer gives the worker's reads something to fetch, so that reopening also meets bytes
    // under way.
    dev.on("?", FakeDevice::Reply::whole("!"));
    TCate c;
    c.SetPort(Com3);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        char buf[16];
        while (!stop) {
            // A call may meet the port halfway through a reopening and throw. An exception that
            // left the thread function would end the whole program.
            try {
                c.Write("?", 1);
                c.Read(buf, 16);
                c.InQueLen();
            } catch (const ECommError&) {
            }
        }
    });
    // What the worker's calls return is not checked: the test is that 50 reopenings under constant
    // use neither hang nor crash and leave the port open.
    for (int i = 0; i < 50; ++i)
        c.SetPort(Com3); // close joins the thread before the descriptor goes
    stop = true;
    worker.join();
    EXPECT_TRUE(c.isOpen());
}

} // namespace
