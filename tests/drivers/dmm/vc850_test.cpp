#include "drivers/dmm/vc850.h"

#include "tests/drivers/dmm/hid_testhelper.h"

#include <gtest/gtest.h>

namespace {

// Over the cable a line of more than 10 characters before CR LF is a frame, and the meter sends
// lines of one length: its first line waits until a second of its length shows that length (then
// both are read, in order); a line of another length is then dropped and counted. A meter of
// longer lines is read after a new start.
TEST(VC850Kabel, LinesOfElevenCharactersOrMoreOfTheMetersLength)
{
    for (const hidmulti::TModell modell : {hidmulti::VC830, hidmulti::VC850}) {
        const QByteArray frame = hex("2B30313233300201004000"); // " 01.23 mV"
        const QByteArray anders = hex("2B30343536300201004000"); // " 04.56 mV"
        {
            KabelMeter k(modell);
            k.tick(countBerichte(frame.left(10) + "\r\n"));
            EXPECT_EQ(k.m.Verworfen(), 1);
            EXPECT_EQ(k.m.MesswertString(), QByteArray());
            for (int i = 0; i < 2; ++i) {
                k.tick(countBerichte(anders + "\r\n"));
                EXPECT_EQ(k.m.MesswertString(), QByteArray()) << "its length is not known yet";
            }
            k.tick(countBerichte(frame + "\r\n"));
            EXPECT_NEAR(double(k.m.GetMesswert(1)), 0.00123, 1e-15);
            EXPECT_EQ(k.m.TimeOut, 30);
            EXPECT_EQ(k.m.Verworfen(), 1) << "the line that waited was read";
            k.tick(countBerichte(anders + "12\r\n"));
            EXPECT_EQ(k.m.Verworfen(), 2) << "a line of another length";
            EXPECT_NEAR(double(k.m.GetMesswert(1)), 0.00123, 1e-15);
        }
        KabelMeter k(modell);
        k.tick(); // the meter pauses: a bound
        for (int i = 0; i < 3; ++i)
            k.tick(countBerichte(anders + "12\r\n"));
        EXPECT_NEAR(double(k.m.GetMesswert(1)), 0.00456, 1e-15) << "a meter of 13 characters";
        EXPECT_EQ(k.m.Verworfen(), 0);
    }
}

} // namespace
