#include "drivers/daq/ulfunktion.h"

#include "base/format.h"
#include "base/propdialog.h"
#include "drivers/daq/cbw32.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "tests/drivers/daq/cbw_testhelper.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using standin::hub;

namespace {

// Adds the driver, the fake clock and the trigger helpers to the shared fixture. The helpers work
// on the driver made last, so neu() has to run before any of the others.
class ULTest : public cbwtest::CbwBoxTest {
protected:
    // The function type decides which pins exist, so it is set before SetConfig and before a test
    // looks up a pin by its short name.
    TULInterface& neu(TULFunctionType typ = ftFlashLED)
    {
        TULInterface& t = box<TULInterface>("TULInterface");
        t.FunctionPort->setFunctionType(typ);
        t.SetConfig();
        return t;
    }
    // The cast is unchecked and relies on neu() having put a TULInterface into treiber.
    TULInterface& t() { return static_cast<TULInterface&>(*treiber); }
    // One step of the fake clock, then the driver's step.
    void takt(int64_t ms = 1)
    {
        // The clock moves first, so the driver's step already sees the new time.
        uhr.clock.advanceMs(ms);
        schritt();
    }
    // A falling clock edge after a rise: one call.
    void ausloesen()
    {
        // Takes two steps, so 2 ms of fake time pass by default, and the clock pin is left low.
        // The call happens in the second step.
        setze("|clk", 5.0L);
        takt();
        setze("|clk", 0.0L);
        takt();
    }
    // A background scan of channels 0 and 1 at 1000 sets per second, range code 1, started by a
    // clock edge; the stand-in writes `jeAbfrage` samples per status query.
    void hintergrundScan(int anzahl, int jeAbfrage)
    {
        // The count is in samples over both channels, not in sets: 200 samples give 100 lines. The
        // pins are set after the start and before the trigger, and the scan is running or already
        // over when this returns.
        neu(ftAInScan);
        gestartet();
        hub().setResult(QStringLiteral("cbAInScan.jeAbfrage"), jeAbfrage);
        setze("chh", 1);
        setze("cnt", anzahl);
        setze("rate", 1000);
        setze("gain", 1);
        setze("opt", cbw::Background);
        ausloesen();
    }
    QString text(const char* kurz) { return treiber->getStringInput(ein(QString::fromLatin1(kurz))); }
    // Picks the recorded lines that begin with FEHLER. The scan tests expect none and print the
    // lines if there are some.
    QStringList fehlerAufrufe()
    {
        QStringList r;
        for (const QString& c : hub().calls())
            if (c.startsWith(QStringLiteral("FEHLER")))
                r << c;
        return r;
    }
    // What the stand-in's raw sample i reads at range code 1 (+/-10 V on 12 bits).
    static QString wert(int64_t i)
    {
        // Sample 0 has raw value 100 and reads about -9.51 V. Sample 40 gives 4100, which wraps to
        // 4 and reads about -9.98 V. Since 100 and 4096 share the factor 4, the raw values repeat
        // only after 1024 samples, so the samples of the scans below differ from each other.
        const int roh = int((100 + i * 100) % 4096);
        return NumberToText(float(-10.0 + 20.0 * roh / 4095.0));
    }
    platform::ScopedFakeClock uhr;
};

// The control port comes first in PortListe and the function port second. The list of function
// names is indexed by the function type, so its size has to equal ftULAnzahl and each name has to
// stay at its type's position.
TEST_F(ULTest, IdentityAndControlPins)
{
    TULInterface& u = neu();
    EXPECT_EQ(u.Name, QStringLiteral("Redlab Universal Library"));
    EXPECT_EQ(u.Praefix(), QStringLiteral("UL-"));
    EXPECT_EQ(u.BiboName(), u.Name);
    EXPECT_EQ(u.Beschriftung(), u.Name);
    EXPECT_FALSE(u.Veraltet);
    EXPECT_EQ(u.GetHelpContext(), 18832);
    ASSERT_EQ(u.PortListe.size(), 2u);
    EXPECT_EQ(u.PortListe[0]->ClassName(), QStringLiteral("TUL_ControlPort"));
    EXPECT_EQ(u.PortListe[1]->Name, QStringLiteral("UL API function params"));
    EXPECT_EQ(kurzNamen(true), QStringList{"|clk"});
    EXPECT_EQ(kurzNamen(false), QStringList({"bsy", "err", "$err"}));
    EXPECT_EQ(TULInterface::FunktionsListe().size(), int(ftULAnzahl));
    EXPECT_EQ(TULInterface::FunktionsListe()[ftDigitalPort], QStringLiteral("Digital Port"));
}

// The pins of a function: parameters are the driver's outputs, results its inputs, in the
// function's own order.
TEST_F(ULTest, FunctionTypeBuildsItsPins)
{
    // One case pairs a function type with the short names expected after the fixed control pins,
    // which come first on both sides.
    struct Fall {
        TULFunctionType typ;
        QStringList parameter;
        QStringList ergebnisse;
    };
    const Fall faelle[] = {
        {ftAIn, {"chn", "rng"}, {"val"}},
        {ftDBitIn, {"port", "bit"}, {"val"}},
        {ftDBitOut, {"port", "bit", "val"}, {}},
        {ftGetStatus, {"ft"}, {"sta", "cnt", "cdx"}},
        {ftDigitalPort, {"port", "out", "dir", "sb"}, {"in"}},
        {ftPulseOutStart, {"tin", "f", "dc", "pc", "id", "is", "opt"}, {"fo"}},
        {ftTInScan, {"chl", "chh", "gain", "opt"}, {"$D"}},
        {ftAInScan, {"chl", "chh", "cnt", "rate", "gain", "opt"}, {"~D", "$D"}},
    };
    for (const Fall& f : faelle) {
        neu(f.typ);
        EXPECT_EQ(kurzNamen(true), QStringList{"|clk"} + f.parameter) << f.typ;
        EXPECT_EQ(kurzNamen(false), QStringList({"bsy", "err", "$err"}) + f.ergebnisse) << f.typ;
    }
    // The driver is still the one from the last case, ftAInScan. Its six parameters take places 0
    // to 5 in PinListe, so the two results are at 6 and 7.
    auto& port = *t().FunctionPort;
    EXPECT_EQ(port.PinListe[6]->Name, QStringLiteral("Sample Data List"));
    EXPECT_EQ(port.PinListe[6]->DataList, &port.SampleDataList);
    EXPECT_EQ(port.PinListe[7]->Name, QStringLiteral("Stream Data"));
    port.setFunctionType(99); // not in the list
    // An unknown type falls back to ftFlashLED, which has no pins of its own. The eight scan pins
    // must be gone as well.
    EXPECT_EQ(port.FunctionType, ftFlashLED);
    EXPECT_TRUE(port.PinListe.empty());
}

// Follows one trigger from the rising edge, which does nothing, over the falling edge to the idle
// steps, and then repeats it with a failing board. Busy is read as a voltage: above 2.5 is high.
TEST_F(ULTest, OneCallPerFallingClockEdge)
{
    neu(ftAIn);
    gestartet();
    hub().setResult(QStringLiteral("cbAIn.3"), 1234);
    setze("chn", 3);
    setze("rng", 1);
    setze("|clk", 5.0L);
    takt();
    EXPECT_TRUE(aufrufe("cbAIn").isEmpty()) << "a rising clock calls nothing";
    setze("|clk", 0.0L);
    takt();
    EXPECT_EQ(aufrufe("cbAIn"), QStringList{"cbAIn(0,3,1)"});
    EXPECT_EQ(lies("val"), 1234);
    EXPECT_EQ(lies("err"), 0);
    EXPECT_EQ(text("$err"), QStringLiteral("OK"));
    EXPECT_GT(lies("bsy"), 2.5L) << "Busy stays up in the step of the call";
    for (int i = 0; i < 5; ++i)
        takt(); // the clock held low
    EXPECT_EQ(aufrufe("cbAIn").size(), 1);
    EXPECT_EQ(lies("bsy"), 0);

    // A failure: its code and the library's text; the result pin keeps its value.
    hub().setResult(QStringLiteral("cbAIn"), 7);
    // The text is scripted under the error code, so it can only appear if the driver passes the
    // returned 7 on to the library's message entry.
    hub().setData(QStringLiteral("cbGetErrMsg.7"), "Board not responding");
    // The new value differs from the old one so that a pin written despite the failure would show
    // 99 instead of 1234.
    hub().setResult(QStringLiteral("cbAIn.3"), 99);
    ausloesen();
    EXPECT_EQ(aufrufe("cbAIn").size(), 2);
    EXPECT_EQ(lies("err"), 7);
    EXPECT_EQ(text("$err"), QStringLiteral("Board not responding"));
    EXPECT_EQ(lies("val"), 1234);
    // The board's failure is also told once, in its notice, naming the call; the same failure
    // again tells nothing new.
    ASSERT_EQ(warnungen.zustaende.size(), 1) << warnungen.liste.join(u'\n').toStdString();
    EXPECT_TRUE(warnungen.zustaende[0].contains(QStringLiteral("cbAIn"))) << warnungen.zustaende[0].toStdString();
    ausloesen();
    EXPECT_EQ(aufrufe("cbAIn").size(), 3);
    EXPECT_EQ(warnungen.liste.size(), 1) << warnungen.liste.join(u'\n').toStdString();
}

// Parameters are clamped and rounded as the function takes them; results reach their pins.
TEST_F(ULTest, CallsTakeTheirClampedParameters)
{
    // A case lists the pins to set, the scripted answers, the entry to look for, the one call
    // expected from it with its arguments, and the values expected on the result pins.
    struct Fall {
        TULFunctionType typ;
        std::vector<std::pair<const char*, long double>> pins;
        std::vector<std::pair<const char*, long long>> skript;
        const char* eintrag;
        const char* aufruf;
        std::vector<std::pair<const char*, long double>> ergebnisse;
    };
    // The limits show in the expected calls: channel 300 becomes 255, range -4 becomes 0, value
    // 70000 becomes 65535 and a duty of 150 becomes 100. Option 1.6 is rounded to 2. A bit or
    // direction value of 5 becomes 1, while 0 for cbDConfigPort becomes 2. A bit read as 1 shows
    // as 5 on its pin. Voltages and temperatures are scripted in thousandths, so 1500 reads 1.5.
    // The value 4000000000 does not fit a signed 32-bit number and checks that the pin gets it
    // unsigned.
    const Fall faelle[] = {
        {ftFlashLED, {}, {}, "cbFlashLED", "cbFlashLED(0)", {}},
        {ftAOut, {{"chn", 300}, {"rng", -4}, {"val", 70000}}, {}, "cbAOut", "cbAOut(0,255,0,65535)", {}},
        {ftVOut, {{"chn", 1}, {"rng", 2}, {"opt", 3}, {"val", -2.25L}}, {}, "cbVOut", "cbVOut(0,1,2,-2.250,3)", {}},
        {ftVIn, {{"chn", 2}, {"rng", 1}, {"opt", 1.6L}}, {{"cbVIn.2", 1500}}, "cbVIn", "cbVIn(0,2,1,2)", {{"val", 1.5L}}},
        {ftTIn, {{"chn", 4}, {"scl", 0}}, {{"cbTIn.4", 21500}}, "cbTIn", "cbTIn(0,4,0,0)", {{"val", 21.5L}}},
        {ftDConfigBit, {{"port", 1}, {"bit", 3}, {"val", 5}}, {}, "cbDConfigBit", "cbDConfigBit(0,1,3,1)", {}},
        {ftDConfigPort, {{"port", 10}, {"val", 0}}, {}, "cbDConfigPort", "cbDConfigPort(0,10,2)", {}},
        {ftDBitIn, {{"port", 1}, {"bit", 2}}, {{"cbDBitIn.2", 1}}, "cbDBitIn", "cbDBitIn(0,1,2)", {{"val", 5}}},
        {ftDIn32, {{"port", 12}}, {{"cbDIn32.12", 4000000000LL}}, "cbDIn32", "cbDIn32(0,12)", {{"val", 4000000000.0L}}},
        {ftDOut32, {{"port", 12}, {"val", 5e10L}}, {}, "cbDOut32", "cbDOut32(0,12,4294967295)", {}},
        {ftCIn, {{"ctr", 1}}, {{"cbCIn.1", 65535}}, "cbCIn", "cbCIn(0,1)", {{"val", 65535}}},
        {ftCLoad32, {{"ctr", 1}, {"val", 4294967295.0L}}, {}, "cbCLoad32", "cbCLoad32(0,1,4294967295)", {}},
        {ftPulseOutStart,
         {{"tin", 0}, {"f", 1000.5L}, {"dc", 150}, {"pc", 3}, {"id", -1}, {"is", 5}, {"opt", 0}},
         {{"cbPulseOutStart.frequenz", 999}},
         "cbPulseOutStart",
         "cbPulseOutStart(0,0,1000.500,100.000,3,0.000,1,0)",
         {{"fo", 999}}},
        {ftCConfigScan, {{"ctr", 1}, {"mde", 2}, {"dbt", 3}, {"dbm", 4}, {"edg", 5}, {"tks", 6}, {"mch", 7}}, {},
         "cbCConfigScan", "cbCConfigScan(0,1,2,3,4,5,6,7)", {}},
        {ftSetTrigger, {{"tt", 1}, {"lt", 100}, {"ht", 4000}}, {}, "cbSetTrigger", "cbSetTrigger(0,1,100,4000)", {}},
        {ftGetStatus, {{"ft", 1}}, {}, "cbGetStatus", "cbGetStatus(0,1)", {{"sta", 0}}},
    };
    for (const Fall& f : faelle) {
        // Each case starts with an empty record and script, otherwise calls and answers of the
        // previous function would count here too. The script follows the reset for the same
        // reason.
        hub().reset();
        neu(f.typ);
        gestartet();
        for (auto& [k, v] : f.skript)
            hub().setResult(QString::fromLatin1(k), v);
        for (auto& [kurz, v] : f.pins)
            setze(kurz, v);
        ausloesen();
        EXPECT_EQ(aufrufe(f.eintrag), QStringList{QString::fromLatin1(f.aufruf)}) << f.aufruf;
        for (auto& [kurz, v] : f.ergebnisse)
            EXPECT_EQ(lies(kurz), v) << f.aufruf << " " << kurz;
        EXPECT_EQ(text("$err"), QStringLiteral("OK")) << f.aufruf;
        // Stops this driver before the next case makes a new one.
        treiber->SimStop();
    }
}

TEST_F(ULTest, DigitalPortDrivesTheOutputBitsAndReadsAllEight)
{
    neu(ftDigitalPort);
    gestartet();
    // Spreads 0xA5 over bits 8 to 15, lowest bit first: bit 8 reads 1, bit 9 reads 0, bit 10 reads
    // 1.
    for (int b = 8; b < 16; ++b)
        hub().setResult(QStringLiteral("cbDBitIn.%1").arg(b), (0xA5 >> (b - 8)) & 1);
    setze("port", 1);
    setze("sb", 8);
    setze("dir", 0x0F);
    setze("out", 0x05);
    ausloesen();
    // The start bit is 8 and the mask 0x0F marks the first four bits as outputs, so only bits 8 to
    // 11 are written. The value 0x05 gives them 1, 0, 1 and 0.
    EXPECT_EQ(aufrufe("cbDBitOut"), QStringList({"cbDBitOut(0,1,8,1)", "cbDBitOut(0,1,9,0)", "cbDBitOut(0,1,10,1)",
                                                 "cbDBitOut(0,1,11,0)"}));
    QStringList richtungen;
    // Direction 1 is an output and 2 an input: bits 8 to 11 are configured with 1, bits 12 to 15
    // with 2.
    for (int b = 8; b < 16; ++b)
        richtungen << QStringLiteral("cbDConfigBit(0,1,%1,%2)").arg(b).arg(b < 12 ? 1 : 2);
    EXPECT_EQ(aufrufe("cbDConfigBit"), richtungen);
    EXPECT_EQ(aufrufe("cbDBitIn").size(), 8);
    // The bits are read from 8 upward but land on the pin from bit 0 upward, so the result is 0xA5
    // and not 0xA500.
    EXPECT_EQ(lies("in"), 0xA5);
    EXPECT_EQ(text("$err"), QStringLiteral("OK"));

    // The first failure is the call's status; every bit is still tried.
    hub().clearCalls();
    hub().setResult(QStringLiteral("cbDBitOut"), 12);
    ausloesen();
    // The reads after the failed writes succeed, yet they must not replace the 12 with their own
    // status.
    EXPECT_EQ(lies("err"), 12);
    EXPECT_EQ(aufrufe("cbDBitIn").size(), 8);
}

// A high channel below the low one is raised to it, so 5 and 2 scan channel 5 alone. With 6 as the
// high channel two temperatures come back, joined by a semicolon in channel order.
TEST_F(ULTest, TemperatureScanRaisesHighToLow)
{
    neu(ftTInScan);
    gestartet();
    hub().setResult(QStringLiteral("cbTIn.5"), 23250);
    setze("chl", 5);
    setze("chh", 2);
    ausloesen();
    EXPECT_EQ(aufrufe("cbTInScan"), QStringList{"cbTInScan(0,5,5,0,0)"});
    EXPECT_EQ(text("$D"), NumberToText(23.25f));

    hub().setResult(QStringLiteral("cbTIn.6"), -1500);
    setze("chh", 6);
    ausloesen();
    EXPECT_EQ(text("$D"), NumberToText(23.25f) + u';' + NumberToText(-1.5f));
}

// Without the background option the scan is complete within the trigger. Six samples over two
// channels make three lines, and the buffer has already been freed when the pins are read.
TEST_F(ULTest, ForegroundScanFillsTheListInOnePiece)
{
    neu(ftAInScan);
    gestartet();
    setze("chl", 0);
    setze("chh", 1);
    setze("cnt", 6);
    setze("rate", 100);
    setze("gain", 1);
    ausloesen();
    EXPECT_EQ(aufrufe("cbAInScan"), QStringList{"cbAInScan(0,0,1,6,100,1,0)"});
    QStringList* liste = treiber->getListInput(ein(QStringLiteral("~D")));
    ASSERT_NE(liste, nullptr);
    ASSERT_EQ(liste->size(), 3);
    for (int z = 0; z < 3; ++z)
        EXPECT_EQ((*liste)[z], wert(2 * z) + u';' + wert(2 * z + 1));
    EXPECT_EQ(t().FunctionPort->SampleZeiten.size(), 3u) << "a time stamp per line";
    // A stamp above 40000 shows that the time was really filled in and not left at zero.
    EXPECT_GT(t().FunctionPort->SampleZeiten[0].aDate, 40000);
    EXPECT_EQ(aufrufe("cbWinBufFree").size(), 1);
    EXPECT_FALSE(t().FunctionPort->ScanLaeuft());
    EXPECT_EQ(text("$err"), QStringLiteral("OK"));
    EXPECT_TRUE(fehlerAufrufe().isEmpty()) << fehlerAufrufe().join(u'\n').toStdString();
}

// Counts outside what the library can buffer give its status, and nothing is allocated or
// scanned.
TEST_F(ULTest, ScanCountsAreCheckedBeforeAnyBuffer)
{
    // The flag tells whether an allocation is attempted at all: a bad count must be refused before
    // it, while NoMemory can only come from the attempt.
    struct Fall {
        long double anzahl;
        bool alloc;
        int32_t status;
    };
    // 5e9 is beyond 32 bits, and 3e9 fits an unsigned but not a signed 32-bit number; both are bad
    // counts like 0 and -5. The count of 1000 is valid but one above the allocation limit of 999
    // scripted below.
    const Fall faelle[] = {{0, false, cbw::BadCount}, {-5, false, cbw::BadCount}, {5e9L, false, cbw::BadCount},
                           {3e9L, false, cbw::BadCount}, {1000, true, cbw::NoMemory}};
    for (const Fall& f : faelle) {
        hub().reset();
        hub().setResult(QStringLiteral("cbWinBufAlloc.max"), 999);
        neu(ftAInScan);
        gestartet();
        setze("cnt", f.anzahl);
        setze("gain", 1);
        ausloesen();
        EXPECT_EQ(aufrufe("cbWinBufAlloc").size(), f.alloc ? 1 : 0) << double(f.anzahl);
        EXPECT_TRUE(aufrufe("cbAInScan").isEmpty());
        EXPECT_EQ(lies("err"), f.status);
        EXPECT_EQ(text("$err"), QStringLiteral("Stand-in error %1").arg(f.status));
        treiber->SimStop();
    }
}

// The board fills its buffer over time: nothing is converted before it reports the samples,
// the stream shows one set per due sample at the scan rate, and the buffer is taken over and
// freed once the board reports the end.
TEST_F(ULTest, BackgroundScanStreamsAndEndsIdle)
{
    hintergrundScan(200, 4); // two sets per step, one set per millisecond due
    EXPECT_EQ(text("$err"), QStringLiteral("OK"));
    EXPECT_TRUE(t().FunctionPort->ScanLaeuft());
    EXPECT_TRUE(treiber->getListInput(ein(QStringLiteral("~D")))->isEmpty()) << "nothing converted yet";

    QStringList gezeigt;
    // Keeps a line only when it is not empty and differs from the one before, since the pin holds
    // its text until the next set is due.
    for (int i = 0; i < 30; ++i) {
        takt();
        const QString d = text("$D");
        if (!d.isEmpty() && (gezeigt.isEmpty() || gezeigt.last() != d))
            gezeigt << d;
    }
    EXPECT_TRUE(aufrufe("cbWinBufFree").isEmpty()) << "the buffer lives while the board fills it";
    ASSERT_GE(gezeigt.size(), 8);
    // Sets in the board's order, one set per millisecond once the pacing caught up.
    int64_t vorher = -1;
    // Finds the number of a set by comparing its text with the expected text of sets 0 to 99. The
    // numbers only have to rise, so sets may be skipped but not repeated or shown out of order.
    for (const QString& zeile : gezeigt) {
        int64_t satz = -1;
        for (int64_t s = 0; s < 100; ++s)
            if (zeile == wert(2 * s) + u';' + wert(2 * s + 1))
                satz = s;
        ASSERT_GE(satz, 0) << zeile.toStdString();
        EXPECT_GT(satz, vorher);
        vorher = satz;
    }
    // StreamLesen counts samples, so the difference is halved to get sets. Ten steps of 1 ms at
    // 1000 sets per second make ten sets, with one either way allowed.
    const size_t gelesen = t().FunctionPort->StreamLesen;
    for (int i = 0; i < 10; ++i)
        takt();
    const size_t saetze = (t().FunctionPort->StreamLesen - gelesen) / 2;
    EXPECT_GE(saetze, 9u);
    EXPECT_LE(saetze, 11u);

    // At 4 samples per status query the 200 samples need 50 queries. The step limit keeps the test
    // from running forever if the scan does not end.
    for (int i = 0; i < 40 && t().FunctionPort->ScanLaeuft(); ++i)
        takt();
    EXPECT_FALSE(t().FunctionPort->ScanLaeuft());
    // At most 80 ms have passed since the trigger, fewer than the 100 needed to show every set at
    // one per millisecond. The end of the scan therefore cuts the stream off, while the list still
    // receives all 100 lines.
    EXPECT_EQ(text("$D"), QStringLiteral("IDLE"));
    QStringList* liste = treiber->getListInput(ein(QStringLiteral("~D")));
    ASSERT_EQ(liste->size(), 100);
    EXPECT_EQ(liste->last(), wert(198) + u';' + wert(199));
    EXPECT_EQ(aufrufe("cbWinBufFree").size(), 1);
    EXPECT_TRUE(fehlerAufrufe().isEmpty()) << fehlerAufrufe().join(u'\n').toStdString();
    takt();
    EXPECT_EQ(text("$D"), QStringLiteral("IDLE"));
}

// Unplugs the board two steps into a running scan by scripting code 6 for board 0. The scan has to
// end in the very next step, with that code on the error pins and the buffer freed once.
TEST_F(ULTest, BoardLostMidScanEndsTheScanAndSaysSo)
{
    hintergrundScan(100, 2);
    takt();
    takt();
    hub().setResult(QStringLiteral("abgezogen.0"), 6);
    takt();
    EXPECT_FALSE(t().FunctionPort->ScanLaeuft());
    EXPECT_EQ(text("$D"), QStringLiteral("IDLE"));
    EXPECT_EQ(lies("err"), 6);
    EXPECT_EQ(text("$err"), QStringLiteral("Stand-in error 6"));
    EXPECT_TRUE(treiber->getListInput(ein(QStringLiteral("~D")))->isEmpty()) << "no samples from a lost board";
    EXPECT_EQ(aufrufe("cbWinBufFree").size(), 1);
    // Takes the number of buffer reads after the loss; it must not grow in the idle steps that
    // follow.
    const qsizetype gelesen = aufrufe("cbWinBufToArray").size();
    for (int i = 0; i < 3; ++i)
        takt();
    EXPECT_EQ(aufrufe("cbWinBufToArray").size(), gelesen) << "a lost scan's buffer is not read again";
    EXPECT_EQ(lies("err"), 6) << "reported once, not overwritten by the idle steps";
    EXPECT_TRUE(fehlerAufrufe().isEmpty()) << fehlerAufrufe().join(u'\n').toStdString();

    // Plugged in again: the next trigger scans.
    hub().setResult(QStringLiteral("abgezogen.0"), 0);
    // With 100 samples per query the whole scan is ready at one query, so the trigger and a single
    // step are enough for all 50 lines.
    hub().setResult(QStringLiteral("cbAInScan.jeAbfrage"), 100);
    ausloesen();
    takt();
    EXPECT_EQ(treiber->getListInput(ein(QStringLiteral("~D")))->size(), 50);
}

// A board that never reports idle: the stop waits its bound on the clock, frees the buffer and
// says so once.
TEST_F(ULTest, StopWithABoardThatNeverBecomesIdle)
{
    hintergrundScan(100, 2);
    hub().setResult(QStringLiteral("cbGetStatus.haengt"), 1);
    int abfragen = 0;
    // The fake clock does not move while SimStop waits, so the responder advances it by 300 ms at
    // each status query. Without this the wait would not reach its time limit.
    hub().setResponder([&](const QString& call) {
        if (call.startsWith(QStringLiteral("cbGetStatus"))) {
            ++abfragen;
            uhr.clock.advanceMs(300);
        }
    });
    // Drops the calls of the trigger so that the checks below see only those of the stop.
    hub().clearCalls();
    treiber->SimStop();
    EXPECT_EQ(aufrufe("cbStopBackground"), QStringList{"cbStopBackground(0,1)"});
    // Seven queries make 2100 ms and eight 2400 ms, so the wait has to give up after roughly two
    // seconds.
    EXPECT_GE(abfragen, 7);
    EXPECT_LE(abfragen, 8);
    EXPECT_EQ(aufrufe("cbWinBufFree").size(), 1);
    ASSERT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste[0].startsWith(QStringLiteral("Redlab Universal Library | ")));
    treiber->SimStop();
    EXPECT_EQ(warnungen.liste.size(), 1) << "a stopped driver stops nothing again";
    // The responder refers to the local counter and must be removed before the test returns.
    hub().setResponder(nullptr);
}

// Points the binding at a path that does not exist before the driver is made. The dialog and the
// start each add one warning, the driver stays inactive, and a full clock edge then reaches no
// library entry and leaves Busy low.
TEST_F(ULTest, MissingLibraryKeepsTheDriverInactive)
{
    Cbw32Bibliothek().setPath(QStringLiteral("/nonexistent/libcbw.so"));
    neu(ftAIn);
    EXPECT_TRUE(warnungen.liste.isEmpty()) << "creation is quiet";
    EXPECT_EQ(dialog([](TScriptedPropDialog&) { return 1; }), 2);
    EXPECT_EQ(warnungen.liste.size(), 1);
    treiber->SimStart();
    EXPECT_EQ(warnungen.liste.size(), 2);
    EXPECT_FALSE(t().Aktiv);
    setze("|clk", 5.0L);
    takt();
    setze("|clk", 0.0L);
    takt();
    treiber->SimStop();
    EXPECT_TRUE(hub().calls().isEmpty());
    EXPECT_EQ(lies("bsy"), 0);
}

// The position in the function list is the function type itself and the position in the board list
// the board number. Accepting the dialog has to rebuild the pins for the chosen function and give
// the board to both the driver and its function port.
TEST_F(ULTest, DialogChoosesBoardAndFunction)
{
    neu();
    QStringList funktionen;
    const int r = dialog([&](TScriptedPropDialog& d) {
        const QStringList namen = zeilenNamen(d);
        EXPECT_GE(namen.indexOf(QStringLiteral("Gerät (InstaCal Bd#)")), 0);
        EXPECT_EQ(namen.indexOf(QStringLiteral("UL-Funktion")), namen.indexOf(QStringLiteral("Gerät (InstaCal Bd#)")) + 1);
        auto* f = zeile<TComboProp>(d, QStringLiteral("UL-Funktion"));
        funktionen = f->Items();
        EXPECT_EQ(f->Wdth, 285);
        f->SetItemIndex(ftDIn);
        zeile<TComboProp>(d, QStringLiteral("Gerät (InstaCal Bd#)"))->SetItemIndex(4);
        return 1;
    });
    EXPECT_EQ(r, 1);
    ASSERT_EQ(funktionen.size(), int(ftULAnzahl));
    EXPECT_EQ(funktionen[0], QStringLiteral("cbFlashLED"));
    EXPECT_EQ(funktionen[ftAInScan], QStringLiteral("cbAInScan"));
    EXPECT_EQ(t().FunctionPort->FunctionType, ftDIn);
    EXPECT_EQ(kurzNamen(true), QStringList({"|clk", "port"}));
    EXPECT_EQ(t().BasisAdresse, 4);
    EXPECT_EQ(t().FunctionPort->BasisAdresse, 4);
}

// The record keeps the function type only; the pins come back from it. The links file keeps
// the name and the board.
TEST_F(ULTest, StoredFunctionRebuildsItsPins)
{
    // The board is set after neu() has already configured the driver, so SetConfig runs a second
    // time before the copy is made.
    neu(ftGetStatus).BasisAdresse = 3;
    t().SetConfig();
    const auto k = kopie();
    auto& u = static_cast<TULInterface&>(*k);
    EXPECT_EQ(u.FunctionPort->FunctionType, ftGetStatus);
    ASSERT_EQ(u.FunctionPort->PinListe.size(), 4u);
    // For this function the three results come before the parameter, so "ft" is at place 3.
    EXPECT_EQ(u.FunctionPort->PinListe[3]->KurzName, QStringLiteral("ft"));
    // The outputs are the clock and "ft". The six inputs are the three fixed control results plus
    // the status, the count and the index of the function.
    EXPECT_EQ(u.OutputAnz, 2);
    EXPECT_EQ(u.InputAnz(), 6);
    EXPECT_EQ(u.FunctionPort->BasisAdresse, 3);

    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("links.ini")));
    t().writeToIni(ini, QStringLiteral("UL"));
    // The board number is written padded to four places.
    EXPECT_EQ(ini.readString(QStringLiteral("UL"), QStringLiteral("Device"), {}), QStringLiteral("0003"));
    EXPECT_EQ(ini.readString(QStringLiteral("UL"), QStringLiteral("Name"), {}), t().Name);
    u.readFromIni(ini, QStringLiteral("UL"));
    EXPECT_EQ(u.BasisAdresse, 3);
}

} // namespace
