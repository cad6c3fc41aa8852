/*
 * Checks the TME8254 counter driver on the three card types whose libraries it can use. A test
 * picks card type and mode, starts a run and loads the counter by a high and then a low step on
 * the load pin; the recorded write call and the count read back are compared. The other tests
 * cover failing reads, the stored record and a missing library.
 */
#include "drivers/daq/me8254.h"

#include "tests/drivers/daq/meilhaus_testhelper.h"

#include <cmath>

using standin::hub;

namespace {

class Me8254Test : public metest::MeTest {
protected:
    TME8254& zaehler(TMEBoardType typ, TCounterMode modus)
    {
        auto& t = neu<TME8254>("TME8254");
        t.BoardType = typ;
        t.CounterMode = modus;
        t.CounterNo = 2;
        t.SetBasisAdresse();
        return t;
    }
    void laden(long double wert)
    {
        // The value is set first, then the load pin is high for one step and low for the next. The
        // falling edge triggers the write, so both steps are needed. The pin stays low afterwards,
        // and the next call raises it again.
        setze(QStringLiteral("I"), wert);
        setze(QStringLiteral("|LD"), 5.0L);
        schritt();
        setze(QStringLiteral("|LD"), 0.0L);
        schritt();
    }
};

TEST_F(Me8254Test, StartValuesAreLimitedAndRoundedHalfToEven)
{
    // Values are limited to 0 to 65535 and NaN becomes 0. Ties go to the even neighbour, 12.5 to
    // 12 but 13.5 to 14, whereas 65534.6 simply rounds up to 65535.
    const struct {
        long double ein;
        int aus;
    } faelle[] = {{70000.0L, 65535}, {-3.0L, 0}, {12.5L, 12}, {13.5L, 14}, {std::nanl(""), 0}, {65534.6L, 65535}};
    zaehler(ME8100, cmSym);
    start();
    for (const auto& f : faelle) {
        hub().clearCalls();
        laden(f.ein);
        EXPECT_EQ(aufrufe(QStringLiteral("me8100CntWrite")),
                  QStringList({QStringLiteral("me8100CntWrite(0,2,0x3,%1)").arg(f.aus)}))
            << double(f.ein);
        EXPECT_EQ(lies(QStringLiteral("Z")), f.aus) << "the counter reads what was loaded";
    }
}

TEST_F(Me8254Test, ModeValuesAndSourceByCardType)
{
    // A null start entry means that this card type makes no source call. The same mode is written
    // as 0x3 on two types and as 0x50104 on the ME4600.
    const struct {
        TMEBoardType typ;
        const char* start;
        const char* schreiben;
    } faelle[] = {
        {ME1400, "me1400CntInitSrc(0,2,2)", "me1400CntWrite(0,2,0x3,7)"},
        {ME4600, nullptr, "me4000CntWrite(0,2,0x50104,7)"},
        {ME8100, nullptr, "me8100CntWrite(0,2,0x3,7)"},
    };
    for (const auto& f : faelle) {
        auto& t = zaehler(f.typ, cmSym);
        t.CounterSource = cs10MHZ;
        start(false);
        EXPECT_EQ(aufrufe(QStringLiteral("me1400CntInitSrc")),
                  f.start ? QStringList{QString::fromLatin1(f.start)} : QStringList()) << f.typ;
        hub().clearCalls();
        laden(7);
        // Looks for the write among all calls, because the steps also read the counter.
        EXPECT_TRUE(aufrufe().contains(QString::fromLatin1(f.schreiben))) << aufrufe().join(' ').toStdString();
        stop();
    }
}

// A load pin low from the start loads nothing until it has been high and falls again; a failed
// read keeps the count and is counted.
TEST_F(Me8254Test, LoadNeedsAFallingEdgeAndFailedReadsKeepTheCount)
{
    auto& t = zaehler(ME4600, cmNulldurchgang);
    start();
    // The load pin has not been high yet, so two steps with a value waiting must not write it.
    setze(QStringLiteral("I"), 100);
    schritt();
    schritt();
    EXPECT_TRUE(aufrufe(QStringLiteral("me4000CntWrite")).isEmpty());
    laden(100);
    EXPECT_EQ(aufrufe(QStringLiteral("me4000CntWrite")).size(), 1);
    EXPECT_EQ(lies(QStringLiteral("Z")), 100.0L);
    // The read now returns error 3. Both failing steps are counted, but the run reports them once
    // and the pin keeps 100.
    hub().setResult(QStringLiteral("me4000CntRead"), 3);
    schritt();
    uhr.clock.advanceMs(TIOInterface::WiederholMs); // the frame's pause after a failed call
    schritt();
    EXPECT_EQ(lies(QStringLiteral("Z")), 100.0L);
    EXPECT_EQ(t.Lauf.Anzahl, 2);
    EXPECT_EQ(t.Lauf.Code, 3);
    EXPECT_EQ(warnungen.liste.size(), 1);
}

TEST_F(Me8254Test, RecordKeepsSettingsAndRefusesBadCounter)
{
    auto& t = zaehler(ME8100, cmHardware);
    t.CounterSource = csPREVIOUS;
    // 29 is the highest counter number that reading accepts; 30 is refused below.
    t.CounterNo = 29;
    std::unique_ptr<TIOInterface> kopie(TreiberKlassen().Create(QStringLiteral("TME8254")));
    lesen(*kopie, record());
    auto& k = static_cast<TME8254&>(*kopie);
    EXPECT_EQ(k.BoardType, ME8100);
    EXPECT_EQ(k.CounterNo, 29);
    EXPECT_EQ(k.CounterMode, cmHardware);
    EXPECT_EQ(k.CounterSource, csPREVIOUS);
    t.CounterNo = 30;
    EXPECT_THROW(lesen(*kopie, record()), EReadError);
}

TEST_F(Me8254Test, MissingCounterLibraryReportedAtStartOnly)
{
    metest::alleAuf(QStringLiteral("/nonexistent/libme1400.so"));
    TIOInterface& t = zaehler(ME1400, cmSym);
    EXPECT_EQ(t.DoKonfigDlg(), 2) << "no dialog object here; the library is not asked for";
    EXPECT_TRUE(warnungen.liste.isEmpty());
    start();
    // The whole load sequence runs without a bound library and must add neither a second message
    // nor a call.
    laden(5);
    EXPECT_EQ(warnungen.liste.size(), 1);
    EXPECT_TRUE(warnungen.liste.value(0).startsWith(QStringLiteral("Meilhaus 8254")));
    EXPECT_TRUE(hub().calls().isEmpty());
}

} // namespace
