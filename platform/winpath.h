#pragma once
// Windows-style names ("Settings\HARDWARE.INI") on a case-sensitive file system.

#include <QString>

namespace platform {

// Joins base and a relative Windows name. Backslashes are separators; every component that
// exists on disk under another case is taken with its real spelling, so an existing
// "settings/hardware.ini" is found. Components that do not exist keep the given spelling.
QString resolveWinPath(const QString& base, const QString& winName);

// A Windows-style or native path with '/' separators and every existing component matched
// case-insensitively. Absolute stays absolute.
QString nativePath(const QString& winOrNative);

// Folder of the running executable, with a trailing '/'.
QString programDir();

// Folder that holds the "Settings\" files: the program folder when it is writable, otherwise a
// per-user folder (~/.local/share/Tessel/). Trailing '/'.
QString settingsBaseDir();

// Overrides for tests and for programs that keep their settings elsewhere (empty: default).
void setProgramDirOverride(const QString& dir);
void setSettingsBaseDirOverride(const QString& dir);

} // namespace platform
