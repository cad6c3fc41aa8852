#pragma once
// The main window's own texts come in three languages side by side; SprachIndex picks one
// (base/translate.h, which also loads Qt's own texts in the chosen language).

#include "base/translate.h"

#include <QString>

// The program's name, as the main window's caption and the about box show it.
inline QString ProgrammName() { return QStringLiteral("Tessel Vorrak 4.0"); }
