#pragma once
// The recorders' data folder (DatenOrdner, DatenDatei), the date and time in names of files saved
// by themselves, and how they tell the user that a file could not be written without stopping
// the run.

#include "core/sharedhelpers.h"

#include <QString>
#include <functional>

class QDateTime;
class QWidget;

// Date and time in the system's short date and long time formats, each made safe for file
// names: "13.12.26 22_13_05".
QString DatumZeitFuerDatei(const QDateTime& Zeit);
// A warning that does not wait for the user: the run goes on while it shows.
void SchreiberMeldung(QWidget* Parent, const QString& Text);
// Tests take the messages here instead of a window.
extern std::function<void(const QString& Text)> SchreiberMeldungUmleitung;
