/*
 * Feeds a TFPRaendel with mouse, key, wheel, hotkey and web input and compares the steps it queues
 * in WheelEvents. Mouse events go to its child Knopf, the other input to the element itself.
 * raeSchritte turns the queue into text, U or D for each step, so that one string checks number,
 * direction and order. Further tests cover the limit of the queue, the property dialog and the
 * stream record.
 */
#include "panel/elements/raendel.h"

#include "steller_testsupport.h"
#include "base/hotkey.h"

#include <gtest/gtest.h>

namespace {

QString raeSchritte(const TFPRaendel& e)
{
    QString s;
    for (const TWheelEvent& w : e.WheelEvents)
        s += w.Direction ? QLatin1Char('U') : QLatin1Char('D');
    return s;
}

TEST(Raendel, DraggingMakesOneStepPerMoveAndPutsThePointerBack)
{
    struct Fall {
        bool waagerecht;
        QList<QPoint> wege;
        const char* schritte;
    };
    // Each move is compared with the position before it, starting from the press at 5,12.
    // Vertically, y 10, 2 and 1 give U whatever the distance, the repeated 1 gives nothing and 8
    // gives D. Horizontally x counts, and a larger x is U.
    const Fall faelle[] = {
        {false, {{5, 10}, {5, 2}, {5, 1}, {5, 1}, {5, 8}}, "UUUD"},
        {true, {{10, 5}, {30, 5}, {2, 5}, {3, 9}}, "UUDU"},
    };
    for (const Fall& f : faelle) {
        TFPRaendel e;
        e.Waagerecht = f.waagerecht;
        StMaus(e.Knopf, QEvent::MouseButtonPress, {5, 12});
        EXPECT_TRUE(e.Moving);
        EXPECT_EQ(e.Knopf->cursor().shape(), Qt::BlankCursor);
        for (QPoint p : f.wege)
            StMaus(e.Knopf, QEvent::MouseMove, p);
        EXPECT_EQ(raeSchritte(e), QString::fromLatin1(f.schritte));
        StMaus(e.Knopf, QEvent::MouseButtonRelease, {0, 0});
        EXPECT_FALSE(e.Moving);
        EXPECT_EQ(e.Knopf->cursor().shape(), Qt::PointingHandCursor);
        // The point of the press comes back, not that of the release at 0,0. Rand() shifts it from
        // Knopf's coordinates to the element's.
        EXPECT_EQ(e.CursorZurueck, e.mapToGlobal(QPoint(5 + e.Rand(), 12 + e.Rand())));
    }
}

TEST(Raendel, KeysWheelHotkeysAndWeb)
{
    TFPRaendel e;
    StTaste(&e, Qt::Key_Home);
    StTaste(&e, Qt::Key_PageUp);
    StTaste(&e, Qt::Key_End);
    StTaste(&e, Qt::Key_PageDown);
    StTaste(&e, Qt::Key_A);
    StRad(&e, 120);
    StRad(&e, -120);
    e.HotKeyList[0]->Action = 2;
    e.HotKey(e.HotKeyList[0].get());
    e.OnWebAction(4);
    e.OnWebAction(5);
    // Only 4 and 5 themselves; 260 and 261 share their low byte.
    e.OnWebAction(260);
    e.OnWebAction(261);
    EXPECT_EQ(raeSchritte(e), QStringLiteral("UUDDUDDUD"));
    QStringList z;
    e.GetWebActions(z);
    ASSERT_EQ(z.size(), 5);
    EXPECT_TRUE(z[2].contains(QStringLiteral("0,0,16,16")) && z[2].contains(QStringLiteral("UP"))) << z[2].toStdString();
}

TEST(Raendel, TheQueueIsBounded)
{
    TFPRaendel e;
    for (int i = 0; i < 1500; ++i)
        e.OnWebAction(4);
    EXPECT_EQ(e.WheelEvents.size(), TFPRaendel::MaxWheelEvents);
}

TEST(Raendel, DialogTurnsTheWheelAndTheNextPressDoesNotDrag)
{
    ElSprache sprache(1);
    SkriptDialog dlg;
    TFPRaendel e;
    ASSERT_EQ(e.size(), QSize(16, 32));
    dlg.Skript([](TPropSheet& s) { SkriptDialog::Zeile<TCheckProp>(s, QStringLiteral("Horizontal"))->SetChecked(true); },
               true);
    e.ShowDlg();
    for (const QString& n : dlg.namen)
        EXPECT_FALSE(n.contains(QStringLiteral("???"))) << n.toStdString();
    EXPECT_TRUE(e.Waagerecht);
    EXPECT_EQ(e.size(), QSize(32, 16));
    // A border of 2 on each side leaves 32 - 4 by 16 - 4.
    EXPECT_EQ(e.Knopf->geometry(), QRect(2, 2, 28, 12));
    // The first press after the dialog starts no drag, so the move to x 9 queues nothing; the
    // second press drags again.
    StMaus(e.Knopf, QEvent::MouseButtonPress, {5, 5});
    EXPECT_FALSE(e.Ziehen);
    StMaus(e.Knopf, QEvent::MouseMove, {9, 5});
    EXPECT_TRUE(e.WheelEvents.empty());
    StMaus(e.Knopf, QEvent::MouseButtonRelease, {9, 5});
    StMaus(e.Knopf, QEvent::MouseButtonPress, {5, 5});
    EXPECT_TRUE(e.Ziehen);
    StMaus(e.Knopf, QEvent::MouseButtonRelease, {5, 5});
}

TEST(Raendel, RecordRoundTrip)
{
    TFPRaendel a;
    a.Waagerecht = true;
    a.resize(40, 20);
    a.Knopf->Knopffarbe = qRgb(10, 20, 30);
    const QByteArray rec = StRecord(a, 4);
    TFPRaendel b;
    ASSERT_TRUE(StLesen(b, rec));
    EXPECT_TRUE(b.Waagerecht);
    EXPECT_EQ(b.size(), QSize(40, 20));
    EXPECT_EQ(StBytes(b), StBytes(a));
}

} // namespace
