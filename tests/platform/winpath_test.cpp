/*
 * Checks the translation of Windows-style names into paths on a case-sensitive file system, and
 * the choice of the program and settings folders. The fixture builds a small tree whose folder
 * names differ only in case, and the tests resolve names against it. The folder tests steer the
 * result through overrides and an environment variable, which are shared by the whole process and
 * must be put back afterwards.
 */
#include "platform/winpath.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace platform;

namespace {

class WinPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        base = dir.path();
        touch("settings/hardware.ini");
        // Three folders that differ only in case, each with its own file, so the chosen spelling
        // can be read from the result.
        touch("Data/a.txt");
        touch("data/b.txt");
        touch("DATA/c.txt");
    }
    void TearDown() override
    {
        // An empty string lifts an override; one left behind would reach into later tests.
        setProgramDirOverride({});
        setSettingsBaseDirOverride({});
    }

    void touch(const QString& relative) const
    {
        const QString full = base + u'/' + relative;
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
    QString base;
};

TEST_F(WinPathTest, MatchesExistingComponentsWithoutRegardToCase)
{
    struct Case {
        const char* name;
        const char* expected; // below base
    };
    // Each component is chosen on its own, without looking ahead. For "dAtA" no spelling is exact,
    // and "DATA" sorts before "Data" and "data" because capitals have lower code points, so the
    // result is DATA/a.txt although a.txt lies in Data.
    const Case cases[] = {
        {"Settings\\HARDWARE.INI", "settings/hardware.ini"},
        {"SETTINGS/Hardware.Ini", "settings/hardware.ini"},
        {"Settings\\", "settings/"},
        {"Settings\\Neu\\HARDWARE.INI", "settings/Neu/HARDWARE.INI"}, // missing parts keep their spelling
        {"Fehlt\\Settings", "Fehlt/Settings"},
        {"Settings\\..\\settings\\.\\HARDWARE.ini", "settings/hardware.ini"},
        {"Settings\\\\hardware.ini", "settings/hardware.ini"},
        // Several spellings on disk: the exact one, else the first in code-point order.
        {"data\\b.txt", "data/b.txt"},
        {"DATA\\c.txt", "DATA/c.txt"},
        {"dAtA\\a.txt", "DATA/a.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveWinPath(base, c.name), base + u'/' + c.expected) << c.name;

    // A slash at the end of the base is not doubled, and an empty name gives the base itself.
    EXPECT_EQ(resolveWinPath(base + u'/', "settings\\HARDWARE.INI"), base + "/settings/hardware.ini");
    EXPECT_EQ(resolveWinPath(base, ""), base);
    // Leaves the base and comes back through its own name, so ".." may climb above the base.
    EXPECT_EQ(resolveWinPath(base, "..\\" + QFileInfo(base).fileName() + "\\SETTINGS"), base + "/settings");
}

TEST_F(WinPathTest, AbsoluteNamesIgnoreTheBase)
{
    const QString winBase = QString(base).replace(u'/', u'\\');
    EXPECT_EQ(resolveWinPath("/nirgends", base + "/SETTINGS/HARDWARE.INI"), base + "/settings/hardware.ini");
    EXPECT_EQ(resolveWinPath("/nirgends", winBase + "\\Settings\\hardware.ini"), base + "/settings/hardware.ini");
    // A drive letter means nothing here: the rest counts from the root, never from the base.
    EXPECT_EQ(resolveWinPath(base, "C:" + winBase + "\\Settings\\hardware.ini"), base + "/settings/hardware.ini");
    // Nothing of this path is expected to exist, so its spelling stays as given once the drive is
    // gone.
    EXPECT_EQ(resolveWinPath(base, "C:\\Programme\\Tessel"), "/Programme/Tessel");
    // At the root ".." has nowhere to go and is dropped.
    EXPECT_EQ(resolveWinPath(base, "\\..\\..\\x"), "/x");

    EXPECT_EQ(nativePath(base + "\\SETTINGS\\HARDWARE.INI"), base + "/settings/hardware.ini");
    EXPECT_EQ(nativePath("tessel-gibt-es-nicht\\Unter\\x.ini"), "tessel-gibt-es-nicht/Unter/x.ini");
    // In a relative name the leading ".." parts have nothing to cancel, so they are kept.
    EXPECT_EQ(nativePath("..\\..\\tessel-gibt-es-nicht"), "../../tessel-gibt-es-nicht");
}

TEST_F(WinPathTest, ProgramAndSettingsFolders)
{
    // Without an application object the folder comes from the running executable.
    const QString program = programDir();
    EXPECT_TRUE(program.endsWith(u'/'));
    EXPECT_TRUE(QFileInfo(program + "test_platform").isExecutable()) << program.toStdString();
    EXPECT_EQ(settingsBaseDir(), program); // writable while building

    // The override is given without a final slash, and programDir() adds it. The settings folder
    // follows the program folder until it gets an override of its own.
    setProgramDirOverride(base);
    EXPECT_EQ(programDir(), base + u'/');
    EXPECT_EQ(settingsBaseDir(), base + u'/');
    setSettingsBaseDirOverride(base + "/settings/");
    EXPECT_EQ(settingsBaseDir(), base + "/settings/");
    setSettingsBaseDirOverride({});
    setProgramDirOverride({});
    EXPECT_EQ(programDir(), program);
}

TEST_F(WinPathTest, SettingsGoToTheUserFolderWhenTheProgramFolderIsNotWritable)
{
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    // qgetenv returns an empty value both for an unset and for an empty variable, so its presence
    // is remembered separately.
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + "/userdata"));
    setProgramDirOverride(base + "/kein-ordner"); // does not exist, so not writable, even for root
    // The result is kept and the environment restored before anything is checked, so a failed
    // check cannot leave the variable changed.
    const QString settings = settingsBaseDir();
    if (hadXdg)
        qputenv("XDG_DATA_HOME", savedXdg);
    else
        qunsetenv("XDG_DATA_HOME");

    EXPECT_EQ(settings, base + "/userdata/Tessel/");
    // Asking for the settings folder has also created it, as nothing else here makes "userdata".
    EXPECT_TRUE(QFileInfo(settings).isDir());
}

} // namespace
