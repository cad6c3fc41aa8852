#include "platform/joystick.h"

#include <gtest/gtest.h>

namespace {

// The hat's two axes as the point-of-view angle: up is 0 and the angle runs clockwise.
TEST(JoystickPov, SidesOfTheHatGiveTheAngle)
{
    const struct {
        int x, y;
        uint16_t winkel;
    } faelle[] = {
        {0, -1, 0},     {1, -1, 4500},   {1, 0, 9000},   {1, 1, 13500}, {0, 1, 18000},
        {-1, 1, 22500}, {-1, 0, 27000},  {-1, -1, 31500}, {0, 0, 65535}, {5, -9, 4500},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(platform::JoystickPovWinkel(f.x, f.y), f.winkel) << f.x << "," << f.y;
}

} // namespace
