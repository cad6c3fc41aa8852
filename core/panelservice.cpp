/*
 * Carries requests of circuit components out to the front-panel window and the window's key events
 * in to the registered hotkey bindings. The outward calls look up a hook in Dienste() and do
 * nothing while it is unset. The inward ones walk one shared list, which HotkeyEmpfaengerAnmelden
 * and HotkeyEmpfaengerAbmelden keep.
 */
#include "core/panelservice.h"

#include "base/hotkey.h"
#include "core/dienste.h"

#include <algorithm>

void FrontplatteAktivieren(int32_t Anfrage)
{
    if (const auto& f = Dienste().FrontplatteAktivieren)
        f(Anfrage);
}

std::vector<THotkey*>& HotkeyEmpfaengerListe()
{
    static std::vector<THotkey*> liste;
    return liste;
}

void HotkeyEmpfaengerAnmelden(THotkey* H)
{
    HotkeyEmpfaengerListe().push_back(H);
}

void HotkeyEmpfaengerAbmelden(THotkey* H)
{
    auto& liste = HotkeyEmpfaengerListe();
    // Takes out every entry equal to H; an H that was not entered leaves the list as it is.
    liste.erase(std::remove(liste.begin(), liste.end(), H), liste.end());
}

void HotkeyEmpfaengerKeyDown(uint16_t Key, platform::TShiftState Shift)
{
    // By index: a handler may create or free a receiver while the event is passed on.
    auto& liste = HotkeyEmpfaengerListe();
    for (size_t i = 0; i < liste.size(); ++i)
        liste[i]->HandleKeyDownEvent(Key, Shift);
}

void HotkeyEmpfaengerKeyUp(uint16_t Key, platform::TShiftState Shift)
{
    auto& liste = HotkeyEmpfaengerListe();
    for (size_t i = 0; i < liste.size(); ++i)
        liste[i]->HandleKeyUpEvent(Key, Shift);
}

void FrontplatteTasteDruecken(uint16_t Key, platform::TShiftState Shift)
{
    if (const auto& f = Dienste().FrontplatteTaste)
        f(true, Key, Shift);
}

void FrontplatteTasteLoslassen(uint16_t Key, platform::TShiftState Shift)
{
    if (const auto& f = Dienste().FrontplatteTaste)
        f(false, Key, Shift);
}

void LaufBeendenAnfordern()
{
    if (const auto& f = Dienste().LaufBeenden)
        f();
}
