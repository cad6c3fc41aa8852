#include "platform/winpath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <algorithm>

namespace platform {
namespace {

QMutex gWinPathMutex;
QString gProgramDirOverride;
QString gSettingsBaseDirOverride;

QString winPathWithSlash(QString dir)
{
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

bool winPathEntryExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The entry of dir that matches name without regard to case: the exact spelling when it exists,
// otherwise the first match in code-point order, so the choice never depends on the directory's
// internal order. Empty when nothing matches.
QString winPathMatchEntry(const QString& dir, const QString& name)
{
    const QString lookIn = dir.isEmpty() ? QStringLiteral(".") : dir;
    if (winPathEntryExists(lookIn + u'/' + name))
        return name;
    QStringList entries = QDir(lookIn).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                 QDir::NoSort);
    std::sort(entries.begin(), entries.end());
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

// Splits a Windows or native name into its components and tells whether it starts at the root.
// A drive letter ("C:\Daten\x.prj") has no meaning here; we drop it and take the rest from the
// root, so an old absolute name can never land inside some unrelated base folder. A name that
// is relative to a drive's current folder ("C:x.prj") stays relative.
QStringList winPathSplit(QString name, bool& absolute)
{
    name.replace(u'\\', u'/');
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter() && name[0].unicode() < 128)
        name.remove(0, 2);
    absolute = name.startsWith(u'/');
    return name.split(u'/', Qt::SkipEmptyParts);
}

// Applies the components to the folder given as components below the root (absolute) or the
// working folder; "." and ".." work lexically, as they would on Windows.
QString winPathResolve(QStringList folder, bool absolute, const QStringList& parts, bool trailingSlash)
{
    const QString prefix = absolute ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        if (part == u".")
            continue;
        if (part == u"..") {
            // The root's parent is the root; a relative name may climb above its start.
            if (!folder.isEmpty() && folder.constLast() != u"..")
                folder.removeLast();
            else if (!absolute)
                folder.append(part);
            continue;
        }
        const QString found = winPathMatchEntry(prefix + folder.join(u'/'), part);
        folder.append(found.isEmpty() ? part : found);
    }
    QString result = prefix + folder.join(u'/');
    if (trailingSlash && !folder.isEmpty())
        result += u'/';
    return result;
}

} // namespace

QString resolveWinPath(const QString& base, const QString& winName)
{
    bool absolute = false;
    const QStringList parts = winPathSplit(winName, absolute);
    if (parts.isEmpty() && !absolute)
        return base;
    const bool trailing = winName.endsWith(u'/') || winName.endsWith(u'\\');
    if (absolute)
        return winPathResolve({}, true, parts, trailing || parts.isEmpty());
    // The base is a native folder we trust as spelled; only the Windows name gets matched.
    const QString cleanBase = base.isEmpty() ? QString() : QDir::cleanPath(base);
    QStringList folder = cleanBase.split(u'/', Qt::SkipEmptyParts);
    if (folder.size() == 1 && folder.constFirst() == u".")
        folder.clear();
    return winPathResolve(folder, cleanBase.startsWith(u'/'), parts, trailing);
}

QString nativePath(const QString& winOrNative)
{
    return resolveWinPath(QString(), winOrNative);
}

QString programDir()
{
    {
        QMutexLocker lock(&gWinPathMutex);
        if (!gProgramDirOverride.isEmpty())
            return gProgramDirOverride;
    }
    if (QCoreApplication::instance())
        return winPathWithSlash(QCoreApplication::applicationDirPath());
    // Without an application object (tests, tools) the executable's link tells us. When even that
    // is unknown we answer "" rather than the working folder, which is never searched for anything.
    static const QString fromProc = [] {
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        return exe.isEmpty() ? QString() : winPathWithSlash(QFileInfo(exe).absolutePath());
    }();
    return fromProc;
}

QString settingsBaseDir()
{
    {
        QMutexLocker lock(&gWinPathMutex);
        if (!gSettingsBaseDirOverride.isEmpty())
            return gSettingsBaseDirOverride;
    }
    const QString program = programDir();
    if (QFileInfo(program).isWritable())
        return program;
    const QString user = winPathWithSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
                         QStringLiteral("Tessel/");
    QDir().mkpath(user);
    return user;
}

void setProgramDirOverride(const QString& dir)
{
    QMutexLocker lock(&gWinPathMutex);
    gProgramDirOverride = winPathWithSlash(dir);
}

void setSettingsBaseDirOverride(const QString& dir)
{
    QMutexLocker lock(&gWinPathMutex);
    gSettingsBaseDirOverride = winPathWithSlash(dir);
}

} // namespace platform
