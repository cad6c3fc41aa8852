#pragma once
// A key binding (a key with Shift, Ctrl and Alt) that turns the front panel's key-down and key-up
// events into pressed and released events. Keys are Windows virtual-key codes, as stored.

#include "platform/virtualkeys.h"

#include <QStringList>
#include <cstdint>
#include <functional>

class TWriter;
class TReader;

// Key handling code names the shift state as the records do.
using platform::TShiftState;
using platform::ssShift;
using platform::ssAlt;
using platform::ssCtrl;
using platform::ssLeft;
using platform::ssRight;
using platform::ssMiddle;
using platform::ssDouble;

// Names of the keys a binding can be set to, by index: "Kein", the digits, the letters, space.
// Made by the first THotkey and kept.
extern QStringList HotKeyNames;

class THotkey {
public:
    using THotkeyEvent = std::function<void(THotkey* Sender)>;

    THotkey();

    // Fires once per press: auto-repeated key-downs find the binding pressed already.
    void HandleKeyDownEvent(uint16_t Key, platform::TShiftState Shift);
    // The shift state is not compared, so letting go of Ctrl first still releases Ctrl+A.
    void HandleKeyUpEvent(uint16_t Key, platform::TShiftState Shift);

    void WriteToStream(TWriter& w) const;
    void ReadFromStream(TReader& r, uint8_t Version);

    bool isPressed = false;
    THotkeyEvent OnPressed;
    THotkeyEvent OnReleased;
    uint16_t TheKey = 0; // 0: no key bound
    platform::TShiftState TheShift;
    int32_t Action = 0;
};

// Index into HotKeyNames <-> key code; anything else gives 0.
uint16_t KeyIndexToKeyCode(int32_t index);
int32_t KeyCodeToKeyIndex(int32_t code);
