#pragma once
// The main window's own texts come in three languages side by side; SprachIndex picks one.
// Qt's own texts (message box buttons, file dialogs, its error texts) come from its installed
// translations.

#include "base/translate.h"

#include <QString>
#include <cstdint>

// Installs Qt's translation for the language (0 German, 1 English, 2 and above French) in
// place of one installed before. English needs none; false when the translation is not
// installed, and Qt's texts then stay English.
bool QtTexteLaden(uint8_t Sprache);

// The program's name, as the main window's caption and the about box show it.
inline QString ProgrammName() { return QStringLiteral("Tessel Vorrak 4.0"); }
