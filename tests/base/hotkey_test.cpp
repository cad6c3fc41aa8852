/*
 * Drives THotkey with key events and checks when it reports a press and a release, then its stream
 * record and the mapping between key codes and list places. The fixture counts the callbacks. A
 * press sets isPressed, which holds back repeats and lets exactly one release through.
 */
#include "base/hotkey.h"

#include "base/typedstream.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

using platform::ssAlt;
using platform::ssCtrl;
using platform::ssShift;
using platform::TShiftState;

class HotkeyTest : public ::testing::Test {
protected:
    HotkeyTest()
    {
        h.OnPressed = [this](THotkey* s) {
            EXPECT_EQ(s, &h);
            ++gedrueckt;
        };
        h.OnReleased = [this](THotkey* s) {
            EXPECT_EQ(s, &h);
            ++losgelassen;
        };
    }
    THotkey h;
    int gedrueckt = 0;
    int losgelassen = 0;
};

TEST_F(HotkeyTest, NoKeyNeverFires)
{
    h.HandleKeyDownEvent(0, {});
    h.HandleKeyUpEvent(0, {});
    EXPECT_EQ(gedrueckt + losgelassen, 0);
}

TEST_F(HotkeyTest, ShiftStateMustMatchExactlyOnPress)
{
    h.TheKey = 'A';
    h.TheShift = ssCtrl;
    h.HandleKeyDownEvent('A', {});
    // An additional Shift is as wrong as a missing Ctrl: the state must be equal, not merely
    // contain TheShift.
    h.HandleKeyDownEvent('A', TShiftState(ssCtrl) | ssShift);
    h.HandleKeyDownEvent('B', ssCtrl);
    EXPECT_EQ(gedrueckt, 0);
    h.HandleKeyDownEvent('A', ssCtrl);
    EXPECT_EQ(gedrueckt, 1);
    EXPECT_TRUE(h.isPressed);
    // Ctrl went up first: the release of A still counts.
    h.HandleKeyUpEvent('A', {});
    EXPECT_EQ(losgelassen, 1);
    EXPECT_FALSE(h.isPressed);
}

TEST_F(HotkeyTest, AutoRepeatPressesOnce)
{
    h.TheKey = ' ';
    for (int i = 0; i < 5; ++i)
        h.HandleKeyDownEvent(' ', {});
    h.HandleKeyUpEvent(' ', {});
    h.HandleKeyUpEvent(' ', {}); // no second release without a press
    EXPECT_EQ(gedrueckt, 1);
    EXPECT_EQ(losgelassen, 1);
}

TEST_F(HotkeyTest, RecordRoundTrip)
{
    h.TheKey = 'Z';
    h.TheShift = TShiftState(ssShift) | ssAlt;
    h.Action = 3;
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::ReadWrite);
    {
        // The block ends the writer's life before the buffer is rewound; the reads below need its
        // bytes to have arrived by then.
        TWriter w(buf);
        h.WriteToStream(w);
        // A marker behind the record. Reading it back shows that ReadFromStream took exactly its
        // own bytes.
        w.WriteInteger(4711);
    }
    buf.seek(0);
    THotkey k;
    k.TheShift = platform::ssLeft; // not one of the stored members: kept
    TReader r(buf);
    k.ReadFromStream(r, 44);
    EXPECT_EQ(k.TheKey, 'Z');
    EXPECT_EQ(k.TheShift, TShiftState(ssShift) | ssAlt | platform::ssLeft);
    EXPECT_EQ(k.Action, 3);
    EXPECT_EQ(r.ReadInteger(), 4711);
}

TEST(HotkeyNames, ListAndIndexMaps)
{
    THotkey h;
    // Place 0 stands for no key, 1 to 10 are the digits, 11 to 36 the letters and 37 the space
    // bar. Codes and places outside this list map to 0.
    ASSERT_EQ(HotKeyNames.size(), 38);
    EXPECT_EQ(HotKeyNames[1], " < 0 >");
    EXPECT_EQ(HotKeyNames[11], " < A >");
    EXPECT_EQ(HotKeyNames[36], " < Z >");
    EXPECT_EQ(HotKeyNames[37], "<SPC>");
    THotkey zweiter; // the list is made once
    EXPECT_EQ(HotKeyNames.size(), 38);

    EXPECT_EQ(KeyCodeToKeyIndex(65), 11);
    EXPECT_EQ(KeyIndexToKeyCode(11), 65);
    for (int i = 1; i <= 37; ++i)
        EXPECT_EQ(KeyCodeToKeyIndex(KeyIndexToKeyCode(i)), i);
    EXPECT_EQ(KeyCodeToKeyIndex(0x70), 0); // F1
    EXPECT_EQ(KeyIndexToKeyCode(0), 0);
    EXPECT_EQ(KeyIndexToKeyCode(38), 0);
}

} // namespace
