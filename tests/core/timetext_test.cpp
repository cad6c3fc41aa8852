/*
 * Checks how seconds, dates and durations are turned into text. Times and dates are given as a day
 * number plus seconds from the start of that day, while durations are plain seconds. The fixture
 * holds language 0 for each test, and the one test that switches language does so through the same
 * object.
 */
#include "core/timetext.h"

#include "tests/support/sprachwahl.h"

#include <gtest/gtest.h>

namespace {

// Texts follow the program's language (the tests run with the C locale, which speaks none).
class TimeTextTest : public ::testing::Test {
protected:
    TestSprache sprache{0};
};

// Days are counted from 30 December 1899.
constexpr double timeTextTestDay = 45000; // 15 March 2023

TEST_F(TimeTextTest, TimeOfDayWithMilliseconds)
{
    EXPECT_EQ(SecondsToTimeText(false, timeTextTestDay, 3661.5), QStringLiteral("01:01:01,500"));
    // With true, trailing zeros of the milliseconds go, and the comma too if nothing is left: 500
    // becomes 5, and a whole 59 has no fraction.
    EXPECT_EQ(SecondsToTimeText(true, timeTextTestDay, 3661.5), QStringLiteral("01:01:01,5"));
    EXPECT_EQ(SecondsToTimeText(false, timeTextTestDay, 0), QStringLiteral("00:00:00,000"));
    EXPECT_EQ(SecondsToTimeText(true, timeTextTestDay, 59), QStringLiteral("00:00:59"));
    EXPECT_EQ(SecondsToTimeText(true, timeTextTestDay, 12.25), QStringLiteral("00:00:12,25"));
    EXPECT_EQ(SecondsToTimeText(false, timeTextTestDay, 90000), QStringLiteral("01:00:00,000")); // next day
    EXPECT_EQ(SecondsToTimeText(false, timeTextTestDay, -1), QString());
}

TEST_F(TimeTextTest, MillisecondsRoundingToAWholeSecondCarry)
{
    // 59.9996 s is 59999.6 ms, which rounds to 60000 and so must carry into the minutes.
    EXPECT_EQ(SecondsToTimeText(false, timeTextTestDay, 59.9996), QStringLiteral("00:01:00,000"));
    EXPECT_EQ(SecondsToTimeText(true, timeTextTestDay, 3599.9999), QStringLiteral("01:00:00"));
    EXPECT_EQ(SecondsToTimeText(false, timeTextTestDay, 86399.9999), QStringLiteral("00:00:00,000")); // 23 wraps
}

TEST_F(TimeTextTest, DateOfDayPlusSeconds)
{
    EXPECT_EQ(SecondsToDateText(timeTextTestDay, 0), QStringLiteral("15.03.2023"));
    EXPECT_EQ(SecondsToDateText(timeTextTestDay, 86400 * 2 + 5), QStringLiteral("17.03.2023"));
    EXPECT_EQ(SecondsToDateText(timeTextTestDay, -0.5), QString());
}

TEST_F(TimeTextTest, DatesAndTimesInEachLanguage)
{
    // Day 14 cannot be a month, so a swapped order would show.
    const struct {
        uint8_t sprache;
        const char* datum;
        const char* tag; // timeTextTestDay
    } faelle[] = {{0, "14.12.2026", "15.03.2023"}, {1, "14/12/2026", "15/03/2023"}, {2, "14/12/2026", "15/03/2023"}};
    for (const auto& f : faelle) {
        sprache.Setze(f.sprache);
        EXPECT_EQ(DatumText(2026, 12, 14), QString::fromLatin1(f.datum)) << int(f.sprache);
        EXPECT_EQ(SecondsToDateText(timeTextTestDay, 0), QString::fromLatin1(f.tag)) << int(f.sprache);
        EXPECT_EQ(UhrzeitText(9, 5, 3), QStringLiteral("09:05:03")) << int(f.sprache);
    }
}

// 90061 is 86400 + 3600 + 60 + 1, one of each unit. 9.9996 rounds to 10 but keeps its three
// decimals, as the input was not whole.
TEST_F(TimeTextTest, Durations)
{
    const struct {
        double x;
        const char* expected;
    } cases[] = {
        {3661.5, "1h 01:01.500"},
        {0, "0"},
        {5, "5"},
        {65, "1:05"},
        {3600, "1h 00"},
        {90061, "1d 1h 01:01"},
        {86400, "1d 00"},
        {-65.25, "-1:05.250"},
        {-0.5, "-0.500"},
        {9.9996, "10.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecondsToDurationText(c.x), QString::fromUtf8(c.expected)) << c.x;
}

TEST_F(TimeTextTest, TimeStampObject)
{
    const TTimeStampObject now;
    EXPECT_GT(now.aDate, 45000);
    // The time is a fraction of a day, so it stays below 1.
    EXPECT_GE(now.aTime, 0);
    EXPECT_LT(now.aTime, 1);
    TTimeStampObject other(1, 0.5);
    other.assign(now);
    EXPECT_EQ(other.aDate, now.aDate);
    EXPECT_EQ(other.aTime, now.aTime);
}

} // namespace
