#include "drivers/dmm/vc9x0.h"

#include "tests/drivers/dmm/hid_testhelper.h"

#include <gtest/gtest.h>

namespace {

// ohm, range 2: " 1.234 kOhm"
const QByteArray kVC9x0Frame = hex("313233343532343030");

// A cable frame runs from the previous frame's line feed (0x8A) to the CR; a CR that closes 10
// bytes or fewer, or a buffer not starting with that line feed, empties it and is counted.
TEST(VC9x0Kabel, FramesNeedTheLineFeedBeforeThemAndTheirLength)
{
    KabelMeter k(hidmulti::VC9x0USB);
    k.tick(statusBerichte(kVC9x0Frame + "\r")); // the first frame after the start has no line feed
    k.tick();
    EXPECT_FALSE(k.m.Ready.load());
    EXPECT_EQ(k.m.Verworfen(), 1);
    // 0x8A, eight bytes and the CR: 10 bytes. Emptied, so the good frame after it starts clean.
    k.tick(statusBerichte("\x8A" + kVC9x0Frame.left(8) + "\r" + "\x8A" + kVC9x0Frame + "\r"));
    EXPECT_EQ(k.m.Verworfen(), 2);
    EXPECT_EQ(k.m.GetMesswert(1), 1234.0L);
    EXPECT_EQ(k.m.MesswertString(), QByteArray(" 1.234 kOhm"));
    EXPECT_EQ(k.m.TimeOut, 20);
    k.tick();
    EXPECT_TRUE(k.m.Ready.load());
    // Garbage ahead of the line feed spoils that frame only.
    k.tick(statusBerichte("xy\r\x8A" + kVC9x0Frame + "\r"));
    EXPECT_EQ(k.m.Verworfen(), 3);
    EXPECT_EQ(k.m.TimeOut, 20);
}

} // namespace
