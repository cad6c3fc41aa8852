/*
 * Moves a fake clock through Berlin local time and checks when a weekly and a daily time switch
 * change their output. The timing tests set the clock, let StatusInit work out the state for that
 * moment and then call StatusUeberwachen second by second through the fixture. The other tests
 * send programs through the web form, the settings file and the binary record, where bad input
 * must leave the old program in place or throw. Both switches hang on the same clock, so moving it
 * moves the time for both.
 */
#include "panel/elements/schaltuhren.h"

#include "elements_testsupport.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "panel/elements/rohfeld.h"
#include "platform/inifile.h"
#include "uhren_testhelper.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace uhrtag;

// Day runs from 1 for Sunday to 7 for Saturday, so 2 is Monday and 6 is Friday. Entries of the
// daily switch carry 0, as they have no weekday.
TSchaltZeit suEintrag(int d, int h, int m, int s, bool ein)
{
    TSchaltZeit z;
    z.Day = uint16_t(d);
    z.H = uint16_t(h);
    z.M = uint16_t(m);
    z.S = uint16_t(s);
    z.Einschalten = ein;
    return z;
}

class Schaltuhren : public ::testing::Test {
protected:
    // The lists are assigned directly and nothing sorts them here, so the entries have to be
    // written in time order.
    Schaltuhren()
    {
        woche.Schaltzeiten = {suEintrag(2, 8, 0, 0, true), suEintrag(6, 18, 0, 0, false)};
        tag.Schaltzeiten = {suEintrag(0, 8, 0, 0, true), suEintrag(0, 17, 0, 0, false)};
        woche.Bezeichner = QStringLiteral("WTi1");
        tag.Bezeichner = QStringLiteral("DTi1");
    }
    void um(int t, int h, int m, int s) { UhrBerlin(uhr.clock, 2026, 1, t, h, m, s); }
    // Monitoring once a second for n seconds; the states after each call.
    std::vector<bool> sekunden(TZeitSchaltuhr& u, int n)
    {
        std::vector<bool> s;
        for (int i = 0; i < n; ++i) {
            // The clock moves before the check, so the first state belongs to one second after the
            // start: from 07:59:58 the first reading is 07:59:59.
            uhr.clock.advanceMs(1000);
            u.StatusUeberwachen();
            s.push_back(u.Status);
        }
        return s;
    }

    platform::ScopedFakeClock uhr;
    TWochenSchaltuhr woche;
    TTagesSchaltuhr tag;
};

TEST_F(Schaltuhren, WeeklyStateFromTheProgramAndTheMoment)
{
    // Alarm reads as an index into the program. On Wednesday it points to the pending Friday
    // entry; on Saturday it stays at 1 although both entries have run. Sunday begins a new week:
    // the marks are clear, Alarm is back at 0 and the output is off, as Friday's entry left it.
    const std::tuple<int, int, bool, int, bool, bool> faelle[] = {
        // day, hour, state, Alarm, Monday executed, Friday executed
        {Mittwoch, 12, true, 1, true, false},
        {Samstag, 20, false, 1, true, true},
        {Sonntag, 10, false, 0, false, false},
        {Montag2, 7, false, 0, false, false},
    };
    for (const auto& [t, h, status, alarm, mo, fr] : faelle) {
        um(t, h, 0, 0);
        // Starting from the opposite state shows that StatusInit really sets the output.
        woche.Status = !status;
        woche.StatusInit();
        EXPECT_EQ(woche.Status, status) << t << " " << h;
        EXPECT_EQ(woche.Alarm, alarm) << t << " " << h;
        EXPECT_EQ(woche.Schaltzeiten[0].SchonAusgefuehrt, mo) << t;
        EXPECT_EQ(woche.Schaltzeiten[1].SchonAusgefuehrt, fr) << t;
    }
}

TEST_F(Schaltuhren, DailyOffAfterMidnightOnAtTheFirstCheckAfterEight)
{
    um(Mittwoch, 0, 0, 5);
    tag.StatusInit();
    EXPECT_FALSE(tag.Status);
    EXPECT_EQ(tag.Alarm, 0);
    um(Mittwoch, 7, 59, 58);
    tag.StatusUeberwachen();
    const std::vector<bool> s = sekunden(tag, 3); // 07:59:59, 08:00:00, 08:00:01
    // An entry takes effect at the first check later than its own second: at 08:00:00 the output
    // is still off, at 08:00:01 it is on.
    EXPECT_EQ(s, (std::vector<bool>{false, false, true}));
}

TEST_F(Schaltuhren, OnAndOffInOneSecondEndOn)
{
    tag.Schaltzeiten = {suEintrag(0, 9, 0, 0, true), suEintrag(0, 9, 0, 0, false)};
    // Sorting puts OFF ahead of ON for the same second. Both entries run in the same check, in
    // list order, so ON has the last word.
    SortiereSchaltzeiten(tag.Schaltzeiten);
    um(Mittwoch, 8, 59, 59);
    tag.StatusInit();
    // Forced off, so that the ON seen at 09:00:01 comes from running the entries and not from what
    // StatusInit left.
    tag.Status = false;
    EXPECT_EQ(sekunden(tag, 2), (std::vector<bool>{false, true}));
    EXPECT_TRUE(tag.Schaltzeiten[0].SchonAusgefuehrt && tag.Schaltzeiten[1].SchonAusgefuehrt);
}

TEST_F(Schaltuhren, AnEmptyProgramLeavesTheState)
{
    tag.Schaltzeiten.clear();
    tag.Status = true;
    tag.StatusInit();
    tag.StatusUeberwachen();
    EXPECT_TRUE(tag.Status);
}

// The output over runs across the week's end and both daylight-saving changes, checked once a
// second: it changes only where the program says, and follows the local time afterwards.
TEST_F(Schaltuhren, RunsAcrossMidnightAndTheDaylightSavingChanges)
{
    // Saturday 23:59:58 -> Sunday: a Sunday 00:00:00 ON entry comes in the first second of Sunday.
    woche.Schaltzeiten = {suEintrag(1, 0, 0, 0, true), suEintrag(7, 12, 0, 0, false)};
    um(Samstag, 23, 59, 58);
    woche.StatusInit();
    EXPECT_FALSE(woche.Status);
    EXPECT_EQ(sekunden(woche, 4), (std::vector<bool>{false, false, true, true}));

    // Spring: 01:59:58 -> 03:00:02; a 02:30 ON entry runs at 03:00:00, a 03:00:01 OFF after it.
    tag.Schaltzeiten = {suEintrag(0, 1, 0, 0, false), suEintrag(0, 2, 30, 0, true), suEintrag(0, 3, 0, 1, false)};
    // One second after 01:59:59 the local time is 03:00:00, so no check ever sees 02:30. The entry
    // still runs, because 03:00:00 is later than 02:30.
    UhrBerlin(uhr.clock, 2026, 3, 29, 1, 59, 58);
    tag.StatusInit();
    EXPECT_EQ(sekunden(tag, 4), (std::vector<bool>{false, true, true, false}));

    // Autumn: 02:59:58 CEST -> 02:00:02 CET; ON at 02:30, OFF at 02:59:59. After the change the
    // state is that of 02:00 local time (OFF), and the 02:30 entry runs again in the second hour.
    tag.Schaltzeiten = {suEintrag(0, 2, 30, 0, true), suEintrag(0, 2, 59, 59, false)};
    // 02:59:58 occurs twice in this night. Setting the unambiguous 01:59:58 and adding one real
    // hour reaches the first of the two.
    UhrBerlin(uhr.clock, 2026, 10, 25, 1, 59, 58);
    uhr.clock.advanceMs(3'600'000); // 02:59:58 CEST
    tag.StatusInit();
    EXPECT_TRUE(tag.Status);
    // The readings are 02:59:59 CEST, then 02:00:00 to 02:00:02 CET. At 02:00 the latest entry
    // behind the clock is the OFF of the day before.
    EXPECT_EQ(sekunden(tag, 4), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(platform::localTime().hour, 2);
    EXPECT_FALSE(platform::localTime().dst);
    uhr.clock.advanceMs(30 * 60'000); // 02:30:02 CET
    EXPECT_EQ(sekunden(tag, 1), std::vector<bool>{true});
}

TEST_F(Schaltuhren, WebSubmissionReplacesTheWholeProgramOrNothing)
{
    // The second row has a good first line and hour 24 in its second, so taking over line by line
    // would show. 65543 is 65536 + 7 and would pass as hour 7 if it were cut to 16 bits before the
    // range check. Blanks around a number and empty lines are accepted.
    const std::tuple<TZeitSchaltuhr*, const char*, bool> faelle[] = {
        {&woche, "7;30;00;2;1\r\n", true},
        {&woche, "7;30;00;2;1\r\n24;0;0;3;0\r\n", false},
        {&woche, "7;30;00;0;1", false},
        {&woche, "7;30;00;8;1", false},
        {&woche, "7;30;00;1", false},
        {&woche, "7;x;00;2;1", false},
        {&woche, "7;60;00;2;1", false},
        {&woche, "65543;0;0;2;1", false},
        {&tag, "7; 30 ;00;1\r\n\r\n8;0;0;0", true},
        {&tag, "7;30;00;2;1", false},
    };
    for (const auto& [u, text, genommen] : faelle) {
        const TSchaltzeitListe vorher = u->Schaltzeiten;
        u->OnWebSubmit(QString::fromLatin1(text));
        if (!genommen) {
            ASSERT_EQ(u->Schaltzeiten.size(), vorher.size()) << text;
            EXPECT_EQ(u->Schaltzeiten[0].encoded(), vorher[0].encoded()) << text;
            continue;
        }
        ASSERT_FALSE(u->Schaltzeiten.empty()) << text;
        const TSchaltZeit& z = u->Schaltzeiten[0];
        EXPECT_EQ(z.encoded(), 7 * 3600 + 30 * 60) << text;
        EXPECT_EQ(z.Day, u->Woche() ? 2 : 0);
        EXPECT_TRUE(z.Einschalten);
    }
    ASSERT_EQ(tag.Schaltzeiten.size(), 2u);
    EXPECT_FALSE(tag.Schaltzeiten[1].Einschalten);
    woche.OnWebSubmit(QString());
    EXPECT_TRUE(woche.Schaltzeiten.empty()) << "an empty text clears the program";

    tag.RunTimeEditable = false;
    tag.OnWebSubmit(QString());
    EXPECT_EQ(tag.Schaltzeiten.size(), 2u) << "nothing is taken unless editable at run time";
}

TEST_F(Schaltuhren, WebPageOffersTheFormOnlyWhenEditable)
{
    woche.Schaltzeiten = {suEintrag(2, 7, 30, 0, true)};
    QStringList seite;
    woche.GetDetailedContent(seite);
    EXPECT_TRUE(seite.contains(QStringLiteral("Mo. 07:30:00 einschalten</BR>")));
    EXPECT_TRUE(seite.contains(QStringLiteral("H;M;S;D;STAT</BR>")));
    // The form's text comes in single pieces. The six from the first hour on follow the field
    // order that OnWebSubmit takes, without leading zeros, and end with a carriage return.
    const qsizetype a = seite.indexOf(QStringLiteral("7;"));
    ASSERT_GE(a, 0);
    EXPECT_EQ(seite.mid(a, 6), (QStringList{"7;", "30;", "0;", "2;", "1", "\r"}));
    QStringList tagSeite;
    tag.GetDetailedContent(tagSeite);
    EXPECT_TRUE(tagSeite.contains(QStringLiteral("H;M;S;STAT</BR>")));
    woche.RunTimeEditable = false;
    seite.clear();
    woche.GetDetailedContent(seite);
    EXPECT_FALSE(seite.join(QString()).contains(QLatin1String("<textarea")));
}

TEST_F(Schaltuhren, SettingsKeepTheProgramAndRefuseWhatNoClockShows)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("x.est")));
    woche.SaveSetting(ini, QStringLiteral("FP"));
    tag.SaveSetting(ini, QStringLiteral("FP"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("FP.WTi1"), QStringLiteral("Day2"), 0), 6);
    EXPECT_FALSE(ini.valueExists(QStringLiteral("FP.DTi1"), QStringLiteral("Day1")));
    EXPECT_TRUE(woche.LoadSetting(ini, QStringLiteral("FP"), true));
    EXPECT_TRUE(tag.LoadSetting(ini, QStringLiteral("FP"), true));

    TWochenSchaltuhr neu;
    neu.Bezeichner = woche.Bezeichner;
    // Stored order is kept on loading (no sorting).
    ini.writeInteger(QStringLiteral("FP.WTi1"), QStringLiteral("Day1"), 7);
    // Day1 now holds 7 where 2 was saved, so a Saturday entry stands before the Friday one;
    // sorting would swap them.
    ASSERT_TRUE(neu.LoadSetting(ini, QStringLiteral("FP"), false));
    ASSERT_EQ(neu.Schaltzeiten.size(), 2u);
    EXPECT_EQ(neu.Schaltzeiten[0].Day, 7);
    EXPECT_EQ(neu.Schaltzeiten[1].H, 18);

    const std::tuple<const char*, int> falsch[] = {{"Hour1", 24}, {"Minute2", 60}, {"Second1", -1}, {"Day1", 0}, {"Day2", 8}};
    for (const auto& [key, wert] : falsch) {
        QTemporaryDir d2;
        platform::IniFile f(d2.filePath(QStringLiteral("y.est")));
        woche.SaveSetting(f, QStringLiteral("FP"));
        f.writeInteger(QStringLiteral("FP.WTi1"), QString::fromLatin1(key), wert);
        EXPECT_FALSE(neu.LoadSetting(f, QStringLiteral("FP"), false)) << key;
        // No file in this loop has 7 as Day1, so the 7 in neu comes from the earlier load and
        // shows that nothing of the refused program was taken over.
        EXPECT_EQ(neu.Schaltzeiten[0].Day, 7) << key << ": the program stays";
    }
    ini.writeInteger(QStringLiteral("FP.WTi1"), QStringLiteral("ActionCount"), 10001);
    EXPECT_FALSE(neu.LoadSetting(ini, QStringLiteral("FP"), true));
    EXPECT_FALSE(neu.LoadSetting(ini, QStringLiteral("FP"), false));
    EXPECT_EQ(neu.Schaltzeiten.size(), 2u);
    ini.writeInteger(QStringLiteral("FP.WTi1"), QStringLiteral("ActionCount"), 3);
    EXPECT_FALSE(neu.LoadSetting(ini, QStringLiteral("FP"), true)) << "entry 3 has no keys";
}

TEST_F(Schaltuhren, RecordsAreByteIdenticalAndDamagedOnesRefused)
{
    woche.ZeichenFarbe = qRgb(0x12, 0x34, 0x56);
    woche.Tag = 42;
    woche.resize(150, 60);
    const QByteArray rec = ElRecord([&](TWriter& w) { woche.WriteToStream(w); });
    TWochenSchaltuhr neu;
    ASSERT_TRUE(ElRead(rec, [&](TReader& r) { neu.ReadFromStream(r, 47); }));
    EXPECT_EQ(neu.size(), QSize(150, 60));
    EXPECT_EQ(neu.Tag, 42);
    ASSERT_EQ(neu.Schaltzeiten.size(), 2u);
    EXPECT_EQ(ElRecord([&](TWriter& w) { neu.WriteToStream(w); }), rec);
    FuzzKorpusAblegen("uhren", QByteArray("\x02\x2f", 2) + rec);
    FuzzKorpusAblegen("uhren", QByteArray("\x03\x2f", 2) + ElRecord([&](TWriter& w) { tag.WriteToStream(w); }));

    // A record of the same element with its count and entry bytes as given.
    const auto roh = [&](int32_t n, const char* eintraegeHex) {
        return ElRecord([&](TWriter& w) {
            // The qualified call writes the base-class part alone. The rest is written by hand, so
            // that the count can disagree with the entries behind it.
            woche.TFP_Element::WriteToStream(w);
            RohInt16Schreiben(w, 128);
            RohInt16Schreiben(w, 48);
            RohInt32Schreiben(w, 0);
            RohInt32Schreiben(w, 0);
            w.WriteInteger(0);
            w.WriteInteger(n);
            const QByteArray e = QByteArray::fromHex(eintraegeHex);
            w.Write(e.constData(), int(e.size()));
        });
    };
    // An entry is nine bytes: hour, minute, second and weekday as 16-bit values with the low byte
    // first, then the state. The first entry of the third row is thus Monday 08:00:00 ON; that row
    // announces three entries and brings two. The last two rows hold weekday 8 and hour 0x18,
    // which is 24.
    const std::tuple<int32_t, const char*> kaputt[] = {
        {-1, ""},
        {10001, ""},
        {3, "0800" "0000" "0000" "0200" "01" "1200" "0000" "0000" "0600" "00"},
        {1, "0800" "0000" "0000" "0000" "01"}, // weekday 0 on the weekly switch
        {1, "0800" "0000" "0000" "0800" "01"},
        {1, "1800" "0000" "0000" "0200" "01"},
    };
    for (const auto& [n, hex] : kaputt) {
        TWochenSchaltuhr x;
        EXPECT_THROW(ElRead(roh(n, hex), [&](TReader& r) { x.ReadFromStream(r, 47); }), EReadError) << n << " " << hex;
    }
    TWochenSchaltuhr gut;
    // The same builder with a valid entry reads without error, so the refusals above come from the
    // changed count or bytes.
    EXPECT_TRUE(ElRead(roh(1, "0800" "0000" "0000" "0200" "01"), [&](TReader& r) { gut.ReadFromStream(r, 47); }));
    TTagesSchaltuhr t;
    EXPECT_NO_THROW(ElRead(ElRecord([&](TWriter& w) { tag.WriteToStream(w); }), [&](TReader& r) { t.ReadFromStream(r, 47); }));
    EXPECT_EQ(t.Schaltzeiten.size(), 2u);
}

TEST_F(Schaltuhren, DefaultsOfTheTwoClasses)
{
    EXPECT_EQ(woche.Hint(), QStringLiteral("Wochenschaltuhr"));
    EXPECT_EQ(tag.Hint(), QStringLiteral("Tagesschaltuhr"));
    EXPECT_EQ(woche.size(), QSize(128, 48));
    EXPECT_TRUE(woche.RunTimeEditable);
    EXPECT_EQ(woche.KlassenName(), QStringLiteral("TWochenSchaltuhr"));
    ElSprache en(1);
    TTagesSchaltuhr englisch;
    EXPECT_EQ(englisch.Hint(), QStringLiteral("Day timer"));
}

} // namespace
