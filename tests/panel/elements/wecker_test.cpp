/*
 * Alarm time and weekday of a TSchaltUhr are set through web values, ini settings and stream
 * records, and each route has to refuse values outside the valid range. Refused web values and
 * settings leave the alarm as it was, while a damaged record throws EReadError. The time is
 * compared through AlarmSekunde as seconds since midnight; WTag is 0 for daily or 1 to 7 for a
 * weekday, with 2 as Monday. The remaining tests cover the reset callback, the language of the
 * weekday texts and the painted face, the last under a fake clock.
 */
#include "panel/elements/wecker.h"

#include "base/hotkey.h"
#include "elements_testsupport.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "platform/inifile.h"
#include "uhren_testhelper.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

namespace {

int weckerSekunde(const TSchaltUhr& w) { return w.AlarmSekunde(); }

TEST(Wecker, WebValuesSetOnePartEachAndOnlyValidOnes)
{
    TSchaltUhr w;
    ASSERT_TRUE(w.SetAlarmZeit(6, 30, 15));
    // One clock runs through all rows, so each row gives the state after its value and the order
    // matters. From 06:30:15, H7 gives 27015 s, M0 gives 25215 s and S59 gives 25259 s. The
    // refused rows repeat that last state, and the final D0 shows that valid values are still
    // accepted after them.
    const std::tuple<const char*, int, int> faelle[] = {
        {"H7", 7 * 3600 + 30 * 60 + 15, 0},
        {"D3", 7 * 3600 + 30 * 60 + 15, 3},
        {"M0", 7 * 3600 + 15, 3},
        {"S59", 7 * 3600 + 59, 3},
        {"H24", 7 * 3600 + 59, 3},
        {"M60", 7 * 3600 + 59, 3},
        {"S-1", 7 * 3600 + 59, 3},
        {"D8", 7 * 3600 + 59, 3},
        {"Hx", 7 * 3600 + 59, 3},
        {"X5", 7 * 3600 + 59, 3},
        {"", 7 * 3600 + 59, 3},
        {"D0", 7 * 3600 + 59, 0},
    };
    for (const auto& [wert, sekunde, tag] : faelle) {
        w.OnWebSubmit(QString::fromLatin1(wert));
        EXPECT_EQ(weckerSekunde(w), sekunde) << wert;
        EXPECT_EQ(w.WTag, tag) << wert;
    }
    w.RunTimeEditable = false;
    // H1 would be accepted with the flag on, so only RunTimeEditable can be what stops it.
    w.OnWebSubmit(QStringLiteral("H1"));
    EXPECT_EQ(weckerSekunde(w), 7 * 3600 + 59) << "nothing is taken unless editable at run time";
}

TEST(Wecker, WebPageSelectsTheAlarmAndOnlyWhenEditable)
{
    TSchaltUhr w;
    w.SetAlarmZeit(7, 5, 0);
    w.WTag = 2;
    QStringList seite;
    w.GetDetailedContent(seite);
    // contains() on a string list compares whole entries, so the missing space before "selected"
    // and the minute 5 without a leading zero are part of what is expected.
    EXPECT_TRUE(seite.contains(QStringLiteral("<option VALUE=\"H7\"selected>7")));
    EXPECT_TRUE(seite.contains(QStringLiteral("<option VALUE=\"H8\">8")));
    EXPECT_TRUE(seite.contains(QStringLiteral("<option VALUE=\"M5\"selected>5")));
    EXPECT_TRUE(seite.contains(QStringLiteral("<option VALUE=\"D2\"selected>Montag")));
    EXPECT_TRUE(seite.contains(QStringLiteral("<option VALUE=\"D0\">Täglich")));
    w.RunTimeEditable = false;
    seite.clear();
    w.GetDetailedContent(seite);
    // Joining the lines finds "<select" inside a longer entry, which contains() on the list itself
    // would miss.
    EXPECT_FALSE(seite.join(QString()).contains(QLatin1String("<select")));
}

// The record as written by a file of the given version, with the alarm's raw double.
QByteArray weckerRecord(TSchaltUhr& w, uint8_t Version, double Alarm, int32_t Tag)
{
    return ElRecord([&](TWriter& wr) {
        if (Version <= 2) { // the element part of those files: stacking place and transparency only
            wr.WriteInteger(0);
            wr.WriteBoolean(false);
        } else {
            // The qualified call writes the base class part only. An unqualified call would write
            // the clock's own fields as well, and they follow by hand below.
            w.TFP_Element::WriteToStream(wr);
        }
        const int16_t groesse[2] = {qToLittleEndian<int16_t>(128), qToLittleEndian<int16_t>(48)};
        wr.Write(groesse, 4);
        const int32_t farben[3] = {0, 0xC0C0C0, 128};
        wr.Write(farben, 12);
        uint64_t bits;
        // Copying the raw bits lets the byte order be fixed on an integer and carries NaN and
        // infinity into the record unchanged.
        std::memcpy(&bits, &Alarm, 8);
        bits = qToLittleEndian(bits);
        wr.Write(&bits, 8);
        // Version 1 records end after the alarm; the weekday follows from version 2 on.
        if (Version > 1)
            wr.WriteInteger(Tag);
    });
}

TEST(Wecker, RecordsAreByteIdenticalOldOnesHaveNoWeekdayDamagedOnesAreRefused)
{
    TSchaltUhr w;
    w.SetAlarmZeit(8, 0, 0);
    w.WTag = 6;
    w.AlarmFarbe = qRgb(1, 2, 3);
    const QByteArray rec = ElRecord([&](TWriter& wr) { w.WriteToStream(wr); });
    TSchaltUhr neu;
    ASSERT_TRUE(ElRead(rec, [&](TReader& r) { neu.ReadFromStream(r, 47); }));
    EXPECT_EQ(neu.WTag, 6);
    EXPECT_EQ(neu.AlarmFarbe, qRgb(1, 2, 3));
    EXPECT_EQ(ElRecord([&](TWriter& wr) { neu.WriteToStream(wr); }), rec);
    FuzzKorpusAblegen("uhren", QByteArray("\x01\x2f", 2) + rec);
    FuzzKorpusAblegen("uhren", QByteArray("\x01\x01", 2) + weckerRecord(w, 1, 0.25, 0));

    TSchaltUhr alt;
    // Starts with a weekday other than 0, so the check below proves that reading a version 1
    // record resets it to daily. The alarm is a fraction of a day: 0.25 is 06:00, or 21600 s.
    alt.WTag = 4;
    ASSERT_TRUE(ElRead(weckerRecord(w, 1, 0.25, 0), [&](TReader& r) { alt.ReadFromStream(r, 1); }));
    EXPECT_EQ(alt.WTag, 0);
    EXPECT_EQ(alt.AlarmSekunde(), 6 * 3600);

    // Each row has one fault: 0.5 is a plain noon beside a weekday just outside 0 to 7, and NaN
    // and infinity come with the valid weekday 0.
    const std::tuple<double, int32_t> kaputt[] = {{0.5, 8}, {0.5, -1}, {std::nan(""), 0}, {HUGE_VAL, 0}};
    for (const auto& [alarm, tag] : kaputt) {
        TSchaltUhr x;
        EXPECT_THROW(ElRead(weckerRecord(w, 47, alarm, tag), [&](TReader& r) { x.ReadFromStream(r, 47); }), EReadError)
            << alarm << " " << tag;
    }
}

TEST(Wecker, SettingsKeepTheAlarmAndRefuseWhatNoClockShows)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("x.est")));
    TSchaltUhr w;
    w.Bezeichner = QStringLiteral("Ti1");
    w.SetAlarmZeit(23, 59, 58);
    w.WTag = 7;
    // With true, the call only answers whether settings exist, so it is false until SaveSetting
    // has run.
    EXPECT_FALSE(w.LoadSetting(ini, QStringLiteral("FP"), true));
    w.SaveSetting(ini, QStringLiteral("FP"));
    EXPECT_TRUE(w.LoadSetting(ini, QStringLiteral("FP"), true));
    TSchaltUhr neu;
    neu.Bezeichner = w.Bezeichner;
    ASSERT_TRUE(neu.LoadSetting(ini, QStringLiteral("FP"), false));
    // 23:59:58 is two seconds short of the 86400 of a full day.
    EXPECT_EQ(neu.AlarmSekunde(), 86398);
    EXPECT_EQ(neu.WTag, 7);
    // Each case saves a valid set into a file of its own and then overwrites one key, so that key
    // alone causes the refusal. Day is tried on both sides of its range.
    for (const auto& [key, wert] : {std::pair{"Hour", 24}, {"Minute", 60}, {"Second", 99}, {"Day", 8}, {"Day", -1}}) {
        QTemporaryDir d2;
        platform::IniFile f(d2.filePath(QStringLiteral("y.est")));
        w.SaveSetting(f, QStringLiteral("FP"));
        f.writeInteger(QStringLiteral("FP.Ti1"), QString::fromLatin1(key), wert);
        EXPECT_FALSE(neu.LoadSetting(f, QStringLiteral("FP"), false)) << key << wert;
        EXPECT_EQ(neu.AlarmSekunde(), 86398) << "the alarm keeps its time";
        EXPECT_EQ(neu.WTag, 7);
    }
}

TEST(Wecker, ResetHotkeyAndWeekdayTexts)
{
    TSchaltUhr w;
    int resets = 0;
    w.OnReset = [&](TSchaltUhr* s) {
        EXPECT_EQ(s, &w);
        ++resets;
    };
    // With Action 1 the press fires OnReset and the release adds nothing; with Action 0 the same
    // key does nothing. The count therefore ends at 1.
    THotkey& h = *w.HotKeyList[4];
    h.TheKey = 'R';
    h.Action = 1;
    w.HotKeyPressed('R', {});
    w.HotKeyReleased('R', {});
    h.Action = 0;
    w.HotKeyPressed('R', {});
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(w.HotKeyList.size(), 5u);
    EXPECT_EQ(TSchaltUhr::GetTagS(8), QString());
    EXPECT_EQ(TSchaltUhr::GetTagS(3), QStringLiteral("Di"));
    // Stays in force until the end of the test. w was created before it and englisch after it,
    // which is what the last two checks compare.
    ElSprache en(1);
    TSchaltUhr englisch;
    EXPECT_EQ(englisch.TagStrings.first(), QStringLiteral("Daily"));
    EXPECT_EQ(w.TagStrings.first(), QStringLiteral("Täglich")) << "the choices keep the language of creation";
}

TEST(Wecker, FaceShowsTheWeekdayOnlyWhenOneIsSet)
{
    // With the time held still, the two pictures can differ only through the weekday.
    platform::ScopedFakeClock uhr;
    UhrBerlin(uhr.clock, 2026, 1, uhrtag::Mittwoch, 9, 0, 0);
    TSchaltUhr w;
    w.SetAlarmZeit(7, 0, 0);
    const QImage ohne = ElBild(w, qRgb(255, 255, 255));
    w.WTag = 2;
    const QImage mit = ElBild(w, qRgb(255, 255, 255));
    // Only the lower line's left part differs: the alarm time keeps its place.
    const int x1 = w.Rand() + w.height() / 6 + 2 + int(std::lrint(1.7 * ((w.height() - 2 * w.Rand() - 4) / 2)));
    // x1 is worked out from the border and the height, so the dividing line follows the element's
    // size. Left of it the lower halves must differ; right of it the pictures must match over the
    // full height.
    EXPECT_NE(ohne.copy(0, w.height() / 2, x1, w.height() / 2), mit.copy(0, w.height() / 2, x1, w.height() / 2));
    EXPECT_EQ(ohne.copy(x1, 0, w.width() - x1, w.height()), mit.copy(x1, 0, w.width() - x1, w.height()));
}

} // namespace
