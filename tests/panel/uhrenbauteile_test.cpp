/*
 * Checks stopwatch, alarm clock and time switch components in a simulated circuit, where the tests
 * move the clock by hand instead of waiting. The fixture puts a component into the circuit and
 * sets up its element on a shown front panel; a test then wires its inputs, starts the run, lets
 * simulated time pass and reads the output pins. Components and wiring come before the start of
 * the run. Tests about exact moments set the clock in Berlin local time, and some of them call the
 * alarm's check directly, so that no pass falls in between.
 */
#include "panel/uhrenbauteile.h"

#include "../components/logic/schaltkreis_testhelper.h"
#include "base/hotkey.h"
#include "core/biboseiten.h"
#include "panel/bedienbauteil.h"
#include "panel/elements/schaltuhren.h"
#include "panel/elements/stopuhr.h"
#include "tests/panel/elements/uhren_testhelper.h"
#include "panel/elements/wecker.h"
#include "panel_testsupport.h"
#include "platform/inifile.h"
#include "tests/support/sprachwahl.h"

#include <QTemporaryDir>

namespace {

using namespace uhrtag;

class Uhren : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterUhrenBauteile(); }

    Uhren()
    {
        flaeche.resize(900, 700);
        flaeche.show();
        // Tests start from this moment unless they set their own: an alarm for 12:00:05 is five
        // seconds away. The weekday constants stand in the place of the day of the month, so
        // Mittwoch + 1 is the following day.
        UhrBerlin(s.uhr.clock, 2026, 1, Montag, 12, 0, 0);
    }
    template <class T, class... A> T& Neu(A&&... a)
    {
        T& b = s.Neu<T>(std::forward<A>(a)...);
        FrontElementEinrichten(b, flaeche);
        flaeche.SetEditing(false);
        return b;
    }
    // A whole second of passes every 10 ms, with the clock passes that fall due.
    void sekunde(int n = 1) { s.Laufe(1000 * n, 100); }
    // Elapsed time in seconds, from the numeric output; three seconds read as 3.0.
    long double T(const TBTStopUhr& b) const { return b.A_Pin[0]->Value; }
    // The alarm clock's check at a local time of 2026.
    void pruefen(TBTSchaltUhr& b, int monat, int tag, int h, int m, int sek)
    {
        // Clock first, then one check with no pass between them, so the alarm sees exactly this
        // moment.
        UhrBerlin(s.uhr.clock, 2026, monat, tag, h, m, sek);
        b.Pruefen();
    }
    bool Q(const TIOBauteil& b) const { return Schaltkreis::Pegel(b, 0); }

    // Built in this order and destroyed in reverse: the circuit goes before the surface, and the
    // globals go last.
    PanelGlobals globals;
    TDesign flaeche;
    Schaltkreis s;
};

TEST_F(Uhren, FourComponentsOnTheClocksPageBoundToTheirElements)
{
    EXPECT_EQ(BiboSeitenKlassen(QStringLiteral("uhren.bib")),
              (QStringList{"TBTStopUhr", "TBTSchaltUhr", "TBTWochenSchaltuhr", "TBTTagesSchaltuhr"}));
    auto& stopp = Neu<TBTStopUhr>();
    auto& wecker = Neu<TBTSchaltUhr>();
    // One class serves both time switches; the kind looked up by class name decides whether it
    // runs by week or by day.
    auto& woche = Neu<TBTZeitSchaltuhr>(ZeitSchaltuhrArt("TBTWochenSchaltuhr"));
    auto& tag = Neu<TBTZeitSchaltuhr>(ZeitSchaltuhrArt("TBTTagesSchaltuhr"));
    ASSERT_NE(stopp.StopUhr(), nullptr);
    ASSERT_NE(wecker.Wecker(), nullptr);
    ASSERT_NE(woche.Schaltuhr(), nullptr);
    EXPECT_TRUE(woche.Schaltuhr()->Woche());
    EXPECT_FALSE(tag.Schaltuhr()->Woche());
    EXPECT_EQ(tag.Schaltuhr()->KlassenName(), QStringLiteral("TTagesSchaltuhr"));
    EXPECT_TRUE(stopp.StopUhr()->OnStart && stopp.StopUhr()->OnStop && stopp.StopUhr()->OnReset);
    EXPECT_TRUE(bool(wecker.Wecker()->OnReset));
    EXPECT_TRUE(wecker.WillsteTakt && woche.WillsteTakt && !stopp.WillsteTakt);
    // Inputs marked with "|" act when their level falls, as the stopwatch test below shows. "T"
    // carries the time as a number, "$T" the same time as text.
    EXPECT_EQ(stopp.E_Pin[2]->Text.str(), QStringLiteral("|RST"));
    EXPECT_EQ(stopp.A_Pin[1]->Text.str(), QStringLiteral("$T"));
    EXPECT_EQ(stopp.A_Pin[0]->Text.str(), QStringLiteral("T"));
}

TEST_F(Uhren, NamesAreTheSameInEveryLanguage)
{
    // Settings and retained state are filed under the name, so it must not follow the language.
    TestSprache sprache(0);
    // The loop variable hides the fixture's circuit s. Components are built after the language is
    // set, so a prefix taken from a translated text at construction would show up here.
    for (uint8_t s : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        sprache.Setze(s);
        EXPECT_EQ(TBTStopUhr().Praefix, QStringLiteral("Stp"));
        EXPECT_EQ(TBTSchaltUhr().Praefix, QStringLiteral("Ti"));
        EXPECT_EQ(TBTZeitSchaltuhr(ZeitSchaltuhrArt("TBTWochenSchaltuhr")).Praefix, QStringLiteral("WTi"));
        EXPECT_EQ(TBTZeitSchaltuhr(ZeitSchaltuhrArt("TBTTagesSchaltuhr")).Praefix, QStringLiteral("DTi"));
    }
}

TEST_F(Uhren, StopwatchStartStopResetFromTheInputsAndTheElement)
{
    auto& q = s.Quelle(3);
    auto& b = Neu<TBTStopUhr>();
    for (int i = 0; i < 3; ++i)
        Schaltkreis::Verbinde(q, i, b, i);
    // An input can only fall from true, so the three levels rest at true before the run starts.
    for (int i = 0; i < 3; ++i)
        q.Setze(i, true);
    s.Start();
    TStopUhr& u = *b.StopUhr();
    sekunde();
    q.Setze(0, false); // "|RUN" falls
    s.Laufe(10, 100);
    EXPECT_TRUE(u.Running);
    q.Setze(0, true);
    s.Laufe(1500, 100);
    EXPECT_GT(T(b), 1.4L);
    EXPECT_LT(T(b), 1.6L);
    // 1500 + 1490 + 10 ms make exactly 3000 ms from the pass that started the watch to the pass
    // that stops it, which is why the test can ask for 3.0 without a tolerance.
    s.Laufe(1490, 100);
    q.Setze(1, false); // "|STP" falls 3 s after the start
    s.Laufe(10, 100);
    EXPECT_FALSE(u.Running);
    EXPECT_EQ(T(b), 3.0L);
    EXPECT_EQ(b.A_Pin[1]->StringValue(), QStringLiteral("00:00:03:000"));
    q.Setze(1, true);

    // A second start continues from the stopped time; "|RST" while running stops at 0.
    s.Laufe(1000, 100);
    u.OnStart(&u); // the element's menu or hotkey acts like the input
    s.Laufe(2000, 100);
    // 3 s kept plus 2 s more; the tolerance is just over one 10 ms pass.
    EXPECT_NEAR(double(T(b)), 5.0, 0.011);
    q.Setze(2, false);
    s.Laufe(10, 100);
    EXPECT_FALSE(u.Running);
    EXPECT_EQ(T(b), 0.0L);
    EXPECT_EQ(b.A_Pin[1]->StringValue(), QStringLiteral("00:00:00:000"));
    EXPECT_EQ(u.TimeString, QStringLiteral("00:00:00:000"));
}

TEST_F(Uhren, StopwatchStopsItselfAtNinetyNineHours)
{
    auto& b = Neu<TBTStopUhr>();
    s.Start();
    TStopUhr& u = *b.StopUhr();
    b.OnStart();
    // Jumps to 20 ms before the limit without running the passes between. The next 10 ms leave the
    // watch 10 ms short and still running; 20 ms more take it 10 ms past the limit.
    s.uhr.clock.advanceMs(99LL * 3'600'000 - 20);
    s.Laufe(10, 100);
    EXPECT_TRUE(u.Running);
    s.Laufe(20, 100);
    EXPECT_FALSE(u.Running);
    EXPECT_EQ(u.TimeString.left(2), QStringLiteral("99"));
}

TEST_F(Uhren, StopwatchAndAlarmKeepTheirStateBetweenRuns)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("p_Default.set")));
    auto& stopp = Neu<TBTStopUhr>();
    auto& wecker = Neu<TBTSchaltUhr>();
    // The fixture's clock stands at 12:00:00, so the 10 s run below passes this alarm halfway.
    wecker.Wecker()->SetAlarmZeit(12, 0, 5);
    s.Start();
    stopp.OnStart();
    s.Laufe(10'000, 100);
    EXPECT_TRUE(Q(wecker));
    // The end of a run: the retained state is written before the components stop.
    stopp.SaveStandby(ini, QStringLiteral("Main"));
    wecker.SaveStandby(ini, QStringLiteral("Main"));
    s.Stop();
    EXPECT_TRUE(ini.readBool(QStringLiteral("Main.Stp1"), QStringLiteral("Running"), false));
    // Ten seconds are stored as 100,000,000, that is in units of 100 ns.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Main.Stp1"), QStringLiteral("TimeL"), 0), 10 * 10'000'000);

    s.uhr.clock.advanceMs(5000); // the pause between runs is not counted
    s.Start();
    // A new run begins with the output off; the triggered state returns only with LoadStandby, so
    // loading has to follow the start.
    EXPECT_FALSE(Q(wecker));
    stopp.LoadStandby(ini, QStringLiteral("Main"), false);
    wecker.LoadStandby(ini, QStringLiteral("Main"), false);
    EXPECT_TRUE(Q(wecker));
    EXPECT_TRUE(stopp.StopUhr()->Running);
    EXPECT_EQ(T(stopp), 10.0L);
    s.Laufe(1000, 100);
    EXPECT_NEAR(double(T(stopp)), 11.0, 0.011);

    // A damaged file's negative time counts as none.
    ini.writeInteger(QStringLiteral("Main.Stp1"), QStringLiteral("TimeH"), -1);
    // TimeL still holds the ten seconds saved above, yet the result must be 0.
    stopp.LoadStandby(ini, QStringLiteral("Main"), false);
    EXPECT_EQ(T(stopp), 0.0L);
}

TEST_F(Uhren, AlarmFiresOnceItsMomentHasComeAndHolds)
{
    auto& q = s.Quelle(1);
    auto& b = Neu<TBTSchaltUhr>();
    Schaltkreis::Verbinde(q, 0, b, 0);
    q.Setze(0, true);
    b.Wecker()->SetAlarmZeit(8, 0, 0);
    // The half second keeps the checks off the whole seconds: 07:59:59.5 is too early and
    // 08:00:00.5 already late, so an alarm that waited for an equal time would miss 08:00:00.
    UhrBerlin(s.uhr.clock, 2026, 1, Mittwoch, 7, 59, 58, 500);
    s.Start();
    s.Laufe(1000, 100);
    EXPECT_FALSE(Q(b));
    s.Laufe(1000, 100); // the check at 08:00:00.5
    EXPECT_TRUE(Q(b));
    s.Laufe(5000, 100);
    EXPECT_TRUE(Q(b)) << "held until a reset";
    EXPECT_TRUE(b.Triggered);
    q.Setze(0, false); // "|RST" falls
    s.Laufe(10, 100);
    EXPECT_FALSE(Q(b));
    EXPECT_FALSE(b.Triggered);
    EXPECT_EQ(b.HintText().section(QLatin1Char('\r'), -1), QStringLiteral("08:00:00"));
    // WTag 0 means no particular weekday and 2 is Monday, so the hint gains a day only now.
    b.Wecker()->WTag = 2;
    EXPECT_EQ(b.HintText().section(QLatin1Char('\r'), -1), QStringLiteral("Mo. 08:00:00"));
}

// The check's cases as pairs of checks: reset at the first moment, check at the second.
TEST_F(Uhren, AlarmComparesMomentsNotTimesOfDay)
{
    auto& b = Neu<TBTSchaltUhr>();
    s.Start();
    struct Fall {
        int hA, mA, sA, wtag;
        int monat1, tag1, h1, m1, s1;
        int monat2, tag2, h2, m2, s2;
        // When this is above 0, the second moment's columns are not used; the clock moves on from
        // the first moment instead.
        int vorHinzu; // milliseconds added after the first check (autumn's second hour)
        bool feuert;
        const char* was;
    };
    // Comparing times of day alone would fail at the first row: 23:59:59 is already greater than
    // 00:00:30, so the alarm would seem to have passed before the reset.
    const Fall faelle[] = {
        {0, 0, 30, 0, 1, Mittwoch, 23, 59, 59, 1, Mittwoch + 1, 0, 0, 31, 0, true, "across midnight"},
        {23, 0, 0, 0, 1, Mittwoch, 22, 59, 59, 1, Mittwoch, 23, 0, 0, 0, true, "at the alarm's second"},
        {8, 0, 0, 0, 1, Mittwoch, 9, 0, 0, 1, Mittwoch, 9, 0, 1, 0, false, "passed before the reset"},
        {10, 0, 0, 0, 1, Mittwoch, 9, 0, 0, 1, Mittwoch, 7, 0, 0, 0, false, "clock set back"},
        {2, 30, 0, 0, 3, 29, 1, 59, 59, 3, 29, 3, 0, 0, 0, true, "spring: the skipped hour at the jump"},
        {8, 0, 0, 0, 10, 25, 2, 59, 59, 10, 25, 2, 59, 59, 1000, false, "autumn: 02:59:59 CEST to 02:00:00 CET"},
        {2, 30, 0, 0, 10, 25, 2, 40, 0, 10, 25, 2, 40, 0, 3'600'000, false, "autumn: the repeated hour fires once"},
        {8, 0, 0, 3, 1, Montag, 7, 0, 0, 1, Montag + 1, 0, 0, 0, 0, false, "weekday: not at its day's first check"},
        {8, 0, 0, 3, 1, Montag + 1, 7, 59, 59, 1, Montag + 1, 8, 0, 0, 0, true, "weekday: at its time"},
        {8, 0, 0, 4, 1, Montag + 1, 7, 59, 59, 1, Montag + 1, 8, 0, 0, 0, false, "another weekday"},
    };
    for (const Fall& f : faelle) {
        b.Wecker()->SetAlarmZeit(f.hA, f.mA, f.sA);
        b.Wecker()->WTag = f.wtag;
        UhrBerlin(s.uhr.clock, 2026, f.monat1, f.tag1, f.h1, f.m1, f.s1);
        // Takes the current clock as the starting moment and clears an output that the previous
        // case left on.
        b.Reset();
        if (f.vorHinzu > 0) {
            s.uhr.clock.advanceMs(f.vorHinzu);
        } else {
            pruefen(b, f.monat2, f.tag2, f.h2, f.m2, f.s2);
        }
        if (f.vorHinzu == 1000) {
            b.Pruefen();
            // Shows that the added second really crossed the change: the local hour is 2 again,
            // not 3.
            EXPECT_EQ(platform::localTime().hour, 2) << f.was;
        } else if (f.vorHinzu > 0) {
            b.Pruefen();
        }
        EXPECT_EQ(Q(b), f.feuert) << f.was;
    }
}

TEST_F(Uhren, AutumnAndSpringRunsOfTheAlarmOncePerSecond)
{
    auto& b = Neu<TBTSchaltUhr>();
    b.Wecker()->SetAlarmZeit(8, 0, 0);
    UhrBerlin(s.uhr.clock, 2026, 10, 25, 1, 59, 58);
    // 02:59:58 occurs twice on this day, so the clock is set an hour earlier and moved on, which
    // lands in the first, summer time pass.
    s.uhr.clock.advanceMs(3'600'000); // 02:59:58 CEST
    s.Start();
    s.Laufe(4000, 100);
    EXPECT_FALSE(Q(b)) << "an 08:00 alarm stays quiet at the autumn change";
    b.Wecker()->SetAlarmZeit(2, 30, 0);
    UhrBerlin(s.uhr.clock, 2026, 3, 29, 1, 59, 58);
    // The clock has just gone back from October to March, so the alarm needs a new starting
    // moment.
    b.Reset();
    s.Laufe(1000, 100);
    EXPECT_FALSE(Q(b));
    s.Laufe(1000, 100); // 03:00:00 CEST
    EXPECT_TRUE(Q(b)) << "a 02:30 alarm on the spring day fires at 03:00";
}

TEST_F(Uhren, TimeSwitchOutputsItsStateOncePerSecond)
{
    auto& b = Neu<TBTZeitSchaltuhr>(ZeitSchaltuhrArt("TBTTagesSchaltuhr"));
    TZeitSchaltuhr& u = *b.Schaltuhr();
    TSchaltZeit ein, aus;
    ein.H = 8;
    ein.Einschalten = true;
    aus.H = 8;
    aus.S = 2;
    u.Schaltzeiten = {ein, aus};
    // Before 08:00 the entry in force is the previous day's last one, off at 08:00:02, so the run
    // starts with the output off.
    UhrBerlin(s.uhr.clock, 2026, 1, Mittwoch, 7, 59, 59, 10);
    s.Start();
    EXPECT_FALSE(Q(b)) << "the state the last entry left";
    // Four seconds cover both entries: on at about 08:00:00 and off at about 08:00:02, which gives
    // two edges.
    const std::vector<double> flanken = s.Flanken(b, 0, 4000, 100);
    ASSERT_EQ(flanken.size(), 2u);
    EXPECT_GE(flanken[1] - flanken[0], 1000.0) << "at most one change a second";
    EXPECT_FALSE(Q(b));
    s.Stop();
    // With a single entry, the last one in force is "on" at whatever time the run starts.
    u.Schaltzeiten = {ein};
    s.Start();
    EXPECT_TRUE(Q(b)) << "the state is taken anew at the start of a run";
}

} // namespace
