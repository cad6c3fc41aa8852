#pragma once
// Joysticks by number, as COM ports are: the [Joystick] section of the device-number table maps
// each number to a device (Joystick1=/dev/input/by-id/...); a stick not yet listed takes the
// lowest free number and keeps it, so a missing stick shifts no other. The joystick and game pad
// drivers share it.

#include "platform/joystick.h"

#include <QStringList>
#include <memory>
#include <vector>

// Numbers 1 .. MaxJoystick; index 0 stays empty. Reads the table, numbers the sticks present
// that it does not know and writes it back.
constexpr int MaxJoystick = 16;
std::vector<QString> JoystickNummern(const std::vector<platform::JoystickEintrag>& vorhanden);

// The rows of a joystick choice by number, not by position: "Kein", each stick present, and the
// chosen number also when its stick is missing, so it stays selectable.
struct TJoystickAuswahl {
    QStringList Texte;
    std::vector<int> Nummern; // the joystick number of each row
    // The row of `nummer`; 0 ("Kein") when it has none.
    int Zeile(int nummer) const;
    // The number of row `zeile`; 0 for a row out of range.
    int Nummer(int zeile) const;
};
TJoystickAuswahl JoystickAuswahl(int gewaehlt);

// The stick of number `n`, opened, and its name; none when it is not there.
std::unique_ptr<platform::JoystickGeraet> JoystickOeffnen(int n, QString& name);
