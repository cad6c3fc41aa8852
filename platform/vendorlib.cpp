/*
 * Binds a vendor library all or nothing: load() chooses one file, opens it and fills the slot
 * table in the order of the names given to the constructor, and entry() hands out those addresses
 * until unload() empties the table. Each binding enters itself in a process-wide list when
 * constructed and leaves it when destroyed, and unloadVendorLibraries() walks a copy of that list.
 * The mutex guards the list alone; a binding's own state has no lock, so load(), unload() and
 * entry() of one binding must not overlap.
 */
#include "platform/vendorlib.h"

#include "platform/library.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QtDebug>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

struct VendorRegistry {
    QMutex mutex;
    // In order of construction; the pointers are not owned.
    std::vector<VendorLibrary*> bindings;
};

// Never destroyed: bindings are statics of their drivers and may go after it.
VendorRegistry& vendorRegistry()
{
    static VendorRegistry* r = new VendorRegistry;
    return *r;
}

} // namespace

VendorLibrary::VendorLibrary(const char* fileName, std::span<const char* const> entries)
    : fileName_(fileName), names_(entries), lib_(new SharedLibrary), slots_(new void*[entries.size()]())
{
    VendorRegistry& r = vendorRegistry();
    QMutexLocker lock(&r.mutex);
    r.bindings.push_back(this);
}

VendorLibrary::~VendorLibrary()
{
    {
        // The lock ends with this block, so the library's own unload code does not run under the
        // list's mutex.
        VendorRegistry& r = vendorRegistry();
        QMutexLocker lock(&r.mutex);
        r.bindings.erase(std::remove(r.bindings.begin(), r.bindings.end(), this), r.bindings.end());
    }
    delete lib_; // unloads
    delete[] slots_;
}

QString VendorLibrary::chosenPath() const
{
    return userPath_.isEmpty() ? configuredLibraryPath(fileName()) : userPath_;
}

QString VendorLibrary::findFile(const QStringList& dirs) const
{
    // A chosen path is returned without a look at the disk: if that file is missing, the load
    // fails instead of falling back to the folders.
    const QString gewaehlt = chosenPath();
    if (!gewaehlt.isEmpty())
        return gewaehlt;
    for (const QString& dir : dirs) {
        // A relative folder would be resolved against the working folder.
        if (!QDir::isAbsolutePath(dir))
            continue;
        const QString candidate = QDir(dir).filePath(QString::fromLatin1(fileName_));
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

bool VendorLibrary::load()
{
    if (loaded_)
        return true;
    searchedDirs_ = librarySearchDirs();
    const QString path = findFile(searchedDirs_);
    triedPath_ = path;
    loadError_.clear();
    missingEntry_.clear();
    QString why;
    // A library page's picture of a driver is no driver in use: a library that is there stays
    // unloaded until a driver is placed, configured or run.
    if (!path.isEmpty() && LeiseLaden::aktiv()) {
        // False with an empty failure() means found but left unloaded; triedPath_ still names the
        // file.
        failure_.clear();
        return false;
    }
    if (path.isEmpty()) {
        why = meldungsText("Die Bibliothek \"%1\" wurde in keinem der Bibliotheksordner gefunden (%2).")
                  .arg(fileName(), searchedDirs_.join(QStringLiteral(", ")));
    } else if (!lib_->load(path)) {
        loadError_ = lib_->errorString();
        why = libraryFailureText(path, loadError_);
    } else {
        for (size_t i = 0; i < names_.size(); ++i) {
            slots_[i] = lib_->symbol(names_[i]);
            // The first gap ends the search: with the second of three names missing, slot 0 is
            // already filled and is cleared again below.
            if (!slots_[i]) {
                missingEntry_ = QString::fromLatin1(names_[i]);
                why = meldungsText("Der Bibliothek \"%1\" fehlt der Einsprungpunkt %2.").arg(path, missingEntry_);
                break;
            }
        }
    }
    if (!why.isEmpty()) {
        // All or nothing: a library with a gap is not kept half bound.
        std::fill(slots_, slots_ + names_.size(), nullptr);
        lib_->unload();
        failure_ = why;
        // Callers may retry on each call, so an unchanged reason is logged once; a success resets
        // this.
        if (why != lastLoggedFailure_ && !LeiseLaden::aktiv()) {
            qWarning().noquote() << why;
            lastLoggedFailure_ = why;
        }
        return false;
    }
    failure_.clear();
    triedPath_.clear();
    lastLoggedFailure_.clear();
    loaded_ = true;
    ++loadCount_;
    qInfo().noquote() << meldungsText("Herstellerbibliothek geladen: %1").arg(path);
    return true;
}

void VendorLibrary::unload()
{
    if (!loaded_)
        return;
    // The hook must not call unload(): loaded_ is still true, so it would be entered again.
    if (beforeUnload_)
        beforeUnload_();
    std::fill(slots_, slots_ + names_.size(), nullptr);
    lib_->unload();
    loaded_ = false;
    ++unloadCount_;
}

void* VendorLibrary::entry(int slot) const
{
    if (!loaded_ || slot < 0 || size_t(slot) >= names_.size())
        return nullptr;
    return slots_[slot];
}

void* VendorLibrary::optionalEntry(const char* name) const { return loaded_ ? lib_->symbol(name) : nullptr; }

QString VendorLibrary::resolvedPath() const { return loaded_ ? lib_->path() : QString(); }

void unloadVendorLibraries()
{
    std::vector<VendorLibrary*> all;
    {
        VendorRegistry& r = vendorRegistry();
        QMutexLocker lock(&r.mutex);
        // Copied so that the hooks run without the mutex, which is not recursive.
        all = r.bindings;
    }
    // The last bound first, as libraries loaded later may use earlier ones.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!(*it)->keptToExit())
            (*it)->unload();
}

} // namespace platform
