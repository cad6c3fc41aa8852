#include "platform/library.h"

#include "platform/inifile.h"
#include "platform/systemgrund.h"
#include "platform/winpath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRecursiveMutex>
#include <QSet>
#include <QtDebug>

#include <dlfcn.h>
#include <utility>
#include <vector>

namespace platform {
namespace {

QString libraryLastDlError()
{
    // The loader's own text stays in the log; the message says the reason in the user's language.
    const char* e = dlerror();
    if (e)
        qInfo("dlopen: %s", e);
    return ladeGrund(e ? QString::fromLocal8Bit(e) : QString());
}

struct LibraryTable {
    // Recursive: a library's initialisation code may itself ask for a library.
    QRecursiveMutex mutex;
    QStringList searchDirs;
    LibraryReporter reporter;
    // In loading order, so freeAllLibraries() can unload the last loaded first.
    std::vector<std::pair<QString, std::unique_ptr<SharedLibrary>>> loaded;
    QSet<QString> failed; // names already reported

    SharedLibrary* find(const QString& name)
    {
        for (auto& [n, lib] : loaded)
            if (n == name)
                return lib.get();
        return nullptr;
    }
};

// Never destroyed: unloading libraries during static destruction could pull code out from under
// other static objects. Programs call freeAllLibraries() at their end.
LibraryTable& libraryTable()
{
    static LibraryTable* table = new LibraryTable;
    return *table;
}

} // namespace

QString meldungsText(const char* deutsch) { return QCoreApplication::translate("Tessel", deutsch); }

QString libraryFailureText(const QString& name, const QString& reason)
{
    return meldungsText("Die Bibliothek \"%1\" konnte nicht geladen werden: %2").arg(name, reason);
}

namespace {
thread_local int leiseTiefe = 0;
}

LeiseLaden::LeiseLaden() { ++leiseTiefe; }
LeiseLaden::~LeiseLaden() { --leiseTiefe; }
bool LeiseLaden::aktiv() { return leiseTiefe > 0; }

SharedLibrary::~SharedLibrary() { unload(); }

bool SharedLibrary::load(const QString& absolutePath)
{
    unload();
    path_ = absolutePath;
    error_.clear();
    // A relative name would make the loader search the working folder and LD_LIBRARY_PATH.
    if (!absolutePath.startsWith(u'/')) {
        error_ = meldungsText("Die Bibliothek \"%1\" wird nicht geladen: nur Bibliotheken mit absolutem Pfad sind erlaubt.")
                     .arg(absolutePath);
        return false;
    }
    handle_ = dlopen(QFile::encodeName(absolutePath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error_ = libraryLastDlError(); // names the file and the reason
        return false;
    }
    return true;
}

void SharedLibrary::unload()
{
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

void* SharedLibrary::symbol(const char* name) const
{
    if (!handle_ || !name)
        return nullptr;
    return dlsym(handle_, name);
}

void setLibrarySearchDirs(const QStringList& dirs)
{
    LibraryTable& t = libraryTable();
    QMutexLocker lock(&t.mutex);
    t.searchDirs = dirs;
}

QStringList librarySearchDirs()
{
    {
        LibraryTable& t = libraryTable();
        QMutexLocker lock(&t.mutex);
        if (!t.searchDirs.isEmpty())
            return t.searchDirs;
    }
    const QString program = programDir();
    QStringList dirs = {program + QStringLiteral("lib/"), program};
    const IniFile ini(libraryPathsFile());
    for (const QString& dir : ini.readString(QStringLiteral("LIB"), QStringLiteral("Folders"), QString()).split(u';'))
        if (QDir::isAbsolutePath(dir.trimmed()))
            dirs << QDir::cleanPath(dir.trimmed()) + u'/';
    return dirs;
}

QString libraryPathsFile() { return resolveWinPath(settingsBaseDir(), QStringLiteral("Settings\\LIBRARIES.INI")); }

QString configuredLibraryPath(const QString& fileName)
{
    if (fileName.isEmpty())
        return QString();
    const IniFile ini(libraryPathsFile());
    return ini.readString(QStringLiteral("LIB"), fileName, QString());
}

bool setConfiguredLibraryPath(const QString& fileName, const QString& absolutePath, QString* error)
{
    const QString pfad = absolutePath.trimmed();
    if (fileName.isEmpty() || (!pfad.isEmpty() && !QDir::isAbsolutePath(pfad))) {
        if (error)
            *error = meldungsText("\"%1\" ist kein absoluter Pfad.").arg(pfad);
        return false;
    }
    IniFile ini(libraryPathsFile(), IniFile::Encoding::Utf8);
    if (pfad.isEmpty())
        ini.deleteKey(QStringLiteral("LIB"), fileName);
    else
        ini.writeString(QStringLiteral("LIB"), fileName, pfad);
    if (ini.updateFile())
        return true;
    if (error)
        *error = ini.errorString();
    return false;
}

void setLibraryReporter(LibraryReporter reporter)
{
    LibraryTable& t = libraryTable();
    QMutexLocker lock(&t.mutex);
    t.reporter = std::move(reporter);
}

bool hasLibraryReporter()
{
    LibraryTable& t = libraryTable();
    QMutexLocker lock(&t.mutex);
    return bool(t.reporter);
}

SharedLibrary* acquireLibrary(const QString& name)
{
    LibraryTable& t = libraryTable();
    const QStringList dirs = librarySearchDirs();
    QString message;
    LibraryReporter reporter;
    {
        QMutexLocker lock(&t.mutex);
        if (SharedLibrary* lib = t.find(name))
            return lib;
        if (t.failed.contains(name) || name.isEmpty())
            return nullptr;

        auto lib = std::make_unique<SharedLibrary>();
        QString reason;
        if (name.startsWith(u'/')) {
            if (lib->load(name)) {
                t.loaded.emplace_back(name, std::move(lib));
                return t.loaded.back().second.get();
            }
            reason = lib->errorString();
        } else {
            // Only the configured folders, each by absolute path: never the working folder.
            QStringList searched;
            for (const QString& dir : dirs) {
                if (!dir.startsWith(u'/'))
                    continue;
                searched << dir;
                const QString candidate = QDir(dir).filePath(name);
                if (!QFileInfo(candidate).isFile())
                    continue;
                if (lib->load(candidate)) {
                    t.loaded.emplace_back(name, std::move(lib));
                    return t.loaded.back().second.get();
                }
                if (reason.isEmpty())
                    reason = lib->errorString();
            }
            if (reason.isEmpty())
                reason = meldungsText("Sie wurde in keinem der Bibliotheksordner gefunden (%1).")
                             .arg(searched.isEmpty() ? meldungsText("keine Ordner eingestellt") : searched.join(QStringLiteral(", ")));
        }
        if (LeiseLaden::aktiv())
            return nullptr; // reported at a later attempt
        t.failed.insert(name);
        message = libraryFailureText(name, reason);
        reporter = t.reporter;
    }
    // Outside the lock: a reporter that shows a dialog may well load a library itself.
    if (reporter)
        reporter(message);
    else
        qWarning().noquote() << message;
    return nullptr;
}

bool isLibraryLoaded(const QString& name)
{
    LibraryTable& t = libraryTable();
    QMutexLocker lock(&t.mutex);
    return t.find(name) != nullptr;
}

void freeAllLibraries()
{
    LibraryTable& t = libraryTable();
    QMutexLocker lock(&t.mutex);
    while (!t.loaded.empty())
        t.loaded.pop_back();
    // The program's end, or a fresh start in tests: a library may be reported again after this.
    t.failed.clear();
}

} // namespace platform
