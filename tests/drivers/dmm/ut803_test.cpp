#include "drivers/dmm/ut803.h"

#include "tests/drivers/dmm/hid_testhelper.h"

#include <gtest/gtest.h>

namespace {

// Over the cable a line of exactly 9 characters before CR LF is a frame; other lengths are
// dropped and counted. Both versions read the same; they differ in the set-up byte only.
TEST(UT803Kabel, OnlyNineCharacterLinesAreFrames)
{
    for (const hidmulti::TModell modell : {hidmulti::UT803, hidmulti::UT803II}) {
        KabelMeter k(modell);
        const QByteArray frame = "212343000"; // range 2, 1 2 3 4, ohm, status 0
        k.tick(countBerichte(frame + "0\r\n", 0x40));
        k.tick(countBerichte(frame.left(8) + "\r\n", 0x40));
        EXPECT_EQ(k.m.Verworfen(), 2) << "10 and 8 characters";
        EXPECT_EQ(k.m.GetMesswert(1), 0.0L);
        k.tick(countBerichte(frame + "\r\n", 0x40));
        EXPECT_EQ(k.m.GetMesswert(1), 12340.0L);
        EXPECT_EQ(k.m.GetMesswert(2), 0.0L);
        EXPECT_EQ(k.m.TimeOut, 30);
        // The overload bit with the digits: the number stays, Overrange and text say overload.
        k.tick(countBerichte("212343100\r\n", 0x40));
        EXPECT_EQ(k.m.GetMesswert(1), 12340.0L);
        EXPECT_EQ(k.m.GetMesswert(2), 5.0L);
        EXPECT_EQ(k.m.MesswertString(), QByteArray(" O.L kOhm"));
        EXPECT_TRUE(k.m.Ueberlauf());
    }
}

} // namespace
