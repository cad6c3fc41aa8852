/*
 * Matches key events against one binding and calls OnPressed and OnReleased once per press, with
 * isPressed as the state between them. The name list and the two index functions share one order
 * (0 none, 1 to 10 digits, 11 to 36 letters, 37 space), so they must change together.
 */
#include "base/hotkey.h"

#include "base/translate.h"
#include "base/typedstream.h"

QStringList HotKeyNames;

THotkey::THotkey()
{
    if (!HotKeyNames.isEmpty())
        return;
    HotKeyNames.reserve(38);
    HotKeyNames << Translate(QStringLiteral("Kein"));
    for (char c = '0'; c <= '9'; ++c)
        HotKeyNames << QStringLiteral(" < %1 >").arg(QLatin1Char(c));
    for (char c = 'A'; c <= 'Z'; ++c)
        HotKeyNames << QStringLiteral(" < %1 >").arg(QLatin1Char(c));
    HotKeyNames << QStringLiteral("<SPC>");
}

void THotkey::HandleKeyDownEvent(uint16_t Key, platform::TShiftState Shift)
{
    if (TheKey == 0 || isPressed || Key != TheKey || Shift != TheShift)
        return;
    // Set before the callback runs, so a key-down arriving from within it finds the binding
    // pressed already.
    isPressed = true;
    if (OnPressed)
        OnPressed(this);
}

void THotkey::HandleKeyUpEvent(uint16_t Key, platform::TShiftState)
{
    if (TheKey == 0 || !isPressed || Key != TheKey)
        return;
    isPressed = false;
    if (OnReleased)
        OnReleased(this);
}

void THotkey::WriteToStream(TWriter& w) const
{
    w.WriteInteger(int32_t(TheKey));
    w.WriteBoolean(TheShift.testFlag(platform::ssShift));
    w.WriteBoolean(TheShift.testFlag(platform::ssCtrl));
    w.WriteBoolean(TheShift.testFlag(platform::ssAlt));
    w.WriteInteger(Action);
}

// Reads the fields in the order WriteToStream puts them; isPressed and the callbacks are not
// stored.
void THotkey::ReadFromStream(TReader& r, uint8_t)
{
    TheKey = static_cast<uint16_t>(r.ReadInteger()); // a 16-bit field in the record's origin
    TheShift.setFlag(platform::ssShift, r.ReadBoolean());
    TheShift.setFlag(platform::ssCtrl, r.ReadBoolean());
    TheShift.setFlag(platform::ssAlt, r.ReadBoolean());
    Action = r.ReadInteger();
}

uint16_t KeyIndexToKeyCode(int32_t index)
{
    if (index >= 1 && index <= 10)
        return uint16_t(48 + index - 1);
    // Index 11 gives 65 ('A') and index 36 gives 90 ('Z').
    if (index >= 11 && index <= 36)
        return uint16_t(65 + index - 11);
    return index == 37 ? 32 : 0;
}

int32_t KeyCodeToKeyIndex(int32_t code)
{
    if (code >= 48 && code <= 57)
        return code - 48 + 1;
    if (code >= 65 && code <= 90)
        return code - 65 + 11;
    return code == 32 ? 37 : 0;
}
