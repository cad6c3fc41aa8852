/*
 * Checks the helpers for paths, file names and colours, and above all the order in which
 * FindDataFile looks for a file. The plain helpers are compared with literal results, while the
 * file helpers work on real files in a temporary folder. FindDataFile depends on the globals
 * ProgrammPfad and ProjektPfad, so its fixture points them into that folder and puts the old
 * values back. Those tests create files step by step, so that a change in the result can be put
 * down to the file just added.
 */
#include "core/sharedhelpers.h"

#include "base/publics.h"
#include "platform/winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SharedHelpersTest, AddBackslashAppendsOneSeparator)
{
    // Empty stays empty: a lone separator would turn "no path" into the root folder.
    EXPECT_EQ(AddBackslash(QString()), QString());
    EXPECT_EQ(AddBackslash(QStringLiteral("/tmp")), QStringLiteral("/tmp/"));
    EXPECT_EQ(AddBackslash(QStringLiteral("/tmp/")), QStringLiteral("/tmp/"));
    EXPECT_TRUE(GetTempDirectory().endsWith(QLatin1Char('/')));
}

TEST(SharedHelpersTest, SafeFileNameReplacesTheNineCharacters)
{
    EXPECT_EQ(SafeFileName(QStringLiteral("a\"b*c/d:e<f>g?h\\i|j")), QStringLiteral("a_b_c_d_e_f_g_h_i_j"));
    EXPECT_EQ(SafeFileName(QStringLiteral("Messung 1.2 (ä).csv")), QStringLiteral("Messung 1.2 (ä).csv"));
}

TEST(SharedHelpersTest, ColorToHtml)
{
    EXPECT_EQ(ColorToHtml(qRgb(236, 233, 216)), QStringLiteral("#ECE9D8"));
    // Alpha is ignored: a fully transparent colour still gives its three channels.
    EXPECT_EQ(ColorToHtml(qRgba(1, 2, 255, 0)), QStringLiteral("#0102FF"));
    // Stored colours are 0x00BBGGRR; negative ones are system colours.
    EXPECT_EQ(StoredColorToHtml(0x00FF0201), QStringLiteral("#0102FF"));
    // Read as 0x00BBGGRR this would give #0F0000; the set top bit makes the value negative, so the
    // system colour is looked up instead.
    EXPECT_EQ(StoredColorToHtml(int32_t(0x8000000F)), QStringLiteral("#ECE9D8"));
    EXPECT_EQ(StoredColorToHtml(0), QStringLiteral("#000000"));
}

TEST(SharedHelpersTest, CopyFileToTempMakesAPrivateCopy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("hilfe.txt"));
    {
        // The inner scope closes the file, which flushes the text to disk before the copy is made
        // by path.
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("eins");
    }
    const QString copy = CopyFileToTemp(source);
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_NE(copy, source);
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("hilfe.txt"));
    EXPECT_TRUE(copy.startsWith(QDir::tempPath()));
    EXPECT_EQ(QFileInfo(QFileInfo(copy).absolutePath()).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);

    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // As long as "eins", so only the content, not the size, shows that the copy was renewed.
        f.write("zwei");
    }
    EXPECT_EQ(CopyFileToTemp(source), copy); // overwrites the older copy
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("zwei"));
    EXPECT_TRUE(CopyFileToTemp(dir.filePath(QStringLiteral("fehlt.txt"))).isEmpty());
}

class FindDataFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedProgram_ = ProgrammPfad;
        savedProjects_ = ProjektPfad;
        // ProgrammPfad ends with a slash and ProjektPfad does not; the paths put together in the
        // tests rely on this.
        ProgrammPfad = dir.filePath(QStringLiteral("prog")) + QLatin1Char('/');
        ProjektPfad = dir.filePath(QStringLiteral("projekte"));
        QDir().mkpath(ProgrammPfad + QLatin1String("Data"));
        QDir().mkpath(ProjektPfad);
    }
    void TearDown() override
    {
        ProgrammPfad = savedProgram_;
        ProjektPfad = savedProjects_;
    }

    static void touch(const QString& path)
    {
        // Opening creates the file but not its folder, which must exist already.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;

private:
    QString savedProgram_;
    QString savedProjects_;
};

TEST_F(FindDataFileTest, DataFolderWinsOverProjectsFolder)
{
    // Only the last part, bild.bmp, counts here; the backslashes must be understood on every
    // platform.
    const QString stored = QStringLiteral("C:\\Alt\\Projekte\\bild.bmp");
    // Nowhere: the path in the program's Data folder.
    EXPECT_EQ(FindDataFile(stored), ProgrammPfad + QLatin1String("Data/bild.bmp"));

    touch(ProjektPfad + QLatin1String("/bild.bmp"));
    EXPECT_EQ(FindDataFile(stored), ProjektPfad + QLatin1String("/bild.bmp"));

    touch(ProgrammPfad + QLatin1String("Data/bild.bmp"));
    EXPECT_EQ(FindDataFile(stored), ProgrammPfad + QLatin1String("Data/bild.bmp"));
}

TEST_F(FindDataFileTest, ExistingFileStaysWhenNoDataFolderCopy)
{
    const QString own = dir.filePath(QStringLiteral("eigen.wav"));
    touch(own);
    EXPECT_EQ(FindDataFile(own), own);
    // A file of the same name in the projects folder wins even over a full path that exists.
    touch(ProjektPfad + QLatin1String("/eigen.wav"));
    EXPECT_EQ(FindDataFile(own), ProjektPfad + QLatin1String("/eigen.wav"));
    EXPECT_EQ(FindDataFile(QString()), QString());
}

TEST_F(FindDataFileTest, PerUserDataFolderIsSearchedAndUsedWhenProgramFolderIsReadOnly)
{
    const QString user = dir.filePath(QStringLiteral("benutzer"));
    // TearDown does not reset this override, so both ways out of the test must do it.
    platform::setSettingsBaseDirOverride(user);
    EXPECT_EQ(DatenOrdner(), user + QLatin1String("/Data/"));
    QDir().mkpath(DatenOrdner());
    touch(DatenOrdner() + QLatin1String("werte.csv"));
    EXPECT_EQ(FindDataFile(QStringLiteral("DATA\\werte.csv")), DatenOrdner() + QLatin1String("werte.csv"));
    touch(ProgrammPfad + QLatin1String("Data/werte.csv"));
    EXPECT_EQ(FindDataFile(QStringLiteral("werte.csv")), ProgrammPfad + QLatin1String("Data/werte.csv"));
    EXPECT_EQ(FindDataFile(QStringLiteral("neu.txt")), ProgrammPfad + QLatin1String("Data/neu.txt"));

    // A program folder nobody may write to: new files go to the per-user folder. (Root may
    // write everywhere, so this half needs an ordinary user.)
    QFile::setPermissions(ProgrammPfad, QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(ProgrammPfad).isWritable()) {
        // GTEST_SKIP leaves the test at once, so the permissions and the override are restored
        // before it.
        QFile::setPermissions(ProgrammPfad, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        platform::setSettingsBaseDirOverride(QString());
        GTEST_SKIP() << "running as root";
    }
    // The same name gave the program's Data folder above; only the write permission of
    // ProgrammPfad has changed since.
    EXPECT_EQ(FindDataFile(QStringLiteral("neu.txt")), DatenOrdner() + QLatin1String("neu.txt"));
    // Deleting entries needs a writable folder, and the fixture's temporary folder is removed
    // after the test.
    QFile::setPermissions(ProgrammPfad, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    platform::setSettingsBaseDirOverride(QString());
}

TEST_F(FindDataFileTest, NameCaseFromWindowsIsForgiven)
{
    touch(ProgrammPfad + QLatin1String("Data/Kurve.GRF"));
    // The result carries the spelling on disk, so it can be opened where case matters.
    EXPECT_EQ(FindDataFile(QStringLiteral("kurve.grf")), ProgrammPfad + QLatin1String("Data/Kurve.GRF"));
}

} // namespace
