#include "drivers/dmm/vc850.h"

#include "tests/drivers/dmm/hid_testhelper.h"

#include <gtest/gtest.h>

namespace {

// Over the cable a line of more than 10 characters before CR LF is a frame.
TEST(VC850Kabel, LinesOfElevenCharactersOrMoreAreFrames)
{
    for (const hidmulti::TModell modell : {hidmulti::VC830, hidmulti::VC850}) {
        KabelMeter k(modell);
        const QByteArray frame = hex("2B30313233300201004000"); // " 01.23 mV"
        k.tick(countBerichte(frame.left(10) + "\r\n"));
        EXPECT_EQ(k.m.Verworfen(), 1);
        EXPECT_EQ(k.m.MesswertString(), QByteArray());
        k.tick(countBerichte(frame + "\r\n"));
        EXPECT_NEAR(double(k.m.GetMesswert(1)), 0.00123, 1e-15);
        EXPECT_EQ(k.m.TimeOut, 30);
        k.tick(countBerichte(frame + "12\r\n"));
        EXPECT_EQ(k.m.Verworfen(), 1) << "longer lines are frames too";
    }
}

} // namespace
