#pragma once
// What components of a circuit ask of the front-panel window, which core/ cannot reach: switch
// to a panel (and print it), and the key bindings of the hotkey-receiving components that the
// window feeds with its key events during a run. Without a window (tests, headless runs)
// activating a panel does nothing.

#include "platform/virtualkeys.h"

#include <cstdint>
#include <vector>

class THotkey;

// The panel number (1-based) in the low 12 bits of the request; with this bit set the panel is
// printed too.
inline constexpr int32_t FrontplatteDruckenBit = 4096;
inline constexpr int32_t FrontplatteNummerMaske = 4095;

// Calls the program's FrontplatteAktivieren (core/dienste.h) when one is installed: switches the
// window to panel (Anfrage and 4095) and prints it when the print bit is set. The window checks
// the number against its panels.
void FrontplatteAktivieren(int32_t Anfrage);

// The bindings of every hotkey-receiving component, in creation order. A component enters its
// binding when it is made and takes it out when it is freed.
std::vector<THotkey*>& HotkeyEmpfaengerListe();
void HotkeyEmpfaengerAnmelden(THotkey* H);
void HotkeyEmpfaengerAbmelden(THotkey* H);
// The window's key events in run mode, after its own elements had them.
void HotkeyEmpfaengerKeyDown(uint16_t Key, platform::TShiftState Shift);
void HotkeyEmpfaengerKeyUp(uint16_t Key, platform::TShiftState Shift);

// The front-panel window's key handlers, called as if the key were pressed or released there.
// Without a window nothing happens.
void FrontplatteTasteDruecken(uint16_t Key, platform::TShiftState Shift);
void FrontplatteTasteLoslassen(uint16_t Key, platform::TShiftState Shift);
// Ends the run, or the compiled program; without a window nothing happens.
void LaufBeendenAnfordern();
