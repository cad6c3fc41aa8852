/*
 * Tests the memory editor, which shows bytes in a grid of hexadecimal, decimal or binary cells,
 * and its use by the RAM and ROM components. Text typed into a cell is checked when the cell is
 * left, and only then reaches the Daten array of the dialog. ShowDlg lets the editor work on its
 * own Daten, and the component's Data changes only on OK. File choosers are replaced by functions
 * that return a path, and message boxes are answered by callbacks that must be set up before the
 * call that opens the box.
 */
#include "components/logic/ui/speichereditor.h"

#include "base/publics.h"
#include "base/translate.h"
#include "tests/support/whenmodal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns the one application object of the process, reusing an existing one since Qt permits no
// second. The static pointer is set on the first call only; argc and argv are static because
// QApplication refers to them for its whole life.
QApplication& heApp()
{
    static int argc = 1;
    static char name[] = "test_components_logic_ui";
    static char* argv[] = {name, nullptr};
    // The other dialog tests of this program may have made it already.
    static QApplication* app = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);
    return *app;
}

class HexEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        heApp();
        InitTranslations();
        SprachIndex = 0;
        SimLaeuft = false;
        CompiledFlag = false;
    }
    // A run flag left at true would lock the size selection in editors opened later, so it is
    // cleared even when a test stops early at an ASSERT.
    void TearDown() override { SimLaeuft = false; }

    // Types t into the cell and leaves it for the next one; returns the warning shown, if one is
    // expected (the check runs at once, so the box is up inside setCurrentCell).
    static QString tippe(THexEditor& e, int zeile, int spalte, const QString& t, bool meldungErwartet)
    {
        e.HexGrid->setCurrentCell(zeile, spalte);
        e.HexGrid->item(zeile, spalte)->setText(t);
        QString meldung;
        // The callback is registered before the cell change below, because the box blocks inside
        // setCurrentCell until it is accepted. Without an expected warning nothing is registered.
        if (meldungErwartet)
            WhenModal<QMessageBox>([&](QMessageBox* m) {
                meldung = m->windowTitle() + QLatin1Char('|') + m->text();
                m->accept();
            });
        // The check depends on the current cell changing. Column 7 is the last one, so from there
        // the move goes back to column 0 of the same row.
        e.HexGrid->setCurrentCell(zeile, spalte == 7 ? 0 : spalte + 1);
        return meldung;
    }
};

} // namespace

TEST_F(HexEditorTest, CellsAreCheckedAndNormalisedByDisplay)
{
    struct Fall {
        THexEditMode modus;
        const char* eingabe;
        const char* zelle; // after leaving; the typed text stays when refused
        int byte;          // Daten[1] afterwards, -1 when refused (unchanged 0)
    };
    // Hex "123" would be 291 and decimal "256" is one above the largest byte, so both are refused
    // like the malformed "1g". An empty cell counts as 0. Accepted text is rewritten in the form
    // of the display: two upper-case digits in hex, no leading zeros in decimal, so "007" becomes
    // "7".
    const Fall faelle[] = {
        {THexEditMode::Hex, "f", "0F", 0x0F},   {THexEditMode::Hex, "", "00", 0},
        {THexEditMode::Hex, "a5", "A5", 0xA5},  {THexEditMode::Hex, "1g", "1g", -1},
        {THexEditMode::Hex, "123", "123", -1},  {THexEditMode::Dez, "007", "7", 7},
        {THexEditMode::Dez, "255", "255", 255}, {THexEditMode::Dez, "256", "256", -1},
        {THexEditMode::Dez, "-1", "-1", -1},
    };
    for (const Fall& f : faelle) {
        THexEditor e;
        e.HexEditMode = f.modus;
        // The mode is assigned directly here, without RB_HexClick, so the grid has to be set up
        // for it by hand.
        e.SetGrid();
        // Cell (0, 1) stands for Daten[1]; a negative expected byte marks the cases in which a
        // warning must appear.
        const QString meldung = tippe(e, 0, 1, QString::fromLatin1(f.eingabe), f.byte < 0);
        EXPECT_EQ(e.HexGrid->item(0, 1)->text(), QString::fromLatin1(f.zelle)) << f.eingabe;
        if (f.byte < 0) {
            // Title and text are joined with a bar in tippe; the German wording applies because
            // SetUp selects language 0.
            EXPECT_TRUE(meldung.startsWith(QStringLiteral("Fehleingabe|Kein gültiger"))) << meldung.toStdString();
            EXPECT_EQ(e.HexGrid->currentColumn(), 1) << "the selection stays on the invalid cell";
            EXPECT_EQ(e.Daten[1], 0);
        } else {
            EXPECT_EQ(e.Daten[1], f.byte) << f.eingabe;
        }
    }
}

TEST_F(HexEditorTest, BinaryDoubleClickOnBitZeroSetsTheLowestBit)
{
    THexEditor e;
    e.RB_HexClick(THexEditMode::Bin);
    EXPECT_EQ(e.HexGrid->horizontalHeaderItem(0)->text(), QStringLiteral("bit 0"));
    // isHidden rather than isVisible: the dialog is never shown in this test, so isVisible would
    // be false for every child.
    EXPECT_FALSE(e.Label2->isHidden());
    e.HexGrid->setCurrentCell(3, 0);
    // In binary display a row is one byte and a column one bit, with bit 0 on the left. The double
    // click toggles the bit of the current cell: row 3, column 0 gives 0x01, column 7 adds 0x80
    // for 0x81, and a second click there takes it away again.
    e.HexGridDblClick();
    EXPECT_EQ(e.Daten[3], 0x01);
    e.HexGrid->setCurrentCell(3, 7);
    e.HexGridDblClick();
    EXPECT_EQ(e.Daten[3], 0x81);
    e.HexGridDblClick();
    EXPECT_EQ(e.Daten[3], 0x01);
}

TEST_F(HexEditorTest, GridHeadersAndSwitchingTheDisplayKeepsTheFirstVisibleByte)
{
    THexEditor e;
    // 0x48 is 72, and with eight bytes per row that is row 9, column 0.
    e.Daten[0x48] = 0xAB;
    e.SetGrid();
    // The grid needs a real layout before scrolling and rowAt give usable positions.
    e.show();
    EXPECT_EQ(e.HexGrid->verticalHeaderItem(1)->text(), QStringLiteral("$0008"));
    EXPECT_EQ(e.HexGrid->item(9, 0)->text(), QStringLiteral("AB"));
    e.HexGrid->scrollToItem(e.HexGrid->item(9, 0), QAbstractItemView::PositionAtTop);
    const int oben = e.HexGrid->rowAt(0);
    // With the first row still at the top, the comparisons below would be 0 against 0 and prove
    // nothing.
    ASSERT_GT(oben, 0);
    e.RB_HexClick(THexEditMode::Bin);
    // Hex and decimal show eight bytes per row, binary one. If row 9 is on top, its first byte is
    // 72, so binary must start at row 72 and decimal at row 9 again.
    EXPECT_EQ(e.TopByte, oben * 8);
    EXPECT_EQ(e.HexGrid->rowAt(0), oben * 8);
    e.RB_HexClick(THexEditMode::Dez);
    EXPECT_EQ(e.HexGrid->rowAt(0), oben);
    EXPECT_EQ(e.HexGrid->verticalHeaderItem(1)->text(), QStringLiteral("8"));
    EXPECT_EQ(e.HexGrid->item(9, 0)->text(), QStringLiteral("171"));
}

TEST_F(HexEditorTest, OkTakesOverCancelKeepsEverything)
{
    InstalliereSpeicherEditor(nullptr);
    TBTRAM ram;
    ram.Data[2] = 0x10;
    // Cancel comes first, so the OK pass starts from a component that must still hold its old
    // content and size.
    for (const bool ok : {false, true}) {
        WhenModal<THexEditor>([ok](THexEditor* e) {
            EXPECT_EQ(e->ByteAnz, 256);
            EXPECT_EQ(e->cb_Groesse->currentText(), QStringLiteral("256"));
            // Changes the dialog's copy only; after Cancel ram.Data[2] must still be 0x10.
            e->Daten[2] = 0x99;
            e->cb_AutoLoad->setChecked(true);
            // The next entry of the size list needs one more input on the component, which is why
            // EingangsAnz goes from 17 to 18 on OK.
            e->cb_Groesse->setCurrentIndex(1);
            (ok ? e->OKBtn : e->CancelBtn)->click();
        });
        EXPECT_EQ(ram.ShowDlg(), ok ? 1 : 2);
        EXPECT_EQ(ram.Data[2], ok ? 0x99 : 0x10);
        EXPECT_EQ(ram.AutoLoad, ok);
        EXPECT_EQ(ram.EingangsAnz(), ok ? 18 : 17);
        if (ok)
            break;
    }
    // TearDown does not remove the installed editor, so the test does it itself.
    SetSpeicherEditor({});
}

TEST_F(HexEditorTest, DuringARunTheSizeIsFixedAndOkChangesTheContentAtOnce)
{
    InstalliereSpeicherEditor(nullptr);
    // Must be set before ShowDlg, as the callback expects the size box to be disabled already when
    // the dialog opens.
    SimLaeuft = true;
    TBTROM rom;
    WhenModal<THexEditor>([](THexEditor* e) {
        EXPECT_FALSE(e->cb_Groesse->isEnabled());
        EXPECT_TRUE(e->cb_RuntimeEdit->isHidden());
        e->HexGrid->setCurrentCell(0, 0);
        // The cell is not left after typing, so no check has run yet; OK has to take in the
        // pending "c" and turn it into 0x0C.
        e->HexGrid->item(0, 0)->setText(QStringLiteral("c"));
        e->OKBtn->click(); // the cell being edited counts
    });
    EXPECT_EQ(rom.ShowDlg(), 1);
    EXPECT_EQ(rom.Data[0], 0x0C);
    SetSpeicherEditor({});
}

TEST_F(HexEditorTest, FillLoadAndSave)
{
    QTemporaryDir d;
    const QString pfad = d.filePath(QStringLiteral("x.hex"));
    THexEditor e;
    e.cb_GroesseChange(0);
    EXPECT_EQ(e.ByteAnz, 256);
    e.FuellWert->setValue(0x42);
    // Button5Click opens a box before it returns, and the fill is confirmed through its Ok button.
    WhenModal<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::Ok)->click(); });
    e.Button5Click();
    EXPECT_EQ(e.Daten[255], 0x42);
    // The fill stops at ByteAnz: with 256 bytes the last index written is 255, although Daten is
    // longer.
    EXPECT_EQ(e.Daten[256], 0);

    e.SpeichernDateiWaehlen = [&] { return pfad; };
    e.Button4Click();
    // Wiping the array ensures that the 0x42 found after loading came from the file.
    e.Daten.fill(0);
    e.LadenDateiWaehlen = [&] { return pfad; };
    QString info;
    WhenModal<QMessageBox>([&](QMessageBox* m) {
        info = m->text();
        m->accept();
    });
    e.Button3Click();
    EXPECT_EQ(info, QStringLiteral("Es wurden 256 Bytes eingelesen."));
    EXPECT_EQ(e.Daten[0], 0x42);
    EXPECT_EQ(e.HexGrid->item(0, 0)->text(), QStringLiteral("42"));
}

TEST_F(HexEditorTest, CaptionsInThreeLanguages)
{
    struct Fall {
        uint8_t sprache;
        const char* fenster;
        const char* abbrechen;
    };
    for (const Fall& f : {Fall{0, "Speicher RAM/ROM", "&Abbrechen"}, Fall{1, "Memory RAM/ROM", "&Cancel"},
                          Fall{2, "Mémoire RAM/ROM", "&Annuler"}}) {
        SprachIndex = f.sprache;
        THexEditor e;
        EXPECT_EQ(e.windowTitle(), QString::fromUtf8(f.fenster));
        EXPECT_EQ(e.CancelBtn->text(), QString::fromUtf8(f.abbrechen));
        EXPECT_EQ(e.OKBtn->text(), QStringLiteral("&OK"));
    }
    SprachIndex = 0;
}

TEST_F(HexEditorTest, BrowseKeepsTheFullPathAndTitleBarHelpOpensTheHelp)
{
    THexEditor e;
    e.LadenDateiWaehlen = [] { return QStringLiteral("/daten/speicher/inhalt.hex"); };
    e.btn_Datei->click();
    EXPECT_EQ(e.ed_Datei->text(), QStringLiteral("/daten/speicher/inhalt.hex"));
    // An empty path stands for a cancelled choice and must leave the earlier entry in the edit
    // field.
    e.LadenDateiWaehlen = [] { return QString(); }; // the chooser cancelled
    e.btn_Datei->click();
    EXPECT_EQ(e.ed_Datei->text(), QStringLiteral("/daten/speicher/inhalt.hex"));

    EXPECT_TRUE(e.windowFlags() & Qt::WindowContextHelpButtonHint);
    QString text;
    WhenModal<QMessageBox>([&](QMessageBox* m) {
        text = m->text();
        m->accept();
    });
    QEvent hilfe(QEvent::EnterWhatsThisMode);
    QApplication::sendEvent(&e, &hilfe);
    EXPECT_TRUE(text.contains(QStringLiteral("index.html"))) << "the help is asked for: " << text.toStdString();

    CompiledFlag = true;
    // The temporary editor is built after the flag is set, so it shows the flags chosen for a
    // compiled program.
    EXPECT_FALSE(THexEditor().windowFlags() & Qt::WindowContextHelpButtonHint);
    CompiledFlag = false;
}
