/*
 * Tests the property sheet, whose rows are bound by pointer to the caller's variables and each
 * shown by an editor widget. A value goes from the variable into the row when the row is added,
 * user input goes from the editor into the row, and WriteBack carries it to the variable. The
 * format, sync, frame and dialog rows are different: they store their result as soon as their own
 * dialog closes. Layout is a separate step, in the order OptimizeHeight, OptimizeNameLabelWidth,
 * OptimizePropPanelWidth. Modal dialogs are answered by an action queued before the click that
 * opens them.
 */
#include "hardware/ui/propscrollbox.h"

#include "base/format.h"
#include "base/geheimzeile.h"
#include "base/hotkey.h"
#include "hardware/ui/formatdlg.h"
#include "hardware/ui/propeditor.h"
#include "hardware/ui/sync_dlg.h"

#include "prop_testsupport.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

// The sheet outlives the variables of a test body, so nothing may write back through the rows once
// the body has ended. The state member is built before the sheet and sets language and settings
// folder for it.
class PropScrollboxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PropTestEnsureApp(); }
    PropTestState state;
    TPropScrollbox sheet;

    // Finds the widget of a row and checks its class. E may also be the base class TPropEditor
    // when only the name label or the visibility matters. A wrong class is reported as a failure
    // and gives null.
    template <class E>
    E* editor(TProp* row)
    {
        auto* e = dynamic_cast<E*>(TPropScrollbox::EditorOf(*row));
        EXPECT_NE(e, nullptr);
        return e;
    }
};

// A dialog that relabels and hides rows while it is open (a filter row following a chosen kind):
// the next layout shows the new label and hides the row.
TEST_F(PropScrollboxTest, RelabelledAndHiddenRowsShowAfterTheNextLayout)
{
    bool check = false;
    TCheckProp* row = sheet.AddCheckProp(QStringLiteral("Note"), &check);
    // Both rows can point at one variable because this test never writes back.
    TCheckProp* other = sheet.AddCheckProp(QStringLiteral("Channel"), &check);
    row->Name = QStringLiteral("Control");
    other->Visible = false;
    sheet.OptimizeHeight();
    EXPECT_EQ(editor<TPropEditor>(row)->NameLabel->text(), QStringLiteral("Control"));
    EXPECT_TRUE(editor<TPropEditor>(other)->isHidden());
}

TEST_F(PropScrollboxTest, EditorsFollowTheRowsAndTheRowsTheEditors)
{
    QString text = QStringLiteral("alt");
    int32_t combo = 0;
    bool check = false;
    int32_t spin = 3;
    QStringList memo = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // A day count with a fraction: 0.75 of a day is 18 hours, which is what the hour field shows.
    double time = 2.75;
    TEditProp* edit = sheet.AddEditProp(QStringLiteral("Name"), &text, 10, 120);
    TComboProp* comboRow =
        sheet.AddComboProp(QStringLiteral("Modus"), &combo, {QStringLiteral("x"), QStringLiteral("y")}, 100);
    TCheckProp* checkRow = sheet.AddCheckProp(QStringLiteral("Aktiv"), &check);
    TSpinProp* spinRow = sheet.AddSpinProp(QStringLiteral("Bits"), &spin, 1, 8, 60);
    TMemoProp* memoRow = sheet.AddMemoProp(QStringLiteral("Text"), &memo, 200, 60);
    TDayTimeProp* timeRow = sheet.AddDayTimeProp(QStringLiteral("Zeit"), &time);

    // The editors show the values the rows took from their variables.
    EXPECT_EQ(editor<TEditPropEditor>(edit)->Edit->text(), QStringLiteral("alt"));
    EXPECT_EQ(editor<TEditPropEditor>(edit)->Edit->maxLength(), 10);
    EXPECT_EQ(editor<TMemoPropEditor>(memoRow)->Memo->toPlainText(), QStringLiteral("a\nb\nc"));
    EXPECT_EQ(editor<TDayTimePropEditor>(timeRow)->HourSpin->value(), 18);

    // What the user does goes into the rows, not into the variables.
    editor<TEditPropEditor>(edit)->Edit->setText(QStringLiteral("neu"));
    editor<TComboPropEditor>(comboRow)->Combo->setCurrentIndex(1);
    editor<TCheckPropEditor>(checkRow)->Check->setChecked(true);
    editor<TSpinPropEditor>(spinRow)->Spin->setValue(8);
    editor<TMemoPropEditor>(memoRow)->Memo->setPlainText(QStringLiteral("a\nb\n"));
    editor<TDayTimePropEditor>(timeRow)->MinuteSpin->setValue(30);
    EXPECT_EQ(edit->Text(), QStringLiteral("neu"));
    EXPECT_EQ(comboRow->ItemIndex(), 1);
    EXPECT_TRUE(checkRow->Checked());
    EXPECT_EQ(spinRow->Value(), 8);
    EXPECT_EQ(memoRow->Lines(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The variables must still hold their old values here, since a caller that cancels simply
    // leaves out WriteBack.
    EXPECT_EQ(text, QStringLiteral("alt"));
    EXPECT_EQ(memo.size(), 3);

    // Values set from code show in the editors.
    spinRow->SetValue(2);
    // The items come first, because index 2 exists only in the new list of three.
    comboRow->SetItems({QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("r")});
    comboRow->SetItemIndex(2);
    EXPECT_EQ(editor<TSpinPropEditor>(spinRow)->Spin->value(), 2);
    EXPECT_EQ(editor<TComboPropEditor>(comboRow)->Combo->count(), 3);
    EXPECT_EQ(editor<TComboPropEditor>(comboRow)->Combo->currentText(), QStringLiteral("r"));

    sheet.WriteBack();
    EXPECT_EQ(text, QStringLiteral("neu"));
    EXPECT_EQ(combo, 2);
    EXPECT_TRUE(check);
    // The later SetValue(2) wins over the 8 entered in the editor; the row keeps only its latest
    // value.
    EXPECT_EQ(spin, 2);
    EXPECT_EQ(memo, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Only the time of day is written: 18:30 is 66600 of 86400 seconds, about 0.771, and the 2
    // whole days of the start value are dropped.
    EXPECT_DOUBLE_EQ(time, (18 * 3600 + 30 * 60) / 86400.0);
}

TEST_F(PropScrollboxTest, ADisabledRowIsGreyedUntilEnabledAgain)
{
    int32_t combo = 0;
    TComboProp* row = sheet.AddComboProp(QStringLiteral("Richtung"), &combo, {QStringLiteral("x"), QStringLiteral("y")}, 100);
    auto* e = editor<TComboPropEditor>(row);
    EXPECT_TRUE(e->Combo->isEnabled());
    row->SetEnabled(false);
    EXPECT_FALSE(e->Combo->isEnabled());
    // The name label is greyed together with the value control.
    EXPECT_FALSE(e->NameLabel->isEnabled());
    row->SetEnabled(true);
    EXPECT_TRUE(e->Combo->isEnabled());
}

TEST_F(PropScrollboxTest, MemoLinesAreExactlyTheMemoText)
{
    struct Case {
        const char* text;
        QStringList lines;
    };
    // A line break ends a line and does not start another, so "a" and "a\n" both give one line,
    // while "\n" alone gives one empty line. Empty text gives no lines at all, and blank lines in
    // the middle are kept.
    const Case cases[] = {
        {"", {}},
        {"a", {QStringLiteral("a")}},
        {"a\n", {QStringLiteral("a")}},
        {"a\n\nb", {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {"\n", {QString()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMemoPropEditor::LinesOf(QString::fromUtf8(c.text)), c.lines) << c.text;
    // The way back puts breaks only between lines, with none at the end.
    EXPECT_EQ(TMemoPropEditor::TextOf({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("a\nb"));
}

TEST_F(PropScrollboxTest, NameColumnFromTheMeasuredLabels)
{
    QString a, b;
    bool c = false;
    TEditProp* shortRow = sheet.AddEditProp(QStringLiteral("A"), &a, 0, 100);
    const QString longName = QStringLiteral("Eine recht lange Bezeichnung");
    sheet.AddEditProp(longName, &b, 0, 100);
    TCheckProp* checkRow = sheet.AddCheckProp(QStringLiteral("B"), &c);
    // The name column is measured over all rows before the panel width is set, since the total
    // width contains it.
    sheet.OptimizeHeight();
    sheet.OptimizeNameLabelWidth();
    sheet.OptimizePropPanelWidth(0);

    TPropEditor* e = TPropScrollbox::EditorOf(*shortRow);
    const int measured = e->NameLabel->fontMetrics().horizontalAdvance(longName);
    // The exact widths below are expected only for a label of at least 90 pixels, so a font that
    // gives less stops the test here.
    ASSERT_GE(measured, 90);
    for (const auto& row : sheet.PropList) {
        TPropEditor* re = TPropScrollbox::EditorOf(*row);
        EXPECT_EQ(re->NamePanel->width(), measured + 10);
        EXPECT_EQ(re->PropPanel->x(), measured + 11); // every value column starts at the same place
        EXPECT_LE(re->NameLabel->geometry().right(), re->NamePanel->width());
        // With a label 180 pixels wide this is 180 + 10 + 4 + 100 + 10 = 304. Every row gets the
        // same width, whatever its own control needs.
        EXPECT_EQ(re->width(), measured + 10 + 4 + 100 + 10); // name, widest value control, margin
    }
    // The check box ends at 29, well short of the 104 of the edit fields, so it does not decide
    // the sheet's width.
    EXPECT_EQ(editor<TCheckPropEditor>(checkRow)->ContentRight(), 4 + 25);
}

TEST_F(PropScrollboxTest, ValueEditorsTakeTheFreeWidthOfTheSheet)
{
    QString name = QStringLiteral("Taktgenerator 0,1s...1000s");
    QString datei = QStringLiteral("/tmp/a.txt");
    int32_t modus = 0;
    int32_t zahl = 3;
    TEditProp* nameRow = sheet.AddEditProp(QStringLiteral("Name"), &name, 0, 120);
    // With 320 pixels this is the widest control, and it leaves free space beside the narrower
    // edit and file rows.
    sheet.AddComboProp(QStringLiteral("Modus"), &modus, {QStringLiteral("a"), QStringLiteral("b")}, 320);
    TFileProp* dateiRow = sheet.AddFileProp(QStringLiteral("Datei"), &datei, 0, 200, QStringLiteral("Text|*.txt"),
                                            QStringLiteral("txt"));
    TSpinProp* zahlRow = sheet.AddSpinProp(QStringLiteral("Zahl"), &zahl, 0, 9, 60);
    sheet.OptimizeHeight();
    sheet.OptimizeNameLabelWidth();
    sheet.OptimizePropPanelWidth(0);
    // Kept for comparison with the second layout further down.
    const int breite = sheet.PropList.front()->Width;

    auto* e = editor<TEditPropEditor>(nameRow);
    // QRect::right() is x + width - 1, so adding 1 gives the true edge, which must lie 4 pixels
    // inside the panel.
    EXPECT_EQ(e->Edit->geometry().right() + 1, e->PropPanel->width() - 4);
    EXPECT_GT(e->Edit->width(), e->Edit->fontMetrics().horizontalAdvance(name));
    auto* f = editor<TFilePropEditor>(dateiRow);
    EXPECT_EQ(f->BrowseBtn->geometry().right() + 1, f->PropPanel->width() - 4);
    // The file field stretches only up to its browse button, with one pixel between them.
    EXPECT_EQ(f->BrowseBtn->x(), f->Edit->geometry().right() + 2);
    // Numbers keep their own width.
    EXPECT_EQ(editor<TSpinPropEditor>(zahlRow)->Spin->width(), 60);
    // Laid out again the sheet keeps its width: it is measured with the editors' own widths.
    sheet.OptimizePropPanelWidth(0);
    EXPECT_EQ(sheet.PropList.front()->Width, breite);
    // ContentRight still reports the field's own 120 pixels although it is now drawn wider. If it
    // used the stretched width, each new layout would start from a larger measure.
    EXPECT_EQ(e->ContentRight(), 4 + 120);
}

TEST_F(PropScrollboxTest, CaptionBarLosesItsDotsAndShowsItsSectionWhenClicked)
{
    bool a = false, b = false;
    sheet.AddCaptionProp(QStringLiteral("Erste..."));
    sheet.AddCheckProp(QStringLiteral("A"), &a);
    TCaptionProp* second = sheet.AddCaptionProp(QStringLiteral("Weitere..."));
    TCheckProp* hidden = sheet.AddCheckProp(QStringLiteral("B"), &b);
    hidden->Visible = false;
    sheet.OptimizeHeight();
    // The first caption is followed by a visible row and keeps its dots; the second is followed by
    // a hidden one and is shown without them.
    EXPECT_EQ(editor<TCaptionPropEditor>(sheet.PropList[0].get())->BarLabel->text(), QStringLiteral("Erste..."));
    EXPECT_EQ(editor<TCaptionPropEditor>(second)->BarLabel->text(), QStringLiteral("Weitere"));
    EXPECT_TRUE(TPropScrollbox::EditorOf(*hidden)->isHidden());

    // A click on the bar's text.
    int changes = 0;
    // Attached after the first layout, so the counter sees only the change caused by the click.
    sheet.OnHeightChange = [&] { ++changes; };
    QLabel* bar = editor<TCaptionPropEditor>(second)->BarLabel;
    // The label gets a press and then a release. The release reports no button held, as Qt does
    // once the last button is up.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), bar->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), bar->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the result can be checked right after it without an event
    // loop.
    QApplication::sendEvent(bar, &press);
    QApplication::sendEvent(bar, &release);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(hidden->Visible);
    EXPECT_FALSE(TPropScrollbox::EditorOf(*hidden)->isHidden());
    // The layout has already run as part of the click: the shown row sits at its place below the
    // three rows before it.
    EXPECT_EQ(TPropScrollbox::EditorOf(*hidden)->y(), 96);
}

TEST_F(PropScrollboxTest, EditRowLinkButtonOnlyForAddresses)
{
    QString value = QStringLiteral("Hallo");
    TEditProp* row = sheet.AddEditProp(QStringLiteral("Link"), &value, 0, 150);
    auto* e = editor<TEditPropEditor>(row);
    EXPECT_EQ(e->ChangeBtn->parentWidget(), e->NamePanel);
    EXPECT_TRUE(e->ChangeBtn->isHidden());
    e->Edit->setText(QStringLiteral("www.tessel.de"));
    EXPECT_FALSE(e->ChangeBtn->isHidden());
    e->Edit->setText(QStringLiteral("/usr/bin"));
    EXPECT_TRUE(e->ChangeBtn->isHidden());
}

TEST_F(PropScrollboxTest, SecretRowIsMaskedAndOffersNoLink)
{
    // An address on purpose, in a row that must not show the link button.
    QString value = QStringLiteral("someone@example.com");
    TEditProp* row = AddSecretEditProp(sheet, QStringLiteral("Write Community"), &value, 0, 120);
    auto* e = editor<TEditPropEditor>(row);
    EXPECT_EQ(e->Edit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(e->ChangeBtn->isHidden());
    e->Edit->setText(QStringLiteral("neu"));
    // Masking concerns the display only; the variable receives the plain text.
    sheet.WriteBack();
    EXPECT_EQ(value, QStringLiteral("neu"));

    QString passwort = QStringLiteral("geheim");
    // The optional last argument picks the mask character. It reaches the field through its style
    // sheet as the decimal code 164, and a row without it gets no style sheet.
    auto* p = editor<TEditPropEditor>(AddSecretEditProp(sheet, QStringLiteral("Password"), &passwort, 0, 120, QChar(164)));
    EXPECT_EQ(p->Edit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(p->Edit->styleSheet().contains(QLatin1String("164")));
    EXPECT_TRUE(e->Edit->styleSheet().isEmpty());
}

TEST_F(PropScrollboxTest, ColourSwatchTakesTheChoiceOnlyWhenTheColourDialogIsConfirmed)
{
    QRgb colour = qRgb(10, 20, 30);
    TColorProp* row = sheet.AddColorProp(QStringLiteral("Farbe"), &colour);
    auto* e = editor<TColorPropEditor>(row);
    EXPECT_TRUE(e->ChangeBtn->isHidden());

    // Must be queued before the click, because the click does not return until the colour dialog
    // is closed. A colour is chosen first, so that a rejected choice would be noticed if it
    // reached the row.
    PropTestWhenModal<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(QColor(200, 0, 0));
        d->reject();
    });
    e->Swatch->click();
    EXPECT_EQ(row->Color(), qRgb(10, 20, 30));

    PropTestWhenModal<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(QColor(200, 0, 0));
        d->accept();
    });
    e->Swatch->click();
    EXPECT_EQ(row->Color(), qRgb(200, 0, 0));
    EXPECT_EQ(colour, qRgb(10, 20, 30)); // the variable waits for the dialog's OK
    sheet.WriteBack();
    EXPECT_EQ(colour, qRgb(200, 0, 0));
}

TEST_F(PropScrollboxTest, FormatRowWritesWhenTheFormatDialogIsConfirmed)
{
    TFormat format; // Float, 3 digits
    TFormatProp* row = sheet.AddFormatProp(QStringLiteral("Anzeige"), &format);
    auto* e = editor<TFormatPropEditor>(row);
    EXPECT_FALSE(e->ChangeBtn->isHidden());
    EXPECT_EQ(e->FormatLabel->text(), FormatOptionText(TFormatOption::Float));

    PropTestWhenModal<TFormatDlg>([](TFormatDlg* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Anzeige"));
        EXPECT_TRUE(d->rb_Float->isChecked());
        EXPECT_EQ(d->se_Stellen->value(), 3);
        // The row has no OnAssignToAllChannels handler, so the option stays hidden.
        EXPECT_TRUE(d->cb_AllChannels->isHidden());
        d->rb_Hex->setChecked(true);
        d->se_Stellen->setValue(6);
        d->SuffixEdit->setText(QStringLiteral(" h"));
        d->OKBtn->click();
    });
    e->ChangeBtn->click();
    // Checked without WriteBack: the OK of the format dialog already changed the variable.
    EXPECT_EQ(format.Options, TFormatOptions(TFormatOption::Hexadecimal));
    // The 6 entered as digits ends up in VK, while NK is expected to be 2.
    EXPECT_EQ(format.VK, 6);
    EXPECT_EQ(format.NK, 2);
    EXPECT_EQ(format.Suffix, QStringLiteral(" h"));
    EXPECT_EQ(e->FormatLabel->text(), FormatOptionText(TFormatOption::Hexadecimal));

    // Cancelled: nothing changes.
    PropTestWhenModal<TFormatDlg>([](TFormatDlg* d) {
        d->rb_Bin->setChecked(true);
        d->CancelBtn->click();
    });
    e->ChangeBtn->click();
    EXPECT_EQ(format.Options, TFormatOptions(TFormatOption::Hexadecimal));
}

TEST_F(PropScrollboxTest, FormatRowOffersAllChannelsOnlyWhenTheOwnerCanApplyIt)
{
    TFormat format;
    TFormatProp* row = sheet.AddFormatProp(QStringLiteral("Format"), &format);
    int assigned = 0;
    // Setting this handler is what makes the check box appear in the dialog.
    row->OnAssignToAllChannels = [&](TFormat&) { ++assigned; };
    PropTestWhenModal<TFormatDlg>([](TFormatDlg* d) {
        EXPECT_FALSE(d->cb_AllChannels->isHidden());
        d->cb_AllChannels->setChecked(true);
        d->OKBtn->click();
    });
    // Calls the handler directly instead of clicking the button; it blocks in the same way until
    // the dialog closes.
    editor<TFormatPropEditor>(row)->ChangeClick();
    EXPECT_EQ(assigned, 1);
}

TEST_F(PropScrollboxTest, SyncAndFramingRowsUseTheirDialogs)
{
    QByteArray sync = "$0D";
    QString prefix = QStringLiteral("2"), suffix = QStringLiteral("3");
    TSyncProp* syncRow = sheet.AddSyncProp(QStringLiteral("Ende"), &sync);
    TFrameProp* frameRow = sheet.AddFrameProp(QStringLiteral("Rahmen"), &prefix, &suffix);
    EXPECT_EQ(editor<TSyncPropEditor>(syncRow)->SyncLabel->text(), QStringLiteral("$0D"));
    // A frame row uses the same editor class as a sync row and joins its two texts with " // ".
    EXPECT_EQ(editor<TSyncPropEditor>(frameRow)->SyncLabel->text(), QStringLiteral("2 // 3"));

    PropTestWhenModal<TSync_Dlg>([](TSync_Dlg* d) {
        EXPECT_EQ(d->SynchronEdit->text(), QStringLiteral("$0D"));
        EXPECT_EQ(d->MonitorMemo->toPlainText(), QStringLiteral(" 0D"));
        d->SynchronEdit->setText(QStringLiteral("$0D $0A"));
        // The preview follows the edit field while the dialog is open. Each byte appears as a
        // blank and two hex digits, so "$0D $0A" becomes " 0D 0A".
        EXPECT_EQ(d->MonitorMemo->toPlainText(), QStringLiteral(" 0D 0A"));
        d->Button2->click();
    });
    editor<TSyncPropEditor>(syncRow)->ChangeBtn->click();
    // The variable gets the text as typed, not the bytes it stands for, and gets it without
    // WriteBack.
    EXPECT_EQ(sync, QByteArray("$0D $0A"));
    EXPECT_EQ(editor<TSyncPropEditor>(syncRow)->SyncLabel->text(), QStringLiteral("$0D $0A"));

    PropTestWhenModal<TFrame_Dlg>([](TFrame_Dlg* d) {
        // A number without "$" also stands for one byte: "2" is shown as 02 and "3" as 03, on
        // either side of the value's place.
        EXPECT_EQ(d->MonitorMemo->toPlainText(), QStringLiteral(" 02 <Wert> 03"));
        d->PrefixEdit->clear();
        d->SuffixEdit->setText(QStringLiteral("$0D"));
        d->Button2->click();
    });
    editor<TSyncPropEditor>(frameRow)->ChangeBtn->click();
    // An empty prefix is a valid result. The label then begins directly with the separator.
    EXPECT_EQ(prefix, QString());
    EXPECT_EQ(suffix, QStringLiteral("$0D"));
    EXPECT_EQ(editor<TSyncPropEditor>(frameRow)->SyncLabel->text(), QStringLiteral(" // $0D"));
}

TEST_F(PropScrollboxTest, DialogRowStoresTheModalResultAtOnce)
{
    int32_t result = 0;
    QDialog own;
    TDialogProp* row = sheet.AddDialogProp(QStringLiteral("Kanäle"), &result, &own);
    QStringList calls;
    // Records the window title at the time of the call, which shows that the row's name is set as
    // the title before the handler runs.
    row->OnDialogShow = [&](TDialogProp&) { calls << own.windowTitle(); };
    row->OnDialogClose = [&](TDialogProp&) { calls << QStringLiteral("close"); };
    EXPECT_EQ(editor<TDialogPropEditor>(row)->DialogLabel->text(), Translate(QStringLiteral("Bearbeiten")));

    PropTestWhenModal<QDialog>([](QDialog* d) { d->done(1); });
    editor<TDialogPropEditor>(row)->ChangeBtn->click();
    EXPECT_EQ(result, 1);
    PropTestWhenModal<QDialog>([](QDialog* d) { d->reject(); });
    editor<TDialogPropEditor>(row)->ChangeClick();
    // QDialog::reject() by itself yields 0, so the row has to turn that into 2.
    EXPECT_EQ(result, 2); // Escape or the close button count as Cancel
    EXPECT_EQ(calls, (QStringList{QStringLiteral("Kanäle"), QStringLiteral("close"), QStringLiteral("Kanäle"),
                                  QStringLiteral("close")}));

    // Without a dialog only the close event runs.
    int32_t untouched = 7;
    TDialogProp* empty = sheet.AddDialogProp(QStringLiteral("Leer"), &untouched, nullptr);
    int closes = 0;
    empty->OnDialogClose = [&](TDialogProp&) { ++closes; };
    editor<TDialogPropEditor>(empty)->ChangeClick();
    EXPECT_EQ(untouched, 7);
    EXPECT_EQ(closes, 1);
}

TEST_F(PropScrollboxTest, HotkeyFontAndFileRows)
{
    THotkey key;
    key.TheKey = 65; // A
    key.TheShift = platform::ssCtrl;
    key.Action = 1;
    const QStringList actions = {QStringLiteral("Nichts"), QStringLiteral("Ein"), QStringLiteral("Aus")};
    QFont font(QStringLiteral("DejaVu Sans"), 12);
    QString file = QStringLiteral("/tmp/a.txt");
    THotkeyProp* hk = sheet.AddHotKeyProp(QStringLiteral("Hotkey 1"), &key, &actions);
    THotkey key2;
    // An action number with no list to look it up in, which has to survive WriteBack unchanged.
    key2.Action = 5;
    THotkeyProp* noActions = sheet.AddHotKeyProp(QStringLiteral("Hotkey 2"), &key2, nullptr);
    TFontStyleProp* style = sheet.AddFontStyleProp(QStringLiteral("Stil"), &font);
    TFontNameProp* name = sheet.AddFontNameProp(QStringLiteral("Schrift"), &font);
    TFileProp* fileRow = sheet.AddFileProp(QStringLiteral("Datei"), &file, 0, 200, QStringLiteral("Text|*.txt"),
                                           QStringLiteral("txt"));

    auto* he = editor<THotkeyPropEditor>(hk);
    EXPECT_EQ(he->KeyCombo->count(), HotKeyNames.size());
    // Entry 1 is "0", so the ten digits take entries 1 to 10 and "A" follows at 11.
    EXPECT_EQ(he->KeyCombo->currentIndex(), 11);
    EXPECT_TRUE(he->CtrlBtn->isChecked());
    EXPECT_FALSE(he->ShiftBtn->isChecked());
    EXPECT_EQ(he->ActionCombo->currentIndex(), 1);
    EXPECT_TRUE(editor<THotkeyPropEditor>(noActions)->ActionCombo->isHidden());
    he->KeyCombo->setCurrentIndex(1); // "0"
    he->ShiftBtn->setChecked(true);
    he->ActionCombo->setCurrentIndex(2);

    auto* se = editor<TFontStylePropEditor>(style);
    // Integer division makes this 4 * 71 = 284, not 285.
    EXPECT_EQ(se->ContentRight(), 4 * (285 / 4));
    se->ItalicBtn->setChecked(true);
    editor<TFontNamePropEditor>(name)->SizeCombo->setCurrentText(QStringLiteral("20"));
    editor<TFilePropEditor>(fileRow)->Edit->setText(QStringLiteral("/tmp/b.txt"));
    // The input alternates between a label and its patterns, separated by "|". Each pair becomes
    // "label (patterns)", semicolons between patterns become blanks, and the pairs are joined with
    // ";;" as Qt file dialogs expect.
    EXPECT_EQ(TFilePropEditor::QtFilter(QStringLiteral("Text|*.txt|Alle|*.txt;*.csv")),
              QStringLiteral("Text (*.txt);;Alle (*.txt *.csv)"));

    // The style row and the font name row share one QFont, so each may change only its own
    // properties. Italic and size 20 must both be there afterwards.
    sheet.WriteBack();
    EXPECT_EQ(key.TheKey, 48);
    EXPECT_TRUE(key.TheShift.testFlag(platform::ssCtrl));
    EXPECT_TRUE(key.TheShift.testFlag(platform::ssShift));
    EXPECT_EQ(key.Action, 2);
    EXPECT_EQ(key2.Action, 5); // a row without an action list keeps the action
    EXPECT_TRUE(font.italic());
    EXPECT_EQ(font.pointSize(), 20);
    EXPECT_EQ(file, QStringLiteral("/tmp/b.txt"));
}

TEST_F(PropScrollboxTest, ClearedSheetHasNoEditorsLeft)
{
    bool a = false;
    TCheckProp* row = sheet.AddCheckProp(QStringLiteral("A"), &a);
    // A QPointer becomes null when its widget is destroyed, which makes the deletion visible to
    // the test.
    QPointer<QWidget> e = TPropScrollbox::EditorOf(*row);
    ASSERT_TRUE(e);
    // Hides the editors at once but leaves their deletion to the event loop, so a row's editor
    // still exists right after the call.
    sheet.Clear();
    EXPECT_TRUE(e->isHidden());
    // No event loop runs in this test, so the pending deletions have to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(e.isNull());
    EXPECT_TRUE(sheet.PropList.empty());
    // The start position is reset too, so that rows added later begin at the top again.
    EXPECT_EQ(sheet.TopPos, 0);
}

} // namespace
