/*
 * Translates Qt's key, modifier and button values into Windows virtual-key codes and shift flags,
 * keeping no state between calls. VirtualKeyFromQt works in stages and the first match wins:
 * keypad keys, the letter, digit and function key ranges, a table of single keys, and last the
 * key's physical position. The keypad stage has to come first, because Qt gives a keypad key the
 * same key value as its main-keyboard twin and only the modifier tells them apart.
 */
#include "platform/virtualkeys.h"

namespace platform {

// Flags add up, so Shift with the left button gives 1 + 8 = 9. Other modifiers, such as Meta, and
// further buttons leave no trace.
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState s;
    if (modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (modifiers & Qt::AltModifier)
        s |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

namespace {

// X11/xkb key codes (evdev + 8) of the US positions, for keys whose symbol says nothing.
uint16_t virtualKeysFromPosition(uint32_t code)
{
    // Code 12 gives '1' + 2 = '3'.
    if (code >= 10 && code <= 18)
        return uint16_t('1' + (code - 10));
    // The 0 key follows 9 on the keyboard, but '0' precedes '1' in the character set, so it needs
    // its own case.
    if (code == 19)
        return '0';
    static constexpr char obereReihe[] = "QWERTYUIOP"; // 24..33
    static constexpr char mittlereReihe[] = "ASDFGHJKL"; // 38..46
    static constexpr char untereReihe[] = "ZXCVBNM";    // 52..58
    // Each range must stay as long as its string; code 26 gives index 2, 'E'.
    if (code >= 24 && code <= 33)
        return uint16_t(obereReihe[code - 24]);
    if (code >= 38 && code <= 46)
        return uint16_t(mittlereReihe[code - 38]);
    if (code >= 52 && code <= 58)
        return uint16_t(untereReihe[code - 52]);
    // Also the answer for scan code 0, the unknown key.
    return 0;
}

} // namespace

uint16_t VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t nativeScanCode)
{
    if (modifiers & Qt::KeypadModifier) {
        // Keypad 5 becomes 0x60 + 5 = 0x65, while the 5 of the main row becomes 0x35.
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return uint16_t(vk::Numpad0 + (qtKey - Qt::Key_0));
        switch (qtKey) {
        case Qt::Key_Asterisk: return vk::Multiply;
        case Qt::Key_Plus: return vk::Add;
        case Qt::Key_Minus: return vk::Subtract;
        case Qt::Key_Period:
        // Layouts with a decimal comma report a comma for this key.
        case Qt::Key_Comma: return vk::Decimal;
        case Qt::Key_Slash: return vk::Divide;
        default: break; // arrows, Home ... on the keypad map as the main keys
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return uint16_t('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return uint16_t('0' + (qtKey - Qt::Key_0));
    // F5 gives 0x70 + 4 = 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return uint16_t(vk::F1 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Backspace: return vk::Back;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; Windows has one code, with Shift in the shift
    // state.
    case Qt::Key_Backtab: return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Shift: return vk::Shift;
    case Qt::Key_Control: return vk::Control;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return vk::Menu;
    case Qt::Key_Pause: return vk::Pause;
    case Qt::Key_CapsLock: return vk::Capital;
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_PageUp: return vk::Prior;
    case Qt::Key_PageDown: return vk::Next;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Print: return vk::Snapshot;
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_Meta: return vk::LWin;
    case Qt::Key_Menu: return vk::Apps;
    case Qt::Key_NumLock: return vk::NumLock;
    case Qt::Key_ScrollLock: return vk::Scroll;
    // The US punctuation keys (VK_OEM_1 ... VK_OEM_7).
    case Qt::Key_Semicolon: return 0xBA;
    case Qt::Key_Equal: return 0xBB;
    // Comma, minus, period and slash from the keypad have returned above, so these are the main
    // keys.
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Period: return 0xBE;
    case Qt::Key_Slash: return 0xBF;
    case Qt::Key_QuoteLeft: return 0xC0;
    case Qt::Key_BracketLeft: return 0xDB;
    case Qt::Key_Backslash: return 0xDC;
    case Qt::Key_BracketRight: return 0xDD;
    case Qt::Key_Apostrophe: return 0xDE;
    // Key_Exclam with scan code 10 leaves the table here and ends as '1' (49); with scan code 0 it
    // ends as 0.
    default: break;
    }
    // Shifted digits ("!" on Shift+1) and letters of other scripts: the key's position decides.
    return virtualKeysFromPosition(nativeScanCode);
}

} // namespace platform
