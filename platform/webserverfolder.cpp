#include "platform/webserverfolder.h"

#include "platform/winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {
namespace {

QString withSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

} // namespace

QString webServerDataDir()
{
    // Both programs run as the same user, so the per-user folder is the one they share; a
    // machine-wide folder writable by everyone would let other users plant the pages and
    // pictures the server hands out.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = programDir();
    return withSlash(base) + QStringLiteral("TSWebServer10/");
}

QString webServerRootDir() { return webServerDataDir() + QStringLiteral("wwwRoot/"); }

QString prepareWebServerDataDir(const QString& programDir)
{
    const QString data = webServerDataDir();
    QDir().mkpath(data + QStringLiteral("wwwRoot/HTML"));
    QDir().mkpath(data + QStringLiteral("wwwRoot/TempFiles"));

    const QString program = withSlash(programDir);
    struct Copy {
        const char* from;
        const char* to;
    };
    static constexpr Copy copies[] = {
        {"HTML/Error.html", "wwwRoot/HTML/Error.html"},
        {"HTML/Error.en.html", "wwwRoot/HTML/Error.en.html"},
        {"HTML/Error.fr.html", "wwwRoot/HTML/Error.fr.html"},
        {"HTML/Welcome.html", "wwwRoot/HTML/Welcome.html"},
        {"HTML/Welcome.en.html", "wwwRoot/HTML/Welcome.en.html"},
        {"HTML/Welcome.fr.html", "wwwRoot/HTML/Welcome.fr.html"},
        {"HTML/favicon.ico", "wwwRoot/HTML/favicon.ico"},
        {"HTML/Search.JPG", "wwwRoot/HTML/Search.JPG"},
        {"HTML/Titel.JPG", "wwwRoot/HTML/Titel.JPG"},
        {"Settings.sst", "Settings.sst"},
    };
    for (const Copy& c : copies) {
        const QString target = data + QLatin1String(c.to);
        // A dangling link counts as present: the copy must never write through it.
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
            continue;
        // The settings hold the password hash: the copy keeps no wider rights than the saver gives.
        if (QFile::copy(program + QLatin1String(c.from), target) && QLatin1String(c.to) == QLatin1String("Settings.sst"))
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return data;
}

} // namespace platform
