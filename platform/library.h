#pragma once
// Loading shared libraries (vendor libraries, user libraries, our plug-ins) by absolute path.
// A library that cannot be loaded is reported once, through the reporter the program installs,
// with a message that names it; later attempts fail silently.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary(); // unloads
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Absolute paths only; a relative name is refused (never searched in the working folder).
    bool load(const QString& absolutePath);
    void unload();
    bool isLoaded() const { return handle_ != nullptr; }
    void* symbol(const char* name) const;
    template <typename Fn> Fn function(const char* name) const { return reinterpret_cast<Fn>(symbol(name)); }
    const QString& path() const { return path_; }
    const QString& errorString() const { return error_; }

private:
    void* handle_ = nullptr;
    QString path_;
    QString error_;
};

// Folders searched, in order, for a library named without a path: the program's library folder,
// the program folder, then the folders the user configured. setLibrarySearchDirs replaces them
// all (tests); an empty list returns to these.
void setLibrarySearchDirs(const QStringList& dirs);
QStringList librarySearchDirs();

// The user's library settings: section [LIB] of "Settings/LIBRARIES.INI" in the settings folder
// (libraryPathsFile), a file meant to be edited by hand as well. "Folders" lists further
// absolute folders, separated by ";"; a key per library file name ("libch341.so") holds the
// absolute path the user chose for it. Read at each use.
QString libraryPathsFile();
// The path set for a library file; empty when none.
QString configuredLibraryPath(const QString& fileName);
// Stores the path for a library file (empty removes it). False with the reason when the path is
// not absolute or the file cannot be written; the settings then stay as they were.
bool setConfiguredLibraryPath(const QString& fileName, const QString& absolutePath, QString* error = nullptr);

// Receives the one message about a library that could not be loaded.
using LibraryReporter = std::function<void(const QString& message)>;
void setLibraryReporter(LibraryReporter reporter);
// Whether a program installed one (its check of its services at start).
bool hasLibraryReporter();

// The program-wide table of loaded libraries: a name ("libfoo.so" or an absolute path) is
// loaded on first use and kept until freeAllLibraries(). Returns nullptr when it cannot be loaded;
// the failure is reported only the first time for each name.
SharedLibrary* acquireLibrary(const QString& name);
bool isLibraryLoaded(const QString& name);
void freeAllLibraries();

// While one lives on a thread, a library that cannot be loaded there is not reported and counts
// as not reported yet: the program builds its library pages from driver prototypes, whose
// constructors may bind their vendor's library, and a missing library is reported when a driver
// that needs it is placed, configured or run, not when its picture is shown. A vendor library
// that is there is not loaded meanwhile either.
class LeiseLaden {
public:
    LeiseLaden();
    ~LeiseLaden();
    LeiseLaden(const LeiseLaden&) = delete;
    LeiseLaden& operator=(const LeiseLaden&) = delete;
    static bool aktiv();
};

// A message of this layer in the user's language. The German text asks Qt's translation in the
// context "Tessel", which the program's translator answers from its table; without one (or in
// German) the text stays as it is.
QString meldungsText(const char* deutsch);
// "The library could not be loaded" with its name and the reason, in the user's language.
QString libraryFailureText(const QString& name, const QString& reason);

} // namespace platform
