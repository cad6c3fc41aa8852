/*
 * Drives the I2C program dialog through its real buttons and list, first as a bare TI2C_Dlg and
 * then through the ShowDlg call of a TBT_I2C_Master. The bare dialogs get a program and a selected
 * line, and a button click must leave program, list and selection in step. The ShowDlg test checks
 * which values the component receives on OK and on Cancel. Language, compiled flag and installed
 * dialog are global state, so the fixture sets the first two before each test and clears the
 * dialog after it.
 */
#include "components/logic/ui/i2cdlg.h"

#include "base/publics.h"
#include "base/translate.h"
#include "hardware/ui/dialoghelpers.h"
#include "tests/support/whenmodal.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// Creates the application object that Qt widgets need before the first one is built. QApplication
// keeps references to argc and argv, so both are static and outlive this call. Qt allows one
// application object per process, hence the check for an existing instance.
void i2cDlgApp()
{
    static int argc = 1;
    static char name[] = "test_components_logic_ui";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv); // lives for the whole test program
}

class I2CDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        i2cDlgApp();
        InitTranslations();
        SprachIndex = 0;
        CompiledFlag = false;
    }
    // InstalliereI2CDialog is called by one test only; the empty value here keeps its dialog from
    // staying registered for the tests that follow.
    void TearDown() override { SetI2CDialog({}); }

    // The dialog with a program, line s selected (-1: none).
    static void Setze(TI2C_Dlg& d, std::vector<int32_t> Programm, int s)
    {
        d.I2C_Programm = std::move(Programm);
        // Assigning the program does not touch the list widget; this call fills it and selects
        // line s, so it has to come second.
        d.FuelleListe(s);
    }
    static QStringList Zeilen(const TI2C_Dlg& d)
    {
        QStringList z;
        for (int i = 0; i < d.lbProgramm->count(); ++i)
            z << d.lbProgramm->item(i)->text();
        return z;
    }
};

} // namespace

TEST_F(I2CDlgTest, ButtonsEditTheProgramAtTheSelectedLine)
{
    // Knopf finds edit buttons and command buttons by the same kind of number, which is why a
    // single tag field serves both in the table below.
    constexpr int del = TI2C_Dlg::TagDelete, up = TI2C_Dlg::TagUp, down = TI2C_Dlg::TagDown;
    struct Fall {
        const char* was;
        std::vector<int32_t> vorher;
        int s;
        int tag;
        std::vector<int32_t> nachher;
        int auswahl;
    };
    // Example for an insert: with START, STOP and s = 1 the new command takes index 1, STOP moves
    // to 2 and the selection moves with it. A loop marker exists once, so pressing its button
    // again moves it. With the loop start at 0 and s = 2, taking it out shifts the other two lines
    // up, and it lands at index 2, behind the line that was selected.
    const Fall faelle[] = {
        {"append when nothing is selected", {I2CStart}, -1, I2CStop, {I2CStart, I2CStop}, -1},
        {"insert before s, s stays on its line", {I2CStart, I2CStop}, 1, I2CSendeDaten,
         {I2CStart, I2CSendeDaten, I2CStop}, 2},
        {"a first loop start is inserted", {I2CEmpfange}, 0, I2CSchleifeAnfang, {I2CSchleifeAnfang, I2CEmpfange}, 1},
        {"loop start again moves down", {I2CSchleifeAnfang, I2CEmpfange, I2CStop}, 2, I2CSchleifeAnfang,
         {I2CEmpfange, I2CStop, I2CSchleifeAnfang}, 2},
        {"loop end again moves up", {I2CEmpfange, I2CStop, I2CSchleifeEnde}, 0, I2CSchleifeEnde,
         {I2CSchleifeEnde, I2CEmpfange, I2CStop}, 0},
        {"loop end again without selection stays", {I2CSchleifeEnde, I2CStop}, -1, I2CSchleifeEnde,
         {I2CSchleifeEnde, I2CStop}, -1},
        {"delete selects the line now at s", {I2CStart, I2CStop, I2CEmpfange}, 1, del, {I2CStart, I2CEmpfange}, 1},
        {"delete of the last line selects the new last", {I2CStart, I2CStop}, 1, del, {I2CStart}, 0},
        {"delete without selection", {I2CStart}, -1, del, {I2CStart}, -1},
        {"up", {I2CStart, I2CStop}, 1, up, {I2CStop, I2CStart}, 0},
        {"up at the top does nothing", {I2CStart, I2CStop}, 0, up, {I2CStart, I2CStop}, 0},
        {"down", {I2CStart, I2CStop}, 0, down, {I2CStop, I2CStart}, 1},
        {"down at the end does nothing", {I2CStart, I2CStop}, 1, down, {I2CStart, I2CStop}, 1},
    };
    for (const Fall& f : faelle) {
        // A new dialog for each case, so neither program nor selection carries over from the case
        // before.
        TI2C_Dlg d;
        Setze(d, f.vorher, f.s);
        d.Knopf(f.tag)->click();
        EXPECT_EQ(d.I2C_Programm, f.nachher) << f.was;
        EXPECT_EQ(d.lbProgramm->currentRow(), f.auswahl) << f.was;
        // The program vector and the list widget are separate; comparing the count catches a
        // button that changes one without refreshing the other.
        EXPECT_EQ(d.lbProgramm->count(), int(f.nachher.size())) << f.was;
    }
}

TEST_F(I2CDlgTest, ListTextsAndButtonCaptions)
{
    TI2C_Dlg d;
    Setze(d, {I2CStart, I2CSendeLeseAdresse, I2CQuittiere, I2CSchleifeAnfang, I2CSchleifeEnde}, 0);
    EXPECT_EQ(Zeilen(d), (QStringList{QStringLiteral("START"), QStringLiteral("  SEND READ ADDRESS"),
                                      QStringLiteral("  ACKNOWLEDE"), QStringLiteral("----- LOOP START -----"),
                                      QStringLiteral("-----  LOOP END  -----")}));
    EXPECT_EQ(d.Knopf(I2CSendeLeseAdresse)->text(), QStringLiteral("SEND READ ADRESS"));
    EXPECT_EQ(d.Knopf(TI2C_Dlg::TagDown)->text(), QStringLiteral("DOWN"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("I2C MASTER"));
    EXPECT_EQ(d.LoopSpin->maximum(), 100000);
    EXPECT_EQ(d.LoopSpin->minimum(), 1);
    // The caption is read from a dialog built after SprachIndex changed, so this covers texts set
    // during construction and not the relabelling of an open dialog. German comes last and leaves
    // the index at 0.
    for (const auto& [sprache, text] : {std::pair{1, "&Cancel"}, std::pair{2, "&Annuler"}, std::pair{0, "&Abbrechen"}}) {
        SprachIndex = uint8_t(sprache);
        EXPECT_EQ(TI2C_Dlg().CancelBtn->text(), QString::fromLatin1(text));
    }
}

TEST_F(I2CDlgTest, OkTakesOverCancelKeepsTheProgram)
{
    InstalliereI2CDialog(nullptr);
    TBT_I2C_Master m;
    m.ProgrammList = {I2CStart, I2CStop};
    // Cancel runs first: the second pass finds the untouched defaults again only if Cancel wrote
    // nothing back, and the checks inside the callback rely on that.
    for (const bool ok : {false, true}) {
        // Has to be set up before ShowDlg, which returns only after the dialog is closed; the
        // callback works on the open dialog and ends it with a click.
        WhenModal<TI2C_Dlg>([ok](TI2C_Dlg* d) {
            EXPECT_EQ(d->lbProgramm->currentRow(), 0) << "the first line is selected";
            EXPECT_TRUE(d->cb_CLK->isChecked());
            EXPECT_EQ(d->LoopSpin->value(), 1);
            // Row 0 is selected, so this removes I2CStart and leaves I2CStop as the whole program.
            d->Knopf(TI2C_Dlg::TagDelete)->click();
            d->cb_CLK->setChecked(false);
            d->LoopSpin->setValue(12);
            (ok ? d->OKBtn : d->CancelBtn)->click();
        });
        EXPECT_EQ(m.ShowDlg(), ok ? 1 : 2);
        EXPECT_EQ(m.ProgrammList, ok ? std::vector<int32_t>{I2CStop} : (std::vector<int32_t>{I2CStart, I2CStop}));
        EXPECT_EQ(m.CLK_Internal, !ok);
        EXPECT_EQ(m.LoopValue, ok ? 12u : 1u);
    }
}

TEST_F(I2CDlgTest, TitleBarHelpExceptInACompiledProgram)
{
    {
        TI2C_Dlg d;
        EXPECT_TRUE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
        // The help file is not shipped with the tests: the help command says so.
        QString text;
        WhenModal<QMessageBox>([&](QMessageBox* m) {
            text = m->text();
            m->accept();
        });
        // Qt sends this event when the question mark in the title bar is pressed. sendEvent
        // delivers it synchronously, so the message box opens and closes within that call and text
        // is filled when it returns.
        QEvent e(QEvent::EnterWhatsThisMode);
        QApplication::sendEvent(&d, &e);
        EXPECT_TRUE(text.contains(QStringLiteral("index.html"))) << text.toStdString();
    }
    // The window flags are checked on a second dialog, built after the flag is set; the first one
    // is already gone at the end of its block.
    CompiledFlag = true;
    TI2C_Dlg d;
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    CompiledFlag = false;
}
