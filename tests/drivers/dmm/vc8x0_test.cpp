#include "drivers/dmm/vc8x0.h"

#include "tests/drivers/dmm/hid_testhelper.h"

#include <gtest/gtest.h>

namespace {

// " 12.34 V"
const QByteArray kVC8x0Frame = hex("102035455B697F8297A0B0C0D4E8");

// An end byte with 13 bytes or fewer gathered leaves them (byte 13 = 226 is no end byte: the
// same); the next frame is the 14 bytes up to its own end byte, and what came before it is a
// frame cut short: dropped and counted, never read.
TEST(VC8x0Kabel, AShortFrameCostsOnlyItself)
{
    QByteArray ohneEnde226 = kVC8x0Frame;
    ohneEnde226[13] = char(226);
    const struct {
        const char* name;
        QByteArray vorher;
    } faelle[] = {
        {"five bytes and an end byte", kVC8x0Frame.left(5) + char(232)},
        {"a frame ending with 226", ohneEnde226},
        {"13 bytes ending with 225", kVC8x0Frame.left(12) + char(225)},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        KabelMeter k(hidmulti::VC8x0USB);
        k.tick(statusBerichte(f.vorher));
        EXPECT_EQ(k.m.Verworfen(), 0) << "kept, not yet decoded";
        k.tick(statusBerichte(kVC8x0Frame));
        EXPECT_EQ(k.m.Verworfen(), 1);
        EXPECT_DOUBLE_EQ(double(k.m.GetMesswert(1)), 12.34);
        EXPECT_EQ(k.m.MesswertString(), QByteArray(" 12.34 V"));
        k.tick();
        EXPECT_TRUE(k.m.Ready.load());
    }
}

} // namespace
