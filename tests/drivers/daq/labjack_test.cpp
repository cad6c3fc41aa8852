#include "drivers/daq/labjack.h"
#include "drivers/daq/labjacku12.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/typedstream.h"
#include "hardware/treiberklassen.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using standin::hub;

namespace {

// A driver's pin by short name (the first port that has it), and a circuit output wired to it.
TPin& ljPin(TIOInterface& t, const char* kurz)
{
    for (auto& port : t.PortListe)
        for (auto& p : port->PinListe)
            if (p->KurzName == QString::fromLatin1(kurz))
                return *p;
    ADD_FAILURE() << "no pin " << kurz;
    // ADD_FAILURE does not end the test, so the caller still needs a pin to refer to. The static
    // one outlives the call.
    static TPin keiner;
    return keiner;
}

void ljSetze(TIOInterface& t, const char* kurz, long double v)
{
    TPin& p = ljPin(t, kurz);
    // A level alone is not enough, because drivers treat an unwired pin differently: in the U12
    // tests an unwired /RES resets nothing, while a wired one at 0 V does.
    p.angeschlossen = true;
    p.SetStatus(v);
}

// LabJack UD boxes created by class name on the stand-in library.
class LabJackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub().reset();
        // The handle that a successful open hands out. It is the first argument in the expected
        // texts, as in "ePut(1,2017,0,0,0)".
        hub().setResult(QStringLiteral("OpenLabJack.handle"), 1);
        // The library is unloaded before its path changes, so that no test goes on with one loaded
        // by an earlier test.
        UnloadLabJackUDLibrary();
        LabJackUDBibliothek().setPath(QStringLiteral(TESSEL_STANDIN_LABJACKUD));
    }
    void TearDown() override
    {
        // All drivers are stopped and destroyed before the library is unloaded, because their stop
        // still calls into it. A test may have created several.
        for (auto& t : treiber)
            t->SimStop();
        treiber.clear();
        // A test's scripted dialog is a local variable and is already gone here, so the global
        // pointer to it has to be cleared.
        SetDefaultDlg(nullptr);
        UnloadLabJackUDLibrary();
        LabJackUDBibliothek().setPath(QString());
    }
    // Creates a box through the class registry and makes it the current one: t(), pin(), setze()
    // and lies() refer to the newest box from here on. Earlier references stay valid when the
    // vector grows, since it holds pointers. The cast is unchecked, so the name must belong to a
    // class derived from TLJBox.
    TLJBox& neu(const char* klasse)
    {
        treiber.emplace_back(static_cast<TLJBox*>(TreiberKlassen().Create(QString::fromLatin1(klasse))));
        return *treiber.back();
    }
    TLJBox& t() { return *treiber.back(); }
    void starten()
    {
        t().SimStart();
        // Drops the calls made by the start, so that a test sees only those of its passes.
        // Scripted results stay in force.
        hub().clearCalls();
    }
    TPin& pin(const char* kurz) { return ljPin(t(), kurz); }
    void setze(const char* kurz, long double v) { ljSetze(t(), kurz, v); }
    long double lies(const char* kurz) { return pin(kurz).GetStatus(); }
    void schritt() { t().MachEsJetzt(); }
    QStringList aufrufe(const char* eintrag) { return hub().callsOf(QString::fromLatin1(eintrag)); }
    // The requests of the last list, without the handle and the user value: "type,ch,value,x1".
    QStringList liste()
    {
        QStringList r;
        for (const QString& c : aufrufe("AddRequest")) {
            // "AddRequest(" has 11 characters, and the closing bracket makes 12 to cut off.
            // "AddRequest(1,30,3,0,0,0)" becomes "1,30,3,0,0,0", and the parts 1 to 4 give
            // "30,3,0,0". The record reaches back to the last clearCalls(), so a test clears it
            // before the pass it wants to look at.
            QStringList teile = c.mid(11, c.size() - 12).split(u',');
            r << teile.mid(1, 4).join(u',');
        }
        return r;
    }
    // Builds the same text as liste(). The value is passed as text, so "1.5" or "4" must match
    // digit for digit.
    static QString req(int typ, int ch, const char* wert = "0", int x1 = 0)
    {
        return QStringLiteral("%1,%2,%3,%4").arg(typ).arg(ch).arg(QString::fromLatin1(wert)).arg(x1);
    }
    // Scripts the value that GetResult returns for one request type and channel. The value is held
    // until it is replaced or the hub is reset.
    void ergebnis(int typ, int ch, const char* wert)
    {
        hub().setData(QStringLiteral("GetResult.%1.%2").arg(typ).arg(ch), QByteArray(wert));
    }

    usbtest::Warnungen warnungen;
    std::vector<std::unique_ptr<TLJBox>> treiber;
};

TEST_F(LabJackTest, AddressChoosesTheConnectionAndStopClosesTheHandle)
{
    // The second argument of the open call depends on the form of the address: a plain number such
    // as "0" gives 1, an IP address gives 2 and is passed on as text.
    const struct {
        const char* adresse;
        const char* open;
    } faelle[] = {{"0", "OpenLabJack(9,1,0,0)"}, {"192.168.1.7", "OpenLabJack(9,2,192.168.1.7,0)"}};
    for (const auto& f : faelle) {
        hub().clearCalls();
        TLJBox& b = neu("TLabJack_UE9");
        b.IPString = QString::fromLatin1(f.adresse);
        b.SimStart();
        EXPECT_EQ(aufrufe("OpenLabJack"), QStringList{QString::fromLatin1(f.open)});
        EXPECT_TRUE(b.Offen);
        b.SimStop();
        EXPECT_EQ(aufrufe("CloseLabJack").size(), 1) << f.adresse;
        // The handle's user count must be back at zero, or the next open would count as sharing
        // it.
        EXPECT_EQ(LJNutzer(b.DeviceHandle), 0);
    }
    // Every start opens again, every stop closes.
    TLJBox& b = t();
    hub().clearCalls();
    for (int i = 0; i < 3; ++i) {
        b.SimStart();
        b.SimStop();
    }
    EXPECT_EQ(aufrufe("OpenLabJack").size(), 3);
    EXPECT_EQ(aufrufe("CloseLabJack").size(), 3);
    EXPECT_TRUE(warnungen.liste.isEmpty()) << warnungen.liste.join(u'\n').toStdString();
}

// Boxes of the same class and address use one handle with a user count. The first start opens it,
// the second raises the count to 2, and only the stop that brings the count to zero closes it.
TEST_F(LabJackTest, TwoDriversOnOneBoxShareTheHandle)
{
    TLJBox& a = neu("TLabJack_U3");
    TLJBox& b = neu("TLabJack_U3");
    a.SimStart();
    b.SimStart();
    EXPECT_EQ(aufrufe("OpenLabJack").size(), 1);
    EXPECT_EQ(a.DeviceHandle, b.DeviceHandle);
    EXPECT_EQ(LJNutzer(a.DeviceHandle), 2);
    a.SimStop();
    EXPECT_TRUE(aufrufe("CloseLabJack").isEmpty()) << "the other driver still uses it";
    b.SimStop();
    EXPECT_EQ(aufrufe("CloseLabJack"), QStringList{QStringLiteral("CloseLabJack(1)")});
}

TEST_F(LabJackTest, UE9StartConfiguresTimersCountersAndRanges)
{
    TLJBox& b = neu("TLabJack_UE9_Timer_Counter");
    b.NUMBER_TIMERS_ENABLED = 2;
    b.Counter0Enabled = true;
    // Only timer 1 gets a mode. Timer 0 keeps the default 10, which the expected list shows as
    // "2004,0,10".
    b.TimerModes[1] = 7;
    pin("AI3").Polarity = ppBipolar;
    pin("AI4").Options[2] = 2;
    b.SimStart();
    EXPECT_EQ(aufrufe("ePut"), QStringList{QStringLiteral("ePut(1,2017,0,0,0)")});
    // Compares the whole list including its order, so moving a request in the start code fails
    // here even if the set of requests stays the same.
    EXPECT_EQ(liste(), QStringList({req(2008, 0, "1"), req(2004, 0, "10"), req(2004, 1, "7"), req(1000, 1002, "1"),
                                    req(1000, 1001, "0"), req(1000, 1000, "2"), req(2002, 1, "1")}));
    const QStringList ranges = aufrufe("eGet");
    ASSERT_EQ(ranges.size(), 14);
    // The last number before the closing 0 is the range. An untouched input gives 103, AI3 set to
    // bipolar gives 3, and option 2 = 2 on AI4 gives 107.
    EXPECT_EQ(ranges[0], QStringLiteral("eGet(1,2000,0,103,0)"));
    EXPECT_EQ(ranges[3], QStringLiteral("eGet(1,2000,3,3,0)"));
    EXPECT_EQ(ranges[4], QStringLiteral("eGet(1,2000,4,107,0)"));
}

// Two timers and counter 0: FIO0 and FIO1 carry the timers, FIO2 the counter; those pins send
// and read nothing. The counter resets on a falling edge of its reset pin only.
TEST_F(LabJackTest, UE9BusyLinesAndCounterReset)
{
    TLJBox& b = neu("TLabJack_UE9_Timer_Counter");
    b.NUMBER_TIMERS_ENABLED = 2;
    b.Counter0Enabled = true;
    b.TimerModes[0] = 0; // PWM: takes its value pin
    // High before the start, so the first pass sees no falling edge.
    setze("|RST0", 5.0L);
    setze("T0V", 128.0L);
    setze("EIO1", 5.0L);
    starten();
    // All eight lines are scripted to read 1, so a 0 on a pin after the pass proves that it was
    // not read.
    for (int i = 0; i < 8; ++i)
        ergebnis(30, i, "1");
    // A fraction shows the rounding: CNT0 must become 42, where cutting off would give 41.
    ergebnis(50, 0, "41.6");
    // The largest unsigned 32-bit number. It must reach the pin unchanged and not turn negative on
    // the way through a signed type.
    ergebnis(60, 1, "4294967295");
    schritt();
    const QStringList l = liste();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(l.contains(req(30, i))) << "busy FIO" << i;
    EXPECT_TRUE(l.contains(req(30, 3)));
    // The digital lines are numbered through, FIO0 to FIO7 as 0 to 7 and EIO from 8 on, so EIO1 is
    // channel 9.
    EXPECT_TRUE(l.contains(req(40, 9, "1"))) << "EIO1 is an output in this variant";
    EXPECT_TRUE(l.contains(req(2006, 0, "128")));
    EXPECT_FALSE(l.contains(req(2006, 1, "0"))) << "timer 1 keeps its mode 10: no value";
    EXPECT_EQ(l.filter(QStringLiteral("2012,")).size(), 0) << "going high resets nothing";
    EXPECT_EQ(lies("FIO0"), 0.0L);
    EXPECT_EQ(lies("FIO2"), 0.0L);
    EXPECT_EQ(lies("FIO3"), 5.0L);
    EXPECT_EQ(lies("CNT0"), 42.0L);
    // Counter 1 is not enabled, so its pin shows 0.
    EXPECT_EQ(lies("CNT1"), 0.0L);
    EXPECT_EQ(lies("T1R"), 4294967295.0L);
    EXPECT_EQ(aufrufe("GoOne").size(), 1) << "one list per pass";

    // From 5 V to 0 V is the falling edge: this pass sends the reset. The next pass finds the pin
    // low before and after, and sends none.
    setze("|RST0", 0.0L);
    hub().clearCalls();
    schritt();
    EXPECT_TRUE(liste().contains(req(2012, 0, "1")));
    hub().clearCalls();
    schritt();
    EXPECT_FALSE(liste().contains(req(2012, 0, "1"))) << "staying low resets once";
}

TEST_F(LabJackTest, DisabledAnalogPinAndUnchangedDac)
{
    neu("TLabJack_UE9");
    pin("AI5").Options[ljoAus] = 1;
    // A value left on the disabled pin. It must read 0 after the pass, so disabling clears the pin
    // and does not just skip it.
    pin("AI5").SetStatus(3.0L);
    setze("DA0", 1.5L);
    starten();
    ergebnis(10, 4, "2.25");
    schritt();
    EXPECT_FALSE(liste().contains(req(10, 5)));
    EXPECT_TRUE(liste().contains(req(10, 4)));
    EXPECT_TRUE(liste().contains(req(20, 0, "1.5")));
    EXPECT_EQ(lies("AI5"), 0.0L);
    EXPECT_EQ(lies("AI4"), 2.25L);
    // DA0 is still at 1.5 V in this pass. An output goes out only when it differs from the last
    // value sent.
    hub().clearCalls();
    schritt();
    // The anchor limits the match to request type 20. A plain "20," would also be found inside
    // other numbers or fields.
    EXPECT_TRUE(liste().filter(QRegularExpression(QStringLiteral("^20,"))).isEmpty()) << liste().join(u' ').toStdString();
    setze("DA0", 2.0L);
    hub().clearCalls();
    schritt();
    EXPECT_EQ(liste().filter(QRegularExpression(QStringLiteral("^20,"))), QStringList{req(20, 0, "2")});
}

TEST_F(LabJackTest, TimerAndCounterLinesFollowTheOffset)
{
    const struct {
        const char* klasse;
        int offset, timer;
        bool c0, c1;
        std::vector<const char*> belegt;
    } faelle[] = {
        {"TLabJack_U3", 4, 2, true, true, {"FIO4", "FIO5", "FIO6", "FIO7"}},
        {"TLabJack_U3", 15, 1, true, false, {"EIO7"}},
        {"TLabJack_U6", 4, 2, true, false, {"FIO4", "FIO5", "FIO6"}},
    };
    for (const auto& f : faelle) {
        TLJBox& b = neu(f.klasse);
        b.TIMER_COUNTER_PIN_OFFSET = f.offset;
        b.NUMBER_TIMERS_ENABLED = f.timer;
        b.Counter0Enabled = f.c0;
        b.Counter1Enabled = f.c1;
        // Every flexible line a digital input that reads high.
        for (const char* c : {"FIO", "EIO"})
            for (int i = 0; i < 8; ++i) {
                TPin& p = pin(qPrintable(QStringLiteral("%1%2").arg(QString::fromLatin1(c)).arg(i)));
                p.Options[ljoModus] = ljmDigIn;
                // Preset high, so that a 0 after the pass shows that a busy pin was cleared.
                p.SetStatus(5.0L);
            }
        b.SimStart();
        // The record still holds the start's requests here. It must be empty before b.SimStart(),
        // which is why each round ends with clearCalls().
        EXPECT_TRUE(liste().contains(req(1000, 1003, QByteArray::number(f.offset).constData()))) << f.klasse;
        hub().clearCalls();
        for (int i = 0; i < 16; ++i)
            ergebnis(30, i, "1");
        schritt();
        QStringList belegt;
        for (const char* c : {"FIO", "EIO"})
            for (int i = 0; i < 8; ++i) {
                const QString kurz = QStringLiteral("%1%2").arg(QString::fromLatin1(c)).arg(i);
                const int linie = (c[0] == 'E' ? 8 : 0) + i;
                const bool gelesen = liste().contains(req(30, linie));
                // A line without a read request counts as busy. The list is built from FIO0 to
                // EIO7, so it compares directly with the table.
                if (!gelesen) {
                    belegt << kurz;
                    EXPECT_EQ(lies(qPrintable(kurz)), 0.0L) << f.klasse << " " << qPrintable(kurz);
                } else {
                    EXPECT_EQ(lies(qPrintable(kurz)), 5.0L) << f.klasse << " " << qPrintable(kurz);
                }
            }
        QStringList erwartet;
        for (const char* k : f.belegt)
            erwartet << QString::fromLatin1(k);
        EXPECT_EQ(belegt, erwartet) << f.klasse << " offset " << f.offset;
        b.SimStop();
        hub().clearCalls();
    }
}

// The choice 0 reads the input with request type 10. Any other choice here uses type 15 with the
// negative channel as the fourth number. The choices for lines are one higher than the line: 4
// gives 3, and 16 gives 15 (EIO7). The choices 17 and 18 have channel numbers of their own, 30 and
// 32.
TEST_F(LabJackTest, U3AnalogNegativeChannels)
{
    neu("TLabJack_U3");
    pin("FIO0").Options[ljoNeg] = 0;
    pin("FIO1").Options[ljoNeg] = 17; // V ref
    pin("FIO2").Options[ljoNeg] = 18; // 0 - 3.6
    pin("FIO3").Options[ljoNeg] = 4;  // FIO3
    pin("EIO0").Options[ljoNeg] = 16; // EIO7
    starten();
    ergebnis(15, 1, "-0.75");
    schritt();
    const QStringList l = liste();
    EXPECT_TRUE(l.contains(req(10, 0)));
    EXPECT_TRUE(l.contains(req(15, 1, "0", 30)));
    EXPECT_TRUE(l.contains(req(15, 2, "0", 32)));
    EXPECT_TRUE(l.contains(req(15, 3, "0", 3)));
    EXPECT_TRUE(l.contains(req(15, 8, "0", 15)));
    // A differential reading may be negative and must keep its sign.
    EXPECT_EQ(lies("FIO1"), -0.75L);
}

TEST_F(LabJackTest, U3Buzzer)
{
    neu("TLabJack_U3");
    starten();
    const struct {
        long double wert;
        const char* request;
    } faelle[] = {{5.0L, "300,0,0,0"}, {0.0L, "300,1,50,0"}, {3.0L, "300,1,30,0"}, {2.5L, "300,1,20,0"}};
    for (const auto& f : faelle) {
        setze("/BUZ", f.wert);
        hub().clearCalls();
        schritt();
        EXPECT_EQ(liste().filter(QStringLiteral("300,")), QStringList{QString::fromLatin1(f.request)})
            << double(f.wert);
        hub().clearCalls();
        schritt();
        EXPECT_TRUE(liste().filter(QStringLiteral("300,")).isEmpty()) << "only on change";
    }
}

TEST_F(LabJackTest, U3StartSetsLinesAndSendsOutputsInTheFirstList)
{
    TLJBox& b = neu("TLabJack_U3");
    TPin& out = pin("FIO0");
    // Mode, direction and type are set by hand here and have to agree. getPinListe() is called
    // after that, so the box's pin lists are built from the new direction before the start.
    out.Options[ljoModus] = ljmDigOut;
    out.Direction = pdOutput;
    out.PinType = ptDigital;
    b.getPinListe();
    pin("EIO2").Options[ljoModus] = ljmDigIn;
    pin("DAC1").Options[ljoAus] = 1;
    setze("FIO0", 5.0L);
    setze("DAC0", 2.0L);
    b.SimStart();
    const QStringList eput = aufrufe("ePut");
    EXPECT_TRUE(eput.contains(QStringLiteral("ePut(1,2013,0,0,0)")));
    EXPECT_TRUE(eput.contains(QStringLiteral("ePut(1,2013,1,1,0)")));
    EXPECT_TRUE(eput.contains(QStringLiteral("ePut(1,2013,10,0,0)")));
    EXPECT_TRUE(eput.contains(QStringLiteral("ePut(1,2002,0,1,0)")));
    EXPECT_TRUE(eput.contains(QStringLiteral("ePut(1,2002,1,0,0)")));
    EXPECT_TRUE(eput.contains(QStringLiteral("ePut(1,2013,16,0,0)")));
    EXPECT_FALSE(eput.filter(QStringLiteral("2013,4,")).size() > 1);
    hub().clearCalls();
    schritt();
    EXPECT_TRUE(liste().contains(req(40, 0, "1")));
    EXPECT_TRUE(liste().contains(req(20, 0, "2")));
    EXPECT_FALSE(liste().contains(req(20, 1, "0"))) << "a disabled DAC sends nothing";
    // The next run: the start reset the box, so the unchanged outputs go out again.
    b.SimStop();
    b.SimStart();
    hub().clearCalls();
    schritt();
    EXPECT_TRUE(liste().contains(req(40, 0, "1")));
    EXPECT_TRUE(liste().contains(req(20, 0, "2")));
    hub().clearCalls();
    schritt();
    EXPECT_TRUE(liste().filter(QRegularExpression(QStringLiteral("^(40|20),"))).isEmpty());
    // The stop switches the counters and timers off.
    b.Counter1Enabled = true;
    // Counter 1 was enabled during a run, so the box is restarted to take the setting. The record
    // is then cleared so that only the calls of the last stop are compared.
    b.SimStop();
    b.SimStart();
    hub().clearCalls();
    b.SimStop();
    EXPECT_EQ(aufrufe("ePut"), QStringList({"ePut(1,2008,1,0,0)", "ePut(1,1000,1000,0,0)"}));
}

// Clock base 3 goes out as 23 and leaves counter 0 unusable. The start therefore sets
// Counter0Enabled to false in the driver itself, so the setting stays off after the run. Counter 1
// is not affected.
TEST_F(LabJackTest, DividedClockTurnsCounter0Off)
{
    for (const char* klasse : {"TLabJack_U3", "TLabJack_U6"}) {
        TLJBox& b = neu(klasse);
        b.TIMER_CLOCK_BASE = 3;
        b.Counter0Enabled = true;
        b.Counter1Enabled = true;
        // A leftover value, and below a scripted result of 9. The pin must show neither, but 0.
        pin("CNT0").SetStatus(7.0L);
        b.SimStart();
        EXPECT_FALSE(b.Counter0Enabled) << klasse;
        EXPECT_TRUE(liste().contains(req(1000, 1001, "23")));
        EXPECT_FALSE(liste().contains(req(2008, 0, "1")));
        EXPECT_TRUE(liste().contains(req(2008, 1, "1")));
        hub().clearCalls();
        ergebnis(50, 0, "9");
        schritt();
        EXPECT_FALSE(liste().contains(req(50, 0)));
        EXPECT_EQ(lies("CNT0"), 0.0L) << klasse;
        b.SimStop();
        hub().clearCalls();
    }
}

TEST_F(LabJackTest, U6TimerValuesGoOutInTheFirstListOfEveryRun)
{
    TLJBox& b = neu("TLabJack_U6");
    b.NUMBER_TIMERS_ENABLED = 2;
    b.TimerModes[0] = 0;
    b.TimerModes[1] = 7;
    setze("T0V", 100.0L);
    // Zero on purpose: the value has to go out in the first list even though it equals a freshly
    // cleared memory of the last one sent.
    setze("T1V", 0.0L);
    // The pair is fixed on this box: AIN2 is measured against AIN3, so the request carries 3 as
    // its negative channel.
    pin("AIN2").Options[ljoNeg] = 1;
    pin("AIN4").Options[ljoBereich] = 2;
    b.SimStart();
    EXPECT_TRUE(aufrufe("ePut").contains(QStringLiteral("ePut(1,2000,4,10,0)")));
    for (int run = 0; run < 2; ++run) {
        hub().clearCalls();
        schritt();
        EXPECT_TRUE(liste().contains(req(2006, 0, "100"))) << run;
        EXPECT_TRUE(liste().contains(req(2006, 1, "0"))) << run;
        EXPECT_TRUE(liste().contains(req(15, 2, "0", 3)));
        hub().clearCalls();
        schritt();
        EXPECT_TRUE(liste().filter(QStringLiteral("2006,")).isEmpty()) << "unchanged";
        // The restart belongs to the next round. The pins have not changed, so the values go out
        // again only if the start forgets what was sent before.
        b.SimStop();
        b.SimStart();
    }
}

TEST_F(LabJackTest, MissingLibraryIsReportedOncePerStart)
{
    LabJackUDBibliothek().setPath(QStringLiteral("/nonexistent/liblabjackud.so"));
    TLJBox& b = neu("TLabJack_U6");
    b.SimStart();
    // A pass without the library must neither crash nor add a second warning.
    schritt();
    b.SimStop();
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("LabJack U6 | ")));
    b.SimStart();
    EXPECT_EQ(warnungen.liste.size(), 2);
    EXPECT_TRUE(hub().calls().isEmpty());
    usbtest::Dialog d(b);
    EXPECT_EQ(b.DoKonfigDlg(), 2);
    d.schliessen(false);
}

// A box that does not open, a list that fails (unplugged), a request that reports an error.
TEST_F(LabJackTest, AbsentUnpluggedAndFailingRequests)
{
    TLJBox& b = neu("TLabJack_U3");
    // The open call now returns an error code, as for a box that is not connected.
    hub().setResult(QStringLiteral("OpenLabJack"), 1001);
    b.SimStart();
    // Marks the input, so that the check after two passes shows that a closed box leaves its pins
    // as they were.
    pin("FIO0").SetStatus(1.25L);
    schritt();
    schritt();
    EXPECT_FALSE(b.Offen);
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].contains(QStringLiteral("\"1\""))) << warnungen.liste[0].toStdString();
    EXPECT_TRUE(aufrufe("AddRequest").isEmpty());
    EXPECT_EQ(lies("FIO0"), 1.25L);
    b.SimStop();
    // No handle was opened, so the stop has nothing to close.
    EXPECT_TRUE(aufrufe("CloseLabJack").isEmpty());

    // The next start opens again.
    hub().setResult(QStringLiteral("OpenLabJack"), 0);
    // Emptied so that the next run's warnings are counted from zero.
    warnungen.liste.clear();
    setze("DAC0", 3.0L);
    b.SimStart();
    pin("FIO0").SetStatus(1.25L);
    EXPECT_TRUE(b.Offen);
    // Now the box opens but the whole list fails. The driver must then read no results and must
    // not treat the outputs as sent, so both passes carry the DAC value.
    hub().setResult(QStringLiteral("GoOne"), 1015);
    hub().clearCalls();
    schritt();
    schritt();
    EXPECT_TRUE(aufrufe("GetResult").isEmpty()) << "nothing is taken from a failed list";
    EXPECT_EQ(lies("FIO0"), 1.25L);
    EXPECT_EQ(warnungen.liste.size(), 1) << "reported once";
    EXPECT_EQ(liste().filter(QStringLiteral("20,0,3")).size(), 2) << "the DAC goes out again";
    EXPECT_TRUE(b.LibFehler);

    hub().setResult(QStringLiteral("GoOne"), 0);
    ergebnis(10, 0, "2.5");
    ergebnis(10, 1, "3.5");
    // Only the request for channel 1 fails, the list itself succeeds. FIO0 takes its 2.5, while
    // 3.5 must not reach FIO1.
    hub().setResult(QStringLiteral("GetResult.10.1.error"), 17);
    hub().clearCalls();
    schritt();
    EXPECT_EQ(lies("FIO0"), 2.5L);
    EXPECT_EQ(lies("FIO1"), 0.0L) << "a failed request leaves the pin";
    EXPECT_EQ(warnungen.liste.size(), 1);
    // The code follows the latest error although no second warning appears in the same run.
    EXPECT_EQ(b.LibFehlerCode, 17);
}

// Every setting gets a value of its own, so that two fields swapped in reading or writing would
// show up. Counter 0 stays off and counter 1 is on for the same reason.
TEST_F(LabJackTest, SettingsRoundTripThroughStreamAndIni)
{
    TLJBox& a = neu("TLabJack_U6");
    a.IPString = QStringLiteral("10.0.0.9");
    a.NUMBER_TIMERS_ENABLED = 3;
    a.TIMER_COUNTER_PIN_OFFSET = 9;
    a.TIMER_CLOCK_BASE = 5;
    a.TIMER_CLOCK_DIVISOR = 17;
    a.TimerModes = {1, 2, 3, 4, 10, 10};
    a.Counter1Enabled = true;
    pin("FIO3").Options[ljoModus] = ljmDigOut;
    QBuffer puffer;
    puffer.open(QIODevice::ReadWrite);
    {
        // The block ends the writer's life before the buffer is rewound, so that nothing is still
        // held back in it.
        TWriter w(puffer);
        a.writeToStream(w);
    }
    puffer.seek(0);
    // From here pin() means the new box, so the check of FIO3 further down looks at what was
    // loaded, not at what was set.
    TLJBox& b = neu("TLabJack_U6");
    {
        TReader r(puffer);
        b.readFromStream(r);
    }
    EXPECT_EQ(b.IPString, a.IPString);
    EXPECT_EQ(b.NUMBER_TIMERS_ENABLED, 3);
    EXPECT_EQ(b.TIMER_COUNTER_PIN_OFFSET, 9);
    EXPECT_EQ(b.TIMER_CLOCK_BASE, 5);
    EXPECT_EQ(b.TIMER_CLOCK_DIVISOR, 17);
    EXPECT_EQ(b.TimerModes[3], 4);
    EXPECT_FALSE(b.Counter0Enabled);
    EXPECT_TRUE(b.Counter1Enabled);
    EXPECT_EQ(pin("FIO3").Options[ljoModus], ljmDigOut);

    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("hw.ini")));
    b.writeToIni(ini, QStringLiteral("D0"));
    EXPECT_EQ(ini.readString(QStringLiteral("D0"), QStringLiteral("ADDRESS"), QString()), QStringLiteral("10.0.0.9"));
    TLJBox& c = neu("TLabJack_UE9");
    c.readFromIni(ini, QStringLiteral("D0"));
    EXPECT_EQ(c.IPString, QStringLiteral("10.0.0.9"));
    // The section does not exist, so the address falls back to "0". Reading does not keep the
    // value from before.
    c.readFromIni(ini, QStringLiteral("leer"));
    EXPECT_EQ(c.IPString, QStringLiteral("0"));
}

// A UE9 record of version 1 holds no address: the base address names the box.
TEST_F(LabJackTest, UE9RecordVersion1TakesTheBaseAddress)
{
    TLJBox& a = neu("TLabJack_UE9");
    a.BasisAdresse = 5;
    a.CurrentPortVersion = 1;
    QBuffer puffer;
    puffer.open(QIODevice::ReadWrite);
    {
        TWriter w(puffer);
        // The qualified call writes only the part of the base class, without the address that the
        // driver's own writeToStream would add.
        a.TIOInterface::writeToStream(w);
        // A marker behind the record. If the reader took an address that is not there, it would
        // swallow this string and the last check would fail.
        w.WriteString(QStringLiteral("next record"));
    }
    puffer.seek(0);
    TLJBox& b = neu("TLabJack_UE9");
    TReader r(puffer);
    b.readFromStream(r);
    EXPECT_EQ(b.IPString, QStringLiteral("5"));
    EXPECT_EQ(r.ReadString(), QStringLiteral("next record"));
}

TEST_F(LabJackTest, DialogRows)
{
    const struct {
        const char* klasse;
        int timerZeilen;
        bool offset;
    } faelle[] = {{"TLabJack_UE9", 0, false}, {"TLabJack_UE9_Timer_Counter", 6, false},
                  {"TLabJack_U3", 2, true},   {"TLabJack_U6", 4, true}};
    for (const auto& f : faelle) {
        TLJBox& b = neu(f.klasse);
        usbtest::Dialog d(b);
        const QStringList namen = d.namen();
        EXPECT_TRUE(namen.contains(QStringLiteral("Adresse (->LJControlPanel)"))) << f.klasse;
        EXPECT_EQ(namen.contains(QStringLiteral("Pin offset")), f.offset) << f.klasse;
        EXPECT_EQ(namen.filter(QRegularExpression(QStringLiteral("^Timer \\d$"))).size(), f.timerZeilen) << f.klasse;
        EXPECT_EQ(namen.contains(QStringLiteral("Counter 0 enabled")), f.timerZeilen > 0) << f.klasse;
        if (auto* e = d.zeile<TEditProp>(QStringLiteral("Adresse (->LJControlPanel)")))
            e->SetText(QStringLiteral("192.168.0.2"));
        // Closing with true accepts the dialog, and only then is the text expected in IPString.
        d.schliessen(true);
        EXPECT_EQ(b.IPString, QStringLiteral("192.168.0.2")) << f.klasse;
    }
}

// The pin dialog of a U3 flexible line: the mode makes it a digital output.
TEST_F(LabJackTest, U3PinDialogMakesAnOutput)
{
    TLJBox& b = neu("TLabJack_U3");
    TScriptedPropDialog dlg;
    SetDefaultDlg(&dlg);
    // Runs in place of the user. It finds the row by its name and picks entry 1, and the returned
    // 1 accepts the dialog. The cast relies on that row being a combo box.
    dlg.Script = [](TScriptedPropDialog& d) {
        for (auto& row : d.PropScrollBox().PropList)
            if (row->Name == QStringLiteral("Flexible mode"))
                static_cast<TComboProp&>(*row).SetItemIndex(1);
        return 1;
    };
    TPin& p = pin("FIO5");
    b.PinConfigClick(&p);
    EXPECT_EQ(p.Options[ljoModus], ljmDigOut);
    EXPECT_EQ(p.Direction, pdOutput);
    EXPECT_EQ(p.PinType, ptDigital);
    // The pin's direction has changed, so the lists are built anew before the outputs are counted.
    b.getPinListe();
    EXPECT_GE(b.OutputAnz, 1);
}

// A TLabJack_U12 on the stand-in library, on a clock the test moves.
class LabJackU12Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub().reset();
        LabJackU12Bibliothek().unload();
        LabJackU12Bibliothek().setPath(QStringLiteral(TESSEL_STANDIN_LABJACKU12));
        treiber.reset(static_cast<TLabJack_U12*>(TreiberKlassen().Create(QStringLiteral("TLabJack_U12"))));
    }
    void TearDown() override
    {
        treiber->SimStop();
        treiber.reset();
        SetDefaultDlg(nullptr);
        LabJackU12Bibliothek().unload();
        LabJackU12Bibliothek().setPath(QString());
    }
    TLabJack_U12& t() { return *treiber; }
    TPin& pin(const char* kurz) { return ljPin(t(), kurz); }
    void setze(const char* kurz, long double v) { ljSetze(t(), kurz, v); }
    void starten()
    {
        t().SimStart();
        hub().clearCalls();
    }
    // One exchange: the gate has passed.
    void austausch()
    {
        // 101 and not 100: the gate opens only when more than 100 ms have passed.
        uhr.clock.advanceMs(101);
        t().MachEsJetzt();
    }
    QStringList aufrufe(const char* e) { return hub().callsOf(QString::fromLatin1(e)); }

    platform::ScopedFakeClock uhr;
    usbtest::Warnungen warnungen;
    std::unique_ptr<TLabJack_U12> treiber;
};

TEST_F(LabJackU12Test, PinsAndIdentity)
{
    EXPECT_EQ(t().OutputAnz, 44);
    EXPECT_EQ(t().InputAnz(), 29);
    EXPECT_EQ(t().Praefix(), QStringLiteral("LJ"));
    EXPECT_EQ(t().GetHelpContext(), 18820);
    // The even input holds the settings of its pair, so only AI0 can be adjusted and AI1 cannot.
    EXPECT_TRUE(pin("AI0").Einstellbar);
    EXPECT_FALSE(pin("AI1").Einstellbar);
    EXPECT_EQ(t().PortListe[TLabJack_U12::Counter]->ClassName(), QStringLiteral("TLabJack_U12_Counter"));
}

// The gate is tested on both sides of its limit, first counted from the start and then from the
// last exchange. One exchange is four calls: the outputs, then three samples of four channels
// each, 0 to 3, 4 to 7 and 8 to 11.
TEST_F(LabJackU12Test, AtMostOneExchangeEvery100ms)
{
    starten();
    uhr.clock.advanceMs(100);
    t().MachEsJetzt();
    EXPECT_TRUE(hub().calls().isEmpty()) << "100 ms after the start";
    uhr.clock.advanceMs(1);
    t().MachEsJetzt();
    const QStringList c = hub().calls();
    ASSERT_EQ(c.size(), 4);
    EXPECT_TRUE(c[0].startsWith(QStringLiteral("AOUpdate(")));
    EXPECT_TRUE(c[1].contains(QStringLiteral("ch=0/1/2/3,g=0/0/0/0")));
    EXPECT_TRUE(c[2].contains(QStringLiteral("ch=4/5/6/7,g=0/0/0/0")));
    EXPECT_TRUE(c[3].contains(QStringLiteral("ch=8/9/10/11,g=1/1/1/1")));
    hub().clearCalls();
    uhr.clock.advanceMs(100);
    t().MachEsJetzt();
    EXPECT_TRUE(hub().calls().isEmpty());
}

// AOUpdate(id,demo,trisD,trisIO,stateD,stateIO,update,reset,ao0,ao1).
TEST_F(LabJackU12Test, OutputUpdateMasksAndReset)
{
    t().BasisAdresse = 3;
    starten();
    austausch();
    EXPECT_EQ(aufrufe("AOUpdate"), QStringList{QStringLiteral("AOUpdate(3,0,0,0,0,0,1,0,0,0)")})
        << "unwired direction pins: every line an input; an unwired reset resets nothing";
    const struct {
        long double reset;
        int erwartet;
    } faelle[] = {{2.4L, 1}, {2.5L, 0}, {0.0L, 1}, {5.0L, 0}};
    for (const auto& f : faelle) {
        setze("/RES", f.reset);
        hub().clearCalls();
        austausch();
        // Split at the commas, part 0 is "AOUpdate(3", so part 7 is the reset argument.
        EXPECT_EQ(aufrufe("AOUpdate").value(0).split(u',').value(7).toInt(), f.erwartet) << double(f.reset);
    }
    setze("/RES", 5.0L);
    // A direction pin below 2.5 V makes its line an output, which sets its bit: DD15 at 1 V gives
    // 32768, DD0 at 5 V gives nothing, and DIO1 at 0 V gives 2.
    setze("DIO1", 0.0L);
    setze("DD15", 1.0L);
    setze("DD0", 5.0L);
    // Taken by port, since a search by short name would stop at the first port that has it.
    TPin& io3 = *t().PortListe[TLabJack_U12::IOOut]->PinListe[3];
    io3.angeschlossen = true;
    io3.SetStatus(5.0L);
    // DO2 sets bit 2 of the D states, which is 4, and IO3 sets bit 3 of the IO states, which is 8.
    setze("DO2", 2.6L);
    setze("AO0", 2.5L);
    // Above the output range, so 5 must go out.
    setze("AO1", 7.0L);
    // Bits 2 and 15, so DI2 and DI15 read 5 V and DI0 reads 0. The 0x9 for the IO lines sets IO0
    // and IO3 in the same way.
    hub().setResult(QStringLiteral("AOUpdate.stateD"), 0x8004);
    hub().setResult(QStringLiteral("AOUpdate.stateIO"), 0x9);
    // Larger than a signed 32-bit number can hold, so the count must be handled as unsigned or
    // wider.
    hub().setResult(QStringLiteral("AOUpdate.count"), 4000000000LL);
    hub().clearCalls();
    austausch();
    EXPECT_EQ(aufrufe("AOUpdate"), QStringList{QStringLiteral("AOUpdate(3,0,32768,2,4,8,1,0,2.5,5)")});
    EXPECT_EQ(pin("CNT").GetStatus(), 4000000000.0L);
    EXPECT_EQ(pin("DI2").GetStatus(), 5.0L);
    EXPECT_EQ(pin("DI15").GetStatus(), 5.0L);
    EXPECT_EQ(pin("DI0").GetStatus(), 0.0L);
    for (int i = 0; i < 4; ++i) {
        const QString kurz = QStringLiteral("IO%1").arg(i);
        for (auto& p : t().PortListe[TLabJack_U12::IOIn]->PinListe)
            if (p->KurzName == kurz)
                EXPECT_EQ(p->GetStatus(), (0x9 >> i) & 1 ? 5.0L : 0.0L) << i;
    }
}

// Entry 2 of the range gives AI2 ±5 V, while AI3 keeps its own 10 V. The pairs lie on the channels
// 8 to 11, so AI2 and AI3 share channel 9, the second place of the third sample, where the gain 2
// appears.
TEST_F(LabJackU12Test, DifferentialPairShowsThePairVoltage)
{
    TScriptedPropDialog dlg;
    SetDefaultDlg(&dlg);
    dlg.Script = [](TScriptedPropDialog& d) {
        for (auto& row : d.PropScrollBox().PropList)
            if (row->Name == QStringLiteral("Modus"))
                static_cast<TComboProp&>(*row).SetItemIndex(1);
            else if (row->Name == QStringLiteral("Bereich"))
                static_cast<TComboProp&>(*row).SetItemIndex(2);
        return 1;
    };
    t().PinConfigClick(&pin("AI2"));
    EXPECT_EQ(pin("AI2").HighValue, 5.0L);
    EXPECT_EQ(pin("AI2").LowValue, -5.0L);
    EXPECT_EQ(pin("AI3").HighValue, 10.0L);
    hub().setData(QStringLiteral("AISample.0"), "1.5");
    // Single-ended values that must not show up: both pins of the pair take the -1.25 of channel
    // 9. AI0 stays single-ended and shows its own 1.5.
    hub().setData(QStringLiteral("AISample.2"), "3");
    hub().setData(QStringLiteral("AISample.3"), "4");
    hub().setData(QStringLiteral("AISample.9"), "-1.25");
    starten();
    austausch();
    EXPECT_TRUE(aufrufe("AISample").value(2).contains(QStringLiteral("g=1/2/1/1")));
    EXPECT_EQ(pin("AI0").GetStatus(), 1.5L);
    EXPECT_EQ(pin("AI2").GetStatus(), -1.25L);
    EXPECT_EQ(pin("AI3").GetStatus(), -1.25L);
}

TEST_F(LabJackU12Test, FailedCallsKeepTheInputsAndAreReportedOnce)
{
    // The first exchange succeeds and puts known values on the pins. The new ones scripted after
    // it belong to failing calls and must not arrive.
    hub().setData(QStringLiteral("AISample.1"), "2");
    hub().setResult(QStringLiteral("AOUpdate.count"), 12);
    starten();
    austausch();
    EXPECT_EQ(pin("AI1").GetStatus(), 2.0L);
    EXPECT_EQ(pin("CNT").GetStatus(), 12.0L);
    hub().setData(QStringLiteral("AISample.1"), "4");
    hub().setResult(QStringLiteral("AOUpdate.count"), 13);
    hub().setResult(QStringLiteral("AISample"), 2);
    hub().setResult(QStringLiteral("AOUpdate"), 2);
    austausch();
    austausch();
    EXPECT_EQ(pin("AI1").GetStatus(), 2.0L);
    EXPECT_EQ(pin("CNT").GetStatus(), 12.0L);
    // Two exchanges with failing calls, to outputs and to inputs, give a single warning between
    // them.
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("LabJack U12 | ")));
    EXPECT_TRUE(t().LibFehler);
}

TEST_F(LabJackU12Test, MissingLibraryIsReportedAtStartAndCallsNothing)
{
    LabJackU12Bibliothek().unload();
    LabJackU12Bibliothek().setPath(QStringLiteral("/nonexistent/libljacklm.so"));
    t().SimStart();
    // The exchange still passes the gate, but it makes no call and adds no warning to the one from
    // the start.
    austausch();
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(hub().calls().isEmpty());
}

TEST_F(LabJackU12Test, LoadingKeepsOddInputsFixed)
{
    // Puts the pins out of order on purpose, so that the record holds states the driver does not
    // allow. Loading must put them right: odd inputs are not adjustable, and each low limit is the
    // negative of the high one, so 2 V on AI2 gives -2 V.
    pin("AI1").Einstellbar = true;
    pin("AI1").LowValue = 0;
    pin("AI2").HighValue = 2.0L;
    QBuffer puffer;
    puffer.open(QIODevice::ReadWrite);
    {
        TWriter w(puffer);
        t().writeToStream(w);
    }
    puffer.seek(0);
    TReader r(puffer);
    t().readFromStream(r);
    for (int i = 0; i < 8; ++i) {
        const TPin& p = pin(qPrintable(QStringLiteral("AI%1").arg(i)));
        EXPECT_EQ(p.Einstellbar, i % 2 == 0) << i;
        EXPECT_EQ(p.LowValue, -p.HighValue) << i;
    }
    EXPECT_EQ(pin("AI2").LowValue, -2.0L);
}

TEST_F(LabJackU12Test, IniDeviceIsTheLocalIdInHex)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("hw.ini")));
    // Read as hexadecimal, "0010" is 16. Written back it must have four digits again.
    ini.writeString(QStringLiteral("D"), QStringLiteral("Device"), QStringLiteral("0010"));
    t().readFromIni(ini, QStringLiteral("D"));
    EXPECT_EQ(t().BasisAdresse, 16);
    t().writeToIni(ini, QStringLiteral("E"));
    EXPECT_EQ(ini.readString(QStringLiteral("E"), QStringLiteral("Device"), QString()), QStringLiteral("0010"));
}

TEST_F(LabJackU12Test, DialogLocalId)
{
    {
        usbtest::Dialog d(t());
        d.zeile<TEditProp>(QStringLiteral("Local ID (LJControlPanel)"))->SetText(QStringLiteral("7"));
        d.schliessen(true);
    }
    EXPECT_EQ(t().BasisAdresse, 7);
    {
        usbtest::Dialog d(t());
        d.zeile<TEditProp>(QStringLiteral("Local ID (LJControlPanel)"))->SetText(QStringLiteral("x1"));
        d.schliessen(true);
    }
    EXPECT_EQ(t().BasisAdresse, 7) << "a text that is no number keeps the old ID";
    EXPECT_EQ(warnungen.liste.size(), 1);
}

} // namespace
