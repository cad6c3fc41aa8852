/*
 * Runs the VISA query drivers against a test library and checks the calls it recorded, the values
 * on the pins and the warnings. The library is scripted through the shared hub(): replies, results
 * and a responder are set before the clock edge that makes the driver use them, because a worker
 * thread does the reading. A typical path is gestartet() to wire and start the driver, flanke() to
 * send a query, then antwortAbwarten() to wait for the worker and make the pass that shows the
 * answer. Time comes from a fake clock, so pauses and reconnects happen only when a test moves it.
 */
#include "drivers/daq/visa.h"

#include "base/typedstream.h"
#include "hardware/geraetesuche.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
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

// The driver handles a status as a signed number. With its top bit set, 0xBFFF00A6 becomes
// -1073807194, which is the number the error text has to show.
constexpr int32_t visaConnLost = int32_t(0xBFFF00A6u);

// A gate the instrument waits at inside one library call until the test opens it.
class VisaTor {
public:
    // Records the arrival before it blocks, so a bisDrin() that comes later still sees it. Once
    // opened, the gate stays open and later calls pass straight through.
    void warten()
    {
        std::unique_lock lock(m);
        drin = true;
        cv.notify_all();
        cv.wait(lock, [this] { return offen; });
    }
    void bisDrin()
    {
        std::unique_lock lock(m);
        // The limit turns a query that never reaches the library into a failure instead of a hang.
        // ASSERT_TRUE leaves only this helper; the calling test goes on.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [this] { return drin; }));
    }
    void oeffnen()
    {
        std::lock_guard lock(m);
        offen = true;
        // Both directions share one condition variable, so everyone is woken and each waiter
        // checks its own flag.
        cv.notify_all();
    }
    bool istOffen()
    {
        std::lock_guard lock(m);
        return offen;
    }

private:
    std::mutex m;
    std::condition_variable cv;
    bool drin = false;
    bool offen = false;
};

class VisaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub().reset();
        // A library loaded by an earlier test is dropped before the path changes, so that each
        // test begins with a fresh load.
        VisaBibliothek().unload();
        VisaBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_VISA));
        // Half a minute past the full minute keeps the tests out of the first second of a minute,
        // in which the driver tries to reconnect.
        uhr.clock.setTimeOfDay(12, 0, 30);
    }
    void TearDown() override
    {
        // The stop comes before the driver is destroyed and the library unloaded, because the
        // worker may still be in a library call and the session is closed through the library. A
        // test that has stopped the driver itself gets a second stop here.
        if (treiber)
            treiber->SimStop();
        treiber.reset();
        hub().reset();
        VisaBibliothek().unload();
        VisaBibliothek().setPath(QString());
    }
    TVisaInterface& neu(const char* klasse = "TVisaInterface")
    {
        // The registry creates the driver by class name and the cast is unchecked, so klasse must
        // name TVisaInterface or a class derived from it. The previous driver is destroyed here,
        // and references to it from an earlier neu() end with it.
        treiber.reset(static_cast<TVisaInterface*>(TreiberKlassen().Create(QString::fromLatin1(klasse))));
        return *treiber;
    }
    // Started as the hardware component starts it, every output wired.
    TVisaInterface& gestartet(const char* klasse = "TVisaInterface", const QString& resource = QStringLiteral("TCPIP::10.0.0.5::INSTR"))
    {
        // A driver already made by neu() is kept, and klasse is then ignored. This lets a test
        // change the function port before the start.
        if (!treiber)
            neu(klasse);
        // SimStart() opens the session, so the resource has to be in place before it.
        treiber->OpenString = resource;
        for (int i = 0; i < treiber->OutputAnz; ++i)
            treiber->setOutputAngeschlossen(i, true);
        treiber->SimStart();
        return *treiber;
    }
    int ein(const char* kurz)
    {
        // Searching by short name keeps the tests independent of the pin order. An unknown name
        // marks the test as failed.
        for (int i = 0; i < treiber->InputAnz(); ++i)
            if (treiber->InKurzName(i) == QLatin1String(kurz))
                return i;
        ADD_FAILURE() << "no input " << kurz;
        return -1;
    }
    // One pin can carry a number and a text: after the answer "-12.5\r\n", wert("$rd") is -12.5
    // while text("$rd") still holds the line end.
    long double wert(const char* kurz) { return treiber->getInput(ein(kurz)); }
    QString text(const char* kurz) { return treiber->getStringInput(ein(kurz)); }
    void takt(bool hoch)
    {
        // Setting the output only places the level; the driver looks at it in the pass that
        // follows, so one call of takt() is one pass.
        treiber->setOutput(0, hoch ? 5.0L : 0.0L);
        treiber->MachEsJetzt();
    }
    void flanke()
    {
        // Going high first guarantees a falling edge whatever the level was before. The clock is
        // left low.
        takt(true);
        takt(false);
    }
    // Waits for the worker to finish, then passes until the answer is on the pins, with the pass
    // clock moved over the pause after it.
    void antwortAbwarten()
    {
        // The pass may only come once the worker is done, otherwise it would find no answer to put
        // on the pins.
        ASSERT_TRUE(usbtest::arbeitFertig(treiber->FunctionPort->QueryThread.get()));
        treiber->MachEsJetzt();
        uhr.clock.advanceMs(10);
    }
    QStringList aufrufe(const char* eintrag) { return hub().callsOf(QString::fromLatin1(eintrag)); }

    // Members are destroyed in reverse order, so the clock and the warning collector outlive the
    // driver that uses them.
    platform::ScopedFakeClock uhr;
    usbtest::Warnungen warnungen;
    std::unique_ptr<TVisaInterface> treiber;
};

TEST_F(VisaTest, IdentityAndPins)
{
    TVisaInterface& t = neu();
    EXPECT_EQ(t.BiboName(), QStringLiteral("NI-VISA\rSimple Query"));
    EXPECT_EQ(t.Praefix(), QStringLiteral("SQ-"));
    EXPECT_EQ(t.Beschriftung(), QStringLiteral("NI-VISA"));
    ASSERT_EQ(t.OutputAnz, 1);
    EXPECT_EQ(t.OutKurzName(0), QStringLiteral("|clk"));
    QStringList ein;
    for (int i = 0; i < t.InputAnz(); ++i)
        ein << t.InKurzName(i);
    EXPECT_EQ(ein, QStringList({"bsy", "err", "$err", "$rd"}));

    // This destroys the first driver, so t must not be used from here on.
    TVisaInterface& ex = neu("TVisaInterfaceEx");
    EXPECT_EQ(ex.Praefix(), QStringLiteral("SQX-"));
    ASSERT_EQ(ex.OutputAnz, 2);
    EXPECT_EQ(ex.OutKurzName(1), QStringLiteral("$qry"));
    EXPECT_EQ(ex.PortListe[1]->ClassName(), QStringLiteral("TVISA_FunctionPortEx"));
}

TEST_F(VisaTest, StartOpensTheResourceWithItsTimeout)
{
    gestartet();
    // The library numbers its handles: 1 is the resource manager, which viOpen gets as its first
    // argument, and 2 is the session. The timeout of 2000 is given both to the open call and to
    // the session.
    EXPECT_EQ(hub().calls(), QStringList({"viOpenDefaultRM()", "viOpen(1,TCPIP::10.0.0.5::INSTR,0,2000)",
                                          "viSetAttribute(2,3fff001a,2000)"}));
    EXPECT_TRUE(treiber->aSession->vi_Active());
    treiber->SimStop();
    // The three calls of the start are skipped. Closing runs in reverse order of opening, the
    // session before its manager.
    EXPECT_EQ(hub().calls().mid(3), QStringList({"viClear(2)", "viClose(2)", "viClose(1)"}));
    EXPECT_FALSE(treiber->aSession);
}

// Each falling edge starts one query, none while one is in flight; the answer comes whole, line
// end included, and its number is what the text holds (0 for none).
TEST_F(VisaTest, OneQueryPerFallingEdge)
{
    gestartet();
    VisaTor tor;
    // The responder runs inside the library call, here on the worker thread. It holds only the
    // worker, while the test thread goes on making passes.
    hub().setResponder([&](const QString& call) {
        if (call.startsWith(QLatin1String("viRead(")))
            tor.warten();
    });
    hub().push(QStringLiteral("viRead.data"), "+1.25E-3\n");
    // The clock has not been high yet, so there is no edge to react to.
    takt(false);
    takt(false);
    EXPECT_TRUE(aufrufe("viWrite").isEmpty()) << "a clock that stays low sends nothing";
    takt(true);
    EXPECT_TRUE(aufrufe("viWrite").isEmpty()) << "a rising edge sends nothing";
    takt(false);
    // Only once the worker is known to be inside viRead do the next edges surely fall into a
    // running query.
    tor.bisDrin();
    EXPECT_EQ(wert("bsy"), 5.0L);
    flanke();
    flanke();
    EXPECT_EQ(aufrufe("viWrite"), QStringList{"viWrite(READ?)"}) << "no second query while one is in flight";
    EXPECT_EQ(wert("bsy"), 5.0L);
    tor.oeffnen();
    antwortAbwarten();
    EXPECT_EQ(text("$rd"), QStringLiteral("+1.25E-3\n"));
    // 0.00125 has no exact binary form, hence the tolerance. The numbers in the table below are
    // exact in binary and are compared directly.
    EXPECT_NEAR(double(wert("$rd")), 0.00125, 1e-12);
    EXPECT_EQ(wert("bsy"), 0.0L);
    // The responder refers to the local tor, so it is removed before tor goes out of scope.
    hub().setResponder(nullptr);

    const struct {
        QByteArray antwort;
        long double zahl;
    } antworten[] = {{"OVLD\n", 0.0L}, {"-12.5\r\n", -12.5L}, {"", 0.0L}};
    // The order matters: the empty answer comes after -12.5 and has to replace both the old text
    // and the old number.
    for (const auto& a : antworten) {
        hub().push(QStringLiteral("viRead.data"), a.antwort);
        flanke();
        antwortAbwarten();
        EXPECT_EQ(text("$rd"), QString::fromLatin1(a.antwort));
        EXPECT_EQ(wert("$rd"), a.zahl) << a.antwort.constData();
    }
    // One query from the first part and three from the table. The edges that came during the
    // running query were dropped, not saved up for later.
    EXPECT_EQ(aufrufe("viWrite").size(), 4);
    EXPECT_TRUE(warnungen.liste.isEmpty());
}

TEST_F(VisaTest, ExSendsTheQueryPinOrReadWhenEmpty)
{
    neu("TVisaInterfaceEx");
    // The command has to be empty as well, since the driver falls back to READ? only when neither
    // the pin nor the setting gives a query.
    treiber->FunctionPort->CommandString.clear();
    gestartet("TVisaInterfaceEx");
    // gestartet() wires every output, so the pin can be opened only after it.
    treiber->setOutputAngeschlossen(1, false); // "$qry" open
    flanke();
    antwortAbwarten();
    EXPECT_EQ(aufrufe("viWrite"), QStringList{"viWrite(READ?)"});

    treiber->setOutputAngeschlossen(1, true);
    treiber->setStringOutput(1, QStringLiteral("MEAS:VOLT?"));
    flanke();
    antwortAbwarten();
    EXPECT_EQ(aufrufe("viWrite").last(), QStringLiteral("viWrite(MEAS:VOLT?)"));
}

TEST_F(VisaTest, AnAnswerLongerThanOneReadArrivesWhole)
{
    gestartet();
    // One byte more than a read of 1024 takes. The first read fills up with x and the second
    // brings only the line end, so a driver that stopped after a full block would lose it.
    QByteArray lang(1024, 'x');
    lang += '\n';
    hub().push(QStringLiteral("viRead.data"), lang);
    flanke();
    antwortAbwarten();
    EXPECT_EQ(text("$rd").size(), 1025);
    EXPECT_EQ(text("$rd").toLatin1(), lang);
    EXPECT_EQ(aufrufe("viRead").size(), 2);
}

// A write that the library takes in parts goes on with the rest; one that takes nothing ends
// the query without reading.
TEST_F(VisaTest, WriteGoesOnWithTheRestAndStopsWithoutProgress)
{
    gestartet();
    // With two characters accepted per call, the five of READ? need three writes: RE, AD and the
    // last ?. The record shows what was offered each time, not what was taken.
    hub().setResult(QStringLiteral("viWrite.accept"), 2);
    flanke();
    antwortAbwarten();
    EXPECT_EQ(aufrufe("viWrite"), QStringList({"viWrite(READ?)", "viWrite(AD?)", "viWrite(?)"}));
    EXPECT_EQ(aufrufe("viRead").size(), 1);

    hub().clearCalls();
    // Accepting nothing would make a loop over the rest run forever. One attempt is expected, and
    // the busy pin must still fall so that the next edge can start a query.
    hub().setResult(QStringLiteral("viWrite.accept"), 0);
    flanke();
    antwortAbwarten();
    EXPECT_EQ(aufrufe("viWrite").size(), 1);
    EXPECT_TRUE(aufrufe("viRead").isEmpty());
    EXPECT_EQ(wert("bsy"), 0.0L);
}

// A lost connection shows its status and text; the driver opens a new session once, in the first
// second of the next minute.
TEST_F(VisaTest, LostConnectionShowsTheErrorAndReconnectsAtTheNextMinute)
{
    gestartet();
    hub().setData(QStringLiteral("viStatusDesc"), "Connection lost.");
    // This result stays in force until it is set back to 0 below, which stands for the instrument
    // being reachable again.
    hub().setResult(QStringLiteral("viRead"), visaConnLost);
    flanke();
    antwortAbwarten();
    EXPECT_FALSE(treiber->aSession->vi_Active());
    EXPECT_EQ(wert("err"), (long double)visaConnLost);
    EXPECT_EQ(text("$err"), QStringLiteral("VISA Error(-1073807194) \"Connection lost.\""));

    hub().setResult(QStringLiteral("viRead"), 0);
    hub().clearCalls();
    flanke(); // a closed session sends nothing and keeps its error shown
    // The clock started at 12:00:30, so this reaches about 12:00:50. The minute has not changed
    // and no reconnect is due.
    uhr.clock.advanceMs(20000);
    treiber->MachEsJetzt();
    EXPECT_TRUE(hub().calls().isEmpty());
    EXPECT_EQ(wert("err"), (long double)visaConnLost);

    // 200 ms into the new minute lies within its first second. The clock stands still for both
    // passes, and the second must not open again.
    uhr.clock.setTimeOfDay(12, 1, 0, 200);
    treiber->MachEsJetzt();
    treiber->MachEsJetzt();
    EXPECT_EQ(aufrufe("viOpen").size(), 1) << "one attempt in the second";
    ASSERT_TRUE(treiber->aSession->vi_Active());
    hub().push(QStringLiteral("viRead.data"), "7\n");
    flanke();
    // antwortAbwarten() is not used here because its pass would run outside a TSchritt.
    ASSERT_TRUE(usbtest::arbeitFertig(treiber->FunctionPort->QueryThread.get()));
    {
        // The step that takes the answer, as a run makes it.
        const TIOInterface::TSchritt schritt(*treiber);
        ASSERT_TRUE(schritt);
        treiber->MachEsJetzt();
    }
    EXPECT_EQ(wert("$rd"), 7.0L);
    EXPECT_EQ(wert("err"), 0.0L);
    EXPECT_TRUE(text("$err").isEmpty());
    // Lost, then back once a query went through: the new session does not forget the failure.
    const QString resource = QStringLiteral("TCPIP::10.0.0.5::INSTR");
    ASSERT_EQ(warnungen.zustaende.size(), 2) << warnungen.liste.join(u'\n').toStdString();
    EXPECT_TRUE(warnungen.zustaende[0].contains(QStringLiteral("Connection lost.")));
    // section() drops the leading field before the first separator, leaving the resource and the
    // message.
    EXPECT_EQ(warnungen.zustaende[1].section(QStringLiteral(" | "), 1), resource + QStringLiteral(" | ") + GeraetAntwortetWieder(resource));
}

TEST_F(VisaTest, OpenFailureShowsTheStatusAndRetriesEveryMinute)
{
    // Set before the start, because SimStart() already makes the first attempt to open.
    hub().setResult(QStringLiteral("viOpen"), int32_t(0xBFFF0011u));
    gestartet();
    EXPECT_FALSE(treiber->aSession->vi_Active());
    EXPECT_EQ(wert("err"), (long double)int32_t(0xBFFF0011u));
    // No viStatusDesc text is set in this test, so the quoted part is just the word Status and the
    // number.
    EXPECT_EQ(text("$err"), QStringLiteral("VISA Error(-1073807343) \"Status -1073807343\""));
    flanke();
    EXPECT_TRUE(aufrufe("viWrite").isEmpty());

    hub().clearCalls();
    // 12:01:00.000 makes an attempt, 12:01:00.900 is still the same second and makes none, and
    // 12:02:00 makes the next: two in all.
    uhr.clock.setTimeOfDay(12, 1, 0);
    treiber->MachEsJetzt();
    uhr.clock.setTimeOfDay(12, 1, 0, 900);
    treiber->MachEsJetzt();
    uhr.clock.setTimeOfDay(12, 2, 0);
    treiber->MachEsJetzt();
    EXPECT_EQ(aufrufe("viOpen").size(), 2);
    // Told once, in the instrument's notice, beside its pins: a retry that fails the same way is
    // the same outage.
    ASSERT_EQ(warnungen.zustaende.size(), 1) << warnungen.liste.join(u'\n').toStdString();
    EXPECT_TRUE(warnungen.zustaende[0].contains(QStringLiteral("TCPIP::10.0.0.5::INSTR")));
    EXPECT_EQ(warnungen.liste.size(), 1) << warnungen.liste.join(u'\n').toStdString();
}

// A stop while the worker is inside the library waits for it; the session is cleared and closed
// only afterwards.
TEST_F(VisaTest, StopDuringAQueryClosesTheSessionAfterTheWorker)
{
    gestartet();
    VisaTor tor;
    // Stays false if viClear runs while the gate is closed, and also if it is never called, so
    // true proves both the call and its order.
    bool offenBeimClear = false;
    hub().setResponder([&](const QString& call) {
        if (call.startsWith(QLatin1String("viRead(")))
            tor.warten();
        if (call.startsWith(QLatin1String("viClear(")))
            offenBeimClear = tor.istOffen();
    });
    flanke();
    tor.bisDrin();
    // SimStop() blocks until the worker leaves viRead, so the gate has to be opened from another
    // thread. The short sleep gives the stop time to begin waiting.
    std::thread oeffner([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        tor.oeffnen();
    });
    treiber->SimStop();
    // The thread uses the local tor and must have ended before the test leaves.
    oeffner.join();
    EXPECT_TRUE(offenBeimClear);
    const QStringList calls = hub().calls();
    EXPECT_LT(calls.indexOf(QStringLiteral("viRead(2,1024)")), calls.indexOf(QStringLiteral("viClear(2)")));
    EXPECT_EQ(calls.mid(calls.size() - 2), QStringList({"viClose(2)", "viClose(1)"}));
}

TEST_F(VisaTest, EmptyResourceOpensNothing)
{
    gestartet("TVisaInterface", QString());
    flanke();
    // Not even the resource manager is opened when no resource is named.
    EXPECT_TRUE(hub().calls().isEmpty());
}

TEST_F(VisaTest, MissingLibraryIsReportedOncePerRunAndLeavesTheDriverIdle)
{
    VisaBibliothek().setPath(QStringLiteral("/nonexistent/libvisa.so"));
    gestartet();
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("NI-VISA | "))) << warnungen.liste[0].toStdString();
    flanke();
    treiber->SimStop();
    // The dialog still opens: its library row is where the path is set.
    usbtest::Dialog d(*treiber);
    EXPECT_TRUE(d.namen().contains(QStringLiteral("Bibliothek")));
    treiber->DoKonfigDlg();
    EXPECT_EQ(d.dlg->ShowCount, 1);
    // One more report than after the start: the edge, the stop and the opening of the dialog
    // together add exactly one.
    EXPECT_EQ(warnungen.liste.size(), 2);
    d.schliessen(false);
}

TEST_F(VisaTest, RecordIniAndDialogKeepTheSettings)
{
    TVisaInterface& t = neu("TVisaInterfaceEx");
    t.OpenString = QStringLiteral("GPIB0::12::INSTR");
    t.FunctionPort->CommandString = QStringLiteral("*IDN?");
    t.FunctionPort->WaitAfterQueryMS = 40;
    // Differs from the 2000 that a driver starts with, so a timeout lost on the way through the
    // record would show.
    t.FunctionPort->TimeoutMS = 3000;
    const QByteArray bytes = ComRecordBytes(t);
    TVisaInterfaceEx kopie;
    EXPECT_EQ(ReadBytes(bytes, [&](TReader& r) { kopie.readFromStream(r); }), 0) << "the whole record read";
    EXPECT_EQ(kopie.OpenString, t.OpenString);
    EXPECT_EQ(kopie.FunctionPort->CommandString, QStringLiteral("*IDN?"));
    EXPECT_EQ(kopie.FunctionPort->WaitAfterQueryMS, 40);
    EXPECT_EQ(kopie.FunctionPort->TimeoutMS, 3000u);
    EXPECT_EQ(kopie.OutputAnz, 2);

    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("links.ini")));
    t.writeToIni(ini, QStringLiteral("SQX-1"));
    TVisaInterfaceEx ausIni;
    ausIni.readFromIni(ini, QStringLiteral("SQX-1"));
    EXPECT_EQ(ausIni.OpenString, QStringLiteral("GPIB0::12::INSTR"));

    usbtest::Dialog d(t);
    auto* res = d.zeile<TEditProp>(QStringLiteral("Ressource:"));
    auto* query = d.zeile<TEditProp>(QStringLiteral("Query:"));
    // Both rows must exist with the expected type before they are used. The new texts reach the
    // driver only when the dialog is closed with true.
    ASSERT_TRUE(res && query);
    res->SetText(QStringLiteral("USB0::1::2::3::INSTR"));
    query->SetText(QStringLiteral("FETCH?"));
    d.schliessen(true);
    EXPECT_EQ(t.OpenString, QStringLiteral("USB0::1::2::3::INSTR"));
    EXPECT_EQ(t.FunctionPort->CommandString, QStringLiteral("FETCH?"));
}

// The block query takes the count from the header and never copies past what arrived.
TEST_F(VisaTest, BlockQueryReadsTheHeader)
{
    gestartet();
    // After # comes the number of count digits, then the count. "#15ABCDEFG" has one digit, count
    // 5, so FG is left out; "#0XYZ" gives no count and takes all that arrived; "#19AB" promises
    // nine but yields two. A buffer of 3 cuts ABCDE to ABC, and a broken or missing digit yields
    // nothing.
    const struct {
        QByteArray antwort;
        int laenge;
        QByteArray erwartet;
    } faelle[] = {
        {"#15ABCDEFG", 100, "ABCDE"},
        {"#0XYZ", 100, "XYZ"},
        {"#19AB", 100, "AB"},
        {"#15ABCDE", 3, "ABC"},
        {"#A5ABCDE", 100, ""},
        {"#", 100, ""},
    };
    for (const auto& f : faelle) {
        hub().push(QStringLiteral("viRead.data"), f.antwort);
        QByteArray daten(f.laenge, '\0');
        const int n = treiber->aSession->vi_QueryBlock("CURV?", daten.data(), f.laenge);
        // Cutting to the returned n checks count and content together: too large an n would bring
        // in the zero bytes of the buffer.
        EXPECT_EQ(daten.left(n), f.erwartet) << f.antwort.constData();
    }
    char block[3] = {'a', 'b', 'c'};
    hub().clearCalls();
    // The result counts the data bytes, 3, and not the 11 bytes sent. In the header #13 the 1 is
    // the number of digits and the 3 is the count.
    EXPECT_EQ(treiber->aSession->vi_CommandBlock("DATA ", block, 3), 3);
    EXPECT_EQ(aufrufe("viWrite"), QStringList{"viWrite(DATA #13abc)"});
}

} // namespace
