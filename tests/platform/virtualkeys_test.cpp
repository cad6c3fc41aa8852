/*
 * Checks how Qt keys become Windows virtual-key codes and how modifiers and mouse buttons become a
 * shift state.
 */
#include "platform/virtualkeys.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(VirtualKeys, QtKeysMapToWindowsCodes)
{
    // The scan code helps where the Qt key has no code of its own: Key_Exclam gives 0 without one
    // and '1' at position 10. Key_Equal keeps its own 0xBB whatever the position. The keypad
    // modifier moves a digit to another range, so 5 becomes 0x65, not 53.
    const struct {
        int qt;
        Qt::KeyboardModifiers mod;
        uint32_t scan;
        uint16_t vk;
    } faelle[] = {
        {Qt::Key_A, {}, 0, 65},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 0, 65},
        {Qt::Key_Z, {}, 0, 90},
        {Qt::Key_0, {}, 0, 48},
        {Qt::Key_9, {}, 0, 57},
        {Qt::Key_Space, {}, 0, 32},
        {Qt::Key_F1, {}, 0, 0x70},
        {Qt::Key_F12, {}, 0, 0x7B},
        {Qt::Key_Return, {}, 0, 0x0D},
        {Qt::Key_Enter, Qt::KeypadModifier, 0, 0x0D},
        {Qt::Key_Escape, {}, 0, 0x1B},
        {Qt::Key_Left, {}, 0, 0x25},
        {Qt::Key_Control, Qt::ControlModifier, 0, 0x11},
        {Qt::Key_5, Qt::KeypadModifier, 0, 0x65},
        {Qt::Key_Plus, Qt::KeypadModifier, 0, 0x6B},
        {Qt::Key_Exclam, Qt::ShiftModifier, 10, '1'}, // Shift+1: the digit key's position
        {Qt::Key_Equal, Qt::ShiftModifier, 19, 0xBB},
        {0x0444, {}, 41, 'F'},                         // a Cyrillic letter on the F key
        {Qt::Key_Exclam, {}, 0, 0},
        {Qt::Key_unknown, {}, 0, 0},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(VirtualKeyFromQt(f.qt, f.mod, f.scan), f.vk) << std::hex << f.qt;
}

TEST(VirtualKeys, ShiftState)
{
    EXPECT_EQ(ShiftStateFromQt(Qt::ControlModifier | Qt::AltModifier), TShiftState(ssCtrl) | ssAlt);
    // The keypad modifier has no counterpart in the shift state and leaves no trace.
    EXPECT_EQ(ShiftStateFromQt(Qt::ShiftModifier | Qt::KeypadModifier), TShiftState(ssShift));
    // Buttons come in as a separate second argument and join the same set.
    EXPECT_EQ(ShiftStateFromQt({}, Qt::LeftButton | Qt::MiddleButton), TShiftState(ssLeft) | ssMiddle);
}

} // namespace
