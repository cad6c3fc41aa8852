#pragma once
// The main window's own texts come in three languages side by side; SprachIndex picks one
// (base/translate.h, which also loads Qt's own texts in the chosen language).

#include "base/translate.h"

#include <QString>

// The program's name, as the main window's caption and the about box show it.
inline QString ProgrammName() { return QStringLiteral("Tessel Vorrak 4.0"); }

// The name a compiled program gives its windows (Qt adds it to every window's caption): the
// panel's title, except that the untitled panel's default caption, stored in whatever language
// the project was made in, is said in the user's language.
inline QString ProgrammAnzeigeName(const QString& panelTitel)
{
    for (const char* standard : {"Frontplatte", "Front panel", "Panneau de contrôle"})
        if (panelTitel == QString::fromUtf8(standard))
            return SprachText("Frontplatte", "Front panel", "Panneau de contrôle");
    return panelTitel;
}
