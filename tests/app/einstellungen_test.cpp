/*
 * Checks the settings kept in INI files: the recent-project list, the main window's options and
 * folders, the simulation speed, and the settings of the hardware drivers placed in a circuit and
 * its macros. Most file tests write through an IniFile, commit it with updateFile and read it back
 * through a second object, so the values must have passed through the disk. An AppOrdner has to
 * exist before a settings path is asked for, because those paths resolve below its folder. The
 * hardware tests use a recording driver and a small tree of circuits to compare the sections
 * written with the sections read.
 */
#include "app/einstellungen.h"

#include "app_testsupport.h"
#include "core/bthardware.h"
#include "hardware/iointerface.h"
#include "core/makro.h"
#include "core/platine.h"
#include "platform/inifile.h"

#include <QFile>
#include <gtest/gtest.h>

// --- history ---

TEST(History, ANewProjectComesFirstAndAFifthDropsTheOldest)
{
    THistory h;
    for (const char* d : {"/p/a.prj", "/p/b.prj", "/p/c.prj", "/p/d.prj"})
        EXPECT_TRUE(h.Add(QString::fromLatin1(d)));
    EXPECT_EQ(h.D, (std::array<QString, 4>{"/p/d.prj", "/p/c.prj", "/p/b.prj", "/p/a.prj"}));
    EXPECT_TRUE(h.Add(QStringLiteral("/p/e.prj")));
    EXPECT_EQ(h.D, (std::array<QString, 4>{"/p/e.prj", "/p/d.prj", "/p/c.prj", "/p/b.prj"}));
}

// Add returns false for a project that is already listed and leaves the order alone. After a and
// then b, the second a stays at D[1] and b keeps D[0].
TEST(History, TheSameProjectAgainDoesNotMove)
{
    THistory h;
    h.Add(QStringLiteral("/p/a.prj"));
    h.Add(QStringLiteral("/p/b.prj"));
    EXPECT_FALSE(h.Add(QStringLiteral("/p/a.prj")));
    EXPECT_FALSE(h.Add(QStringLiteral("/P/A.PRJ"))); // ASCII case does not count
    EXPECT_EQ(h.D[0], QStringLiteral("/p/b.prj"));
    EXPECT_EQ(h.D[1], QStringLiteral("/p/a.prj"));
    // Other letters keep their case: Ä and ä are different names.
    EXPECT_TRUE(h.Add(QStringLiteral("/p/ä.prj")));
    // Had the two names been treated as equal, this call would return false like the one for A.PRJ
    // above.
    EXPECT_TRUE(h.Add(QStringLiteral("/p/Ä.prj")));
}

TEST(History, OnlyProjectFilesEnterBackupDoes)
{
    THistory h;
    // The ending of the whole path decides, in either case: "/p.prj/ohne" has .prj only in a
    // folder name and is refused. Refused names take no slot, so after the two accepted ones
    // Backup.prj sits at D[1], right behind GROSS.PRJ.
    EXPECT_FALSE(h.Add(QStringLiteral("/p/Zaehler.mak")));
    EXPECT_FALSE(h.Add(QStringLiteral("/p/comp.mod")));
    EXPECT_FALSE(h.Add(QStringLiteral("/p.prj/ohne")));
    EXPECT_FALSE(h.Add(QString()));
    EXPECT_TRUE(h.Add(QStringLiteral("/p/Backup.prj")));
    EXPECT_TRUE(h.Add(QStringLiteral("/p/GROSS.PRJ")));
    EXPECT_EQ(h.D[1], QStringLiteral("/p/Backup.prj"));
}

TEST(History, ReadsAndWritesD1ToD4)
{
    AppOrdner ordner;
    const QString datei = ordner.datei(QStringLiteral("h.ini"));
    {
        platform::IniFile ini(datei);
        THistory h;
        h.Add(QStringLiteral("/p/a.prj"));
        h.Add(QStringLiteral("/p/b.prj"));
        h.Schreiben(ini);
        ASSERT_TRUE(ini.updateFile());
    }
    // Opened only after the writing object has gone out of scope, so D1 must come from the file.
    // D1 is the newest entry, matching D[0].
    platform::IniFile ini(datei);
    EXPECT_EQ(ini.readString(QStringLiteral("History"), QStringLiteral("D1"), {}), QStringLiteral("/p/b.prj"));
    THistory h;
    h.Lesen(ini);
    // Only two projects were added, so the last two slots read back as empty strings.
    EXPECT_EQ(h.D, (std::array<QString, 4>{"/p/b.prj", "/p/a.prj", "", ""}));
}

// --- main settings ---

TEST(HauptEinstellungen, AFreshInstallationStartsMaximisedWithHintsAndAHiddenGridOf16)
{
    AppOrdner ordner;
    const platform::IniFile leer(EinstellungsDateiName(QStringLiteral("VORTES.INI")));
    // With nothing stored, the bounds and both folders come back exactly as passed in here.
    THauptEinstellungen v;
    v.Bounds = QRect(10, 20, 300, 200);
    v.Macros = QStringLiteral("/m/");
    v.Projects = QStringLiteral("/p/");
    const THauptEinstellungen e = LeseHauptEinstellungen(leer, v, false);
    EXPECT_TRUE(e.Max);
    EXPECT_TRUE(e.Hint);
    EXPECT_TRUE(e.ComponentHint);
    EXPECT_FALSE(e.TextOnly);
    EXPECT_FALSE(e.Raster);
    EXPECT_EQ(e.FPGrid, 16);
    EXPECT_FALSE(e.FPGridVisible);
    EXPECT_EQ(e.FPGridColor, 12632256);
    EXPECT_EQ(e.Bounds, QRect(10, 20, 300, 200));
    EXPECT_EQ(e.Macros, QStringLiteral("/m/"));
    EXPECT_EQ(e.Projects, QStringLiteral("/p/"));
}

TEST(HauptEinstellungen, WrittenInTheOrderOfTheCloseAndReadBack)
{
    AppOrdner ordner;
    const QString datei = EinstellungsDateiName(QStringLiteral("VORTES.INI"));
    EXPECT_TRUE(datei.endsWith(QLatin1String("/Settings/VORTES.INI")));
    THauptEinstellungen e;
    e.Raster = true;
    e.FPGrid = 8;
    e.FPGridVisible = true;
    e.FPGridColor = 255;
    e.TextOnly = true;
    e.Hint = false;
    e.ComponentHint = false;
    e.FPMax = true;
    e.FPBounds = QRect(1, 2, 3, 4);
    e.Max = false;
    e.Bounds = QRect(5, 6, 700, 800);
    e.Macros = QStringLiteral("/m/");
    e.Projects = QStringLiteral("/p/");
    {
        platform::IniFile ini(datei);
        SchreibeHauptEinstellungen(ini, e);
        // Pins the key names and also their order, so moving a write inside
        // SchreibeHauptEinstellungen fails here. FPBounds is spread over the four keys FPX, FPY,
        // FPW and FPH.
        EXPECT_EQ(ini.keys(QStringLiteral("OPTIONS")),
                  (QStringList{"FPGridColor", "FPGridVisible", "FPGrid", "RASTER", "TextOnly", "HINT", "COMPONENTHINT",
                               "FPMAX", "FPX", "FPY", "FPW", "FPH"}));
        EXPECT_EQ(ini.sections(), (QStringList{"OPTIONS", "HAUPTFENSTER", "DIRECTORIES"}));
        ASSERT_TRUE(ini.updateFile());
    }
    const platform::IniFile ini(datei);
    EXPECT_EQ(ini.readString(QStringLiteral("OPTIONS"), QStringLiteral("RASTER"), {}), QStringLiteral("1"));
    // The defaults passed in are a plain THauptEinstellungen, not e, so the folders and bounds
    // checked below can only come from the file.
    const THauptEinstellungen r = LeseHauptEinstellungen(ini, THauptEinstellungen{}, false);
    EXPECT_TRUE(r.Raster);
    EXPECT_EQ(r.FPGrid, 8);
    EXPECT_TRUE(r.FPGridVisible);
    EXPECT_EQ(r.FPGridColor, 255);
    EXPECT_TRUE(r.TextOnly);
    EXPECT_FALSE(r.Hint);
    EXPECT_FALSE(r.ComponentHint);
    EXPECT_FALSE(r.Max);
    EXPECT_EQ(r.Bounds, QRect(5, 6, 700, 800));
    EXPECT_EQ(r.Macros, QStringLiteral("/m/"));

    // A compiled program reads only the folders.
    const THauptEinstellungen c = LeseHauptEinstellungen(ini, THauptEinstellungen{}, true);
    // The file holds RASTER as 1 and a window that is not maximised, yet both come back at their
    // defaults, while the project folder is still taken from the file.
    EXPECT_FALSE(c.Raster);
    EXPECT_TRUE(c.Max);
    EXPECT_EQ(c.Projects, QStringLiteral("/p/"));
}

TEST(HauptEinstellungen, TheMacroFolderIsMakrosTtlWhenItExists)
{
    AppOrdner ordner;
    // The folder is looked up on each call: the same function returns the program folder first and
    // the subfolder once it has been created. Both results end in a slash.
    EXPECT_EQ(VorgabeMakroPfad(), ordner.pfad());
    ASSERT_TRUE(QDir(ordner.dir.path()).mkpath(QStringLiteral("makros/ttl")));
    EXPECT_EQ(VorgabeMakroPfad(), ordner.pfad() + QStringLiteral("makros/ttl/"));
}

TEST(SpeedIni, FastUnlessTheFileSaysSlow)
{
    AppOrdner ordner;
    // Must run before the first write, since it checks the answer when there is no SPEED.INI yet.
    EXPECT_TRUE(LeseSimSchnell());
    ASSERT_TRUE(SchreibeSimSchnell(false));
    EXPECT_TRUE(QFile::exists(ordner.datei(QStringLiteral("Settings/SPEED.INI"))));
    EXPECT_FALSE(LeseSimSchnell());
    ASSERT_TRUE(SchreibeSimSchnell(true));
    EXPECT_TRUE(LeseSimSchnell());
}

// --- hardware settings ---

namespace {

// A driver that notes the sections it was asked to write or read.
class EinstTestTreiber : public TIOInterface {
public:
    QString Praefix() override { return QStringLiteral("HW"); }
    // The caller chooses the section name; the driver stores one value in it and notes the name,
    // so the order of the calls can be compared afterwards.
    void writeToIni(platform::IniFile& f, const QString& s) override
    {
        f.writeString(s, QStringLiteral("Wert"), Wert);
        geschrieben->push_back(s);
    }
    void readFromIni(platform::IniFile& f, const QString& s) override
    {
        Wert = f.readString(s, QStringLiteral("Wert"), QString());
        gelesen->push_back(s);
    }
    QString Wert;
    // Both lists are borrowed and used without a null check, so they must be set before the driver
    // is written or read.
    std::vector<QString>* geschrieben = nullptr;
    std::vector<QString>* gelesen = nullptr;
};

// A macro around a circuit that the fixture holds. It keeps only the address, so the inner circuit
// must outlive its use.
class EinstTestMakro : public TMakro {
public:
    explicit EinstTestMakro(TPlatine& innen) { Schaltung = &innen; }
};

} // namespace

class HardwareSettings : public ::testing::Test {
protected:
    EinstTestTreiber* hardware(TPlatine& s, const QString& wert)
    {
        auto* b = new TBTHardware();
        auto t = std::make_unique<EinstTestTreiber>();
        t->Wert = wert;
        t->geschrieben = &geschrieben;
        t->gelesen = &gelesen;
        // Taken before the move, because t is empty afterwards. Tests may use the returned pointer
        // only while the component keeps this driver.
        EinstTestTreiber* roh = t.get();
        b->SetzeTreiber(std::move(t));
        s.BauteilAufnehmen(b);
        return roh;
    }
    void makro(TPlatine& s, TPlatine& innen)
    {
        // Links the inner circuit back to the one using it; the macro added next gives the link
        // downwards.
        innen.BenutztVonSchaltung = &s;
        s.BauteilAufnehmen(new EinstTestMakro(innen));
    }
    // Runs before the fixture's members are destroyed, while all the circuits still exist. Each
    // macro's pointer to its inner circuit is replaced by the circuit that contains the macro.
    // m1innen is left out, as no test places a macro in it.
    void TearDown() override
    {
        // The macros do not own their circuits: the main window does.
        for (TPlatine* s : {&haupt, &m1, &m2})
            for (TBauteil* b : s->BauteilListe)
                b->Schaltung = s;
    }

    AppOrdner ordner;
    // Declared before the circuits and therefore destroyed after them, so the drivers' pointers to
    // these lists stay valid as long as the circuits live.
    std::vector<QString> geschrieben, gelesen;
    TPlatine haupt, m1, m1innen, m2;
};

TEST_F(HardwareSettings, TwoMacrosTheFirstHoldingOneAreNumberedDepthFirst)
{
    // Macros first in the list: the circuit's own hardware still comes before them.
    makro(haupt, m1);
    makro(haupt, m2);
    hardware(haupt, QStringLiteral("haupt"));
    hardware(haupt, QStringLiteral("haupt2"));
    makro(m1, m1innen);
    hardware(m1, QStringLiteral("m1"));
    hardware(m1innen, QStringLiteral("tief"));
    hardware(m2, QStringLiteral("m2"));

    const QString datei = ordner.datei(QStringLiteral("Settings/HARDWARE.INI"));
    ASSERT_EQ(SchreibeHardwareIni(haupt, datei), 5);
    // The number before the dot counts circuits in the order visited: haupt 1, m1 2, m1innen 3, m2
    // 4. The number after HW starts again at 1 in each circuit, so haupt's two drivers give 1.HW1
    // and 1.HW2. The return value 5 is the number of drivers written.
    EXPECT_EQ(geschrieben, (std::vector<QString>{"1.HW1", "1.HW2", "2.HW1", "3.HW1", "4.HW1"}));
    const platform::IniFile ini(datei);
    EXPECT_EQ(ini.readString(QStringLiteral("3.HW1"), QStringLiteral("Wert"), {}), QStringLiteral("tief"));
    EXPECT_EQ(ini.readString(QStringLiteral("4.HW1"), QStringLiteral("Wert"), {}), QStringLiteral("m2"));

    // Reading takes the same walk.
    auto* t = dynamic_cast<EinstTestTreiber*>(dynamic_cast<TBTHardware*>(m1innen.BauteilListe[0])->Hardware.get());
    // Emptied so that "tief" can only return from section 3.HW1 of the file.
    t->Wert.clear();
    LeseHardwareIni(haupt, datei);
    EXPECT_EQ(gelesen, geschrieben);
    EXPECT_EQ(t->Wert, QStringLiteral("tief"));
}

TEST_F(HardwareSettings, AnOldFileIsReplacedNotMerged)
{
    const QString datei = ordner.datei(QStringLiteral("Settings/HARDWARE.INI"));
    {
        platform::IniFile alt(datei);
        alt.writeString(QStringLiteral("9.ALT1"), QStringLiteral("x"), QStringLiteral("y"));
        ASSERT_TRUE(alt.updateFile());
    }
    hardware(haupt, QStringLiteral("neu"));
    ASSERT_EQ(SchreibeHardwareIni(haupt, datei), 1);
    const platform::IniFile ini(datei);
    // A merge would have kept 9.ALT1 beside the new section.
    EXPECT_EQ(ini.sections(), QStringList{QStringLiteral("1.HW1")});
}
