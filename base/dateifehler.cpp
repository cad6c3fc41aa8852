/*
 * Turns failure reasons from Qt and the C library into text in the program's language. Both
 * lookups ask the platform table first; on a miss, a text falls back to its coarse QFileDevice
 * kind and an errno value to its bare number. The temporary folder's message embeds the result of
 * the text lookup.
 */
#include "base/dateifehler.h"

#include "base/translate.h"
#include "platform/systemgrund.h"

namespace {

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
    // NoError, AbortError and the other kinds not listed above end here too.
    default: return SprachText("Unbekannter Fehler", "Unknown error", "Erreur inconnue");
    }
}

} // namespace

QString DateiFehlerGrund(QFileDevice::FileError Art, const QString& Grund)
{
    if (const platform::SystemGrundZeile* z = platform::systemGrundErkennen(Grund))
        return SprachText(z->text[0], z->text[1], z->text[2]);
    return dateiFehlerArt(Art);
}

QString SystemFehlerGrund(int Nummer)
{
    // Zero and negative numbers never use a table row: 0 gives "System error 0".
    if (const platform::SystemGrundZeile* z = platform::systemGrundZeile(Nummer); z && Nummer > 0)
        return SprachText(z->text[0], z->text[1], z->text[2]);
    return SprachText("Systemfehler %1", "System error %1", "Erreur système %1").arg(Nummer);
}

QString TempOrdnerFehler(const QTemporaryDir& Ordner)
{
    // QTemporaryDir offers a text but no error kind, so WriteError is passed as the fallback for
    // an unrecognised text.
    return SprachText("Der temporäre Ordner kann nicht angelegt werden: %1", "The temporary folder cannot be made: %1",
                      "Le dossier temporaire ne peut pas être créé : %1")
        .arg(DateiFehlerGrund(QFileDevice::WriteError, Ordner.errorString()));
}
