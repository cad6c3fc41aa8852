#include "base/dateifehler.h"

#include "base/translate.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

namespace {

struct TDateiFehlerZeile {
    int Nummer; // errno
    const char* Text[3];
};

// The system's reasons a user meets when saving or opening a file.
const TDateiFehlerZeile dateiFehlerTabelle[] = {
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
};

// Qt words these four itself (and translates them); the others are the C library's.
const char* dateiFehlerQtText(int Nummer)
{
    switch (Nummer) {
    case EACCES: return "Permission denied";
    case EMFILE: return "Too many open files";
    case ENOENT: return "No such file or directory";
    case ENOSPC: return "No space left on device";
    default: return nullptr;
    }
}

bool dateiFehlerPasst(const QString& Grund, int Nummer)
{
    if (Grund.contains(QString::fromLocal8Bit(std::strerror(Nummer))))
        return true;
    const char* qt = dateiFehlerQtText(Nummer);
    return qt && (Grund.contains(QLatin1String(qt)) || Grund.contains(QCoreApplication::translate("QIODevice", qt)));
}

QString dateiFehlerArt(QFileDevice::FileError Art)
{
    switch (Art) {
    case QFileDevice::ReadError: return SprachText("Lesefehler", "Read error", "Erreur de lecture");
    case QFileDevice::WriteError: return SprachText("Schreibfehler", "Write error", "Erreur d'écriture");
    case QFileDevice::OpenError:
        return SprachText("Die Datei kann nicht geöffnet werden", "The file cannot be opened", "Le fichier ne peut pas être ouvert");
    case QFileDevice::RenameError:
        return SprachText("Die Datei kann nicht an ihren Platz umbenannt werden", "The file cannot be renamed into place",
                          "Le fichier ne peut pas être renommé à sa place");
    case QFileDevice::ResizeError:
    case QFileDevice::PositionError:
    case QFileDevice::CopyError:
    case QFileDevice::RemoveError:
    case QFileDevice::PermissionsError:
        return SprachText("Dateifehler", "File error", "Erreur de fichier");
    default: return SprachText("Unbekannter Fehler", "Unknown error", "Erreur inconnue");
    }
}

} // namespace

QString DateiFehlerGrund(QFileDevice::FileError Art, const QString& Grund)
{
    for (const TDateiFehlerZeile& z : dateiFehlerTabelle)
        if (dateiFehlerPasst(Grund, z.Nummer))
            return SprachText(z.Text[0], z.Text[1], z.Text[2]);
    return dateiFehlerArt(Art);
}
