/*
 * Drives the pin editor and its modal dialog with two ports, one without pins and one with two
 * analogue pins and a digital one. Choosing a port fills the grid, choosing a grid row makes that
 * pin the active one, and ConfigClick opens a property dialog for it. SetDefaultDlg routes that
 * property dialog to a scripted object, whose lambda reads and changes the rows and returns the
 * modal result, 1 to accept or 2 to cancel. Results are read from the pins themselves, which the
 * editor changes in place, and from the info line below the grid.
 */
#include "hardware/ui/pinportdlg.h"

#include "hardware/iointerface.h"
#include "base/propdialog.h"

#include "prop_testsupport.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

namespace {

// GoogleTest builds a new fixture for each test, so changed pin names and ranges do not leak into
// the next one. The state member comes first and is therefore destroyed last, putting back the
// decimal separator that some tests change.
class PinPortDlgTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, because no widget may be created before the
    // QApplication exists.
    static void SetUpTestSuite() { PropTestEnsureApp(); }

    void SetUp() override
    {
        // Port 0 has no pins. Port 1 has an adjustable pin with range 0 to 10, a fixed one with -5
        // to 5, and a digital input that is made adjustable through its field. The tests address
        // ports and pins by these positions.
        auto empty = std::make_unique<TIOPort>();
        empty->Name = QStringLiteral("Leer");
        auto analog = std::make_unique<TIOPort>();
        analog->Name = QStringLiteral("Analog");
        analog->neuerPin(QStringLiteral("Kanal 0"), QStringLiteral("AI0"), 0, 10, true);
        analog->neuerPin(QStringLiteral("Kanal 1"), QStringLiteral("AI1"), -5, 5, false);
        analog->neuerDigitalPin(QStringLiteral("Bit 0"), QStringLiteral("DI0"), pdInput)->Einstellbar = true;
        ports.push_back(std::move(empty));
        ports.push_back(std::move(analog));
        // Registers a raw pointer to a fixture member, so it has to be taken back before the
        // fixture is destroyed.
        SetDefaultDlg(&scripted);
    }
    void TearDown() override { SetDefaultDlg(nullptr); }

    // Valid for 0 to 2 only. The port owns the pin; the pointer lasts as long as the fixture's
    // port list.
    TPin* pin(int i) { return ports[1]->PinListe[size_t(i)].get(); }
    // Returns void because ASSERT_EQ needs it. A failed assertion leaves only this helper, and the
    // calling test carries on.
    void showAnalogPort(TPinEdit& edit)
    {
        edit.PortListbox->setCurrentRow(1);
        ASSERT_EQ(edit.altPortIndex, 1);
    }

    PropTestState state;
    std::vector<std::unique_ptr<TIOPort>> ports;
    TScriptedPropDialog scripted;
};

TEST_F(PinPortDlgTest, PortWithoutPinsShowsAnEmptyDisabledGridAndNoRangeBox)
{
    TPinPortDlg dlg;
    TPinEdit& edit = *dlg.PinEdit1;
    edit.setPortListe(ports);
    EXPECT_EQ(edit.PortListbox->count(), 2);
    // setPortListe selects the first port by itself, so the empty state checked here belongs to
    // "Leer" and not to a missing selection.
    EXPECT_EQ(edit.PortListbox->currentRow(), 0);
    EXPECT_EQ(edit.Grid->rowCount(), 0);
    EXPECT_FALSE(edit.Grid->isEnabled());
    EXPECT_TRUE(edit.Rangebox->isHidden());
    EXPECT_FALSE(edit.ConfigBtn->isEnabled());
    EXPECT_EQ(edit.ActivePin, nullptr);
    EXPECT_EQ(edit.altPinIndex, -1);

    // Going from the empty port to the full one must undo the disabled state and select the first
    // pin without a click in the grid.
    showAnalogPort(edit);
    EXPECT_TRUE(edit.Grid->isEnabled());
    EXPECT_EQ(edit.Grid->rowCount(), 3);
    EXPECT_EQ(edit.Grid->item(0, 0)->text(), QStringLiteral("AI0"));
    EXPECT_EQ(edit.Grid->item(1, 1)->text(), QStringLiteral("Kanal 1"));
    // Column 0 holds the short name and is read-only; column 1 holds the description, which the
    // user may edit.
    EXPECT_FALSE(edit.Grid->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(edit.Grid->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(edit.ActivePin, pin(0));
    EXPECT_FALSE(edit.Rangebox->isHidden());
    EXPECT_EQ(edit.Rangebox->title(), QStringLiteral("Kanal 0 [AI0]"));
    EXPECT_TRUE(edit.ConfigBtn->isEnabled());
    EXPECT_EQ(edit.InfoLabel->text(), QStringLiteral("0,000 ... 10,000 (Eingang)"));

    // A pin that is not adjustable: no range text, no configuring.
    edit.Grid->setCurrentCell(1, 1);
    EXPECT_EQ(edit.ActivePin, pin(1));
    EXPECT_FALSE(edit.ConfigBtn->isEnabled());
    EXPECT_EQ(edit.InfoLabel->text(), QString());

    // An empty list shows nothing.
    edit.setPortListe(std::vector<TIOPort*>());
    EXPECT_EQ(edit.PortListbox->count(), 0);
    EXPECT_TRUE(edit.Rangebox->isHidden());
}

// A new name goes into the pin as soon as the cell changes, so Cancel does not take it back.
TEST_F(PinPortDlgTest, RenamedPinKeepsItsNameWhenTheDialogIsCancelled)
{
    TPinPortDlg dlg;
    dlg.PinEdit1->setPortListe(ports);
    // Has to be queued before ShowModal, which blocks until the dialog is closed.
    PropTestWhenModal<TPinPortDlg>([](TPinPortDlg* d) {
        d->PinEdit1->PortListbox->setCurrentRow(1);
        d->PinEdit1->Grid->item(2, 1)->setText(QStringLiteral("Taster"));
        d->CancelBtn->click();
    });
    EXPECT_EQ(dlg.ShowModal(), 2);
    EXPECT_EQ(pin(2)->Name, QStringLiteral("Taster"));
    EXPECT_EQ(pin(0)->Name, QStringLiteral("Kanal 0"));
}

TEST_F(PinPortDlgTest, RangeTextsOfTheConfigureDialog)
{
    struct Case {
        QChar separator;
        const char* von;
        const char* bis;
        long double low, high;
    };
    // Both texts must be readable with the current separator. If one is not, the whole range
    // becomes 0 to 5: "abc" with "7,5" gives neither an upper limit of 7.5 nor the earlier range.
    // Blanks around a number and an exponent are accepted, so "1e3" gives 1000.
    const Case cases[] = {
        {QLatin1Char(','), "1,5", "7,5", 1.5L, 7.5L},
        {QLatin1Char(','), "abc", "7,5", 0.0L, 5.0L},
        {QLatin1Char(','), "1.5", "7,5", 0.0L, 5.0L}, // not the user's separator
        {QLatin1Char(','), " -2,25 ", "1e3", -2.25L, 1000.0L},
        {QLatin1Char('.'), "1.5", "7.5", 1.5L, 7.5L},
        {QLatin1Char('.'), "1,5", "7.5", 0.0L, 5.0L},
        {QLatin1Char(','), "", "1", 0.0L, 5.0L},
    };
    for (const Case& c : cases) {
        DecimalSeparator = c.separator;
        TPinEdit edit;
        edit.setPortListe(ports);
        showAnalogPort(edit);
        // The cases share one pin, so each starts again from a known range. The rows must show it
        // as "0,5" (or "0.5") and "10", without padding zeros.
        pin(0)->LowValue = 0.5L;
        pin(0)->HighValue = 10;
        scripted.Script = [&](TScriptedPropDialog& d) {
            EXPECT_EQ(d.Caption, QStringLiteral("Kanal 0"));
            EXPECT_EQ(d.HelpContext, 0);
            EXPECT_FALSE(d.PinBtnVisible);
            auto* range = dynamic_cast<TRangeProp*>(d.PropScrollBox().PropList.at(0).get());
            EXPECT_NE(range, nullptr);
            // ASSERT macros cannot be used in a lambda that returns a value, so a missing row ends
            // the script as a cancel.
            if (!range)
                return 2;
            EXPECT_EQ(range->Name, Translate(QStringLiteral("Bereich")) + QStringLiteral(" [min/max]"));
            EXPECT_EQ(range->VonText(), QStringLiteral("0") + c.separator + QStringLiteral("5"));
            EXPECT_EQ(range->BisText(), QStringLiteral("10"));
            range->SetVonText(QString::fromUtf8(c.von));
            range->SetBisText(QString::fromUtf8(c.bis));
            return 1;
        };
        edit.ConfigClick();
        // Exact comparison works because the expected values, such as 1.5 and -2.25, have exact
        // binary forms.
        EXPECT_EQ(pin(0)->LowValue, c.low) << c.von << " / " << c.bis;
        EXPECT_EQ(pin(0)->HighValue, c.high) << c.von << " / " << c.bis;
    }

    // Cancelled: the range stays.
    DecimalSeparator = QLatin1Char(',');
    TPinEdit edit;
    edit.setPortListe(ports);
    showAnalogPort(edit);
    // Also replaces the last script of the loop, which holds references to a loop variable that no
    // longer exists.
    scripted.Script = [](TScriptedPropDialog& d) {
        static_cast<TRangeProp*>(d.PropScrollBox().PropList.at(0).get())->SetVonText(QStringLiteral("3"));
        return 2;
    };
    // Set after the port was shown, when the info line still had the 0 to 5 of the last case. The
    // text expected below therefore proves that the line is redrawn even after a cancel.
    pin(0)->LowValue = 1;
    pin(0)->HighValue = 10;
    edit.ConfigClick();
    EXPECT_EQ(pin(0)->LowValue, 1.0L);
    EXPECT_EQ(edit.InfoLabel->text(), QStringLiteral("1,000 ... 10,000 (Eingang)"));
}

TEST_F(PinPortDlgTest, DigitalPinChoosesItsDirection)
{
    TPinEdit edit;
    edit.setPortListe(ports);
    showAnalogPort(edit);
    edit.Grid->setCurrentCell(2, 1);
    ASSERT_EQ(edit.ActivePin, pin(2));
    scripted.Script = [](TScriptedPropDialog& d) {
        auto* combo = dynamic_cast<TComboProp*>(d.PropScrollBox().PropList.at(0).get());
        EXPECT_NE(combo, nullptr);
        if (!combo)
            return 2;
        EXPECT_EQ(combo->Name, Translate(QStringLiteral("Richtung")));
        EXPECT_EQ(combo->Items(), (QStringList{Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))}));
        // The list position stands for the direction: 0 is pdInput and 1 is pdOutput.
        EXPECT_EQ(combo->ItemIndex(), 0);
        combo->SetItemIndex(1);
        return 1;
    };
    edit.ConfigClick();
    EXPECT_EQ(pin(2)->Direction, pdOutput);
    EXPECT_EQ(edit.InfoLabel->text(), QStringLiteral("0,000 ... 5,000 (Ausgang)"));
}

TEST_F(PinPortDlgTest, OwnConfigureHandlerRunsInsteadAndIsResetByTheNextPortList)
{
    TPinEdit edit;
    edit.setPortListe(ports);
    showAnalogPort(edit);
    TPin* seen = nullptr;
    // The handler's new range shows at once.
    edit.OnConfigClick = [&](TPin* p) {
        seen = p;
        p->LowValue = -2.5L;
        p->HighValue = 2.5L;
    };
    // Makes the test fail if ConfigClick opens the property dialog although a handler is set.
    scripted.Script = [](TScriptedPropDialog&) {
        ADD_FAILURE() << "the built-in dialog ran";
        return 2;
    };
    edit.ConfigClick();
    EXPECT_EQ(seen, pin(0));
    EXPECT_TRUE(edit.InfoLabel->text().startsWith(QStringLiteral("-2"))) << edit.InfoLabel->text().toStdString();

    // Setting a port list clears the handler, which is why the test assigns it only after the
    // first call.
    edit.setPortListe(ports);
    EXPECT_FALSE(edit.OnConfigClick);
}

// A driver's own information text replaces the range of adjustable pins only, and goes with
// the next port list.
TEST_F(PinPortDlgTest, OwnInformationLineOfAdjustablePins)
{
    TPinEdit edit;
    edit.setPortListe(ports);
    showAnalogPort(edit);
    edit.OnPinInfo = [](const TPin& p) { return QStringLiteral("Info ") + p.KurzName; };
    // Called directly so that the info line is built again with the callback just assigned.
    edit.PinDatenDarstellen(pin(0));
    EXPECT_EQ(edit.InfoLabel->text(), QStringLiteral("Info AI0"));
    edit.PinDatenDarstellen(pin(1));
    EXPECT_EQ(edit.InfoLabel->text(), QString()) << "not adjustable";
    edit.setPortListe(ports);
    EXPECT_FALSE(edit.OnPinInfo);
}

TEST_F(PinPortDlgTest, LanguagesOfTheGridAndTheButtons)
{
    struct Case {
        uint8_t language;
        const char* connection;
        const char* comment;
        const char* cancel;
        const char* configure;
    };
    const Case cases[] = {
        {0, "Anschluss", "Beschreibung", "&Abbrechen", "&Konfigurieren..."},
        {1, "Connection", "Comment", "&Cancel", "&Configuration..."},
        {2, "Connexion", "Commentaire", "&Annuler", "&Configuration..."},
    };
    for (const Case& c : cases) {
        // Nested inside the fixture's own state: it switches the language before the dialog is
        // built and restores it at the end of each pass, after the dialog is gone.
        PropTestState language(c.language);
        TPinPortDlg dlg;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Pins & Ports"));
        EXPECT_EQ(dlg.PinEdit1->Grid->horizontalHeaderItem(0)->text(), QString::fromUtf8(c.connection));
        EXPECT_EQ(dlg.PinEdit1->Grid->horizontalHeaderItem(1)->text(), QString::fromUtf8(c.comment));
        EXPECT_EQ(dlg.CancelBtn->text(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(dlg.PinEdit1->ConfigBtn->text(), QString::fromUtf8(c.configure));
    }
}

} // namespace
