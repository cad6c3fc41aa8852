/*
 * Drives the dialog that chooses a user library for the DLL import component, using two sample
 * libraries whose paths come from build macros. The dialog keeps the chosen path in a TDLLDlgDaten
 * and runs a library's settings on the user values and the double array handed to it. Three tests
 * work on the dialog directly, the file chooser replaced by a function; the last goes through the
 * component's ShowDlg and a modal window. Language and installed dialog are global, so the fixture
 * resets both after each test.
 */
#include "components/analog/ui/dlldlg.h"

#include "base/translate.h"
#include "tests/support/whenmodal.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds the application on the first call and returns the same one afterwards; it must exist
// before any widget does. QApplication holds on to argc and argv for its whole life, which is why
// they are static.
QApplication& dllDlgApp()
{
    static int argc = 1;
    static char name[] = "test_components_analog_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The first library has settings entries and two outputs, the second neither settings nor more
// than one output, so a switch between them shows in the list, the button and the pin count.
const QString dllDlgTexte = QStringLiteral(TESSEL_USERLIB_TEXTE);
const QString dllDlgStrich = QStringLiteral(TESSEL_USERLIB_STRICH);

QStringList dllDlgListe(const TDLLDlg& d)
{
    QStringList s;
    for (int i = 0; i < d.Liste->count(); ++i)
        s << d.Liste->item(i)->text();
    return s;
}

struct DllDlgFixture : ::testing::Test {
    void SetUp() override
    {
        dllDlgApp();
        SprachIndex = 0;
    }
    void TearDown() override
    {
        SprachIndex = 0;
        SetDLLDialog({});
    }
    TDLLWerte u;
    std::array<double, TBTDLL::MaxWerte> cu{};
};

} // namespace

TEST_F(DllDlgFixture, ShowsPathAndEntryPointsAndEnablesSettingsOnlyWithConfigure)
{
    TDLLDlgDaten daten(dllDlgTexte, u, cu);
    TDLLDlg d(daten);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("DLL-Import"));
    EXPECT_EQ(d.DateiLabel->text(), dllDlgTexte);
    // NumInputs and NumOutputs appear with the number they return, whereas CNumOutputsEx of the
    // second library is listed by name alone.
    EXPECT_EQ(dllDlgListe(d), QStringList({"NumInputs = 2", "NumOutputs = 2", "SimStart", "SimStop", "CalculateEx",
                                           "Configure", "CConfigure"}));
    EXPECT_TRUE(d.ConfigBtn->isEnabled());

    // Another library through the import button: its list, and no settings to open.
    QString ordner;
    // Stands in for the file window: it receives the folder of the current library as its starting
    // point and returns the chosen path.
    d.DateiWaehlen = [&](const QString& o) {
        ordner = o;
        return dllDlgStrich;
    };
    d.ImportBtn->click();
    EXPECT_EQ(ordner, QFileInfo(dllDlgTexte).absolutePath());
    EXPECT_EQ(daten.Pfad, dllDlgStrich);
    EXPECT_EQ(d.DateiLabel->text(), dllDlgStrich);
    // The library exports both with a leading underscore; the list shows them without it.
    EXPECT_EQ(dllDlgListe(d), QStringList({"CNumOutputsEx", "CCalculate"}));
    EXPECT_FALSE(d.ConfigBtn->isEnabled());

    // A chooser that is cancelled, or names nothing that exists, changes nothing.
    for (const QString& weg : {QString(), QStringLiteral("/nonexistent/lib.so")}) {
        d.DateiWaehlen = [&](const QString&) { return weg; };
        d.ImportBtn->click();
        EXPECT_EQ(daten.Pfad, dllDlgStrich);
    }
}

TEST_F(DllDlgFixture, EmptyTextsFollowTheLanguage)
{
    struct Fall {
        uint8_t Sprache;
        const char* Datei;
        const char* Liste;
        const char* Knopf;
    };
    // A null Liste means no row at all, which differs from one row with an empty text. This is the
    // French case, where the label is empty too.
    const Fall faelle[] = {
        {0, "Keine DLL-Datei geladen.", "Keine Funktionen importiert.", "&DLL importieren..."},
        {1, "No DLL file loaded.", "No functions imported.", "&Import DLL..."},
        {2, "", nullptr, "&Importer DLL..."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.Sprache);
        SprachIndex = f.Sprache;
        // Built after the language switch, because the texts are checked right after construction.
        TDLLDlgDaten daten(QString(), u, cu);
        TDLLDlg d(daten);
        EXPECT_EQ(d.DateiLabel->text(), QString::fromUtf8(f.Datei));
        EXPECT_EQ(dllDlgListe(d), f.Liste ? QStringList{QString::fromUtf8(f.Liste)} : QStringList{});
        EXPECT_EQ(d.ImportBtn->text(), QString::fromUtf8(f.Knopf));
        EXPECT_FALSE(d.ConfigBtn->isEnabled());
    }
}

TEST_F(DllDlgFixture, SettingsButtonRunsTheLibrarysSettings)
{
    TDLLDlgDaten daten(dllDlgTexte, u, cu);
    TDLLDlg d(daten);
    // One click runs both settings entries. They write to different slots of different buffers, so
    // each check below shows that its own entry ran.
    d.ConfigBtn->click();
    EXPECT_EQ(u.Get(20), 1.0L); // Configure on the component's values
    EXPECT_EQ(cu[21], 1.0);     // CConfigure on the double copy
    EXPECT_EQ(dllDlgListe(d).size(), 7);
}

TEST_F(DllDlgFixture, InstalledWindowTakesTheChosenLibraryOnOkOnly)
{
    InstalliereDLLDlg(nullptr);
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        TBTDLL b;
        b.SetDLLFile(dllDlgTexte);
        // Has to be set up before ShowDlg, which does not return until the window is closed.
        WhenModal<TDLLDlg>([ok](TDLLDlg* d) {
            d->DateiWaehlen = [](const QString&) { return dllDlgStrich; };
            d->ImportBtn->click();
            (ok ? d->OKBtn : d->CancelBtn)->click();
        });
        EXPECT_EQ(b.ShowDlg(), ok ? 1 : 2);
        EXPECT_EQ(b.DLLFile(), ok ? dllDlgStrich : dllDlgTexte);
        // The pin count follows the library in use: 1 for the chosen one, still 2 after a cancel.
        EXPECT_EQ(b.AusgangsAnz(), ok ? 1 : 2);
    }
}
