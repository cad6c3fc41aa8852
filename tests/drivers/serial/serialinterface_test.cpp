/*
 * Runs serial drivers against pseudo-terminals and simulated line faults, with a fake clock that
 * the tests advance by hand. A small port asks a question and stores a two-digit reply in its pin,
 * while the driver around it records its starts, reopen attempts and reconnections. Drivers on the
 * same COM number share one port object in CateTabelle, which the tests follow through moves,
 * stops, unplugging and errors. Device replies and hang-ups arrive asynchronously, so the tests
 * step or poll until a condition holds. Further tests cover the ini and stream formats, the dialog
 * and the log texts in three languages.
 */
#include "drivers/serial/serialinterface.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/serial/comports.h"
#include "base/typedstream.h"
#include "platform/inifile.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/support/logfang.h"
#include "tests/support/serialkit.h"
#include "tests/support/sprachwahl.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using serialkit::FakeDevice;
using serialkit::waitUntil;

namespace {

// An input port that asks "?" and takes a reply of two digits; anything else fails its check.
class FragePort : public TSerialPort {
public:
    FragePort()
    {
        Name = QStringLiteral("Frage");
        neuerPin(QStringLiteral("Wert"), QStringLiteral("W"), 0, 99, false);
        setIstEingang(true);
    }
    void MachEsJetzt() override
    {
        ++schritte;
        if (!Cate)
            return;
        // One exchange spans several steps: the first flushes and asks, the following ones return
        // until two bytes are there. wartet carries the state between them, so a step never
        // blocks.
        if (!wartet) {
            Cate->FlushInQue();
            Cate->Write(frage.constData(), int32_t(frage.size()));
            wartet = true;
            return;
        }
        // A single byte stays in the queue until its partner arrives; reading it early would split
        // the reply.
        if (Cate->InQueLen() < 2)
            return;
        char buf[2];
        Cate->Read(buf, 2);
        // Cleared before the check, so that after a refused reply the next step asks again instead
        // of waiting for bytes that will not come.
        wartet = false;
        if (buf[0] < '0' || buf[0] > '9' || buf[1] < '0' || buf[1] > '9')
            throw std::runtime_error("reply fails its check");
        // The characters '4' and '2' become 4 * 10 + 2 = 42, which fits the pin's range of 0 to
        // 99.
        PinListe[0]->SetStatus((buf[0] - '0') * 10 + (buf[1] - '0'));
    }
    bool wartet = false;
    int schritte = 0;
    QByteArray frage = "?";
};

// Driver with one FragePort that counts and timestamps the calls it overrides. Apart from
// setComParams, the overrides hand on to TSerialInterface, so the behaviour under test stays that
// of the base class.
class TestTreiber : public TSerialInterface {
public:
    explicit TestTreiber(bool erholen = true)
    {
        EnableExceptionHandler = erholen;
        Name = QStringLiteral("Test");
        // The driver takes over the port; the raw pointer kept here is for the tests' access and
        // is valid as long as the driver lives.
        port = neuerPort(std::make_unique<FragePort>());
        getPinListe();
        SetBasisAdresse();
    }
    void setComParams() override
    {
        ++comParams;
        // Differs from the rates the tests set by hand, so a later 19200 shows that the driver's
        // own setting was applied.
        getCate()->SetBaudRate(TBaudRate::br19200);
    }
    void SimStart() override
    {
        // The time is noted before the base class runs, so a start that fails is recorded as well.
        // Entry 0 is the start of the run, later entries are attempts to reopen.
        startZeiten.push_back(platform::tickCount64());
        TSerialInterface::SimStart();
    }
    bool PortWiederOeffnen() override
    {
        startZeiten.push_back(platform::tickCount64());
        return TSerialInterface::PortWiederOeffnen();
    }
    void Wiederverbunden() override
    {
        ++wiederverbunden;
        TSerialInterface::Wiederverbunden();
    }
    double wert() { return double(port->PinListe[0]->GetStatus()); }
    FragePort* port;
    int comParams = 0;
    int wiederverbunden = 0;
    std::vector<uint64_t> startZeiten; // of the run and of each attempt to open the port again
};

class SerialInterfaceTest : public ::testing::Test {
protected:
    serialkit::ComPortSandbox box;
    // Time seen by the drivers moves only when a test advances this clock, which makes limits such
    // as 1999 against 2000 ms exact.
    platform::ScopedFakeClock clock;
};

TEST_F(SerialInterfaceTest, ComIndexOutsideOrCurrentChangesNothing)
{
    TestTreiber t;
    t.setComIndex(3);
    ASSERT_EQ(t.ComIndex(), 3);
    TCate* c = t.getCate();
    // 101 lies just above the highest index, -1 below the lowest, 3 is the current one, and 70000
    // does not fit into 16 bits, so a narrowed value would show up as a different index.
    for (int n : {101, -1, 3, 70000}) {
        t.setComIndex(n);
        EXPECT_EQ(t.ComIndex(), 3) << n;
        EXPECT_EQ(t.BasisAdresse, 3) << n;
        EXPECT_EQ(t.getCate(), c) << n;
    }
    // The refused 101 was not clamped to 100 either: no port object was made in the last slot.
    EXPECT_FALSE(CateTabelle[100]);
}

TEST_F(SerialInterfaceTest, ResourcesAndIniKeys)
{
    TestTreiber t;
    t.getResources();
    EXPECT_EQ(t.Resources, QStringList{QStringLiteral("Test: keine")});
    t.setComIndex(12);
    t.getResources();
    EXPECT_EQ(t.Resources, QStringList{QStringLiteral("Test: Com 12")});

    platform::IniFile ini(box.dir() + QStringLiteral("/hw.ini"));
    t.writeToIni(ini, QStringLiteral("HW1"));
    EXPECT_EQ(ini.readString(QStringLiteral("HW1"), QStringLiteral("Name"), QString()), QStringLiteral("Test"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("HW1"), QStringLiteral("COM"), 0), 12);
    TestTreiber u;
    u.readFromIni(ini, QStringLiteral("HW1"));
    EXPECT_EQ(u.ComIndex(), 12);
    // The stored 12 is replaced by 101, one above the limit; reading must leave the driver on its
    // present port and not fall back to 0.
    ini.writeInteger(QStringLiteral("HW1"), QStringLiteral("COM"), 101);
    u.readFromIni(ini, QStringLiteral("HW1"));
    EXPECT_EQ(u.ComIndex(), 12) << "out of range: ignored";
}

TEST_F(SerialInterfaceTest, TwoDriversShareOnePortObject)
{
    TestTreiber a, b;
    a.setComIndex(3);
    b.setComIndex(3);
    EXPECT_EQ(a.getCate(), b.getCate());
    EXPECT_EQ(a.port->Cate.get(), b.getCate());
    // The second driver's dialog settings are the line's.
    KonfigBaudRate = int(TBaudRate::br57600);
    KonfigParity = int(TParity::Even);
    KonfigDatabits = int(TDataBits::db7);
    KonfigStopbits = int(TStopBits::sb2);
    // b is already on COM 3, so setKonfigData changes no port and only writes the dialog's line
    // settings into the shared object. That is why they can be read back through a.
    b.ComInt = 3;
    b.setKonfigData();
    EXPECT_EQ(a.getCate()->BaudRate(), TBaudRate::br57600);
    EXPECT_EQ(a.getCate()->Databits(), TDataBits::db7);
}

TEST_F(SerialInterfaceTest, OneMovesWhileTheOtherKeepsWorking)
{
    serialkit::PtyDevice& pty3 = box.attach(3);
    serialkit::PtyDevice& pty4 = box.attach(4);
    FakeDevice dev3(pty3), dev4(pty4);
    // The two devices answer differently, so the value in the pin tells which line a driver is
    // really talking to.
    dev3.on("?", FakeDevice::Reply::whole("33"));
    dev4.on("?", FakeDevice::Reply::whole("44"));
    TestTreiber a, b;
    a.setComIndex(3);
    b.setComIndex(3);
    a.SimStart();
    b.SimStart();
    // A plain pointer that keeps nothing alive. It may be used after a has moved because b still
    // holds the object, but not after b has moved too.
    TCate* alt = a.getCate();
    alt->SetBaudRate(TBaudRate::br38400); // after the start, whose setComParams sets 19200
    alt->SetParity(TParity::Odd);
    alt->SetDatabits(TDataBits::db7);
    alt->SetStopbits(TStopBits::sb2);
    // One driver asks until it has its answer (two drivers asking at once on one line would
    // take each other's replies: each flushes before it asks).
    auto frage = [&](TestTreiber& t) {
        // With the pin at 0 an old value cannot end the wait, and with wartet false the next step
        // sends a fresh question on the line now selected.
        t.port->PinListe[0]->SetStatus(0);
        t.port->wartet = false;
        waitUntil([&] { // steps until it holds: a loaded machine answers late
            t.MachEsJetzt();
            return t.wert() != 0;
        });
        return t.wert();
    };
    EXPECT_EQ(frage(a), 33);
    EXPECT_EQ(frage(b), 33);

    // The move happens in the middle of a run. Parity, data bits and stop bits come over from the
    // old port object, while its 38400 baud does not, since the driver's 19200 stands.
    a.setComIndex(4);
    TCate* neu = a.getCate();
    EXPECT_NE(neu, alt);
    EXPECT_EQ(neu->BaudRate(), TBaudRate::br19200) << "the driver's own setting, set before the copy";
    EXPECT_EQ(neu->Parity(), TParity::Odd);
    EXPECT_EQ(neu->Databits(), TDataBits::db7);
    EXPECT_EQ(neu->Stopbits(), TStopBits::sb2);
    EXPECT_EQ(neu->ReadBufferSize(), 16000);
    EXPECT_EQ(CateTabelle[3].get(), alt) << "b still holds COM 3";
    EXPECT_TRUE(alt->isOpen());

    clock.clock.advanceMs(2000); // a's reconnect test opens COM 4
    EXPECT_EQ(frage(a), 44);
    EXPECT_TRUE(neu->isOpen());
    EXPECT_EQ(frage(b), 33) << "b works on";

    b.setComIndex(4);
    EXPECT_FALSE(CateTabelle[3]) << "nobody holds COM 3 now";
    a.SimStop();
    EXPECT_TRUE(neu->isOpen()) << "b still runs on COM 4";
    b.SimStop();
    EXPECT_FALSE(neu->isOpen()) << "the last one closes";
    EXPECT_EQ(neu->Port(), NoPort);
}

TEST_F(SerialInterfaceTest, LastUserOfARunCloses)
{
    box.attach(3);
    TestTreiber a, b;
    a.setComIndex(3);
    b.setComIndex(3);
    a.SimStart();
    b.SimStart();
    TCate* c = a.getCate();
    ASSERT_TRUE(c->isOpen());
    // Stopping one driver does not close a port that another running driver shares; the line is
    // closed by whichever stops last, regardless of the order of the starts.
    b.SimStop();
    EXPECT_TRUE(c->isOpen()) << "a still uses it";
    a.SimStop();
    EXPECT_FALSE(c->isOpen());
}

TEST_F(SerialInterfaceTest, NoPortAfterAFailingFlush)
{
    serialkit::SimulatedLines lines;
    box.attach(3);
    TestTreiber t;
    t.setComIndex(3);
    t.SimStart();
    ASSERT_TRUE(t.getCate()->isOpen());
    // Armed after the start, so the error strikes the flush made while stopping. The port must be
    // closed and its number reset even though that flush fails.
    lines.failNext(serialkit::SimulatedLines::Op::Flush, EIO);
    t.SimStop();
    EXPECT_EQ(t.getCate()->Port(), NoPort);
    EXPECT_FALSE(t.getCate()->isOpen());
}

TEST_F(SerialInterfaceTest, StartWithoutADeviceRunsIdle)
{
    TestTreiber t;
    t.setComIndex(7); // nothing named COM 7
    t.SimStart();
    EXPECT_FALSE(t.getCate()->isOpen());
    for (int i = 0; i < 5; ++i)
        t.MachEsJetzt();
    EXPECT_EQ(t.port->schritte, 0) << "no I/O on a closed port";
    // A write on a closed port reports 0 bytes instead of throwing, so callers outside a step can
    // rely on the return value.
    EXPECT_EQ(t.CateWrite("x", 1), 0);
    t.SimStop();
}

// The run's reconnect tests against the clock: none before 2000 ms, one at 2000 ms.
void unplugInARun(platform::FakeClock& clock, serialkit::ComPortSandbox& box)
{
    serialkit::SimulatedLines lines; // counts the opens
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    dev.on("?", FakeDevice::Reply::whole("42"));
    TestTreiber t;
    t.setComIndex(3);
    clock.advanceMs(2000);
    t.SimStart();
    t.MachEsJetzt(); // the first reconnect test is due at once and finds the port open
    waitUntil([&] { // steps until it holds: a loaded machine answers late
        t.MachEsJetzt();
        return t.wert() == 42;
    });
    ASSERT_EQ(t.wert(), 42);
    // Baseline taken once the run is steady; the checks below count only opens beyond it.
    const int opened = lines.opened();

    serialkit::LogFang log;
    pty.unplug();
    // The hang-up is noticed through the event queue and not inside unplug, so the test has to
    // wait before it moves the clock.
    ASSERT_TRUE(waitUntil([&] { return !t.getCate()->isOpen(); }));
    clock.advanceMs(1999);
    t.MachEsJetzt();
    EXPECT_EQ(lines.opened(), opened) << "not at 1999 ms";
    EXPECT_EQ(t.wert(), 42) << "an attempt is no run start: the pins keep their values";
    clock.advanceMs(1);
    // Plugged in before the step that is due, as this attempt must succeed; 1999 + 1 ms is exactly
    // the interval.
    pty.plug();
    t.MachEsJetzt();
    EXPECT_EQ(lines.opened(), opened + 1) << "at 2000 ms";
    ASSERT_TRUE(t.getCate()->isOpen());
    EXPECT_EQ(t.wiederverbunden, 1);
    EXPECT_EQ(t.wert(), 42);
    EXPECT_EQ(log.anzahl(t.Name + QStringLiteral(": Com 3 wieder geöffnet")), 1) << log.zeilen().join('\n').toStdString();

    // The pin still shows 42 from before the outage. Setting it to 0 makes the same value count as
    // proof of new data.
    t.port->PinListe[0]->SetStatus(0);
    t.port->wartet = false;
    waitUntil([&] { // steps until it holds: a loaded machine answers late
        t.MachEsJetzt();
        return t.wert() == 42;
    });
    EXPECT_EQ(t.wert(), 42) << "data after the replug";
    t.SimStop();
}

TEST_F(SerialInterfaceTest, UnplugInARunReconnects)
{
    unplugInARun(clock.clock, box);
}

TEST_F(SerialInterfaceTest, ReconnectAcrossA32BitTickWrap)
{
    // Puts the clock 3000 ms before 2^32. The helper advances 2000 ms before its start and another
    // 2000 ms during the outage, ending 1000 ms past the wrap, where a 32-bit count would read
    // 1000 and appear to have run backwards.
    clock.clock.advanceMs((int64_t(1) << 32) - 3000 - int64_t(platform::tickCount64()));
    unplugInARun(clock.clock, box);
    EXPECT_GT(platform::tickCount64(), uint64_t(1) << 32) << "the run crossed the wrap";
}

TEST_F(SerialInterfaceTest, PortErrorsRecoverBadRepliesDoNot)
{
    serialkit::SimulatedLines lines;
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    // The 'x' is no digit, so the port throws. The driver counts this as a refused answer and
    // keeps its port object, unlike the write and read errors further down.
    dev.on("?", FakeDevice::Reply::whole("x1"));
    TestTreiber t;
    t.setComIndex(3);
    t.SimStart();
    // Set after the start and different from what setComParams touches, so that finding it on the
    // fresh object proves the settings were copied.
    t.getCate()->SetParity(TParity::Even);
    TCate* erst = t.getCate();
    waitUntil([&] { // steps until it holds: a loaded machine answers late
        t.MachEsJetzt();
        return t.VerworfeneAntworten != 0;
    });
    EXPECT_EQ(t.VerworfeneAntworten, 1);
    EXPECT_EQ(t.getCate(), erst) << "a bad reply restarts nothing";
    const int opened = lines.opened();

    lines.failNext(serialkit::SimulatedLines::Op::Write, EIO);
    // A port still waiting for a reply would not write. Clearing the flag makes the next step send
    // its question and run into the prepared error.
    t.port->wartet = false;
    t.MachEsJetzt();
    EXPECT_EQ(lines.opened(), opened + 1) << "a write error restarts the driver on a fresh object";
    TCate* frisch = t.getCate();
    EXPECT_NE(frisch, erst);
    EXPECT_TRUE(frisch->isOpen());
    EXPECT_EQ(frisch->Parity(), TParity::Even) << "the line settings carry over";
    EXPECT_EQ(frisch->BaudRate(), TBaudRate::br19200);
    EXPECT_EQ(t.port->Cate.get(), frisch);

    // Here the error occurs in a call from outside a step: CateRead reports 0 bytes and still
    // restarts the driver, giving the second extra open.
    lines.failNext(serialkit::SimulatedLines::Op::Read, EIO);
    char buf[4];
    EXPECT_EQ(t.CateRead(buf, 4), 0);
    EXPECT_EQ(lines.opened(), opened + 2);
    t.SimStop();
}

// A dialog that is a driver's configuration dialog as well.
class KonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    // Hands the modal call to the scripted dialog, so that the script's return value is what
    // DoKonfigDlg returns.
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

TEST_F(SerialInterfaceTest, ComRowOfTheDialog)
{
    box.attach(2);
    TestTreiber t;
    t.setComIndex(3);
    auto dlg = std::make_unique<KonfigSkript>();
    // Ownership moves to the driver on the next line; this pointer serves to set the script and
    // ends with the reset of KonfigDlg.
    KonfigSkript* d = dlg.get();
    t.KonfigDlg = std::move(dlg);
    t.getKonfigData();
    ASSERT_NE(t.ComPortCombo, nullptr);
    EXPECT_EQ(t.ComPortCombo->Name, QStringLiteral("COM"));
    EXPECT_EQ(t.ComPortCombo->Wdth, 400);
    EXPECT_EQ(t.ComPortCombo->ItemIndex(), 3);
    // The rows run from 0 to 99 and the row index is the COM number, so row 2 is COM 2. Index 100,
    // though valid for a driver, has no row of its own.
    ASSERT_EQ(ComListe.size(), 100);
    EXPECT_EQ(ComListe[2], QStringLiteral("COM 2 - Pseudo-Terminal (") + box.pty(2).slave() + QLatin1Char(')'));
    EXPECT_EQ(ComListe[3], QStringLiteral("COM 3 ---"));
    EXPECT_EQ(BaudRateListe.size(), BaudRateAnzahl);
    EXPECT_EQ(BaudRateListe[14], QStringLiteral("256000"));
    EXPECT_EQ(StopbitsListe[1], QStringLiteral("1,5"));
    EXPECT_EQ(KonfigBaudRate, int(TBaudRate::br19200)) << "from the port object";
    // Plays the user: picks COM 2 and confirms with 1. Only the following setKonfigData moves the
    // driver to the chosen port.
    d->Script = [&](TScriptedPropDialog&) {
        t.ComPortCombo->SetItemIndex(2);
        return 1;
    };
    ASSERT_EQ(t.DoKonfigDlg(), 1);
    t.setKonfigData();
    EXPECT_EQ(t.ComIndex(), 2);
    EXPECT_EQ(t.getCate()->BaudRate(), TBaudRate::br19200);
    t.KonfigDlg.reset();
}

// Consecutive restart attempts (the starts after the run's first) lie at least 2000 ms apart.
void restartsPaced(const std::vector<uint64_t>& zeiten)
{
    // Starts at 2 because the first attempt may follow the start of the run at once; only the gaps
    // from one attempt to the next are bound to 2000 ms.
    for (size_t i = 2; i < zeiten.size(); ++i)
        EXPECT_GE(zeiten[i] - zeiten[i - 1], 2000u) << "restart " << i;
}

TEST_F(SerialInterfaceTest, StoredWithoutAPortLoadsAndRunsIdle)
{
    TestTreiber gespeichert;
    const QByteArray data = StreamBytes([&](TWriter& w) { gespeichert.writeToStream(w); });
    // Put on COM 5 first, so that the 0 afterwards must come from the stream and not from a new
    // driver's default.
    TestTreiber t;
    t.setComIndex(5);
    ReadBytes(data, [&](TReader& r) { t.readFromStream(r); });
    ASSERT_EQ(t.ComIndex(), 0);

    serialkit::LogFang warnungen(QtWarningMsg);
    t.SimStart();
    // 100 passes of 70 ms make 7 s. With attempts 2000 ms apart this leaves room for at least two
    // besides the start, hence three entries.
    for (int i = 0; i < 100; ++i) {
        t.MachEsJetzt();
        clock.clock.advanceMs(70);
    }
    EXPECT_EQ(t.port->schritte, 0) << "no I/O";
    EXPECT_TRUE(warnungen.zeilen().isEmpty()) << "no message";
    EXPECT_GE(t.startZeiten.size(), 3u) << "it keeps trying over 7 s";
    restartsPaced(t.startZeiten);
    t.getResources();
    EXPECT_EQ(t.Resources, QStringList{QStringLiteral("Test: keine")});
    t.SimStop();
}

TEST_F(SerialInterfaceTest, ComIndexIsARawByteAfterTheDriverRecord)
{
    TestTreiber t;
    t.setComIndex(12);
    const QByteArray data = StreamBytes([&](TWriter& w) { t.writeToStream(w); });
    // The qualified call skips the override and yields the record without the COM byte, so that
    // the comparison pins down the position and size of the addition.
    const QByteArray basis = StreamBytes([&](TWriter& w) { t.TIOInterface::writeToStream(w); });
    EXPECT_EQ(data, basis + QByteArray(1, '\x0c'));

    const struct {
        char roh;
        int erwartet;
    } faelle[] = {{'\x0c', 12}, {'\x64', 100}, {'\x65', 4}, {'\xff', 4}, {'\x00', 0}};
    for (const auto& f : faelle) {
        TestTreiber u;
        u.setComIndex(4);
        EXPECT_EQ(ReadBytes(basis + QByteArray(1, f.roh), [&](TReader& r) { u.readFromStream(r); }), 0);
        EXPECT_EQ(u.ComIndex(), f.erwartet) << int(uint8_t(f.roh));
    }
}

// A port that waits inside its step, as drivers do that clock their device.
class SchlafPort : public TSerialPort {
public:
    SchlafPort()
    {
        neuerPin(QStringLiteral("A"), QStringLiteral("A"), 0, 5, false);
        setIstEingang(false);
    }
    void MachEsJetzt() override
    {
        ++schritte;
        mySleep(20);
    }
    int schritte = 0;
};

TEST_F(SerialInterfaceTest, PassesWhileAPortSleepsSkipTheDriver)
{
    box.attach(3);
    // Skipping a nested pass must not depend on the exception handler, so both settings go through
    // the same steps.
    for (bool erholen : {true, false}) {
        TestTreiber t(erholen);
        auto* schlaf = t.neuerPort(std::make_unique<SchlafPort>());
        // The second port was added after the constructor had built the pin list, so the list is
        // built again.
        t.getPinListe();
        t.setComIndex(3);
        t.SimStart();
        t.port->frage = "";
        int verschachtelt = 0;
        schlaf->OnSleeping = [&] {
            clock.clock.advanceMs(5);
            ++verschachtelt;
            // Must return without stepping any port. If it stepped the sleeping port again, that
            // one would sleep and call back in turn, and its count would exceed 1.
            t.MachEsJetzt(); // a pass that begins meanwhile
        };
        t.MachEsJetzt();
        const int fragen = t.port->schritte;
        EXPECT_GT(verschachtelt, 0) << erholen;
        EXPECT_EQ(schlaf->schritte, 1) << erholen;
        t.MachEsJetzt();
        EXPECT_EQ(schlaf->schritte, 2) << erholen;
        // The nested passes left no trace: a complete pass steps the asking port exactly once
        // more.
        EXPECT_EQ(t.port->schritte, fragen + 1) << erholen;
        t.SimStop();
    }
}

TEST_F(SerialInterfaceTest, APortThatDoesNotOpenSaysWhyOnce)
{
    TestTreiber t;
    t.setComIndex(7); // no device has that number
    serialkit::LogFang warnungen(QtWarningMsg);
    t.SimStart();
    // The start and three attempts 2000 ms apart give four entries in startZeiten, yet the
    // unchanged reason is logged a single time.
    for (int i = 0; i < 3; ++i) {
        clock.clock.advanceMs(2000);
        t.MachEsJetzt();
    }
    EXPECT_EQ(t.startZeiten.size(), 4u);
    const QStringList texte = warnungen.zeilen();
    EXPECT_EQ(texte.size(), 1) << texte.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(texte.value(0).startsWith(QStringLiteral("Test: nicht geöffnet: "))) << texte.value(0).toStdString();
    t.getResources();
    ASSERT_EQ(t.Resources.size(), 1);
    EXPECT_TRUE(t.Resources[0].startsWith(QStringLiteral("Test: Com 7 (nicht geöffnet: "))) << t.Resources[0].toStdString();
    EXPECT_TRUE(t.Resources[0].contains(QStringLiteral("COM 7"))) << "the reason";
    // What was refused while the port was open stays on the line while it is closed.
    t.VerworfeneAntworten = 3;
    t.getResources();
    EXPECT_TRUE(t.Resources[0].endsWith(QStringLiteral("), verworfene Antworten: 3"))) << t.Resources[0].toStdString();
    t.VerworfeneAntworten = 0;

    // The device appears only now. After the next interval the driver opens it, and the reason
    // disappears from the resource line.
    box.attach(7);
    clock.clock.advanceMs(2000);
    t.MachEsJetzt();
    EXPECT_TRUE(t.getCate()->isOpen());
    t.getResources();
    EXPECT_EQ(t.Resources, QStringList{QStringLiteral("Test: Com 7")});
    t.SimStop();
}

// The log's lines of the port layer in the user's language: a port that does not open, and a
// device that hangs up during a run.
TEST_F(SerialInterfaceTest, PortLinesOfTheLogInTheUsersLanguage)
{
    const struct {
        const char* nichtOffen;
        const char* getrennt;
    } texte[] = {
        {"Test: nicht geöffnet: COM 7: kein Gerät zugeordnet", ": Gerät getrennt, Port geschlossen"},
        {"Test: not open: COM 7: no device assigned", ": device disconnected, port closed"},
        {"Test : non ouvert : COM 7 : aucun appareil attribué", " : appareil déconnecté, port fermé"},
    };
    serialkit::PtyDevice& pty = box.attach(3);
    // The language number is the index into texte: 0 German, 1 English, 2 French. The French texts
    // put a space before the colon, so the separator belongs to the translation too.
    for (uint8_t sprache = 0; sprache < 3; ++sprache) {
        SCOPED_TRACE(int(sprache));
        TestSprache gewaehlt(sprache);
        serialkit::LogFang warnungen(QtWarningMsg);
        TestTreiber ohne;
        ohne.setComIndex(7); // no device has that number
        ohne.SimStart();
        ohne.SimStop();
        TestTreiber t;
        t.setComIndex(3);
        t.SimStart();
        ASSERT_TRUE(t.getCate()->isOpen());
        pty.unplug();
        ASSERT_TRUE(waitUntil([&] { return !t.getCate()->isOpen(); }));
        const QStringList zeilen = warnungen.zeilen();
        ASSERT_EQ(zeilen.size(), 2) << zeilen.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(zeilen[0], QString::fromUtf8(texte[sprache].nichtOffen));
        // The middle of the line names the device, whose path differs from run to run; only the
        // fixed beginning and the translated end are compared.
        EXPECT_TRUE(zeilen[1].startsWith(QStringLiteral("COM 3 (")) && zeilen[1].endsWith(QString::fromUtf8(texte[sprache].getrennt)))
            << zeilen[1].toStdString();
        t.SimStop();
        // The pseudo-terminal is shared by all rounds, so it is plugged in again for the next
        // language.
        pty.plug();
    }
}

TEST_F(SerialInterfaceTest, HangUpOnARequestRecoversWithoutSpinning)
{
    serialkit::SimulatedLines lines;
    serialkit::PtyDevice& pty = box.attach(3);
    FakeDevice dev(pty);
    dev.on("X", FakeDevice::Reply::hangUp());
    dev.on("?", FakeDevice::Reply::whole("17"));
    TestTreiber t;
    t.setComIndex(3);
    t.SimStart();
    t.port->frage = "X";
    t.MachEsJetzt();
    ASSERT_TRUE(waitUntil([&] { return !t.getCate()->isOpen(); }));
    const int opened = lines.opened();
    const size_t starts = t.startZeiten.size();
    // 50 passes 100 ms apart cover 0 to 4900 ms. Attempts at 0, 2000 and 4000 ms are the most that
    // fit, hence the limit of 3.
    for (int i = 0; i < 50; ++i) { // 5 s of passes without the device
        t.MachEsJetzt();
        clock.clock.advanceMs(100);
    }
    EXPECT_LE(t.startZeiten.size() - starts, 3u) << "one restart per 2000 ms at most";
    restartsPaced(t.startZeiten);
    EXPECT_EQ(lines.opened(), opened) << "nothing to open";

    pty.plug();
    t.port->frage = "?";
    // The "X" was never answered, so the port would go on waiting for two bytes and never send the
    // new question.
    t.port->wartet = false;
    clock.clock.advanceMs(2000);
    waitUntil([&] { // steps until it holds: a loaded machine answers late
        t.MachEsJetzt();
        return t.wert() == 17;
    });
    EXPECT_EQ(t.wert(), 17) << "the steps after the replug go on";
    t.SimStop();
}

} // namespace

namespace {

// The log's outage, lateness and recovery lines, and the resource line's additions, speak the
// user's language, like the rest of the program.
TEST(SerialInterfaceLog, OutageAndRecoveryLinesFollowTheLanguage)
{
    const struct {
        uint8_t sprache;
        const char* keine;
        const char* wieder;
        const char* spaet;
        const char* zusatzKeine;
        const char* zusatzSpaet;
    } faelle[] = {
        {0, "Zähler: keine Antwort", "Zähler: antwortet wieder", "Zähler: antwortet verspätet",
         " (keine Antwort), verworfene Antworten: 2", " (antwortet verspätet), verworfene Antworten: 2"},
        {1, "Zähler: no answer", "Zähler: answers again", "Zähler: answers late", " (no answer), refused answers: 2",
         " (answers late), refused answers: 2"},
        {2, "Zähler : pas de réponse", "Zähler : répond de nouveau", "Zähler : répond en retard",
         " (pas de réponse), réponses refusées : 2", " (répond en retard), réponses refusées : 2"},
    };
    const uint8_t vorher = SprachIndex;
    for (const auto& f : faelle) {
        SprachIndex = f.sprache;
        TestTreiber t;
        t.Name = QStringLiteral("Zähler");
        serialkit::LogFang log;
        t.AntwortAusgeblieben();
        t.AntwortErhalten();
        // The extra parentheses keep the comma inside the braces from being read by the macro as a
        // separator of its arguments.
        EXPECT_EQ(log.zeilen(), (QStringList{QString::fromUtf8(f.keine), QString::fromUtf8(f.wieder)}))
            << int(f.sprache);
        EXPECT_EQ(AntwortLogZeile(t.Name, TAntwortLog::Spaet), QString::fromUtf8(f.spaet));
        EXPECT_EQ(AntwortZusatz(TAntwortZustand::Stumm, 2), QString::fromUtf8(f.zusatzKeine));
        EXPECT_EQ(AntwortZusatz(TAntwortZustand::Spaet, 2), QString::fromUtf8(f.zusatzSpaet));
        EXPECT_EQ(AntwortZusatz(TAntwortZustand::Antwortet, 0), QString());
    }
    // SprachIndex is global, and later tests would otherwise run in French. The loop uses only
    // EXPECT checks, since a failing ASSERT would return before this line.
    SprachIndex = vorher;
}

} // namespace
