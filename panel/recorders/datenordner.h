#pragma once
// Where the recorders write their files ("Data" beside the settings, which is writable), the
// date and time in names of files saved by themselves, and how they tell the user that a file
// could not be written without stopping the run.

#include <QString>
#include <functional>

class QDateTime;
class QWidget;

// The "Data" folder with a trailing '/'.
QString DatenOrdner();
// Name made safe (SafeFileName) inside the "Data" folder, which is created when missing; empty
// when the result would not lie directly in it (".", "..").
QString DatenDatei(const QString& Name);
// Date and time in the system's short date and long time formats, each made safe for file
// names: "13.12.26 22_13_05".
QString DatumZeitFuerDatei(const QDateTime& Zeit);
// A warning that does not wait for the user: the run goes on while it shows.
void SchreiberMeldung(QWidget* Parent, const QString& Text);
// Tests take the messages here instead of a window.
extern std::function<void(const QString& Text)> SchreiberMeldungUmleitung;
