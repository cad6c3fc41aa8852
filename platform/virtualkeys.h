#pragma once
// Key codes as the records store them: the Windows virtual-key codes ("A" = 65, F1 = 112) and
// the shift-state set of the key and mouse events. Qt's key events are mapped onto them here.

#include <QFlags>
#include <QtCore/qnamespace.h>
#include <cstdint>

namespace platform {

enum TShiftStateFlag : uint16_t {
    ssShift = 1 << 0,
    ssAlt = 1 << 1,
    ssCtrl = 1 << 2,
    ssLeft = 1 << 3,
    ssRight = 1 << 4,
    ssMiddle = 1 << 5,
    ssDouble = 1 << 6,
    ssTouch = 1 << 7,
    ssPen = 1 << 8,
    ssCommand = 1 << 9,
    ssHorizontal = 1 << 10,
};
Q_DECLARE_FLAGS(TShiftState, TShiftStateFlag)

namespace vk {
inline constexpr uint16_t Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11,
                          Menu = 0x12, Pause = 0x13, Capital = 0x14, Escape = 0x1B, Space = 0x20,
                          Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26,
                          Right = 0x27, Down = 0x28, Snapshot = 0x2C, Insert = 0x2D, Delete = 0x2E,
                          LWin = 0x5B, Apps = 0x5D, Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B,
                          Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F, F1 = 0x70, F24 = 0x87,
                          NumLock = 0x90, Scroll = 0x91;
}

TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = {});

// The virtual-key code of a Qt key event, 0 when there is none. Letters follow the layout as
// Qt reports them; the digit row and, for layouts without Latin letters, the letter keys fall
// back to the key's position (nativeScanCode is the X11/xkb key code, 0 when unknown), as the
// Windows codes do.
uint16_t VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t nativeScanCode = 0);

} // namespace platform

Q_DECLARE_OPERATORS_FOR_FLAGS(platform::TShiftState)
