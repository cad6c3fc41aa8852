/*
 * Gives device drivers shared rounding, messages and settings for vendor libraries, and a CRC
 * step. BibliothekPruefen tries to load a library and on failure shows the general driver text,
 * followed by the reason that BibliothekFehlerText reads from the library object. TBibliothekZeile
 * works in two steps around a dialog: Hinzufuegen loads the stored path and adds the row, then
 * Uebernehmen compares the edited value with the stored one and saves a change.
 */
#include "drivers/serial/driverhelpers.h"

#include "base/proprows.h"
#include "base/translate.h"
#include "hardware/hardwaredienste.h"
#include "platform/library.h"
#include "platform/vendorlib.h"

#include <QDir>

#include <cmath>

long double RoundToSignificant(int Stellen, long double x)
{
    // Zero and infinity must leave here, as the scaling loops below would never end on them.
    if (Stellen < 1 || Stellen > 11 || x == 0 || !std::isfinite(x))
        return x;
    long double d = 1;
    long double a = std::fabs(x);
    while (a >= 10) {
        a /= 10;
        d /= 10;
    }
    while (a < 1) {
        a *= 10;
        d *= 10;
    }
    // By now d is the power of ten that brings |x| to at least 1 and below 10. For Stellen 3 and x
    // = 1234.5, d is 0.001 and scale 100: 123.45 rounds to 123, and dividing back gives 1230. The
    // sign is kept because x itself is scaled.
    const long double scale = std::pow(10.0L, Stellen - 1);
    return std::nearbyint(x * d * scale) / scale / d;
}

QString DriverRequiredText()
{
    switch (SprachIndex) {
    case 1:
        return QStringLiteral("This device needs a (up-to-date) device driver.\rInstall latest software supplied by manufacturer for this device.");
    case 2:
        return QStringLiteral("Installez le dernier logiciel du fabricant pour cet appareil.");
    default:
        return QStringLiteral("Für dieses Gerät ist der (aktuelle) Treiber des Herstellers erforderlich.\rInstallieren Sie die (aktuelle) Software des Geräteherstellers.");
    }
}

void ShowDriverRequiredMessage(const QString& caption) { IOWarnung(caption, DriverRequiredText()); }

QString BibliothekFehlerText(const platform::VendorLibrary& lib)
{
    // The order matters: without a tried path the file was not found, then a lacking entry is
    // reported, and what remains is a load error.
    if (lib.triedPath().isEmpty())
        return SprachText("Die Bibliothek \"%1\" wurde nicht gefunden.\nGesucht in: %2\nIhren Pfad können Sie im Dialog "
                          "des Treibers einstellen.",
                          "The library \"%1\" was not found.\nSearched in: %2\nIts path can be set in the driver's dialog.",
                          "La bibliothèque \"%1\" est introuvable.\nDossiers parcourus : %2\nSon chemin peut être indiqué "
                          "dans le dialogue du pilote.")
            .arg(lib.fileName(), lib.searchedDirs().join(QStringLiteral(", ")));
    if (!lib.missingEntry().isEmpty())
        return SprachText("Der Bibliothek \"%1\" fehlt der Einsprungpunkt %2.", "The library \"%1\" lacks the entry point %2.",
                          "Il manque à la bibliothèque \"%1\" le point d'entrée %2.")
            .arg(lib.triedPath(), lib.missingEntry());
    return SprachText("Die Bibliothek \"%1\" kann nicht geladen werden: %2", "The library \"%1\" cannot be loaded: %2",
                      "La bibliothèque \"%1\" ne peut pas être chargée : %2")
        .arg(lib.triedPath(), lib.loadError());
}

void ShowDriverRequiredMessage(const QString& caption, const platform::VendorLibrary& lib)
{
    IOWarnung(caption, DriverRequiredText() + QStringLiteral("\n\n") + BibliothekFehlerText(lib));
}

bool BibliothekPruefen(platform::VendorLibrary& lib, const QString& caption)
{
    if (lib.load())
        return true;
    ShowDriverRequiredMessage(caption, lib);
    return false;
}

void BibliothekVerlangen(QStringList& FilesRequired, const platform::VendorLibrary& lib)
{
    const QString name = lib.fileName();
    if (!FilesRequired.contains(name))
        FilesRequired << name;
}

void TBibliothekZeile::Hinzufuegen(TPropSheet& s, const platform::VendorLibrary& lib)
{
    Pfad = platform::configuredLibraryPath(lib.fileName());
    fGezeigt = true;
    const QString filter = SprachText("Bibliotheken (%1)|%1|Alle Dateien|*", "Libraries (%1)|%1|All files|*",
                                      "Bibliothèques (%1)|%1|Tous les fichiers|*")
                               .arg(lib.fileName());
    // The row gets the address of Pfad, so this object must outlive the dialog.
    s.AddFileProp(SprachText("Bibliothek", "Library", "Bibliothèque"), &Pfad, 1000, 250, filter, QStringLiteral("so"));
}

bool TBibliothekZeile::Uebernehmen(platform::VendorLibrary& lib, const QString& caption, bool laeuft)
{
    if (!fGezeigt)
        return true;
    // Cleared at once, so one showing is applied at most once, even when the path is refused
    // below.
    fGezeigt = false;
    const QString pfad = Pfad.trimmed();
    if (pfad == platform::configuredLibraryPath(lib.fileName()))
        return true;
    if (!pfad.isEmpty() && !QDir::isAbsolutePath(pfad)) {
        IOWarnung(caption, SprachText("\"%1\" ist kein vollständiger Pfad; die Bibliothek bleibt, wie sie war.",
                                      "\"%1\" is no absolute path; the library stays as it was.",
                                      "\"%1\" n'est pas un chemin absolu ; la bibliothèque reste inchangée.")
                               .arg(pfad));
        return false;
    }
    QString fehler;
    if (!platform::setConfiguredLibraryPath(lib.fileName(), pfad, &fehler)) {
        IOWarnung(caption, SprachText("Der Pfad der Bibliothek kann nicht gespeichert werden: %1",
                                      "The library's path cannot be stored: %1",
                                      "Le chemin de la bibliothèque ne peut pas être enregistré : %1")
                               .arg(fehler));
        return false;
    }
    // Reached only after the new path is stored. During a run the loaded library stays in use,
    // though the new path is already saved.
    if (lib.isLoaded() && !laeuft && lib.resolvedPath() != pfad)
        lib.unload();
    return true;
}

void Crc16Step(uint8_t b, uint16_t& crc)
{
    // Bits are taken lowest first, and crc carries over between bytes, so the caller sets its
    // start value. From crc 0 and b 0x01 the first round gives 0xA001, the second 0xF001, and
    // after all eight crc is 0xC0C1.
    for (int i = 0; i < 8; ++i) {
        if ((b ^ crc) & 1)
            crc = uint16_t((crc >> 1) ^ 0xA001);
        else
            crc = uint16_t(crc >> 1);
        b >>= 1;
    }
}
