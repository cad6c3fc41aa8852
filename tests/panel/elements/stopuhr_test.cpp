/*
 * Tests the stopwatch by setting its start and measured times directly instead of waiting. The
 * fixture's dauer turns milliseconds into clock ticks, and GetTimeString or PaintTime then derive
 * the shown text from the difference. Painting is observed through an event filter that collects
 * the repainted regions. The remaining tests follow menu and hotkeys to their events and compare
 * the stream record byte for byte.
 */
#include "panel/elements/stopuhr.h"

#include "base/hotkey.h"
#include "elements_testsupport.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "platform/clock.h"

#include <QApplication>
#include <QMenu>
#include <QPaintEvent>
#include <gtest/gtest.h>

namespace {

// The regions the element is asked to paint.
class StopuhrMaler : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Regions are added up, since one pass through the event loop may deliver several paint
        // events. Returning false lets the element paint as usual.
        if (e->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
    QRegion region;
};

class Stopuhr : public ::testing::Test {
protected:
    Stopuhr()
    {
        u.Startzeit = 1000;
        u.Messzeit = 1000;
    }
    // Multiplies before dividing, so a frequency that is no multiple of 1000 loses no more than a
    // fraction of a tick.
    void dauer(int64_t ms) { u.Messzeit = u.Startzeit + ms * platform::perfFrequency() / 1000; }

    // Declared before the stopwatch, so the fake clock is in place when u is constructed and still
    // there when u is destroyed.
    platform::ScopedFakeClock uhr;
    TStopUhr u;
};

TEST_F(Stopuhr, TextStoppedAndRunning)
{
    EXPECT_EQ(u.TimeString, QStringLiteral("00:00:00:000"));
    // 3723456 ms are 1 h, 2 min, 3 s and 456 ms. While running, the text is cut to tenths, 456 to
    // 400; stopped, it shows the full milliseconds.
    const std::tuple<int64_t, bool, const char*> faelle[] = {
        {3'723'456, false, "01:02:03:456"}, {3'723'456, true, "01:02:03:400"}, {59'999, false, "00:00:59:999"},
        {0, true, "00:00:00:000"},           {98LL * 3'600'000 + 1, false, "98:00:00:001"},
    };
    for (const auto& [ms, laeuft, text] : faelle) {
        dauer(ms);
        u.Running = laeuft;
        EXPECT_EQ(u.GetTimeString(), QString::fromLatin1(text));
    }
    u.Messzeit = u.Startzeit - 5; // never negative
    EXPECT_EQ(u.GetTimeString(), QStringLiteral("00:00:00:000"));
}

TEST_F(Stopuhr, NinetyNineHoursAsksToStopEveryTime)
{
    int stops = 0;
    // The handler counts but does not stop the watch, so the request comes again with each further
    // reading: two calls of GetTimeString and one of PaintTime make three.
    u.OnStop = [&](TStopUhr*) { ++stops; };
    dauer(99LL * 3'600'000 - 1);
    u.GetTimeString();
    EXPECT_EQ(stops, 0);
    dauer(99LL * 3'600'000);
    EXPECT_EQ(u.GetTimeString(), QStringLiteral("99:00:00:000"));
    u.GetTimeString();
    u.PaintTime();
    EXPECT_EQ(stops, 3);
}

TEST_F(Stopuhr, OnlyTheChangedCellsAreRepainted)
{
    StopuhrMaler maler;
    u.resize(128, 32);
    u.show();
    QApplication::processEvents();
    // Installed after the first full paint, which would otherwise be counted as a change.
    u.installEventFilter(&maler);
    // Clears the region first, so each call returns just what was painted since the last one.
    const auto gemalt = [&] {
        maler.region = QRegion();
        QApplication::processEvents();
        return maler.region;
    };
    u.Running = true;
    dauer(1000);
    u.PaintTime();
    const QRegion eins = gemalt();
    EXPECT_EQ(eins.rectCount(), 1) << "only the seconds' last digit";
    EXPECT_LT(eins.boundingRect().width(), 20);
    u.PaintTime();
    EXPECT_TRUE(gemalt().isEmpty()) << "nothing changed, nothing is repainted";
    // 1050 ms are cut to 1.0 s while running, so the text stays the same and TextStand does not
    // move.
    dauer(1050); // the shown tenths stay
    const uint32_t stand = u.TextStand;
    u.PaintTime();
    EXPECT_EQ(u.TextStand, stand);
    EXPECT_TRUE(gemalt().isEmpty());
    // From 00:00:01:000 to 00:00:11:100 the last digit of the seconds stays 1; the tens digit and
    // the tenths change, and the tenths lie further right.
    dauer(11'100); // the seconds' tens digit and the tenths
    u.PaintTime();
    const QRegion drei = gemalt();
    EXPECT_EQ(drei.boundingRect().top(), u.Rand() + 2);
    EXPECT_GT(drei.boundingRect().right(), eins.boundingRect().right()) << "the tenths cell";
    EXPECT_EQ(u.TimeStringAlt, QStringLiteral("00:00:11:100"));
}

TEST_F(Stopuhr, MenuAndHotkeysFireTheirEvents)
{
    QStringList log;
    u.OnStart = [&](TStopUhr*) { log << QStringLiteral("start"); };
    u.OnStop = [&](TStopUhr*) { log << QStringLiteral("stop"); };
    u.OnReset = [&](TStopUhr*) { log << QStringLiteral("reset"); };
    const QList<QAction*> items = u.Menue->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_TRUE(items[2]->isSeparator());
    items[0]->trigger();
    items[1]->trigger();
    items[3]->trigger();
    ASSERT_EQ(u.HotKeyList.size(), 10u);
    // Three keystrokes on the last of the ten slots add just two entries, a reset and then a
    // start, although press and release are both sent.
    for (int aktion : {0, 3, 1}) {
        THotkey& h = *u.HotKeyList[9];
        h.TheKey = 'S';
        h.Action = aktion;
        u.HotKeyPressed('S', {});
        u.HotKeyReleased('S', {});
    }
    EXPECT_EQ(log, (QStringList{"start", "stop", "reset", "reset", "start"}));
}

TEST_F(Stopuhr, RecordIsByteIdentical)
{
    u.ZeichenFarbe = qRgb(9, 8, 7);
    u.resize(140, 40);
    const QByteArray rec = ElRecord([&](TWriter& w) { u.WriteToStream(w); });
    TStopUhr neu;
    ASSERT_TRUE(ElRead(rec, [&](TReader& r) { neu.ReadFromStream(r, 47); }));
    EXPECT_EQ(neu.size(), QSize(140, 40));
    EXPECT_EQ(ElRecord([&](TWriter& w) { neu.WriteToStream(w); }), rec);
    // The length is given because the first byte is zero and would end a C string; 0x2f is version
    // 47.
    FuzzKorpusAblegen("uhren", QByteArray("\x00\x2f", 2) + rec);
}

} // namespace
