/*
 * Runs the time and date components against a clock the test sets, so that exact outputs can be
 * compared. The clock is set before Start and a pass carries it to the pins, where pin 0 holds the
 * text and the numbers follow from pin 1. A date component cut down to four outputs has no text,
 * and its numbers move up to begin at pin 0.
 */
#include "components/system/systemzeit.h"

#include "tests/components/logic/schaltkreis_testhelper.h"
#include "core/timetext.h"

#include <gtest/gtest.h>

namespace {

long double sysWert(const TIOBauteil& b, int i) { return b.A_Pin.at(size_t(i))->Value; }

} // namespace

TEST(SystemZeit, TimeOutputsTheSplitTimeOfDayAndItsText)
{
    SkSprache de;
    Schaltkreis s;
    auto& t = s.Neu<TBTSysTime>();
    t.ErsetzeAusgangsnamen();
    EXPECT_EQ(t.A_Pin[0]->Text, QStringLiteral("$"));
    EXPECT_EQ(t.A_Pin[4]->Text, QStringLiteral("ms"));
    s.uhr.clock.setLocalTime(2026, 3, 4, 13, 5, 7, 250);
    s.Start();
    s.Pass();
    EXPECT_EQ(sysWert(t, 1), 13);
    EXPECT_EQ(sysWert(t, 2), 5);
    EXPECT_EQ(sysWert(t, 3), 7);
    EXPECT_EQ(sysWert(t, 4), 250);
    EXPECT_EQ(t.A_Pin[0]->StringValue(), UhrzeitText(13, 5, 7));
    EXPECT_TRUE(t.HintText().endsWith(QStringLiteral("\r") + UhrzeitText(13, 5, 7)));

    // The text follows the next second; the milliseconds follow every pass.
    s.uhr.clock.advanceMs(760);
    s.Pass();
    EXPECT_EQ(sysWert(t, 3), 8);
    EXPECT_EQ(sysWert(t, 4), 10);
    EXPECT_EQ(t.A_Pin[0]->StringValue(), UhrzeitText(13, 5, 8));
}

TEST(SystemZeit, DayOfWeekCountsFromSunday)
{
    struct Fall {
        int tag;
        int dow;
    };
    // 1 March 2026 is a Sunday, 7 March a Saturday.
    for (const Fall f : {Fall{1, 1}, Fall{2, 2}, Fall{7, 7}}) {
        Schaltkreis s;
        auto& d = s.Neu<TBTSysDate>();
        // The last millisecond of the day: rounding the time up would show as the next date.
        s.uhr.clock.setLocalTime(2026, 3, f.tag, 23, 59, 59, 999);
        s.Start();
        s.Pass();
        EXPECT_EQ(sysWert(d, 1), 2026) << f.tag;
        EXPECT_EQ(sysWert(d, 2), 3) << f.tag;
        EXPECT_EQ(sysWert(d, 3), f.tag) << f.tag;
        EXPECT_EQ(sysWert(d, 4), f.dow) << f.tag;
        EXPECT_EQ(d.A_Pin[0]->StringValue(), DatumText(2026, 3, f.tag)) << f.tag;
    }
}

TEST(SystemZeit, FourOutputRecordHasNoTextOutput)
{
    SkSprache de;
    TBTSysDate vier;
    vier.SetAusgangsAnz(4);
    TBTSysDate d;
    ASSERT_TRUE(SkLese(d, SkSchreibe(vier)));
    ASSERT_EQ(d.AusgangsAnz(), 4);
    const QStringList namen{"Y", "M", "D", "DOW"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.A_Pin[size_t(i)]->Text, namen[i]);

    Schaltkreis s;
    auto& dd = s.Neu<TBTSysDate>();
    dd.SetAusgangsAnz(4);
    dd.ErsetzeAusgangsnamen();
    s.uhr.clock.setLocalTime(2026, 3, 7, 8, 0, 0);
    s.Start();
    s.Pass();
    // The year sits on pin 0 here, where five outputs would have the text, and the day of the week
    // on pin 3.
    EXPECT_EQ(sysWert(dd, 0), 2026);
    EXPECT_EQ(sysWert(dd, 3), 7);
    EXPECT_TRUE(dd.sNeu.isEmpty());

    TBTSysTime drei; // neither four nor five outputs: refused
    drei.SetAusgangsAnz(3);
    TBTSysTime t;
    EXPECT_ANY_THROW(SkLese(t, SkSchreibe(drei)));
}
