#pragma once
// The one way drivers bind a vendor library: the file is found by absolute path (a path the user
// set in the library settings, else the library folders, never the working or project folder),
// every entry the drivers may call is looked up, and a library that lacks any of them counts as
// missing. The binding keeps a loaded flag; a failed load is tried again on the next call. Every
// binding is freed by unloadVendorLibraries(), which the main window calls at the program's end.

#include <QString>
#include <QStringList>
#include <span>

namespace platform {

class SharedLibrary;

class VendorLibrary {
public:
    // fileName: the file looked for in the library folders ("libch341.so"); entries: the names
    // in slot order (a name may stand in several slots). Both must outlive the binding.
    VendorLibrary(const char* fileName, std::span<const char* const> entries);
    ~VendorLibrary();
    VendorLibrary(const VendorLibrary&) = delete;
    VendorLibrary& operator=(const VendorLibrary&) = delete;

    // Loads and binds once; true while bound. After a failure nothing stays loaded.
    bool load();
    bool isLoaded() const { return loaded_; }
    // Frees the library and clears the flag; the slots go back to null.
    void unload();
    // Called while still bound, just before the library is freed (a library that holds devices
    // open until it is told to close them).
    void setBeforeUnload(void (*fn)()) { beforeUnload_ = fn; }
    // A library kept until the process ends: unloadVendorLibraries() passes it by.
    void setKeptToExit(bool kept) { keptToExit_ = kept; }
    bool keptToExit() const { return keptToExit_; }

    // The slot's address, null while not bound.
    void* entry(int slot) const;
    template <typename Fn>
    Fn entry(int slot) const
    {
        return reinterpret_cast<Fn>(entry(slot));
    }

    // An entry that only some builds of the library have: its address, null when the bound
    // library lacks it or nothing is bound. It never makes the library count as missing.
    void* optionalEntry(const char* name) const;
    template <typename Fn>
    Fn optionalEntry(const char* name) const
    {
        return reinterpret_cast<Fn>(optionalEntry(name));
    }

    // A path for this program run that comes before the one of the settings (tests); empty
    // returns to the settings and the library folders. A relative path is refused (the library
    // then counts as missing).
    void setPath(const QString& absolutePath) { userPath_ = absolutePath; }
    const QString& userPath() const { return userPath_; }
    // The path a load tries first: setPath's, else the one set in the library settings.
    QString chosenPath() const;
    QString fileName() const { return QString::fromLatin1(fileName_); }
    // Where the bound library was found; empty while not bound.
    QString resolvedPath() const;
    // Why the last load failed (not found, or the entry it lacks), for the log; empty after a
    // success. The parts of it, for a message in the user's language: the file tried (empty when
    // none was found), the loader's reason it could not be loaded, the entry it lacks, the
    // folders searched.
    const QString& failure() const { return failure_; }
    const QString& triedPath() const { return triedPath_; }
    const QString& loadError() const { return loadError_; }
    const QString& missingEntry() const { return missingEntry_; }
    const QStringList& searchedDirs() const { return searchedDirs_; }
    // How often the library was loaded and freed again (each load is logged once).
    int loadCount() const { return loadCount_; }
    int unloadCount() const { return unloadCount_; }

private:
    QString findFile(const QStringList& dirs) const;

    const char* fileName_;
    std::span<const char* const> names_;
    SharedLibrary* lib_;
    void** slots_;
    bool loaded_ = false;
    void (*beforeUnload_)() = nullptr;
    bool keptToExit_ = false;
    QString userPath_;
    QString failure_;
    QString triedPath_, loadError_, missingEntry_;
    QStringList searchedDirs_;
    QString lastLoggedFailure_;
    int loadCount_ = 0;
    int unloadCount_ = 0;
};

// Frees every vendor library that is bound and not kept to the process's end (the main window
// at its end).
void unloadVendorLibraries();

} // namespace platform
