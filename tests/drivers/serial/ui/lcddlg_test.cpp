/*
 * Runs the LCD editor through its placeholder list, its drawn preview, its format dialog and its
 * hand-over to the driver. The fixture loads a draft into an editor that is not opened; its tests
 * call the click handlers directly and then compare the list, the controls and the placeholder
 * behind the selection. Dialogs that block are answered by code queued beforehand. The two tests
 * outside the fixture build their own editors, one to run it from a driver's property sheet, the
 * other to compare its texts per language.
 */
#include "drivers/serial/ui/lcddlg.h"

#include "base/propdialog.h"
#include "tests/drivers/serial/konfigdialog_testhelper.h"
#include "tests/hardware/ui/prop_testsupport.h"
#include "tests/support/whenmodal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

class LCDDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PropTestEnsureApp(); }
    void SetUp() override
    {
        // Screen 0 of the editor holds a text at column 3; the others their default "[#n]".
        TLCDEntwurf e;
        e.Screen[0].Inserts.front()->TextString = "Hallo";
        e.Screen[0].Inserts.front()->Spalte = 3;
        e.LCDType = LCD2x16;
        dlg.Setzen(e);
        dlg.FormShow();
    }
    // Adds a placeholder as a user would: pick the type, then press Add. The enum value serves as
    // the list row, so lbInsertType must keep the order of TInsertType.
    void art(TInsertType t)
    {
        dlg.lbInsertType->setCurrentRow(int(t));
        dlg.AddBtnClick();
    }
    QStringList liste() const
    {
        QStringList l;
        for (int i = 0; i < dlg.lbProgramm->count(); ++i)
            l << dlg.lbProgramm->item(i)->text();
        return l;
    }
    // Declared before dlg, so it is set up first and torn down last.
    PropTestState state;
    TLCDDlg dlg;
};

TEST_F(LCDDlgTest, AddEditAndDeletePlaceholders)
{
    EXPECT_EQ(liste(), QStringList{"TEXT(\"Hallo\")"});
    EXPECT_EQ(dlg.lbProgramm->currentRow(), 0);
    EXPECT_EQ(dlg.TextEdit->text(), "Hallo");
    EXPECT_EQ(dlg.seSpalte->value(), 3);

    art(itInteger);
    EXPECT_EQ(liste(), (QStringList{"TEXT(\"Hallo\")", "INT(IN0)"}));
    EXPECT_EQ(dlg.lbProgramm->currentRow(), 1) << "the new one is selected";
    // isVisibleTo asks whether the box would show if the dialog did; isVisible would be false
    // here, as the dialog is not open.
    EXPECT_TRUE(dlg.cbKanal->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.FormatBtn->isEnabled());
    dlg.cbKanal->setCurrentIndex(5);
    dlg.seZeile->setValue(2);
    // A QSpinBox clamps what it is given, so reading 40 back proves the range, although the
    // LCD2x16 loaded in SetUp has only 16 columns.
    dlg.seSpalte->setValue(40);
    EXPECT_EQ(dlg.seSpalte->value(), 40) << "columns up to the widest display";
    TInsert* e = dlg.AktuellerInsert();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Kanal, 5);
    EXPECT_EQ(e->Zeile, 2);
    EXPECT_EQ(e->Spalte, 40);
    EXPECT_EQ(liste().last(), "INT(IN5)");

    art(itTime);
    EXPECT_FALSE(dlg.cbKanal->isVisibleTo(&dlg)) << "TIME has no channel";
    EXPECT_FALSE(dlg.FormatBtn->isEnabled());

    // The first placeholder's text, edited as a user types.
    dlg.lbProgramm->setCurrentRow(0);
    dlg.TextEdit->setText("Welt");
    // setText does not emit textEdited, which Qt sends only for typing, so the signal is sent by
    // hand.
    emit dlg.TextEdit->textEdited("Welt");
    EXPECT_EQ(liste().first(), "TEXT(\"Welt\")");

    // Deleting moves the selection up; the last one leaves an empty list.
    dlg.lbProgramm->setCurrentRow(2);
    dlg.DelBtnClick();
    EXPECT_EQ(dlg.lbProgramm->currentRow(), 1);
    dlg.DelBtnClick();
    dlg.DelBtnClick();
    EXPECT_EQ(dlg.lbProgramm->count(), 0);
    EXPECT_TRUE(dlg.AktuellerScreen()->Inserts.empty());
    EXPECT_TRUE(dlg.PaintBox1->Inhalt().empty());
    EXPECT_FALSE(dlg.FormatBtn->isEnabled());
    bool offen = false;
    // If a dialog opened after all, its event loop would block the test, so this closes it and
    // notes it. If none opens, processEvents below runs the closure while offen still exists.
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            offen = true;
            w->close();
        }
    });
    dlg.FormatBtnClick(); // does nothing: no dialog to close
    QCoreApplication::processEvents();
    EXPECT_FALSE(offen);
}

TEST_F(LCDDlgTest, PreviewFollowsTheGeometry)
{
    art(itText);
    TInsert* e = dlg.AktuellerInsert();
    // Written straight into the placeholder, past the controls, hence the Refresh.
    e->TextString = "0123456789";
    e->Spalte = 10;
    dlg.Refresh();
    // Collects the characters drawn in one display row, counted from 1. Rows lie 16 * 1.77 apart,
    // so row 1 is at y = 0 and row 2 at qRound(28.32) = 28.
    const auto zeichenIn = [&](int zeile) {
        QString s;
        for (const auto& z : dlg.PaintBox1->Inhalt())
            if (z.Ort.y() == qRound((zeile - 1) * 16 * 1.77))
                s += z.Z;
        return s;
    };
    // Hallo fills columns 3 to 7; the digits start at column 10, and of the ten only 0 to 6 fit
    // into columns 10 to 16.
    EXPECT_EQ(zeichenIn(1), "Hallo0123456");
    EXPECT_EQ(dlg.Display->width(), qRound(16 * 8 * 1.8) + 8);
    dlg.TypeCombo->setCurrentIndex(LCD1x8);
    EXPECT_EQ(zeichenIn(1), "Hallo") << "characters beyond the width are hidden";
    EXPECT_EQ(e->TextString, "0123456789") << "the placeholder stays";
    EXPECT_EQ(dlg.Display->width(), qRound(8 * 8 * 1.8) + 8);
    EXPECT_EQ(dlg.Display->height(), qRound(16 * 1.8) + 4);
    // The selected placeholder is drawn bold.
    for (const auto& z : dlg.PaintBox1->Inhalt())
        EXPECT_EQ(z.Fett, z.Ort.x() >= qRound(9 * 8 * 1.77));
}

TEST_F(LCDDlgTest, FormatDialogEditsTheSelectedPlaceholder)
{
    art(itBar);
    dlg.TypeCombo->setCurrentIndex(LCD4x20);
    // Has to be armed before FormatBtnClick, which does not return until the format dialog is
    // closed; each opening below gets its own.
    WhenModal<TLCDFormatDLG>([](TLCDFormatDLG* f) {
        EXPECT_EQ(f->windowTitle(), "%BAR(IN0)");
        // With LCD4x20 chosen a bar may take up to 20 places; the integer below stops at 8 on the
        // same display.
        EXPECT_EQ(f->StellenEdit->maximum(), 20);
        EXPECT_FALSE(f->NachkommaEdit->isEnabled());
        EXPECT_FALSE(f->cbVorzeichen->isEnabled());
        EXPECT_TRUE(f->cbRechtsbuendig->isEnabled());
        f->StellenEdit->setValue(12);
        f->cbRechtsbuendig->setChecked(false);
        f->OKBtn->click();
    });
    dlg.FormatBtnClick();
    TInsert* e = dlg.AktuellerInsert();
    EXPECT_EQ(e->Stellen, 12);
    EXPECT_FALSE(e->Rechtsbuendig);

    art(itInteger);
    WhenModal<TLCDFormatDLG>([](TLCDFormatDLG* f) {
        EXPECT_EQ(f->StellenEdit->maximum(), 8);
        EXPECT_TRUE(f->cbNullen->isChecked()) << "the box suppresses zeros: checked while Nullen is off";
        EXPECT_FALSE(f->HTextEdit->isEnabled());
        f->cbNullen->setChecked(false);
        f->StellenEdit->setValue(3);
        f->CancelBtn->click();
    });
    dlg.FormatBtnClick();
    // 5 is the value the new placeholder came with; the 3 entered before Cancel must not reach it.
    EXPECT_EQ(dlg.AktuellerInsert()->Stellen, 5) << "cancelled";
    WhenModal<TLCDFormatDLG>([](TLCDFormatDLG* f) {
        f->cbNullen->setChecked(false);
        f->OKBtn->click();
    });
    dlg.FormatBtnClick();
    EXPECT_TRUE(dlg.AktuellerInsert()->Nullen);
}

// The driver's "Konfiguration" row: the editor's OK hands its copies back, Cancel leaves the
// driver's screens as they were, even when the property sheet itself is confirmed.
TEST(LCDDlgKonfig, CancelLeavesTheDriversScreens)
{
    PropTestEnsureApp();
    PropTestState state;
    TLCDDlg* editor = ErzeugeLCDDlg(nullptr);
    ASSERT_EQ(LCDDlg(), editor);
    for (QPushButton* knopf : {editor->Button2, editor->OKBtn}) {
        // A new driver for each button, so no settings carry over from the Cancel pass; the editor
        // is the same for both.
        TLCD lcd;
        lcd.Screen[4].Inserts.front()->TextString = "vorher";
        const int r = KonfigDialogSkript(lcd, [&](TScriptedPropDialog& sd) {
            for (auto& row : sd.PropScrollBox().PropList) {
                // The address is set on the sheet itself, not in the editor. It must arrive in
                // both passes, which shows that the sheet was confirmed even where the editor was
                // cancelled.
                if (auto* adresse = dynamic_cast<TEditProp*>(row.get()); adresse && row->Name.endsWith("[LPT]"))
                    adresse->SetText("3BC");
                if (auto* p = dynamic_cast<TDialogProp*>(row.get()))
                    p->Run([&](QObject* o) {
                        auto* q = dynamic_cast<TLCDDlg*>(o);
                        QTimer::singleShot(0, q, [q, knopf] {
                            q->cbScreen->setCurrentIndex(4);
                            q->TextEdit->setText("nachher");
                            emit q->TextEdit->textEdited("nachher");
                            q->TypeCombo->setCurrentIndex(LCD1x40);
                            q->cb_clearOnStop->setChecked(true);
                            knopf->click();
                        });
                        return int32_t(q->exec() == QDialog::Accepted ? 1 : 2);
                    });
            }
            return 1;
        });
        ASSERT_EQ(r, 1);
        EXPECT_EQ(lcd.BasisAdresse, 0x3BC);
        const bool ok = knopf == editor->OKBtn;
        EXPECT_EQ(lcd.Screen[4].Inserts.front()->TextString, ok ? "nachher" : "vorher");
        // LCD4x16 and screen 0 are what a new driver starts with, so after Cancel they prove that
        // neither the type nor the chosen screen was taken over.
        EXPECT_EQ(lcd.ControlPort->LCDType, ok ? LCD1x40 : LCD4x16);
        EXPECT_EQ(lcd.ClearOnStop, ok);
        EXPECT_EQ(lcd.ScreenIndex, ok ? 4 : 0);
    }
    delete editor;
    EXPECT_EQ(LCDDlg(), nullptr);
}

TEST(LCDDlgKonfig, TextsInEveryLanguage)
{
    PropTestEnsureApp();
    const struct {
        uint8_t sprache;
        const char *abbrechen, *programm, *zeile, *loeschen, *schirm, *kanal;
    } faelle[] = {
        {0, "&Abbrechen", "Programm", "Zeile:", "Anzeige bei Stop löschen", "Schirm 26 ($1A)", "Eingang 7"},
        {1, "&Cancel", "Program", "Row", "Clear display on stop", "Screen 26 ($1A)", "Input 7"},
        {2, "&Annuler", "Programme", "Ligne", "Affichage clair sur l´arrêt", "Écran 26 ($1A)", "Entrée 7"},
    };
    for (const auto& f : faelle) {
        PropTestState state(f.sprache);
        TLCDDlg d;
        EXPECT_EQ(d.windowTitle(), "Dialog");
        EXPECT_EQ(d.Button2->text(), QString::fromUtf8(f.abbrechen));
        EXPECT_EQ(d.gbProgramm->title(), QString::fromUtf8(f.programm));
        EXPECT_EQ(d.ZeileLabel->text(), QString::fromUtf8(f.zeile));
        EXPECT_EQ(d.cb_clearOnStop->text(), QString::fromUtf8(f.loeschen));
        // Entries count from 0, so entry 26 carries the number 26, $1A in hex, and channel entry 7
        // is input 7.
        EXPECT_EQ(d.cbScreen->itemText(26), QString::fromUtf8(f.schirm));
        EXPECT_EQ(d.cbKanal->itemText(7), QString::fromUtf8(f.kanal));
        EXPECT_EQ(d.TypeCombo->count(), 13);
        EXPECT_EQ(d.TypeCombo->itemText(2), "8+8");
    }
}

} // namespace
