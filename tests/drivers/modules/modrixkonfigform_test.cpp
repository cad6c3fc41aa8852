#include "drivers/modules/ui/modrixkonfigform.h"

#include "base/translate.h"
#include "tests/support/lanboxfake.h"
#include "tests/support/modrixfake.h"
#include "tests/support/serialkit.h"
#include "tests/support/sprachwahl.h"
#include "tests/support/whenmodal.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using serialkit::FakeDevice;
using serialkit::ModrixFake;

namespace {

// The form on COM 3 (a pty with the fake module), its waits on the fake clock. The clock moves on
// once the module is through with what it was sent and its reply is at the form's port: a module
// thread a loaded machine schedules late is never given up for it.
class ModrixForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        dev = std::make_unique<FakeDevice>(box.attach(3));
        zaehler.emplace(lines, *dev);
        modul.Auf(*dev);
        modul.Aendern([](ModrixFake::Bild& b, ModrixFake::Bild&) {
            b.vref = 3;
            const char* n = "Pumpe";
            std::copy(n, n + 5, b.namen[0].begin());
            b.modi[6] = Pm_adc_input;
        });
        form = std::make_unique<TModrixConfigForm>();
        form->DialogModrix.Warten = [this](uint32_t ms) {
            EXPECT_TRUE(serialkit::waitUntil([this] { return durch(); }, 10000))
                << "the module's reply did not reach the form";
            QCoreApplication::processEvents(); // datagrams are seen through the socket's signal
            clock.clock.advanceMs(ms);
        };
    }
    void TearDown() override
    {
        SetModrixKonfigFormMacher({});
        form.reset();
        dev.reset();
    }
    // The module has what the form sent and its reply is at the form's port.
    virtual bool durch()
    {
        TCate* c = form->DialogModrix.Cate;
        return zaehler->through([c] { return c ? c->InQueLen() : -1; }, [c] { return c ? c->Ankuenfte() : 0u; });
    }
    void usb() { form->ConfigDialogShow({QStringLiteral("192.168.2.221"), QStringLiteral("37155"), 3, true}); }
    void kanal(int c)
    {
        form->ChannelCombo->setCurrentIndex(c - 1); // runs the change handler
    }
    void modus(int m)
    {
        form->ModeCombo->setCurrentIndex(m);
        form->ModeComboChange();
    }
    QStringList eintraege(QComboBox* c)
    {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }

    serialkit::SimulatedLines lines; // counts the line's bytes; made before the port opens, gone after
    TestSprache sprache{1};
    platform::ScopedFakeClock clock;
    serialkit::ComPortSandbox box;
    std::unique_ptr<FakeDevice> dev;
    std::optional<serialkit::LineCount> zaehler;
    ModrixFake modul;
    std::unique_ptr<TModrixConfigForm> form;
};

// Connecting reads the names and the reference once, then the selected channel.
TEST_F(ModrixForm, ConnectingReadsNamesAndReference)
{
    EXPECT_TRUE(form->DialogModrix.NoResponse);
    EXPECT_FALSE(form->SaveExitBtn->isEnabled());
    usb();
    EXPECT_EQ(modul.Befehle(), QByteArray(18, 'O') + "WETG"); // names, reference, then channel B0
    EXPECT_FALSE(form->DialogModrix.NoResponse);
    EXPECT_TRUE(form->NoResponseLabel->isHidden());
    EXPECT_TRUE(form->SaveExitBtn->isEnabled());
    EXPECT_EQ(form->VrefCombo->currentIndex(), 2); // the module's 3
    EXPECT_EQ(form->sGrid->item(1, 5)->text(), QStringLiteral("Pumpe"));
    EXPECT_EQ(form->sGrid->item(7, 2)->text(), QStringLiteral("ADC INPUT"));
    EXPECT_EQ(form->sGrid->item(7, 1)->text(), QStringLiteral("IN"));
    EXPECT_EQ(form->sGrid->item(1, 1)->text(), QStringLiteral("OUT"));
    // Choosing 2 sends 3.
    form->VrefCombo->setCurrentIndex(2);
    form->VrefComboSelect();
    EXPECT_EQ(modul.Anfragen().back().left(2), QByteArray("V\x03"));
}

// A tick during an exchange is skipped: one exchange at a time.
TEST_F(ModrixForm, TickDuringAnExchangeIsSkipped)
{
    usb();
    kanal(13);
    modus(Pm_pwm);
    const auto warten = form->DialogModrix.Warten;
    form->DialogModrix.Warten = [&](uint32_t ms) {
        form->Timer1Timer();
        warten(ms);
    };
    modul.Vergessen();
    form->ParamCombo->setCurrentIndex(7);
    form->ParamComboChange();
    EXPECT_EQ(modul.Befehle(), QByteArray("S"));
}

// The mode list marks what a channel cannot take; choosing such a mode disables the channel.
TEST_F(ModrixForm, ModeListFollowsTheChannelRules)
{
    usb();
    kanal(7);
    EXPECT_EQ(form->ModeCombo->itemText(1), QStringLiteral("ADC INPUT"));
    EXPECT_EQ(form->ModeCombo->currentIndex(), 1);
    EXPECT_FALSE(form->VrefCombo->isHidden());
    kanal(1);
    EXPECT_EQ(form->ModeCombo->itemText(1), QStringLiteral("-"));
    EXPECT_TRUE(form->VrefCombo->isHidden());
    modul.Vergessen();
    modus(1);
    EXPECT_EQ(form->ModeCombo->currentIndex(), 0);
    ASSERT_EQ(modul.Befehle(), QByteArray("D"));
    EXPECT_EQ(modul.Anfragen()[0].at(1), 1);
    EXPECT_EQ(modul.Anfragen()[0].at(2), 0);
}

// PWM on D2: sources and 256 values; with an ADC source the values go at the next tick.
TEST_F(ModrixForm, PwmSourcesAndValues)
{
    usb();
    kanal(13);
    modus(Pm_pwm);
    EXPECT_EQ(eintraege(form->SourceCombo),
              QStringList({"Software", "ADC0 (C0)", "ADC1 (C1)", "ADC2 (C2)", "ADC3 (C3)", "ADC4 (C4)", "ADC5 (C5)"}));
    ASSERT_EQ(form->ParamCombo->count(), 256);
    EXPECT_EQ(form->ParamCombo->itemText(0), QStringLiteral("VAL=0"));
    EXPECT_EQ(form->ParamCombo->itemText(255), QStringLiteral("VAL=255"));
    EXPECT_FALSE(form->ParamCombo->isHidden());
    form->ParamCombo->setCurrentIndex(200);
    form->ParamComboChange();
    EXPECT_EQ(uint8_t(modul.Anfragen().back().at(2 + 12)), 200);
    form->SourceCombo->setCurrentIndex(2);
    form->SourceComboChange();
    EXPECT_EQ(modul.Anfragen().back().left(2), QByteArray("F\x0d"));
    EXPECT_FALSE(form->ParamCombo->isHidden());
    form->Timer1Timer();
    EXPECT_TRUE(form->ParamCombo->isHidden());
    // A trigger mode lists the B lines.
    modus(Pm_pulse100ms);
    EXPECT_EQ(eintraege(form->SourceCombo), QStringList({"Software", "B0", "B1", "B2", "B3", "B4", "B5"}));
}

// A name goes to the module only when it changed; at most 17 characters.
TEST_F(ModrixForm, OnlyChangedNamesAreSent)
{
    usb();
    kanal(1);
    modul.Vergessen();
    form->NameCombo->setEditText(QStringLiteral("Pumpe"));
    form->NameComboEnter();
    EXPECT_TRUE(modul.Anfragen().empty());
    form->NameCombo->lineEdit()->setText(QStringLiteral("Pumpe Nord und Süd, lang"));
    EXPECT_EQ(form->NameCombo->currentText().size(), 17);
    form->NameComboEnter();
    ASSERT_EQ(modul.Befehle(), QByteArray("N"));
    EXPECT_EQ(modul.Anfragen()[0].mid(2, 18), QByteArray("Pumpe Nord und S\xfc\0", 18));
    EXPECT_EQ(form->sGrid->item(1, 5)->text(), QStringLiteral("Pumpe Nord und Sü"));
}

// Cancel reloads the EEPROM; OK saves, and an unconfirmed save keeps the form open.
TEST_F(ModrixForm, CancelReloadsOkSavesOnlyWhenConfirmed)
{
    usb();
    form->show();
    form->Timer1->stop();
    modul.Vergessen();
    modul.StummBei('Y');
    QString meldung;
    WhenModal<QMessageBox>([&](QMessageBox* m) {
        meldung = m->text();
        m->accept();
    });
    form->SaveExitBtnClick();
    EXPECT_EQ(modul.Befehle(), QByteArray("Y"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(meldung, QStringLiteral("The module did not confirm the save."));
    EXPECT_TRUE(form->DialogModrix.NoResponse);
    form->ExitBtnClick();
    EXPECT_EQ(modul.Befehle(), QByteArray("YX"));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), int(QDialog::Rejected));
}

TEST_F(ModrixForm, ConfirmedSaveCloses)
{
    usb();
    form->show();
    form->Timer1->stop();
    modul.Aendern([](ModrixFake::Bild& b, ModrixFake::Bild&) { b.werte[0] = 9; });
    form->SaveExitBtnClick();
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
    EXPECT_EQ(modul.Lesen([](const ModrixFake::Bild&, const ModrixFake::Bild& e) { return e.werte[0]; }), 9);
}

// The language button switches the form, never the program.
TEST_F(ModrixForm, LanguageIsTheFormsOwn)
{
    sprache.Setze(2);
    TModrixConfigForm f;
    EXPECT_EQ(f.Sprache(), 1); // English unless the program speaks German
    EXPECT_EQ(f.NoResponseLabel->text(), QStringLiteral(" NO RESPONSE! "));
    EXPECT_EQ(f.SpracheBtn->text(), QStringLiteral("DE"));
    f.SpracheBtnClick();
    EXPECT_EQ(f.Sprache(), 0);
    EXPECT_EQ(f.NoResponseLabel->text(), QStringLiteral(" KEINE VERBINDUNG "));
    EXPECT_EQ(f.sGrid->item(0, 2)->text(), QStringLiteral("MODUS"));
    EXPECT_EQ(SprachIndex, 2);
    f.SpracheBtnClick();
    EXPECT_EQ(f.Sprache(), 1);
    sprache.Setze(0);
    TModrixConfigForm g;
    EXPECT_EQ(g.Sprache(), 0);
    EXPECT_EQ(g.SpracheBtn->text(), QStringLiteral("UK"));
}

// The fake module behind a network module on loopback.
class ModrixFormNetz : public ModrixForm {
protected:
    void SetUp() override
    {
        ModrixForm::SetUp();
        alt = LanboxSuche();
        lanbox.setType(LanboxModrix);
        lanbox.setDevice([this](const QByteArray& frame, int) { return modul.Antwort(frame); });
    }
    void TearDown() override
    {
        ModrixForm::TearDown();
        LanboxSuche() = alt;
    }
    bool durch() override { return ModrixForm::durch() && lanbox.answeredAll(); }
    void netz() { form->ConfigDialogShow({lanbox.address(), QString::number(lanbox.port()), 0, false}); }
    TLanboxSuche alt;
    serialkit::LanboxFake lanbox;
};

// A module of type 5 is read; ten ticks without an answer lead to a new probe.
TEST_F(ModrixFormNetz, SilentModuleIsProbedAgainAfterTenTicks)
{
    netz();
    form->Timer1Timer();
    EXPECT_EQ(lanbox.count("VERSINFO"), 1);
    EXPECT_FALSE(form->DialogModrix.NoResponse);
    EXPECT_EQ(modul.Befehle().left(20), QByteArray(18, 'O') + "WE");
    EXPECT_EQ(form->sGrid->item(1, 5)->text(), QStringLiteral("Pumpe"));
    modul.Stumm(true);
    form->Timer1Timer(); // the exchange that fails, then ten ticks without an answer
    for (int i = 0; i < 10; ++i)
        form->Timer1Timer();
    EXPECT_TRUE(form->DialogModrix.NoResponse);
    EXPECT_FALSE(form->NoResponseLabel->isHidden());
    EXPECT_FALSE(form->ModeCombo->isEnabled());
    EXPECT_TRUE(form->sGrid->item(1, 5)->text().isEmpty());
    EXPECT_EQ(form->sGrid->item(1, 0)->text(), QStringLiteral("B0"));
    EXPECT_EQ(lanbox.count("VERSINFO"), 1);
    modul.Stumm(false);
    form->Timer1Timer();
    EXPECT_EQ(lanbox.count("VERSINFO"), 2);
    EXPECT_FALSE(form->DialogModrix.NoResponse);
}

// Another kind of network module is not read.
TEST_F(ModrixFormNetz, OtherModuleTypeIsNotUsed)
{
    lanbox.setType(LanboxPinnix);
    netz();
    form->Timer1Timer();
    EXPECT_EQ(lanbox.count("VERSINFO"), 1);
    EXPECT_EQ(lanbox.count("TXDATA"), 0);
    EXPECT_TRUE(form->DialogModrix.NoResponse);
}

// The driver hands its settings over and takes them back only after OK; a port text that is no
// number is refused before anything is taken.
TEST_F(ModrixForm, DriverHandOverAndBadPort)
{
    SetModrixKonfigFormMacher([this]() -> TModrixKonfigForm* { return form.get(); });
    TQUIRBA_Modrix t;
    t.DeviceHost = QStringLiteral("10.1.1.1");
    t.DevicePort = 4000;
    t.ConfigDialogShow();
    ASSERT_EQ(ModrixKonfigForm(), form.get());
    EXPECT_EQ(form->IP_Edit->text(), QStringLiteral("10.1.1.1"));
    EXPECT_EQ(form->Port_Edit->text(), QStringLiteral("4000"));
    EXPECT_TRUE(form->rbNET->isChecked());
    form->IP_Edit->setText(QStringLiteral("10.2.2.2"));
    form->Port_Edit->setText(QStringLiteral("40x"));
    bool gemeldet = false;
    WhenModal<QMessageBox>([&](QMessageBox* m) {
        gemeldet = true;
        m->accept();
    });
    form->show();
    form->SaveExitBtnClick();
    EXPECT_TRUE(gemeldet);
    EXPECT_TRUE(modul.Anfragen().empty());
    EXPECT_TRUE(form->isVisible());
    t.ConfigDialogClose(1);
    EXPECT_EQ(t.DeviceHost, QStringLiteral("10.1.1.1"));
    EXPECT_EQ(t.DevicePort, 4000);
    form->Port_Edit->setText(QStringLiteral("4100"));
    form->ComCombo->setCurrentIndex(3);
    form->rbUSB->setChecked(true);
    t.ConfigDialogClose(2);
    EXPECT_EQ(t.DeviceHost, QStringLiteral("10.1.1.1"));
    t.ConfigDialogClose(1);
    EXPECT_EQ(t.DeviceHost, QStringLiteral("10.2.2.2"));
    EXPECT_EQ(t.DevicePort, 4100);
    EXPECT_EQ(t.DeviceCOM, 3);
    EXPECT_TRUE(t.DeviceIsUSB);
    EXPECT_EQ(t.ComIndex(), 3);
    form->hide();
}

} // namespace
