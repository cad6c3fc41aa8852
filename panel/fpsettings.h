#pragma once
// The runtime settings of a front panel, apart from the project: settings files (*.EST) that the
// operator saves and loads, and the project's retained-settings file ("<PROJECT>_Default.set")
// that the window writes at the end of a run and reads at its start. Both are UTF-16 ini files:
// the section "Tessel" holds the window's options, every element has a section named by its
// control path ("MainModul.<title>.<id>"). The window's operations on them are in fpsettings.cpp.

#include <QString>

// The retained-settings file of a project file: its folder, its name without extension in upper
// case, "_Default.set". An unsaved project keeps "UNSAVED_Default.set" in the settings folder
// (the program folder when that is writable, otherwise the user's own).
QString RetainedSettingsFileName(const QString& ProjektDatei);

// Section and key every settings file has; "Project" marks a settings file as one.
inline constexpr const char* FPEinstellungSektion = "Tessel";
inline constexpr const char* FPEinstellungProjekt = "Project";
inline constexpr const char* FPEinstellungWurzel = "MainModul";
