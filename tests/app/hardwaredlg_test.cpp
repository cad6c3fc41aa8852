// The hardware overview: rows from ini sections, changing rows of one kind together, and
// writing back only keys a section holds.

#include "app/hardwaredlg.h"
#include "app_testsupport.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "drivers/serial/comports.h"
#include "platform/inifile.h"
#include "tests/support/joystickstandin.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives a hardware dialog without a user: each test writes ini text to a temporary file, reads it
// into the grid, selects rows and runs the change through a scripted property dialog. It then
// checks the grid's cells, the tree shown to the user and, in most tests, the keys written back.
// The scripted dialog, the MIDI source and the COM port table are global state, so they are set
// before the grid is used and reset afterwards. The subclass here collects error messages in a
// list, so a test can count and read them.
class TestHardwareDlg : public THardware_Dlg {
public:
    QStringList Fehler;

protected:
    void FehlerMelden(const QString& t) override { Fehler << t; }
};

class HardwareDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opening creates the file and gives it its name; it stays on disk after close() until the
        // fixture is destroyed.
        ASSERT_TRUE(ini.open());
        ini.close();
        SetDefaultDlg(&dlg);
    }
    void TearDown() override
    {
        // The default dialog points into this fixture, so it must be cleared before the member
        // dies. Resetting the MIDI source here also covers a test that an ASSERT ended early.
        SetDefaultDlg(nullptr);
        MidiGeraeteQuelle = nullptr;
    }
    // Fills the ini, reads it into the dialog.
    void lese(const QString& text)
    {
        // A failed ASSERT leaves only this helper, not the calling test. The file is closed before
        // the dialog reads it, so the text is flushed to disk.
        QFile f(ini.fileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        h.ReadGridFromIni(ini.fileName());
    }
    void waehle(std::initializer_list<int> items)
    {
        h.NewGrid->clearSelection();
        for (int i : items)
            h.NewGrid->topLevelItem(i)->setSelected(true);
    }
    // The change dialog confirms with the combo index or text given.
    void aendere(int32_t index, const QString& text = QString())
    {
        // Captured by value, because the script stays in dlg after this function has returned. An
        // edit row ignores the index, and a null text leaves its content as it was; an empty but
        // non-null text would be set.
        dlg.Script = [index, text](TScriptedPropDialog& d) {
            TProp* p = d.PropScrollBox().PropList.at(0).get();
            if (auto* c = dynamic_cast<TComboProp*>(p))
                c->SetItemIndex(index);
            else if (auto* e = dynamic_cast<TEditProp*>(p); e && !text.isNull())
                e->SetText(text);
            return 1;
        };
        h.GridDblClick();
    }
    // Opens the file anew, so it sees what was really written; the default tells a missing key
    // from an empty value.
    QString wert(const QString& s, const QString& k)
    {
        platform::IniFile f(ini.fileName());
        return f.readString(s, k, QStringLiteral("<fehlt>"));
    }

    AppOrdner ordner;
    QTemporaryFile ini;
    TScriptedPropDialog dlg;
    TestHardwareDlg h;
};

TEST_F(HardwareDlgTest, SelectionOfOneKindEnablesTheChangeAndAllGetTheValue)
{
    lese(QStringLiteral("[COM1]\nName=Erster\nCOM=1\n[COM2]\nName=Zweiter\nCOM=2\n[Port]\nName=Port\nBasisadresse=0378\n"));
    ASSERT_EQ(h.NewGrid->topLevelItemCount(), 3);
    EXPECT_EQ(h.NewGrid->topLevelItem(2)->text(2), QStringLiteral("PORT"));
    EXPECT_FALSE(h.ChangeBtn->isEnabled());

    // The third row is of another kind, so the mixed selection must not offer a change.
    waehle({0, 1, 2});
    EXPECT_FALSE(h.ChangeBtn->isEnabled());
    waehle({0, 1});
    ASSERT_TRUE(h.ChangeBtn->isEnabled());
    aendere(5);
    EXPECT_EQ(dlg.ShownCaption, QStringLiteral("COM")); // several rows: the kind
    // Grid rows count from 1 and tree items from 0: Grid[1] belongs to item 0. Column 3 holds the
    // value.
    EXPECT_EQ(h.Grid[1][3], QStringLiteral("5"));
    EXPECT_EQ(h.Grid[2][3], QStringLiteral("5"));
    EXPECT_EQ(h.Grid[3][3], QStringLiteral("0378"));
    ASSERT_TRUE(h.WriteGridToIni(ini.fileName()));
    EXPECT_EQ(wert(QStringLiteral("COM1"), QStringLiteral("COM")), QStringLiteral("5"));
    EXPECT_EQ(wert(QStringLiteral("COM2"), QStringLiteral("COM")), QStringLiteral("5"));
}

TEST_F(HardwareDlgTest, HexadecimalRowsAreWrittenWithFourDigitsAndRefuseOtherText)
{
    lese(QStringLiteral("[Karte]\nName=Karte\nDevice=1\n[Port]\nName=Port\nBasisadresse=378\n"));
    waehle({0});
    aendere(-1); // confirmed without editing
    EXPECT_EQ(dlg.ShownCaption, QStringLiteral("Karte")); // one row: its name
    EXPECT_EQ(h.Grid[1][3], QStringLiteral("0001"));

    waehle({1});
    aendere(-1, QStringLiteral("37G"));
    // G is no hexadecimal digit, so the old value stays exactly as read, not even padded to 0378.
    EXPECT_EQ(h.Grid[2][3], QStringLiteral("378"));
    ASSERT_EQ(h.Fehler.size(), 1);
    EXPECT_TRUE(h.Fehler[0].contains(QStringLiteral("37G")));
    waehle({1});
    aendere(-1, QStringLiteral("2f8"));
    EXPECT_EQ(h.Grid[2][3], QStringLiteral("02F8"));

    ASSERT_TRUE(h.WriteGridToIni(ini.fileName()));
    EXPECT_EQ(wert(QStringLiteral("Karte"), QStringLiteral("Device")), QStringLiteral("0001"));
    EXPECT_EQ(wert(QStringLiteral("Port"), QStringLiteral("Basisadresse")), QStringLiteral("02F8"));
}

TEST_F(HardwareDlgTest, MidiPassThroughGivesTwoRowsWrittenToTheirOwnKeys)
{
    MidiGeraeteQuelle = [](bool ein) { return ein ? QStringList{QStringLiteral("Keyboard")} : QStringList{QStringLiteral("Synth")}; };
    // 0 selects "Kein"; 7 lies past the single output device, so it has no name to show.
    lese(QStringLiteral("[Thru]\nName=Durch\nMIDIIN=0\nMIDIOUT=7\n"));
    ASSERT_EQ(h.NewGrid->topLevelItemCount(), 2);
    EXPECT_EQ(h.NewGrid->topLevelItem(0)->text(2), QStringLiteral("MIDI IN"));
    EXPECT_EQ(h.NewGrid->topLevelItem(0)->text(3), Translate(QStringLiteral("Kein")));
    EXPECT_EQ(h.NewGrid->topLevelItem(1)->text(3), QStringLiteral("7")); // beyond the list: the number

    waehle({0});
    // Position 0 is "Kein", so 1 is the first input device, and 1 is also what the ini gets.
    aendere(1);
    EXPECT_EQ(h.NewGrid->topLevelItem(0)->text(3), QStringLiteral("Keyboard"));
    ASSERT_TRUE(h.WriteGridToIni(ini.fileName()));
    EXPECT_EQ(wert(QStringLiteral("Thru"), QStringLiteral("MIDIIN")), QStringLiteral("1"));
    EXPECT_EQ(wert(QStringLiteral("Thru"), QStringLiteral("MIDIOUT")), QStringLiteral("7"));

    // Without MIDI drivers the lists hold only "Kein".
    MidiGeraeteQuelle = nullptr;
    EXPECT_EQ(MidiGeraeteListe(true), QStringList{Translate(QStringLiteral("Kein"))});
}

TEST_F(HardwareDlgTest, AnIniWithoutSectionsShowsOneRowAndWritesNothing)
{
    lese(QString());
    ASSERT_EQ(h.NewGrid->topLevelItemCount(), 1);
    EXPECT_EQ(h.NewGrid->topLevelItem(0)->text(1), QStringLiteral("Projekt verwendet keine Hardware"));
    EXPECT_FALSE(h.NewGrid->isEnabled());
    // A user cannot select in a disabled grid; this tries it from code, and the button must still
    // stay off.
    waehle({0});
    EXPECT_FALSE(h.ChangeBtn->isEnabled());
    ASSERT_TRUE(h.WriteGridToIni(ini.fileName()));
    platform::IniFile f(ini.fileName());
    EXPECT_TRUE(f.sections().isEmpty());
}

TEST_F(HardwareDlgTest, KeysAreNeverCreated)
{
    lese(QStringLiteral("[A]\nName=a\nCOM=1\n"));
    // The grid holds a row for [A], but this target has no such section, so writing must add
    // nothing to it.
    platform::IniFile leer(QString{});
    h.WriteGridToIni(leer);
    EXPECT_TRUE(leer.sections().isEmpty());
}

// The joystick row lists sticks by their number in the device-number table, as the driver's
// dialog does: a missing stick shifts no other, and the row stores the number, not the position.
TEST_F(HardwareDlgTest, JoystickRowsStoreTheSticksNumber)
{
    QTemporaryDir tmp;
    ComPorts().SetWurzeln({tmp.filePath(QStringLiteral("dev")), tmp.filePath(QStringLiteral("sys"))});
    const QString tabelle = tmp.filePath(QStringLiteral("COMPORTS.INI"));
    {
        // The inner scope ends this object before the table is loaded from the same file.
        platform::IniFile f(tabelle);
        f.writeString(QStringLiteral("Joystick"), QStringLiteral("Joystick1"), QStringLiteral("a"));
        f.writeString(QStringLiteral("Joystick"), QStringLiteral("Joystick2"), QStringLiteral("b"));
    }
    ComPortsLaden(tabelle);
    serialkit::JoystickStandIn quelle;
    quelle.stecke(QStringLiteral("b"), QStringLiteral("Stick B")); // #1 is not plugged in

    lese(QStringLiteral("[Lenkung]\nName=Lenkung\nJoystick#=2\n"));
    waehle({0});
    QStringList gezeigt;
    int32_t gewaehlt = -1;
    // Holds references to the test's locals, which is fine as it runs inside this test and
    // aendere() replaces it later. Returning 0 leaves the list empty and the index at -1, so the
    // checks below fail.
    dlg.Script = [&](TScriptedPropDialog& d) {
        auto* c = dynamic_cast<TComboProp*>(d.PropScrollBox().PropList.at(0).get());
        if (!c)
            return 0;
        gezeigt = c->Items();
        gewaehlt = c->ItemIndex();
        c->SetItemIndex(0);
        return 1;
    };
    h.GridDblClick();
    EXPECT_EQ(gezeigt, (QStringList{Translate(QStringLiteral("Kein")), QStringLiteral("Joystick #2 (Stick B)")}));
    EXPECT_EQ(gewaehlt, 1);
    EXPECT_EQ(h.Grid[1][3], QStringLiteral("0"));

    // The value was just set to 0, so a 2 can only come from this change. Stick 2 stands at
    // position 1 because stick 1 is missing; storing the position would give 1.
    waehle({0});
    aendere(1);
    EXPECT_EQ(h.Grid[1][3], QStringLiteral("2")) << "the number, not the row";
    // The port table outlives the test, while its roots lie in a temporary directory that is
    // deleted at the end.
    ComPorts().Leeren();
    ComPorts().SetWurzeln({});
}

} // namespace
