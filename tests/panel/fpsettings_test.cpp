/*
 * Writes a panel's settings to ini files and reads them back, checking the file's text, the
 * panel's options and one element's value. The fixture puts an element POT1 with the value 42 on a
 * panel named Mixer. The tests save through fp, change or damage what was saved, load again and
 * look at what arrived. Two kinds of file are covered: a settings file named by the caller, which
 * has to match the project, and the retained settings, whose name comes from the project's file
 * name. The project name, the language and the panel colour are globals that the tests set before
 * the call under test.
 */
#include "panel/fpsettings.h"

#include "panel/elementklassen.h"
#include "platform/inifile.h"
#include "platform/winpath.h"
#include "frontplatte_testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// An element that keeps one value in its settings section, as knobs and switches do.
class TWertElement : public TTestElement {
public:
    using TTestElement::TTestElement;
    // The section is the caller's prefix plus the element's own name: with S as "MainModul.Mixer"
    // the value 42 lands as Value under [MainModul.Mixer.POT1].
    void SaveSetting(platform::IniFile& f, const QString& S) override
    {
        f.writeInteger(S + QLatin1Char('.') + Bezeichner, QStringLiteral("Value"), Wert);
    }
    // With TestOnly it just answers whether the value is stored and changes nothing. The real load
    // succeeds even when the key is missing; the element then falls back to -1.
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override
    {
        const QString sektion = S + QLatin1Char('.') + Bezeichner;
        if (TestOnly)
            return f.valueExists(sektion, QStringLiteral("Value"));
        // -1 differs from the 42, 7 and 0 the tests put in, so a fallback can be told from a value
        // that was read or left alone.
        Wert = f.readInteger(sektion, QStringLiteral("Value"), -1);
        ++Geladen;
        return true;
    }
    // Counts real loads, not the TestOnly questions, so a test can prove that a refused file did
    // not touch the element at all.
    int Geladen = 0;
};

// Fixture with a panel holding one TWertElement. The tests work on the member datei for named
// settings files and on ProjektDateiname for the retained ones.
class FpSettingsTest : public FensterTest {
protected:
    // Has to run before the first fixture is built: the constructor creates its element by the
    // class name given here.
    static void SetUpTestSuite() { ElementKlassen().Register<TWertElement>(QStringLiteral("TWertElement")); }

    FpSettingsTest()
    {
        // The cast is unchecked and holds because "TWertElement" was registered for exactly this
        // type.
        poti = static_cast<TWertElement*>(element(0, {10, 10, 40, 40}, "TWertElement"));
        poti->Bezeichner = QStringLiteral("POT1");
        poti->Wert = 42;
        // Mixer becomes the middle part of the section names the tests look for, as in
        // MainModul.Mixer.POT1.
        fp->TitelZeile = fp->MainModul->Bezeichner = QStringLiteral("Mixer");
        ProjektDateiname = ordner.filePath(QStringLiteral("anlage.prj"));
        datei = ordner.filePath(QStringLiteral("test.EST"));
    }

    // The text of the next message box, answered with knopf.
    void antworte(QString& text, QMessageBox::StandardButton knopf = QMessageBox::Ok)
    {
        // Must be armed before the call that opens the box, because that call does not return
        // until the box is answered. text is held by reference and has to outlive the box; knopf
        // is copied.
        PanelWhenModal<QMessageBox>([&text, knopf](QMessageBox* m) {
            text = m->text();
            m->done(knopf);
        });
    }

    // Borrowed: the fixture does not delete it.
    TWertElement* poti;
    QString datei;
};

// The folder stays, the base name goes to upper case, the extension is dropped and _Default.set is
// added: /daten/projekte/Anlage.prj gives /daten/projekte/ANLAGE_Default.set. Just names are
// computed, so the folders need not exist.
TEST(RetainedSettings, FileNameFromTheProject)
{
    QTemporaryDir d;
    // Points the settings folder at a temporary one, so the name for an unsaved project can be
    // predicted.
    platform::setSettingsBaseDirOverride(d.path());
    EXPECT_EQ(RetainedSettingsFileName(QStringLiteral("/daten/projekte/Anlage.prj")),
              QStringLiteral("/daten/projekte/ANLAGE_Default.set"));
    EXPECT_EQ(RetainedSettingsFileName(QStringLiteral("/daten/ohne Endung")),
              QStringLiteral("/daten/OHNE ENDUNG_Default.set"));
    // An unsaved project keeps its settings in the settings folder, not in a shared one.
    EXPECT_EQ(RetainedSettingsFileName(QString()), d.path() + QStringLiteral("/UNSAVED_Default.set"));
    // The override outlives the test body, while the temporary folder goes away with d, so it is
    // taken back here.
    platform::setSettingsBaseDirOverride(QString());
}

TEST_F(FpSettingsTest, ASettingsFileIsUtf16WithTheProjectTheOptionsAndTheElements)
{
    ASSERT_TRUE(fp->EinstellungSpeichern(datei));
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray roh = f.readAll();
    // Without two bytes the index accesses below would run past the end, hence an ASSERT that
    // stops the test.
    ASSERT_GE(roh.size(), 2);
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_EQ(uint8_t(roh[0]), 0xFF);
    EXPECT_EQ(uint8_t(roh[1]), 0xFE);
    // Skips the two bytes of the mark and counts code units, not bytes: 102 bytes in the file
    // would be (102 - 2) / 2 = 50 units.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(roh.constData() + 2), (roh.size() - 2) / 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Tessel]")));
    EXPECT_TRUE(text.contains(QStringLiteral("[MainModul.Mixer.POT1]")));

    platform::IniFile ini(datei);
    // The project is stored as the upper-case base name of its file: anlage.prj becomes ANLAGE.
    EXPECT_EQ(ini.readString(QStringLiteral("Tessel"), QStringLiteral("Project"), QString()), QStringLiteral("ANLAGE"));
    EXPECT_EQ(ini.keys(QStringLiteral("Tessel")).first(), QStringLiteral("Project"));
    // 14215660 is 0xD8E9EC, blue 216, green 233, red 236 from the high byte down: the panel's
    // default colour with red in the lowest byte.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Tessel"), QStringLiteral("Color"), 0), 14215660);
    EXPECT_EQ(ini.readInteger(QStringLiteral("MainModul.Mixer.POT1"), QStringLiteral("Value"), 0), 42);
}

TEST_F(FpSettingsTest, SavingOverASettingsFileDropsItsOldSections)
{
    {
        // The block ends the IniFile before the save, so its sections are in the file when
        // EinstellungSpeichern meets it.
        platform::IniFile alt(datei);
        alt.writeInteger(QStringLiteral("MainModul.Mixer.POT9"), QStringLiteral("Value"), 1);
        alt.writeString(QStringLiteral("Fremd"), QStringLiteral("x"), QStringLiteral("y"));
    }
    ASSERT_TRUE(fp->EinstellungSpeichern(datei));
    platform::IniFile ini(datei);
    // Comparing the whole list checks the order as well as the absence of POT9 and Fremd.
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("Tessel"), QStringLiteral("MainModul.Mixer.POT1")}));
}

// Retained settings are shared with sections the panel does not own, so saving them merges into
// the file, where EinstellungSpeichern starts it afresh.
TEST_F(FpSettingsTest, RetainedSettingsKeepForeignSections)
{
    const QString retained = RetainedSettingsFileName(ProjektDateiname);
    {
        platform::IniFile alt(retained);
        alt.writeString(QStringLiteral("Hauptschaltung.1.ZAE7"), QStringLiteral("Stand"), QStringLiteral("12"));
        alt.writeInteger(QStringLiteral("MainModul.Mixer.POT9"), QStringLiteral("Value"), 3);
    }
    ASSERT_TRUE(fp->SaveDefaults(ProjektDateiname));
    platform::IniFile ini(retained);
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("Hauptschaltung.1.ZAE7")));
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("MainModul.Mixer.POT9")));
    EXPECT_EQ(ini.readInteger(QStringLiteral("MainModul.Mixer.POT1"), QStringLiteral("Value"), 0), 42);
    // No Project key here, unlike in a file from EinstellungSpeichern.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Tessel"), QStringLiteral("Project")));

    // The options alone, from the settings dialog, leave the elements' sections alone too.
    poti->Wert = 7;
    // The element now holds 7 and the file 42. If this call wrote elements too, the value read
    // below would be 7.
    ASSERT_TRUE(fp->SaveRunTimeOptions(ProjektDateiname));
    platform::IniFile nochmal(retained);
    EXPECT_EQ(nochmal.readInteger(QStringLiteral("MainModul.Mixer.POT1"), QStringLiteral("Value"), 0), 42);
}

TEST_F(FpSettingsTest, AFileWithoutTheProjectKeyIsRefused)
{
    // Selects the English texts; with the default index the messages are German, as the test for
    // another panel's file shows.
    SprachIndex = 1;
    {
        platform::IniFile f(datei);
        // Option and element value are both readable and fit the panel, so the missing Project key
        // is the one reason left to refuse the file.
        f.writeBool(QStringLiteral("Tessel"), QStringLiteral("AutoSave"), true);
        f.writeInteger(QStringLiteral("MainModul.Mixer.POT1"), QStringLiteral("Value"), 5);
    }
    QString text;
    antworte(text);
    fp->EinstellungLaden(datei);
    EXPECT_EQ(text, QStringLiteral("No valid setting found in this file!"));
    // The refusal comes before anything is applied: neither the element nor the AutoSave option
    // has taken its value from the file.
    EXPECT_EQ(poti->Geladen, 0);
    EXPECT_FALSE(fp->WillsteAutoSave);
}

TEST_F(FpSettingsTest, AMatchingFileLoadsWithoutAQuestion)
{
    fp->WillsteHWBtn = true;
    ASSERT_TRUE(fp->EinstellungSpeichern(datei));
    // Value and option are turned away from what was saved, so finding them back proves the load.
    poti->Wert = 0;
    fp->WillsteHWBtn = false;
    // Has to exist before the load, as it counts the modal windows that come up while it lives.
    ModalWaechter waechter;
    fp->EinstellungLaden(datei); // as the set list loads it
    EXPECT_EQ(waechter.Gesehen, 0);
    EXPECT_EQ(poti->Wert, 42);
    EXPECT_TRUE(fp->WillsteHWBtn);
}

TEST_F(FpSettingsTest, AFileForAnotherPanelAsksFirst)
{
    ASSERT_TRUE(fp->EinstellungSpeichern(datei));
    {
        platform::IniFile f(datei);
        // A section for an element this panel does not have makes file and project differ,
        // although the Project key still matches.
        f.writeInteger(QStringLiteral("MainModul.Mixer.POT9"), QStringLiteral("Value"), 5);
    }
    poti->Wert = 0;
    QString frage;
    antworte(frage, QMessageBox::No);
    fp->EinstellungLaden(datei);
    EXPECT_TRUE(frage.startsWith(QStringLiteral("Die Einstellungsdatei stimmt nicht mit dem Projekt überein.\r"))) << frage.toStdString();
    EXPECT_EQ(poti->Geladen, 0);

    QString hinweis;
    // Two boxes follow each other: the question, then a notice. The handler for the second is
    // armed from inside the first, after that one is done, so it cannot catch the question itself.
    PanelWhenModal<QMessageBox>([&](QMessageBox* m) {
        m->done(QMessageBox::Yes);
        antworte(hinweis);
    });
    fp->EinstellungLaden(datei);
    EXPECT_EQ(poti->Wert, 42);
    EXPECT_EQ(hinweis, QStringLiteral("Bitte überprüfen Sie die Einstellungen und\rspeichern Sie die Einstellungsdatei neu ab."));
}

TEST_F(FpSettingsTest, AMaximizedWindowWritesNoBoundsAndReadingKeepsTheNormalBounds)
{
    fp->show();
    fp->showMaximized();
    // The rest means nothing unless the platform really maximized the window.
    ASSERT_TRUE(fp->isMaximized());
    platform::IniFile ini(datei);
    fp->WriteWindowOptions(ini);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Tessel"), QStringLiteral("Window state"), -1), 2);
    // The bounds of a maximized window are not the normal ones, so none of the four keys may be
    // written.
    for (const char* k : {"Left", "Top", "Width", "Height"})
        EXPECT_FALSE(ini.valueExists(QStringLiteral("Tessel"), QString::fromLatin1(k))) << k;

    // With no bounds in the file, ReadWindowOptions has to leave these numbers as they are.
    fp->NormalSize = {20, 30, 500, 300};
    fp->ReadWindowOptions(ini);
    EXPECT_EQ(fp->NormalSize, (TRect{20, 30, 500, 300}));
}

TEST_F(FpSettingsTest, ASetListLoadingAFileLeavesTheWindowAlone)
{
    platform::IniFile ini(datei);
    ini.writeBool(QStringLiteral("Tessel"), QStringLiteral("FullScreen"), true);
    ini.writeInteger(QStringLiteral("Tessel"), QStringLiteral("Left"), 77);
    ini.writeBool(QStringLiteral("Tessel"), QStringLiteral("CopyBtn"), true);
    fp->NormalSize = {1, 2, 300, 200};
    fp->WillsteCopyBtn = false;
    // While this global is set, ReadWindowOptions skips full screen and bounds but still takes the
    // button options: Left=77 is ignored, CopyBtn is applied.
    SetlisteLaedt = true;
    fp->ReadWindowOptions(ini);
    EXPECT_FALSE(fp->FullScreen);
    EXPECT_EQ(fp->NormalSize, (TRect{1, 2, 300, 200}));
    EXPECT_TRUE(fp->WillsteCopyBtn);
}

// A run starting with "remember" on and no file, an empty one or one without the panel's
// section: every option stays as the panel holds it, "remember" too; the elements take their
// own defaults.
TEST_F(FpSettingsTest, MissingRetainedSettingsKeepTheOptionsThePanelHolds)
{
    const QString retained = RetainedSettingsFileName(ProjektDateiname);
    for (const char* fall : {"no file", "empty file", "no [Tessel]", "some keys"}) {
        SCOPED_TRACE(fall);
        // The file of the previous turn would otherwise be found again.
        QFile::remove(retained);
        const QString name = QString::fromLatin1(fall);
        if (name != QLatin1String("no file")) {
            platform::IniFile ini(retained);
            if (name == QLatin1String("no [Tessel]"))
                ini.writeString(QStringLiteral("MAIN.ZAE1"), QStringLiteral("Stand"), QStringLiteral("3"));
            if (name == QLatin1String("some keys"))
                ini.writeBool(QStringLiteral("Tessel"), QStringLiteral("HWBtn"), true);
            // Also brings the "empty file" case into being, where no key was written before.
            ASSERT_TRUE(ini.updateFile());
        }
        // Set anew in each turn, since a load in the turn before may have changed them. HWBtn
        // starts off so that "some keys" has something to switch on.
        fp->WillsteAutoSave = fp->WillsteOpenBtn = fp->WillsteSaveBtn = fp->WillstePrintBtn = true;
        fp->WillsteHWBtn = false;
        fp->ToolbarMode = tm_open;
        fp->HelpFilename = QStringLiteral("hilfe.pdf");
        fp->SetFormShowHint(true);
        fp->NormalSize = {20, 30, 500, 300};
        FrontplattenFarbe = qRgb(1, 2, 3);
        poti->Wert = 7;
        fp->LoadDefaults(ProjektDateiname);
        EXPECT_TRUE(fp->WillsteAutoSave && fp->WillsteOpenBtn && fp->WillsteSaveBtn && fp->WillstePrintBtn);
        EXPECT_EQ(fp->WillsteHWBtn, name == QLatin1String("some keys"));
        EXPECT_TRUE(fp->FormShowHint());
        EXPECT_EQ(fp->ToolbarMode, tm_open);
        EXPECT_EQ(fp->HelpFilename, QStringLiteral("hilfe.pdf"));
        EXPECT_EQ(FrontplattenFarbe, qRgb(1, 2, 3));
        EXPECT_EQ(fp->NormalSize, (TRect{20, 30, 500, 300}));
        // The element is loaded even when nothing is stored for it, so its 7 gives way to the -1
        // of LoadSetting.
        EXPECT_EQ(poti->Wert, -1); // the element's own default
    }
}

TEST_F(FpSettingsTest, WindowOptionsComeBackAsTheyWere)
{
    fp->WillsteInternalBtn = fp->WillsteHelpBtn = fp->WillsteToolTitel = fp->WillsteHintBtn = true;
    fp->WillsteOpenBtn = fp->WillsteCopyBtn = false;
    fp->ToolbarMode = tm_Closed;
    fp->HelpFilename = QStringLiteral("/doc/anlage.pdf");
    fp->SetFormShowHint(true);
    // Three different bytes, so swapped channels would show: red 0x12 goes into the lowest byte
    // and the file holds 0x563412.
    FrontplattenFarbe = qRgb(0x12, 0x34, 0x56);
    ASSERT_TRUE(fp->SaveDefaults(ProjektDateiname));
    {
        platform::IniFile ini(RetainedSettingsFileName(ProjektDateiname));
        EXPECT_EQ(ini.readInteger(QStringLiteral("Tessel"), QStringLiteral("Color"), 0), 0x563412);
    }
    // Everything saved is turned to its opposite or cleared, so the values found after
    // LoadDefaults can come from the file alone.
    fp->WillsteInternalBtn = fp->WillsteHelpBtn = fp->WillsteToolTitel = fp->WillsteHintBtn = false;
    fp->WillsteOpenBtn = fp->WillsteCopyBtn = true;
    fp->ToolbarMode = tm_open;
    fp->HelpFilename.clear();
    fp->SetFormShowHint(false);
    FrontplattenFarbe = qRgb(0, 0, 0);
    poti->Wert = 0;
    fp->LoadDefaults(ProjektDateiname);
    EXPECT_TRUE(fp->WillsteInternalBtn && fp->WillsteHelpBtn && fp->WillsteToolTitel && fp->WillsteHintBtn);
    EXPECT_FALSE(fp->WillsteOpenBtn || fp->WillsteCopyBtn);
    EXPECT_EQ(fp->ToolbarMode, tm_Closed);
    EXPECT_EQ(fp->HelpFilename, QStringLiteral("/doc/anlage.pdf"));
    EXPECT_TRUE(fp->FormShowHint());
    EXPECT_EQ(FrontplattenFarbe, qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(poti->Wert, 42);
}

TEST_F(FpSettingsTest, AFailedSaveSaysWhichFileAndWhy)
{
    // A folder where the file should be: nothing can be renamed over it.
    const QString nirgends = ordner.filePath(QStringLiteral("test.EST"));
    // Creates a directory under the very name the settings file should get.
    ASSERT_TRUE(QDir().mkpath(nirgends));
    QString text;
    antworte(text);
    EXPECT_FALSE(fp->EinstellungSpeichern(nirgends));
    EXPECT_TRUE(text.contains(QStringLiteral("test.EST"))) << text.toStdString();
    // The failed save must not have replaced or removed what stood there.
    EXPECT_TRUE(QFileInfo(nirgends).isDir());
}

} // namespace
