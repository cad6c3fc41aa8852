#pragma once
// Paths, data files and colour texts shared by components, drivers and panels. Paths are native
// with '/' separators.

#include <QRgb>
#include <QString>
#include <cstdint>

// p with a trailing '/' unless empty or already there (the name stays from the Windows days).
QString AddBackslash(const QString& p);
// The system's temp folder, with a trailing '/'.
QString GetTempDirectory();
// Copies f under its own name into a private folder of this process inside the temp folder
// (replacing an older copy) and returns the copy's path; empty when the copy failed.
QString CopyFileToTemp(const QString& f);
// Where a stored file name is found now: the projects folder, then the "Data" folder of
// DatenOrdner(), then the program's "Data" folder (which wins); when none holds it and f itself
// does not exist, the program's "Data" path, or DatenOrdner()'s when the program's folder is
// read-only.
QString FindDataFile(const QString& f);
// The "Data" folder files are written into (recorders, relative writer defaults): under
// platform::settingsBaseDir(), so the program folder when writable, else per user. With '/'.
QString DatenOrdner();
// Name made safe (SafeFileName) inside DatenOrdner(), which is created when missing; empty when
// the result would not lie directly in it (".", "..").
QString DatenDatei(const QString& Name);
// Whether a save may put a file at Pfad: when nothing stands there yet or a regular file (a link
// to one counts as one). A device, pipe, socket or folder would be replaced by a plain file, so
// it is refused; Fehler then says so in the user's language, naming the path.
bool SpeicherZielErlaubt(const QString& Pfad, QString* Fehler = nullptr);
// Each of " * / : < > ? \ | becomes '_'.
QString SafeFileName(const QString& s);
// "#RRGGBB" in upper-case hexadecimal.
QString ColorToHtml(QRgb c);
// The same for a colour as records store it (0x00BBGGRR); a negative value is a system colour
// and shows as the panel grey '#ECE9D8'.
QString StoredColorToHtml(int32_t c);
