#pragma once
// Small routines the device drivers share: significant digits, the message
// that a device needs its maker's driver, the dialog row of a vendor library's path, and the
// byte step of the Modbus CRC.

#include <QString>
#include <QStringList>
#include <cstdint>

class TPropSheet;
namespace platform {
class VendorLibrary;
}

// x rounded to `Stellen` significant digits; x unchanged for 0 or Stellen outside 1 .. 11.
long double RoundToSignificant(int Stellen, long double x);

// The warning, captioned with the device or library name, that the maker's driver is needed.
void ShowDriverRequiredMessage(const QString& caption);
QString DriverRequiredText(); // its text in the current language
// The same for a vendor library that did not load, with why: the file not found (and the
// folders searched), the file that cannot be loaded, or the entry it lacks.
void ShowDriverRequiredMessage(const QString& caption, const platform::VendorLibrary& lib);
QString BibliothekFehlerText(const platform::VendorLibrary& lib); // the why, in the current language
// A driver's CheckDLL: binds the library; when it is missing, shows the message above and false.
bool BibliothekPruefen(platform::VendorLibrary& lib, const QString& caption);
// Adds the vendor library's file to a stand-alone program's list of files, once.
void BibliothekVerlangen(QStringList& FilesRequired, const platform::VendorLibrary& lib);

// The row "Bibliothek" of a driver dialog: the path the user set for the vendor library (empty:
// looked for in the library folders).
class TBibliothekZeile {
public:
    void Hinzufuegen(TPropSheet& s, const platform::VendorLibrary& lib);
    // After OK, when the row was shown: a changed path goes to the library settings, and a
    // library loaded from elsewhere is freed (not during a run) so the next use loads the chosen
    // one. A relative path, or one that cannot be stored, is refused with a warning; false then.
    bool Uebernehmen(platform::VendorLibrary& lib, const QString& caption, bool laeuft);

    QString Pfad; // the row's value while the dialog is open

private:
    bool fGezeigt = false;
};

// One byte step of CRC-16 with the reflected polynomial 0xA001 (Modbus RTU uses start 0xFFFF).
void Crc16Step(uint8_t b, uint16_t& crc);
