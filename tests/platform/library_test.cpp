/*
 * Checks how shared libraries are opened, found by name and reported when they fail. A
 * SharedLibrary opens one absolute path and hands out its functions, while acquireLibrary looks a
 * name up in the configured folders and keeps what it loaded in a table for the whole process.
 * Failures go to a reporter, which the fixture points at its message list so that tests can count
 * them. Two tests take a VendorLibrary binding through the LeiseLaden scope, which holds back
 * reports. Folders, reporter and table are global, so the fixture resets them after each test.
 */
#include "platform/library.h"

#include "platform/vendorlib.h"
#include "platform/winpath.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace platform;

namespace {

// The macro must expand to a string literal, since QStringLiteral takes nothing else.
const QString kFakeLib = QStringLiteral(TESSEL_FAKE_LIB);

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A relative path would be refused by load() itself, so this stops a badly configured
        // build before it shows up as puzzling failures further on.
        ASSERT_TRUE(QFileInfo(kFakeLib).isAbsolute());
        // The lambda holds this, so it must be taken out again before the fixture is destroyed;
        // TearDown does that.
        setLibraryReporter([this](const QString& m) { messages << m; });
    }
    void TearDown() override
    {
        // Forgets the failures already reported as well as the loaded libraries. Without it a name
        // that failed in one test would stay silent in the next.
        freeAllLibraries();
        setLibrarySearchDirs({});
        setLibraryReporter(nullptr);
        setProgramDirOverride({});
    }

    QStringList messages;
    QTemporaryDir dir;
    const QString fakeName = QFileInfo(kFakeLib).fileName();
    const QString fakeDir = QFileInfo(kFakeLib).absolutePath();
};

TEST_F(LibraryTest, LoadsByAbsolutePathAndFindsItsFunctions)
{
    SharedLibrary lib;
    ASSERT_TRUE(lib.load(kFakeLib)) << lib.errorString().toStdString();
    EXPECT_TRUE(lib.isLoaded());
    auto answer = lib.function<int (*)()>("tessel_fake_answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(lib.symbol("tessel_gibt_es_nicht"), nullptr);
    // Pointers fetched earlier, such as answer, must not be called from here on. A lookup after
    // unloading gives null instead of a stale address.
    lib.unload();
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_EQ(lib.symbol("tessel_fake_answer"), nullptr);

    SharedLibrary missing;
    EXPECT_FALSE(missing.load(dir.filePath("libfehlt.so")));
    // The reason in the program's language (German without its translator), not the loader's words.
    EXPECT_EQ(missing.errorString(), QStringLiteral("Datei oder Ordner nicht vorhanden"));
}

TEST_F(LibraryTest, RelativePathsAreRefused)
{
    // Even from the library's own folder: a relative name would search the working folder.
    const QString savedCwd = QDir::currentPath();
    // The working folder belongs to the whole process. Only EXPECT checks follow until it is
    // restored, because a failing ASSERT would return early and leave it changed.
    QDir::setCurrent(fakeDir);
    for (const QString& name : {fakeName, "./" + fakeName}) {
        SharedLibrary lib;
        EXPECT_FALSE(lib.load(name)) << name.toStdString();
        EXPECT_TRUE(lib.errorString().contains(name)) << lib.errorString().toStdString();
        EXPECT_TRUE(lib.errorString().contains("absolut")) << lib.errorString().toStdString();
    }
    // acquireLibrary looks only in the configured folders, not in the working folder.
    setLibrarySearchDirs({dir.path()});
    EXPECT_EQ(acquireLibrary(fakeName), nullptr);
    QDir::setCurrent(savedCwd);
}

TEST_F(LibraryTest, NamesAreSearchedInTheConfiguredFoldersInOrder)
{
    // The first folder was never created and the second is relative, so the hit must come from the
    // third. The empty message list at the end shows that folders passed over are no failure.
    setLibrarySearchDirs({dir.filePath("leer"), "relativ/ignoriert", fakeDir});
    SharedLibrary* lib = acquireLibrary(fakeName);
    ASSERT_NE(lib, nullptr) << messages.join('\n').toStdString();
    EXPECT_EQ(lib->path(), kFakeLib);
    EXPECT_TRUE(isLibraryLoaded(fakeName));
    EXPECT_EQ(acquireLibrary(fakeName), lib); // loaded once, kept
    EXPECT_EQ(lib->function<int (*)()>("tessel_fake_answer")(), 42);

    // The same file asked for by its path instead of its name; the test leaves open whether the
    // same object comes back.
    SharedLibrary* byPath = acquireLibrary(kFakeLib);
    ASSERT_NE(byPath, nullptr);
    EXPECT_TRUE(isLibraryLoaded(kFakeLib));

    // Empties the table for the name and the path together; lib and byPath must not be used after
    // this.
    freeAllLibraries();
    EXPECT_FALSE(isLibraryLoaded(fakeName));
    EXPECT_FALSE(isLibraryLoaded(kFakeLib));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LibraryTest, DefaultFoldersAreTheProgramFolderAndItsLibFolder)
{
    setProgramDirOverride(dir.path());
    // The lib folder comes first and does not exist yet, so the list is built without looking at
    // the disk.
    EXPECT_EQ(librarySearchDirs(), QStringList({dir.path() + "/lib/", dir.path() + u'/'}));
    ASSERT_TRUE(QDir(dir.path()).mkdir("lib"));
    // Copied under a name of its own, so that it can only be found in this lib folder.
    ASSERT_TRUE(QFile::copy(kFakeLib, dir.filePath("lib/libkopie.so")));
    SharedLibrary* lib = acquireLibrary("libkopie.so");
    ASSERT_NE(lib, nullptr) << messages.join('\n').toStdString();
    EXPECT_EQ(lib->path(), dir.filePath("lib/libkopie.so"));
}

TEST_F(LibraryTest, FailureIsReportedOncePerName)
{
    QFile broken(dir.filePath("libkaputt.so"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no ELF here");
    broken.close();
    setLibrarySearchDirs({dir.path()});

    EXPECT_EQ(acquireLibrary("libfehlt.so"), nullptr);
    EXPECT_EQ(acquireLibrary("libfehlt.so"), nullptr);
    EXPECT_EQ(acquireLibrary("libkaputt.so"), nullptr);
    EXPECT_EQ(acquireLibrary("libkaputt.so"), nullptr);
    EXPECT_EQ(acquireLibrary(dir.filePath("libauchweg.so")), nullptr);
    // Five calls, three messages: each repeated name counts once, and the absolute path counts as
    // a name of its own. ASSERT, because the lines below index the list.
    ASSERT_EQ(messages.size(), 3) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith("Die Bibliothek \"libfehlt.so\" konnte nicht geladen werden: "))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(dir.path())) << messages[0].toStdString(); // where it looked
    EXPECT_TRUE(messages[1].startsWith("Die Bibliothek \"libkaputt.so\"")) << messages[1].toStdString();
    EXPECT_TRUE(messages[2].contains(dir.filePath("libauchweg.so"))) << messages[2].toStdString();
    EXPECT_FALSE(isLibraryLoaded("libfehlt.so"));

    // The program's end forgets everything; a new start reports again.
    freeAllLibraries();
    EXPECT_EQ(acquireLibrary("libfehlt.so"), nullptr);
    EXPECT_EQ(messages.size(), 4);
}

// A library page's driver pictures load no vendor library that is there; the first driver in
// use does.
TEST_F(LibraryTest, AVendorLibraryThatIsThereWaitsForADriverInUse)
{
    setLibrarySearchDirs({dir.path()});
    ASSERT_TRUE(QFile::copy(kFakeLib, dir.filePath(QStringLiteral("libherstellerda.so"))));
    static constexpr const char* eintraege[] = {"tessel_fake_answer"};
    VendorLibrary hersteller("libherstellerda.so", eintraege);
    {
        // Loading is quiet until the end of this block. The library is there, so load() returns
        // false without opening it and records no failure either.
        const LeiseLaden leise;
        EXPECT_FALSE(hersteller.load());
        EXPECT_FALSE(hersteller.isLoaded());
        EXPECT_EQ(hersteller.loadCount(), 0);
        EXPECT_TRUE(hersteller.failure().isEmpty());
    }
    EXPECT_TRUE(messages.isEmpty());
    // The same binding loads now: the quiet refusal was not remembered as a failed attempt.
    ASSERT_TRUE(hersteller.load());
    EXPECT_EQ(hersteller.loadCount(), 1);
    EXPECT_NE(hersteller.entry(0), nullptr);
    hersteller.unload();
}

// Library pages show driver prototypes: what they cannot load is reported only at the first
// attempt outside such a page, once, for the loader's table and for a vendor binding alike.
TEST_F(LibraryTest, NothingIsReportedWhileLoadingQuietly)
{
    setLibrarySearchDirs({dir.path()});
    static constexpr const char* eintraege[] = {"gibt_es_nicht"};
    VendorLibrary hersteller("libherstellerweg.so", eintraege);
    QStringList warnungen;
    // A Qt message handler is a plain function pointer, so its lambda cannot capture; the static
    // pointer leads it to the local list.
    static QStringList* ziel = nullptr;
    ziel = &warnungen;
    const QtMessageHandler alt = qInstallMessageHandler([](QtMsgType typ, const QMessageLogContext&, const QString& m) {
        if (typ == QtWarningMsg && ziel)
            *ziel << m;
    });
    {
        const LeiseLaden leise;
        EXPECT_TRUE(LeiseLaden::aktiv());
        EXPECT_EQ(acquireLibrary("libfehlt.so"), nullptr);
        EXPECT_FALSE(hersteller.load());
        EXPECT_FALSE(hersteller.failure().isEmpty()) << "the reason is kept all the same";
    }
    EXPECT_FALSE(LeiseLaden::aktiv());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(warnungen.isEmpty()) << warnungen.join('\n').toStdString();
    // Two rounds show both halves of the rule: the quiet attempts have not used up the report, and
    // the second loud one adds nothing.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(acquireLibrary("libfehlt.so"), nullptr);
        EXPECT_FALSE(hersteller.load());
    }
    // Put back before warnungen goes out of scope, as the handler writes into it through ziel.
    qInstallMessageHandler(alt);
    ziel = nullptr;
    EXPECT_EQ(messages.size(), 1);
    ASSERT_EQ(warnungen.size(), 1);
    EXPECT_TRUE(warnungen[0].contains(QStringLiteral("libherstellerweg.so"))) << warnungen[0].toStdString();
}

TEST_F(LibraryTest, ReporterMayLoadLibrariesItself)
{
    // A reporter that shows a dialog may load a library; the table must not be locked then.
    setLibrarySearchDirs({fakeDir});
    SharedLibrary* fromReporter = nullptr;
    // The inner call asks for a name that can be found, so it succeeds and does not enter the
    // reporter again.
    setLibraryReporter([&](const QString&) { fromReporter = acquireLibrary(fakeName); });
    EXPECT_EQ(acquireLibrary("libfehlt.so"), nullptr);
    EXPECT_NE(fromReporter, nullptr);
}

} // namespace
