/*
 * Checks where the web server's data folder lies and how it is filled from the program folder.
 * Each test points XDG_DATA_HOME at a temporary folder and uses a second one as the program
 * folder. Preparation is run once on an empty target and again after changes, to show that it adds
 * missing files and leaves present ones alone.
 */
#include "platform/webserverfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The marker text keeps a file that cannot be opened apart from an empty one.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// Makes the parent folders first, because QFile does not create them. Opening for writing empties
// an existing file, so this also serves to replace a page.
void put(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

class WebServerFolderTest : public ::testing::Test {
protected:
    // The variable is set before the test asks for any path, because the expected folders are
    // built from it.
    void SetUp() override { qputenv("XDG_DATA_HOME", QFile::encodeName(home.path())); }
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    QTemporaryDir home, program;
    // Ends in a slash because names are appended to it directly.
    QString programDir() const { return program.path() + u'/'; }
};

TEST_F(WebServerFolderTest, LiesInThePerUserDataFolder)
{
    EXPECT_EQ(platform::webServerDataDir(), home.path() + QStringLiteral("/TSWebServer10/"));
    EXPECT_EQ(platform::webServerRootDir(), home.path() + QStringLiteral("/TSWebServer10/wwwRoot/"));
    // Asking for the paths must not create anything; only preparation does.
    EXPECT_FALSE(QDir(platform::webServerDataDir()).exists());
}

TEST_F(WebServerFolderTest, PreparingMakesTheFoldersAndCopiesOnlyWhatIsMissing)
{
    const char* templates[] = {"Error.html",      "Error.en.html",      "Error.fr.html", "Welcome.html", "Welcome.en.html",
                               "Welcome.fr.html", "Search.JPG", "Titel.JPG",     "favicon.ico"};
    // Each template contains its own name, so a copy stored under the wrong name would be noticed.
    for (const char* t : templates)
        put(programDir() + QStringLiteral("HTML/") + QLatin1String(t), QByteArray("vorlage ") + t);
    put(programDir() + QStringLiteral("Settings.sst"), "erste Einstellungen");

    const QString data = platform::prepareWebServerDataDir(programDir());
    EXPECT_EQ(data, platform::webServerDataDir());
    EXPECT_TRUE(QDir(data + QStringLiteral("wwwRoot/TempFiles")).exists());
    for (const char* t : templates)
        EXPECT_EQ(contentOf(data + QStringLiteral("wwwRoot/HTML/") + QLatin1String(t)), QByteArray("vorlage ") + t);
    EXPECT_EQ(contentOf(data + QStringLiteral("Settings.sst")), QByteArray("erste Einstellungen"));
    // The settings must not be readable by group or others, whatever the mode of the file they
    // were copied from.
    EXPECT_EQ(QFile::permissions(data + QStringLiteral("Settings.sst")) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    // A page the user changed stays; a deleted one comes back at the next preparation.
    put(data + QStringLiteral("wwwRoot/HTML/Error.html"), "eigene Fehlerseite");
    // With one page changed and one removed, the second run has to tell the two cases apart.
    QFile::remove(data + QStringLiteral("wwwRoot/HTML/Welcome.html"));
    platform::prepareWebServerDataDir(programDir());
    EXPECT_EQ(contentOf(data + QStringLiteral("wwwRoot/HTML/Error.html")), QByteArray("eigene Fehlerseite"));
    EXPECT_EQ(contentOf(data + QStringLiteral("wwwRoot/HTML/Welcome.html")), QByteArray("vorlage Welcome.html"));
    // Only "wwwRoot": no second folder spelt another way.
    EXPECT_EQ(QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"wwwRoot"}));
}

TEST_F(WebServerFolderTest, WithoutTemplatesOnlyTheFoldersAreMade)
{
    // Nothing was put into the program folder, so there is nothing to copy, and that must not stop
    // the preparation.
    const QString data = platform::prepareWebServerDataDir(programDir());
    EXPECT_TRUE(QDir(data + QStringLiteral("wwwRoot/HTML")).isEmpty());
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("Settings.sst")));
}

} // namespace
