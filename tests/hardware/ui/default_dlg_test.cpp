/*
 * Drives the property dialog through its real widgets and checks what reaches the variables its
 * rows are bound to. A test adds rows that hold the addresses of plain variables, registers a
 * callback for the moment the dialog is modal, and then calls ShowModal, which blocks until that
 * callback closes the dialog. Closing empties the row list, so rows are added again before another
 * ShowModal on the same dialog. The last test covers the pins button, which leads to the shared
 * PinPortDlg, and the installing and freeing of the global dialogs.
 */
#include "hardware/ui/default_dlg.h"

#include "base/format.h"
#include "base/hotkey.h"
#include "hardware/iointerface.h"
#include "hardware/ui/pinportdlg.h"
#include "hardware/ui/propeditor.h"
#include "hardware/ui/propscrollbox.h"

#include "prop_testsupport.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Qt needs an application object before the first widget is constructed, so it is ensured once for
// the suite rather than in each test.
class DefaultDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PropTestEnsureApp(); }
};

// Yields nullptr when the row's editor is of another type than E. Callers use the result at once,
// so the row index and E must agree with the order in which ComponentProps::addTo adds its rows.
template <class E>
E* defaultDlgEditor(const std::unique_ptr<TProp>& row)
{
    return dynamic_cast<E*>(TPropScrollbox::EditorOf(*row));
}

// The properties of a clock-like component, as its dialog would build them.
struct ComponentProps {
    // The start values matter: each edit in the tests picks something different from them, so a
    // variable that was written by mistake shows up in the comparison.
    QString frequenz = QStringLiteral("10");
    int32_t verzoegerung = 5;
    int32_t modus = 0;
    QRgb farbe = qRgb(0, 0, 255);
    TFormat format;
    double zeit = 0.5;
    THotkey hotkey;
    // Three lines, so that replacing them by a single one also shows whether the old tail is
    // dropped.
    QStringList text = {QStringLiteral("Zeile 1"), QStringLiteral("Zeile 2"), QStringLiteral("Zeile 3")};
    QString name = QStringLiteral("Takt 1");
    bool laufzeit = false;

    // The rows keep pointers to the fields of this object, so it must stay alive and in place
    // until the dialog has closed. The order of the calls fixes the indexes used by the tests: 0
    // Frequenz, 1 Verzögerung, 2 Modus, 3 Farbe, 4 Format, 5 Zeit, 6 Hotkey, 7 Text, 8 Optionen, 9
    // Name, 10 the check box. A row inserted in the middle shifts those after it.
    void addTo(TPropDialog& dlg)
    {
        // The carriage return splits the caption in two lines; the window title must show it as a
        // space.
        dlg.Caption = Translate(QStringLiteral("Frequenz")) + QLatin1Char('\r') + QStringLiteral("TG1");
        TPropSheet& s = dlg.PropScrollBox();
        s.AddEditProp(Translate(QStringLiteral("Frequenz")) + QStringLiteral(" [Hz]"), &frequenz, 20, 120);
        s.AddSpinProp(Translate(QStringLiteral("Verzögerung")), &verzoegerung, 0, 1000, 80);
        s.AddComboProp(Translate(QStringLiteral("Modus")), &modus,
                       {Translate(QStringLiteral("Normal")), Translate(QStringLiteral("Maximiert")),
                        Translate(QStringLiteral("Minimiert"))},
                       140);
        s.AddColorProp(Translate(QStringLiteral("Farbe")), &farbe);
        s.AddFormatProp(Translate(QStringLiteral("Format")), &format);
        s.AddDayTimeProp(Translate(QStringLiteral("Zeit")), &zeit);
        s.AddHotKeyProp(Translate(QStringLiteral("Hotkey")), &hotkey, nullptr);
        s.AddMemoProp(Translate(QStringLiteral("Text")), &text, 200, 50);
        // A heading without a variable, which still takes up index 8 in PropList.
        s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
        s.AddEditProp(Translate(QStringLiteral("Name")), &name, 0, 180);
        s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &laufzeit);
    }
};

// Three rounds on one dialog and one set of variables: Cancel, OK, then Escape. The rounds build
// on each other, since the third starts from the values the second has written.
TEST_F(DefaultDlgTest, CancelKeepsEveryVariableOkWritesThem)
{
    // Declared before the dialog and so destroyed after it.
    PropTestState state;
    TDefault_Dlg dlg;

    // Cancel after editing every kind of row, a colour chosen in the colour dialog included.
    ComponentProps p;
    // A second default-constructed object, equal to p as long as nothing has been written to p.
    const ComponentProps before;
    p.addTo(dlg);
    // Has to be registered before ShowModal, which does not return until the dialog is closed.
    PropTestWhenModal<TDefault_Dlg>([](TDefault_Dlg* d) {
        auto& rows = d->PropScrollBoxWidget->PropList;
        defaultDlgEditor<TEditPropEditor>(rows[0])->Edit->setText(QStringLiteral("50"));
        defaultDlgEditor<TSpinPropEditor>(rows[1])->Spin->setValue(7);
        defaultDlgEditor<TComboPropEditor>(rows[2])->Combo->setCurrentIndex(2);
        // The click below opens a second modal dialog and returns only when that one is closed, so
        // its handler must be in place before the click.
        PropTestWhenModal<QColorDialog>([](QColorDialog* c) {
            c->setCurrentColor(QColor(255, 0, 0));
            c->accept();
        });
        defaultDlgEditor<TColorPropEditor>(rows[3])->Swatch->click();
        // The row already carries the red that was picked, while p.farbe must still be blue after
        // Cancel: the row buffers the choice.
        EXPECT_EQ(static_cast<TColorProp*>(rows[3].get())->Color(), qRgb(255, 0, 0));
        defaultDlgEditor<TDayTimePropEditor>(rows[5])->HourSpin->setValue(3);
        defaultDlgEditor<THotkeyPropEditor>(rows[6])->KeyCombo->setCurrentIndex(12);
        defaultDlgEditor<TMemoPropEditor>(rows[7])->Memo->setPlainText(QStringLiteral("nur eine"));
        defaultDlgEditor<TEditPropEditor>(rows[9])->Edit->setText(QStringLiteral("anders"));
        defaultDlgEditor<TCheckPropEditor>(rows[10])->Check->setChecked(true);
        d->CancelBtn->click();
    });
    // ShowModal reports Cancel as 2, not as QDialog::Rejected, which is 0.
    EXPECT_EQ(dlg.ShowModal(), 2);
    EXPECT_EQ(p.frequenz, before.frequenz);
    EXPECT_EQ(p.verzoegerung, before.verzoegerung);
    EXPECT_EQ(p.modus, before.modus);
    EXPECT_EQ(p.farbe, before.farbe);
    EXPECT_EQ(p.zeit, before.zeit);
    EXPECT_EQ(p.hotkey.TheKey, before.hotkey.TheKey);
    EXPECT_EQ(p.text, before.text);
    EXPECT_EQ(p.name, before.name);
    EXPECT_EQ(p.laufzeit, before.laufzeit);
    // The rows are gone after closing, and with them the pointers to the fields of p.
    EXPECT_TRUE(dlg.PropScrollBox().PropList.empty());

    // The same edits confirmed.
    p.addTo(dlg);
    PropTestWhenModal<TDefault_Dlg>([](TDefault_Dlg* d) {
        auto& rows = d->PropScrollBoxWidget->PropList;
        defaultDlgEditor<TEditPropEditor>(rows[0])->Edit->setText(QStringLiteral("50"));
        defaultDlgEditor<TMemoPropEditor>(rows[7])->Memo->setPlainText(QStringLiteral("nur eine"));
        defaultDlgEditor<TCheckPropEditor>(rows[10])->Check->setChecked(true);
        d->OKBtn->click();
    });
    EXPECT_EQ(dlg.ShowModal(), 1);
    EXPECT_EQ(p.frequenz, QStringLiteral("50"));
    // The three old lines are replaced as a whole, so one line of memo text leaves a list of one
    // entry.
    EXPECT_EQ(p.text, QStringList{QStringLiteral("nur eine")});
    EXPECT_TRUE(p.laufzeit);
    EXPECT_DOUBLE_EQ(p.zeit, 0.5); // untouched spins write the same time of day
    EXPECT_TRUE(dlg.PropScrollBox().PropList.empty());

    // Escape is a Cancel.
    p.addTo(dlg);
    PropTestWhenModal<TDefault_Dlg>([](TDefault_Dlg* d) {
        // The previous round left laufzeit true. Clearing the box and then rejecting must leave it
        // true, which shows that Escape writes nothing back.
        defaultDlgEditor<TCheckPropEditor>(d->PropScrollBoxWidget->PropList[10])->Check->setChecked(false);
        d->reject();
    });
    EXPECT_EQ(dlg.ShowModal(), 2);
    EXPECT_TRUE(p.laufzeit);
}

// The layout is measured while the dialog is up, because size and position are settled by showing
// it and the rows are gone once it closes.
TEST_F(DefaultDlgTest, FitsItsRowsAndShowsTheCaptionOnOneLine)
{
    PropTestState state;
    TDefault_Dlg dlg;
    ComponentProps p;
    p.addTo(dlg);
    PropTestWhenModal<TDefault_Dlg>([](TDefault_Dlg* d) {
        const TPropScrollbox& sheet = *d->PropScrollBoxWidget;
        // "Frequenz\rTG1" becomes "Frequenz TG1".
        EXPECT_EQ(d->windowTitle(), Translate(QStringLiteral("Frequenz")) + QStringLiteral(" TG1"));
        // PinBtnVisible was not set, so the button stays hidden.
        EXPECT_TRUE(d->PinBtn->isHidden());
        const int rowWidth = sheet.PropList.front()->Width;
        const int bar = d->Panel1->height();
        EXPECT_EQ(bar, 49);
        // The height is the rows plus the button bar plus one pixel, capped at the maximum. With
        // rows ending at 300 that is 300 + 49 + 1 = 350, unless maximumHeight() is smaller.
        EXPECT_EQ(d->height(), std::min(sheet.TopPos + bar + 1, d->maximumHeight()));
        // The width equals that of the rows while they fit in the height; once the height is
        // capped, the dialog is 18 pixels wider.
        EXPECT_EQ(d->width(), sheet.TopPos + bar + 1 > d->maximumHeight() ? rowWidth + 18 : rowWidth);
        // The rows end where the buttons need them to.
        EXPECT_GE(rowWidth, sheet.PropList.front()->NamePanelWidth + d->OKBtn->width() + d->CancelBtn->width() + 10);
        // The dialog opened inside the screen.
        const QRect area = d->screen()->availableGeometry();
        EXPECT_TRUE(area.contains(d->geometry().topLeft()));
        d->CancelBtn->click();
    });
    dlg.ShowModal();
}

// Renders a component's property dialog in German and English; with TESSEL_SCREENSHOT_DIR set
// the pictures are saved there to be looked at.
TEST_F(DefaultDlgTest, ComponentDialogRowsLineUpAndTextsFit)
{
    for (uint8_t language : {uint8_t(0), uint8_t(1)}) {
        // The language has to be set before addTo, because Translate picks the caption texts at
        // that moment. Each pass therefore builds state, dialog and rows anew.
        PropTestState state(language);
        TDefault_Dlg dlg;
        ComponentProps p;
        p.addTo(dlg);
        PropTestWhenModal<TDefault_Dlg>([language](TDefault_Dlg* d) {
            const TPropScrollbox& sheet = *d->PropScrollBoxWidget;
            // -1 means no value row has been seen yet; the first one sets the column that the
            // others must match.
            int valueColumn = -1;
            for (const auto& row : sheet.PropList) {
                TPropEditor* e = TPropScrollbox::EditorOf(*row);
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->y(), row->Top);
                EXPECT_EQ(e->width(), row->Width);
                // A heading has no name and value pair to line up, so only its own text is checked
                // and it does not take part in the column comparison.
                if (row->Kind() == TPropKind::Caption) {
                    auto* c = static_cast<TCaptionPropEditor*>(e);
                    EXPECT_LE(c->BarLabel->geometry().right(), c->PropPanel->width());
                    continue;
                }
                if (valueColumn < 0)
                    valueColumn = e->PropPanel->x();
                EXPECT_EQ(e->PropPanel->x(), valueColumn) << row->Name.toStdString();
                // Text lengths differ between the languages, so a name that fits in one may be cut
                // off in the other.
                EXPECT_LE(e->NameLabel->geometry().right(), e->NamePanel->width()) << row->Name.toStdString();
                EXPECT_LE(e->ContentRight(), e->PropPanel->width()) << row->Name.toStdString();
                for (QWidget* w : e->PropPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    // Hidden children and the change button are exempt from the height check.
                    if (!w->isHidden() && w != e->ChangeBtn) {
                        EXPECT_LE(w->geometry().bottom(), e->PropPanel->height()) << row->Name.toStdString();
                    }
                }
            }
            const QPixmap picture = d->grab();
            EXPECT_FALSE(picture.isNull());
            // An unset variable gives an empty string, so an ordinary run writes no pictures.
            const QString dir = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                picture.save(QDir(dir).filePath(language == 0 ? QStringLiteral("propdlg_de.png")
                                                              : QStringLiteral("propdlg_en.png")));
            d->CancelBtn->click();
        });
        dlg.ShowModal();
    }
}

// Follows a click from the dialog's pins button to the shared PinPortDlg and back to the handler
// of the dialog that opened it.
TEST_F(DefaultDlgTest, PinsButtonShowsTheDriversPortsWithItsOwnConfigureHandler)
{
    PropTestState state;
    // Creates the global dialogs; FreePropDialogs at the end of the test is the counterpart.
    InstallPropDialogs();
    ASSERT_NE(PinPortDlg, nullptr);

    std::vector<std::unique_ptr<TIOPort>> ports;
    ports.push_back(std::make_unique<TIOPort>());
    ports.back()->Name = QStringLiteral("Analog");
    ports.back()->neuerPin(QStringLiteral("Kanal 0"), QStringLiteral("AI0"), 0, 10, true);

    TDefault_Dlg dlg;
    dlg.Caption = QStringLiteral("Karte");
    dlg.PinBtnVisible = true;
    // Only the address is handed over, so the ports must outlive the use of the dialog; they are
    // declared before it.
    dlg.PinPortListe = &ports;
    TPin* configured = nullptr;
    dlg.OnPinConfigClick = [&](TPin* pin) { configured = pin; };
    // PinPortDlg is shared, so it may still hold the handler of an earlier user. This one stands
    // for such a leftover and fails the test if it is called instead of dlg.OnPinConfigClick.
    PinPortDlg->PinEdit1->OnConfigClick = [](TPin*) { ADD_FAILURE() << "another driver's handler ran"; };

    PropTestWhenModal<TDefault_Dlg>([](TDefault_Dlg* d) {
        EXPECT_FALSE(d->PinBtn->isHidden());
        PropTestWhenModal<TPinPortDlg>([](TPinPortDlg* pp) {
            EXPECT_EQ(pp->windowTitle(), QStringLiteral("Karte"));
            // One port with one pin gives one list entry and one grid row.
            EXPECT_EQ(pp->PinEdit1->PortListbox->count(), 1);
            EXPECT_EQ(pp->PinEdit1->Grid->rowCount(), 1);
            pp->PinEdit1->ConfigBtn->click();
            pp->OKBtn->click();
        });
        // Blocks until the inner dialog has been closed by its handler; only then is the outer one
        // confirmed.
        d->PinBtn->click();
        d->OKBtn->click();
    });
    EXPECT_EQ(dlg.ShowModal(), 1);
    // No row was selected by the test, yet the handler gets the first pin, and it gets the pin
    // object of the port itself, not a copy.
    EXPECT_EQ(configured, ports.front()->PinListe.front().get());
    EXPECT_TRUE(dlg.PinBtn->isHidden()); // closing hides the pins button again
    // The port list is forgotten on closing as well, so both it and PinBtnVisible must be set
    // again before the next use.
    EXPECT_EQ(dlg.PinPortListe, nullptr);

    // A driver's configuration dialog is such a dialog with its pins button.
    TIOInterface driver;
    driver.Name = QStringLiteral("Treiber");
    ASSERT_TRUE(HardwareDienste().CreateKonfigDlg);
    std::unique_ptr<TKonfigDialog> konfig = HardwareDienste().CreateKonfigDlg(driver);
    auto* props = dynamic_cast<TPropDialog*>(konfig.get());
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->Caption, QStringLiteral("Treiber"));
    EXPECT_TRUE(props->PinBtnVisible);
    // The dialog refers to the driver's own port list, so the driver must outlive it.
    EXPECT_EQ(props->PinPortListe, &driver.PortListe);
    // Released before the global dialogs are freed and before the driver goes out of scope.
    konfig.reset();

    FreePropDialogs();
    EXPECT_EQ(PinPortDlg, nullptr);
    // Unlike PinPortDlg, Default_Dlg is not null afterwards but points to a scripted dialog.
    EXPECT_NE(dynamic_cast<TScriptedPropDialog*>(Default_Dlg), nullptr);
}

} // namespace
