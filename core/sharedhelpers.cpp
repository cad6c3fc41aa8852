/*
 * Works out where the program reads and writes its files, checks names and save targets, and turns
 * colours into HTML text. FindDataFile and DatenDatei both build on DatenOrdner, so the folder one
 * hands out paths in is among those the other searches. The functions keep no state of their own
 * apart from the private temp folder that CopyFileToTemp makes on its first call.
 */
#include "core/sharedhelpers.h"

#include "base/publics.h"
#include "base/translate.h"
#include "platform/winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace {

bool sharedHelpersIsFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// File-name part of a stored name, which may still be a Windows path.
QString sharedHelpersFileName(const QString& f)
{
    // lastIndexOf gives -1 when a separator is absent, so a bare name is cut at 0 and stays whole,
    // while "C:\Bilder\a.bmp" gives "a.bmp".
    const qsizetype cut = std::max(f.lastIndexOf(QLatin1Char('/')), f.lastIndexOf(QLatin1Char('\\')));
    return f.mid(cut + 1);
}

} // namespace

QString AddBackslash(const QString& p)
{
    // Empty stays empty, as a lone '/' would mean the root folder.
    if (p.isEmpty() || p.endsWith(QLatin1Char('/')))
        return p;
    return p + QLatin1Char('/');
}

QString GetTempDirectory()
{
    return AddBackslash(QDir::tempPath());
}

QString CopyFileToTemp(const QString& f)
{
    // A fixed name in the shared temp folder could be planted by another user; a private
    // owner-only folder cannot. It goes away with the process.
    static QTemporaryDir privateTemp(QDir::tempPath() + QLatin1String("/tessel-XXXXXX"));
    const QString name = QFileInfo(f).fileName();
    if (!privateTemp.isValid() || name.isEmpty())
        return QString();
    const QString target = privateTemp.filePath(name);
    // QFile::copy does not overwrite, so an earlier copy has to go first.
    QFile::remove(target);
    return QFile::copy(f, target) ? target : QString();
}

QString FindDataFile(const QString& f)
{
    if (f.isEmpty())
        return f;
    const QString name = sharedHelpersFileName(f);
    // Each hit below replaces the one before, so the tests run from the weakest place to the
    // strongest and their order sets the precedence.
    QString result = f;
    if (!ProjektPfad.isEmpty() && !name.isEmpty()) {
        const QString inProjects = platform::resolveWinPath(ProjektPfad, name);
        if (sharedHelpersIsFile(inProjects))
            result = inProjects;
    }
    const QString inData = platform::resolveWinPath(ProgrammPfad, QLatin1String("Data\\") + name);
    // Where files are written when the program's folder is read-only (a system install).
    const QString inOwnData = platform::resolveWinPath(DatenOrdner(), name);
    if (sharedHelpersIsFile(inOwnData))
        result = inOwnData;
    if (sharedHelpersIsFile(inData))
        result = inData;
    if (!sharedHelpersIsFile(result))
        result = QFileInfo(ProgrammPfad).isWritable() ? inData : inOwnData;
    return result;
}

QString DatenOrdner()
{
    return AddBackslash(platform::settingsBaseDir()) + QLatin1String("Data/");
}

QString DatenDatei(const QString& Name)
{
    const QString sicher = SafeFileName(Name);
    if (sicher.isEmpty())
        return QString();
    const QDir ordner(DatenOrdner());
    const QString pfad = QDir::cleanPath(ordner.absoluteFilePath(sicher));
    // SafeFileName leaves dots alone, so "." and ".." get this far, and ".." would resolve to the
    // folder above. The folder is made only after this test, so a refused name creates nothing.
    if (QFileInfo(pfad).absolutePath() != QDir::cleanPath(ordner.absolutePath()) || sicher == QLatin1String(".") ||
        sicher == QLatin1String(".."))
        return QString();
    QDir().mkpath(ordner.absolutePath());
    return pfad;
}


QString SafeFileName(const QString& s)
{
    QString r = s;
    for (QChar& c : r) {
        switch (c.unicode()) {
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    return r;
}

QString ColorToHtml(QRgb c)
{
    return QString::asprintf("#%02X%02X%02X", qRed(c), qGreen(c), qBlue(c));
}

QString StoredColorToHtml(int32_t c)
{
    if (c < 0)
        return QStringLiteral("#ECE9D8");
    // Red is the lowest byte here, so 0x000000FF gives "#FF0000".
    return QString::asprintf("#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

bool SpeicherZielErlaubt(const QString& Pfad, QString* Fehler)
{
    const QFileInfo ziel(Pfad);
    // QFileInfo follows links, so a link is judged by what it points to. When the target is
    // allowed, Fehler is left as it was.
    if (!ziel.exists() || ziel.isFile())
        return true;
    if (Fehler)
        *Fehler = SprachText("\"%1\" ist keine gewöhnliche Datei (ein Gerät, eine Pipe oder ein Ordner) und wird nicht "
                             "überschrieben.",
                             "\"%1\" is not a regular file (a device, a pipe or a folder) and is not overwritten.",
                             "\"%1\" n´est pas un fichier ordinaire (un périphérique, un tube ou un dossier) et n´est pas "
                             "écrasé.")
                      .arg(QDir::toNativeSeparators(Pfad));
    return false;
}
