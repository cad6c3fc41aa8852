#pragma once
// The logger's settings file "setup.ini": despite its name a typed value stream, the USB flag
// (a bare boolean tag) followed by the meter driver's own record. It is kept in the user's
// configuration folder; the program folder's file is read when it is the only one. Reading
// makes a new driver and hands it over only when the whole record was read; writing is atomic.

#include <QString>
#include <memory>

class TIOInterface;

namespace logger {

// The file written: <user config folder>/Tessel/gaugette/setup.ini.
QString SetupBenutzerDatei();
// The file of older installations: the program folder's "setup.ini".
QString SetupProgrammDatei();
// The file to read: the user's when it exists, else the program folder's when that exists, else
// empty.
QString SetupLeseDatei();

struct TSetup {
    bool USBFlag = false;
    std::unique_ptr<TIOInterface> Treiber;
};

// False with the reason when the file cannot be opened or its record not read; s stays empty.
bool SetupLesen(const QString& Datei, TSetup& s, QString& Fehler);
// False with the reason; the previous file then stays as it was.
bool SetupSchreiben(const QString& Datei, bool USBFlag, TIOInterface& Treiber, QString& Fehler);

} // namespace logger
