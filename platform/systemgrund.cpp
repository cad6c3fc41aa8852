/*
 * Translates failure reasons by way of one table of errno values and message texts. A system text
 * is searched for the known wordings, a number is looked up directly, and both ways end in a row
 * whose German text goes through meldungsText. ladeGrund first tries the same search and then
 * looks for wordings of the dynamic loader, which lead to the rows with negative numbers.
 */
#include "platform/systemgrund.h"

#include "platform/library.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// The system's reasons a user meets when saving or opening a file or loading a library.
constexpr SystemGrundZeile systemGrundTabelle[] = {
    {ENOENT, {"Datei oder Ordner nicht vorhanden", "No such file or folder", "Fichier ou dossier inexistant"}},
    {EACCES, {"Zugriff verweigert", "Permission denied", "Permission refusée"}},
    {EPERM, {"Vorgang nicht erlaubt", "Operation not permitted", "Opération non autorisée"}},
    {ENOSPC, {"Kein Platz mehr auf dem Datenträger", "No space left on the device", "Plus de place sur le périphérique"}},
    {EDQUOT, {"Speicherkontingent überschritten", "Disk quota exceeded", "Quota de disque dépassé"}},
    {EROFS, {"Das Dateisystem ist schreibgeschützt", "Read-only file system", "Système de fichiers en lecture seule"}},
    {EISDIR, {"Das ist ein Ordner", "That is a folder", "C'est un dossier"}},
    {ENOTDIR, {"Ein Teil des Pfads ist kein Ordner", "A part of the path is not a folder", "Une partie du chemin n'est pas un dossier"}},
    {ENAMETOOLONG, {"Der Dateiname ist zu lang", "The file name is too long", "Le nom de fichier est trop long"}},
    {ELOOP, {"Zu viele Ebenen symbolischer Verknüpfungen", "Too many levels of symbolic links", "Trop de niveaux de liens symboliques"}},
    // Before EMFILE, whose text is the start of its own.
    {ENFILE, {"Zu viele offene Dateien im System", "Too many open files in the system", "Trop de fichiers ouverts dans le système"}},
    {EMFILE, {"Zu viele offene Dateien", "Too many open files", "Trop de fichiers ouverts"}},
    {EIO, {"Ein-/Ausgabefehler", "Input/output error", "Erreur d'entrée/sortie"}},
    {EBUSY, {"Gerät oder Datei belegt", "Device or file busy", "Périphérique ou fichier occupé"}},
    {ETXTBSY, {"Die Datei wird gerade ausgeführt", "The file is being run", "Le fichier est en cours d'exécution"}},
    {EEXIST, {"Die Datei ist schon vorhanden", "The file exists already", "Le fichier existe déjà"}},
    {EXDEV, {"Verschieben zwischen Dateisystemen nicht möglich", "Cannot move between file systems", "Déplacement impossible entre systèmes de fichiers"}},
    {ENODEV, {"Gerät nicht vorhanden", "No such device", "Périphérique inexistant"}},
    {ENXIO, {"Gerät oder Adresse nicht vorhanden", "No such device or address", "Périphérique ou adresse inexistant"}},
    {EAGAIN, {"Vorübergehend nicht verfügbar", "Temporarily unavailable", "Temporairement indisponible"}},
    // The loader's own reasons, which have no errno: numbers of ours below zero.
    {-1, {"Die Datei ist keine Bibliothek für diesen Rechner", "The file is no library for this machine",
          "Le fichier n'est pas une bibliothèque pour cette machine"}},
    {-2, {"Der Bibliothek fehlt ein Symbol", "The library lacks a symbol", "Il manque un symbole à la bibliothèque"}},
    {-3, {"Die Bibliothek kann nicht geladen werden", "The library cannot be loaded", "La bibliothèque ne peut pas être chargée"}},
};

// Qt words these four itself (and translates them); the others are the C library's.
const char* systemGrundQtText(int nummer)
{
    switch (nummer) {
    case EACCES: return "Permission denied";
    case EMFILE: return "Too many open files";
    case ENOENT: return "No such file or directory";
    case ENOSPC: return "No space left on device";
    default: return nullptr;
    }
}

// Looks for the reason anywhere in the text, so a file name or other words around it do no harm.
// strerror answers in the current locale, so a text the C library translated is found as well;
// Qt's wording is tried both in English and as the installed translator gives it.
bool systemGrundPasst(const QString& text, int nummer)
{
    if (text.contains(QString::fromLocal8Bit(std::strerror(nummer))))
        return true;
    const char* qt = systemGrundQtText(nummer);
    return qt && (text.contains(QLatin1String(qt)) || text.contains(QCoreApplication::translate("QIODevice", qt)));
}

// The German text is the key that meldungsText translates from; the other two columns are not read
// here.
QString zeilenText(const SystemGrundZeile& z) { return meldungsText(z.text[0]); }

} // namespace

std::span<const SystemGrundZeile> systemGruende() { return systemGrundTabelle; }

// Also finds the loader's rows below zero, which ladeGrund needs; callers with numbers from
// elsewhere must keep negative ones out.
const SystemGrundZeile* systemGrundZeile(int nummer)
{
    for (const SystemGrundZeile& z : systemGrundTabelle)
        if (z.nummer == nummer)
            return &z;
    return nullptr;
}

const SystemGrundZeile* systemGrundErkennen(const QString& systemText)
{
    // The first matching row wins, so a text contained in another one has to stand after it in the
    // table. Rows below zero are skipped, as strerror has no reason for them.
    for (const SystemGrundZeile& z : systemGrundTabelle)
        if (z.nummer > 0 && systemGrundPasst(systemText, z.nummer))
            return &z;
    return nullptr;
}

QString systemGrund(const QString& systemText, const char* allgemein)
{
    const SystemGrundZeile* z = systemGrundErkennen(systemText);
    return z ? zeilenText(*z) : meldungsText(allgemein);
}

QString systemGrund(int nummer, const char* allgemein)
{
    // Libraries have negative codes of their own: without the check a -3 from libusb would be
    // reported as a library that cannot be loaded. Such a number goes into the %1 of allgemein
    // instead.
    const SystemGrundZeile* z = nummer > 0 ? systemGrundZeile(nummer) : nullptr;
    return z ? zeilenText(*z) : meldungsText(allgemein).arg(nummer);
}

// Goes from the most specific reason to the most general, and the last return gives an answer for
// a text that nothing else matches.
QString ladeGrund(const QString& systemText)
{
    if (const SystemGrundZeile* z = systemGrundErkennen(systemText))
        return zeilenText(*z);
    // "undefined symbol: name" names what is missing; the name is no language.
    const qsizetype symbol = systemText.indexOf(QLatin1String("undefined symbol: "));
    if (symbol >= 0) {
        // 18 is the length of "undefined symbol: ". From "a.so: undefined symbol: foo_init,
        // version V1" the cut at the blank leaves "foo_init," and the cut at the comma "foo_init".
        const QString name = systemText.mid(symbol + 18).section(QLatin1Char(' '), 0, 0).section(QLatin1Char(','), 0, 0);
        // The result is used without a null check, here and in the two returns below, so the rows
        // -1, -2 and -3 must stay in the table.
        return zeilenText(*systemGrundZeile(-2)) + QStringLiteral(" (") + name + QLatin1Char(')');
    }
    for (const char* fremd : {"invalid ELF header", "wrong ELF class", "file too short", "ELF file", "not an ELF"})
        if (systemText.contains(QLatin1String(fremd)))
            return zeilenText(*systemGrundZeile(-1));
    return zeilenText(*systemGrundZeile(-3));
}

} // namespace platform
