#include "drivers/modules/ui/selectlanboxdlg.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "core/bthardware.h"
#include "drivers/modules/pinnix.h"
#include "hardware/hardwaredienste.h"
#include "tests/drivers/modules/lanbox_testhelper.h"
#include "tests/support/sprachwahl.h"
#include "tests/support/whenmodal.h"

#include <QListWidget>
#include <QPushButton>

namespace {

using serialkit::LanboxFake;

TEST_F(LanboxTest, SelectionListsTheModulesAndTakesTheChosenOne)
{
    TestSprache englisch(1);
    TSelectLanboxDlg dlg;
    LanboxFake still;
    still.setSilent(true);
    sucheBei({&still});
    dlg.Fuellen(LanboxPinnix);
    EXPECT_EQ(dlg.SelectList->count(), 0);
    EXPECT_FALSE(dlg.OKBtn->isEnabled());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Lanbox / Pinnix"));

    LanboxFake a(QStringLiteral("127.0.0.2"));
    a.setName("Halle 2");
    LanboxSuche().Ziele.clear();
    sucheBei({&a});
    QString host = QStringLiteral("0.0.0.0");
    int32_t port = 37155;
    // Set up before Auswaehlen, because that call does not return until its dialog is closed; the
    // lambda acts as the user in the meantime.
    WhenModal<TSelectLanboxDlg>([&](TSelectLanboxDlg* d) {
        ASSERT_EQ(d->SelectList->count(), 1);
        EXPECT_EQ(d->SelectList->item(0)->text(),
                  QStringLiteral("Lanbox / Pinnix: Halle 2            (127.0.0.2 - %1)").arg(a.port()));
        EXPECT_FALSE(d->OKBtn->isEnabled());
        EXPECT_EQ(d->CancelBtn->text(), QStringLiteral("&Cancel"));
        d->SelectList->setCurrentRow(0);
        EXPECT_TRUE(d->OKBtn->isEnabled());
        d->OKBtn->click();
    });
    ASSERT_TRUE(dlg.Auswaehlen(LanboxAlle, host, port));
    EXPECT_EQ(host, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(port, a.port());

    // Cancelled: host and port stay.
    WhenModal<TSelectLanboxDlg>([](TSelectLanboxDlg* d) {
        d->SelectList->setCurrentRow(0);
        d->CancelBtn->click();
    });
    // Not the address of the selected row: a host written in spite of Cancel would show.
    host = QStringLiteral("10.0.0.1");
    EXPECT_FALSE(dlg.Auswaehlen(LanboxAlle, host, port));
    EXPECT_EQ(host, QStringLiteral("10.0.0.1"));
}

// The selection as the configuration sheet's row sees it, without a window.
class AuswahlStandIn : public TLanboxAuswahl {
public:
    QObject* Dialog() override { return &objekt; }
    void Fuellen(int devType) override { typ = devType; }
    bool Gewaehlt(QString& host, int32_t& port) const override
    {
        host = QStringLiteral("192.168.2.50");
        port = 40000;
        return true;
    }
    bool Auswaehlen(int devType, QString& host, int32_t& port) override
    {
        Fuellen(devType);
        return Gewaehlt(host, port);
    }
    QObject objekt;
    int typ = -1;
};

class LanboxSheetSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

// Yields nullptr when no row has the name, and also when the first row with it is of another type;
// the search does not go on to a later row of the same name.
template <class Row> Row* lanboxZeile(TScriptedPropDialog& dlg, const QString& name)
{
    for (auto& row : dlg.PropScrollBox().PropList)
        if (row->Name == name)
            return dynamic_cast<Row*>(row.get());
    return nullptr;
}

TEST(LanboxSheet, HostAndPortRowsTheSelectionAndThePortText)
{
    TestSprache englisch(1);
    AuswahlStandIn auswahl;
    TLanboxAuswahl* alt = LanboxAuswahl();
    SetLanboxAuswahl(&auswahl);
    // The lambdas below hold it by reference, so each ShowDlg runs whichever step was assigned
    // last. It must be assigned before the first ShowDlg, since calling an empty std::function
    // throws.
    std::function<void(TScriptedPropDialog&)> bearbeiten;
    HardwareDienste().CreateKonfigDlg = [&](TIOInterface&) {
        auto d = std::make_unique<LanboxSheetSkript>();
        d->Script = [&](TScriptedPropDialog& dlg) {
            bearbeiten(dlg);
            return 1;
        };
        return std::unique_ptr<TKonfigDialog>(std::move(d));
    };
    TBTHardware b(QStringLiteral("TQUIRBA_Pinnix_NET"));
    auto& d = static_cast<TQUIRBA_Pinnix_NET&>(*b.Hardware);

    bearbeiten = [&](TScriptedPropDialog& dlg) {
        auto* waehlen = lanboxZeile<TDialogProp>(dlg, QStringLiteral("Lanbox / Pinnix"));
        ASSERT_TRUE(waehlen);
        EXPECT_EQ(waehlen->LabelText, QStringLiteral("Select"));
        *waehlen->PVar = 0;
        waehlen->Run([](QObject*) { return 1; });
        EXPECT_EQ(auswahl.typ, LanboxPinnix);
        EXPECT_EQ(lanboxZeile<TEditProp>(dlg, QStringLiteral("IP / Host"))->Text(), QStringLiteral("192.168.2.50"));
        EXPECT_EQ(lanboxZeile<TEditProp>(dlg, QStringLiteral("Port"))->Text(), QStringLiteral("40000"));
        EXPECT_TRUE(lanboxZeile<TCheckProp>(dlg, QStringLiteral("Prohibit Write Access")));
    };
    EXPECT_EQ(b.ShowDlg(), 1);
    EXPECT_EQ(d.DeviceHost, QStringLiteral("192.168.2.50"));
    EXPECT_EQ(d.DevicePort, 40000);

    // DevicePort is still 40000 when "abc" is entered, so 37155 there shows that an unusable text
    // brings a fixed port and does not keep the previous one.
    for (const char* text : {"abc", "", "70000", "0", "-5"}) {
        bearbeiten = [&](TScriptedPropDialog& dlg) {
            lanboxZeile<TEditProp>(dlg, QStringLiteral("Port"))->SetText(QString::fromLatin1(text));
        };
        EXPECT_EQ(b.ShowDlg(), 1) << text;
        EXPECT_EQ(d.DevicePort, 37155) << text;
    }
    // Both hooks refer to locals of this test and would dangle once it returns.
    HardwareDienste().CreateKonfigDlg = nullptr;
    SetLanboxAuswahl(alt);
}

} // namespace
