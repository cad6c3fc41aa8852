#pragma once
// What the engine asks of the program around it: question boxes, the front-panel elements of
// components, the web link, macros' panel areas, switching panels, and the hardware part
// (hardware/hardwaredienste.h). Each program fills all of it in one function at start and checks
// FehlendeDienste(); unset members do nothing (and the question answers No), so tests and
// headless runs set only what they look at.

#include "core/makroflaeche.h"
#include "hardware/hardwaredienste.h"
#include "platform/virtualkeys.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class TIOBauteil;
class TMakro;
class TWriter;

struct TDienste {
    // The hardware model's part lives in its own layer, which programs without the engine link.
    THardwareDienste& Hardware() const { return HardwareDienste(); }

    // A Yes/No question box owned by the main window; true for Yes.
    std::function<bool(const QString& Caption, const QString& Text)> Frage;
    // Selects or deselects the front-panel element of a component, or a macro's panel area.
    std::function<void(TIOBauteil* B, bool Status)> ElementMarkieren;
    // A component got a new number: its element's identifier, window captions.
    std::function<void(TIOBauteil* B)> BauteilNumeriert;
    // The front panel's web link is dropped around every deletion and made again afterwards.
    std::function<void()> WebServerTrennen;
    std::function<void()> WebServerVerbinden;

    // A macro's panel area (TMakro::Designer), asked only for a macro that has one. Without
    // them a macro is written with the area and decorative elements it was read with
    // (TMakro::Flaeche, DekorBytes), or as a fresh, empty one.
    // Before a macro is written: its area deselected on the parent, the parent's z-positions
    // assigned, then the area's values.
    std::function<TMakroFlaeche(TMakro* M)> MakroFlaecheLesen;
    // The area's decorative elements in the panel's own layout.
    std::function<void(TMakro* M, TWriter& W)> MakroDekorSchreiben;
    // After the inner circuit was read: Layout -2, -1 or 0 (oldest: bounds only); Datei says
    // whether the stream is a file (the panel number is taken only then, in layout -2).
    std::function<void(TMakro* M, const TMakroFlaeche& F, int32_t Layout, bool Datei)> MakroFlaecheAnwenden;

    // Switches the front-panel window to panel (Anfrage and 4095) and prints it when the print
    // bit is set (core/panelservice.h); returns when that is done.
    std::function<void(int32_t Anfrage)> FrontplatteAktivieren;
    // Loads a front-panel settings file (the set list's way to change the panel's look).
    std::function<void(const QString& fileName)> EinstellungLaden;
    // The front-panel window's caption, and the number (from 1) of the panel its main surface
    // shows, for the information component.
    std::function<QString()> FrontplattenTitel;
    std::function<int32_t()> AktiveFrontplatte;
    // A key pressed (Gedrueckt) or released on the front-panel window as if by the user: the
    // window's own keys act and every element and hotkey receiver bound to it reacts.
    std::function<void(bool Gedrueckt, uint16_t& Key, platform::TShiftState Shift)> FrontplatteTaste;
    // Ends the run (in the editor) or the program (compiled), as closing the front panel does.
    // Asked from inside a pass, so it must not tear the run down before the pass has returned.
    std::function<void()> LaufBeenden;
};

TDienste& Dienste();

// The names of the services left unset: the hardware part ("Hardware." first), the library
// reports (platform/library.h) and the members above. Empty when the program installed all.
QStringList FehlendeDienste();
