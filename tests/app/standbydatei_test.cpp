/*
 * Follows one integer through a save and a load of the standby file, using a small component that
 * writes and reads it. The file's name is derived from the project path, so passing the same
 * project to save and load leads both to the same file. Each test gets its own folder from
 * AppOrdner.
 */
#include "core/standbydatei.h"

#include "app_testsupport.h"
#include "core/bauteil.h"
#include "core/platine.h"
#include "platform/inifile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A component that keeps one value from run to run.
class StandbyTestBauteil : public TIOBauteil {
public:
    void SaveStandby(platform::IniFile& f, const QString& S) override
    {
        f.writeInteger(S + QStringLiteral(".ST1"), QStringLiteral("Wert"), Wert);
    }
    bool LoadStandby(platform::IniFile& f, const QString& S, bool) override
    {
        // The default of -1 marks "asked, but nothing stored", which neither the initial 0 nor the
        // saved 42 can be mistaken for.
        Wert = f.readInteger(S + QStringLiteral(".ST1"), QStringLiteral("Wert"), -1);
        return false;
    }
    int Wert = 0;
};

} // namespace

TEST(Standbydatei, NamedAfterTheProjectBesideItUnsavedInTheSettingsFolder)
{
    AppOrdner ordner;
    // The folder keeps its case and only the base name is put in capitals: Anlage.prj becomes
    // ANLAGE_Default.set.
    EXPECT_EQ(StandbyDateiName(QStringLiteral("/daten/Projekte/Anlage.prj")),
              QStringLiteral("/daten/Projekte/ANLAGE_Default.set"));
    EXPECT_EQ(StandbyDateiName(QString()), ordner.pfad() + QStringLiteral("UNSAVED_Default.set"));
    platform::setSettingsBaseDirOverride(ordner.datei(QStringLiteral("benutzer")));
    EXPECT_EQ(StandbyDateiName(QString()), ordner.pfad() + QStringLiteral("benutzer/UNSAVED_Default.set"));
}

TEST(Standbydatei, ComponentsKeepTheirValuesAndOtherSectionsStay)
{
    AppOrdner ordner;
    const QString projekt = ordner.datei(QStringLiteral("Anlage.prj"));
    const QString datei = ordner.datei(QStringLiteral("ANLAGE_Default.set"));
    {
        // Written before the save, so a save that replaced the whole file would lose this section.
        platform::IniFile fremd(datei);
        fremd.writeString(QStringLiteral("Tessel"), QStringLiteral("Project"), QStringLiteral("1"));
        ASSERT_TRUE(fremd.updateFile());
    }
    TPlatine haupt;
    auto* b = new StandbyTestBauteil;
    haupt.BauteilAufnehmen(b);
    b->Wert = 42;
    ASSERT_TRUE(SaveStandbyFile(haupt, projekt));
    const platform::IniFile ini(datei);
    EXPECT_EQ(ini.readInteger(QStringLiteral("MAIN.ST1"), QStringLiteral("Wert"), 0), 42);
    EXPECT_EQ(ini.readString(QStringLiteral("Tessel"), QStringLiteral("Project"), {}), QStringLiteral("1"));

    // Cleared first, so the 42 can only come back from the file.
    b->Wert = 0;
    LoadStandbyFile(haupt, projekt);
    EXPECT_EQ(b->Wert, 42);
    // No file: nothing found, and nothing written.
    LoadStandbyFile(haupt, ordner.datei(QStringLiteral("Andere.prj")));
    // The component was still asked to load, and got its own default.
    EXPECT_EQ(b->Wert, -1);
    EXPECT_FALSE(QFile::exists(ordner.datei(QStringLiteral("ANDERE_Default.set"))));
}
