/*
 * Drives the Thermik configuration form without real hardware, setting its widgets and emitting
 * their signals by hand, then reading back labels, lists and ThermikConfig. Forms come from
 * form(), which gives them a wait hook that moves the fixture's fake clock, so their time-outs
 * pass in little real time. The file tests save and load inside the temporary home. The connection
 * tests put a UDP or pty fake behind the form, and those expecting answers set `unterwegs` before
 * talking to it, so that the clock stands while bytes are in flight.
 */
#include "drivers/modules/ui/thermikconfigdlg.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/drivers/modules/thermik_testhelper.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// Each form in a home of its own, so "Thermik_CONFIG/" lands in a temporary documents folder;
// the form waits on the fake clock.
struct FormFixture : LanboxTest {
    QTemporaryDir home;
    // Both old values are read while the fixture is constructed, so before SetUp overwrites the
    // variables; TearDown puts them back for the tests that follow.
    QByteArray alterHome = qgetenv("HOME");
    QByteArray alterConfig = qgetenv("XDG_CONFIG_HOME");
    platform::ScopedFakeClock uhr;

    // The variables must be set before a test creates its form. XDG_CONFIG_HOME is moved as well
    // because Qt looks there for user-dirs.dirs, which could point the documents folder out of the
    // temporary home.
    void SetUp() override
    {
        LanboxTest::SetUp();
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
        QDir(home.path()).mkpath(QStringLiteral("Documents"));
    }
    void TearDown() override
    {
        qputenv("HOME", alterHome);
        qputenv("XDG_CONFIG_HOME", alterConfig);
        LanboxTest::TearDown();
    }
    // The form's waits move the clock 1 ms each, but not while `unterwegs` says bytes are on
    // their way to or from the module: a module scheduled late is never given up for it. Bytes
    // that stay on their way for 10 s fail the test.
    std::unique_ptr<TThermikConfigForm> form(bool netz)
    {
        auto f = std::make_unique<TThermikConfigForm>(netz);
        // The hook captures the fixture, so a form must not outlive it; the tests keep theirs in
        // local variables.
        f->Warten = [this] {
            QCoreApplication::processEvents();
            if (unterwegs && unterwegs()) {
                // Real time, not the fake clock: it starts at the first wait that finds bytes in
                // flight and is invalidated once they have landed, so the 10 s apply to one
                // unbroken stretch.
                if (!seit.isValid())
                    seit.start();
                if (seit.elapsed() < 10000)
                    return;
                // After the failure the pass goes on to move the clock, so the form's own time-out
                // can still end its wait instead of hanging the test.
                ADD_FAILURE() << "bytes stayed on their way for 10 s";
            }
            seit.invalidate();
            uhr.clock.advanceMs(1);
        };
        return f;
    }
    // Left empty, every wait moves the clock. The tests' functions refer to their local fakes,
    // hence the reset to nullptr at their ends.
    std::function<bool()> unterwegs;
    QElapsedTimer seit;
    static void kanal(TThermikConfigForm& f, int c)
    {
        // QComboBox emits activated only for a choice by the user, so setting the index alone
        // would not reach a handler of that signal.
        f.channel_combo->setCurrentIndex(c);
        emit f.channel_combo->activated(c);
    }
};

TEST_F(FormFixture, ChannelComboAndPinListSelectEachOther)
{
    auto f = form(false);
    kanal(*f, 9); // C3
    // The pin list runs against the combo: row = 11 - channel, so channel 9 is row 2 and, below,
    // row 11 is channel 0.
    EXPECT_EQ(f->lbChannelSelect->currentRow(), 2);
    EXPECT_EQ(f->lbChannelSelect->item(2)->text(), QStringLiteral("Kanal C3 - Deaktiviert"));
    emit f->lbChannelSelect->itemClicked(f->lbChannelSelect->item(11));
    EXPECT_EQ(f->channel_combo->currentIndex(), 0); // B0
    // Port B offers five modes, port C six.
    EXPECT_EQ(f->Mode_Combo->count(), 5);
    kanal(*f, 6);
    EXPECT_EQ(f->Mode_Combo->count(), 6);
}

TEST_F(FormFixture, AConfigurationHandedOverIsShownWhenTheFormOpens)
{
    auto f = form(false);
    f->ThermikConfig.ChannelData[6].Mode = cmADC; // what the form showed before
    kanal(*f, 6);
    TThermikConfig vomTreiber;
    vomTreiber.ChannelData[6].Name = QStringLiteral("Treib");
    // Assigning changes only the data; the widgets still show the ADC channel until show()
    // refreshes them.
    f->Config().assign(vomTreiber);
    f->show();
    EXPECT_EQ(f->lbChannelSelect->item(5)->text(), QStringLiteral("Kanal C0 - Deaktiviert"));
    EXPECT_EQ(f->Name_Edit->text(), QStringLiteral("Treib"));
    // isVisible() is false for every child of a hidden form, so this says something only while the
    // form is shown.
    EXPECT_FALSE(f->gbVREF->isVisible());
    f->hide();
}

TEST_F(FormFixture, AModeChosenByHandResetsTheChannelButLoadingResetsNothing)
{
    auto f = form(false);
    kanal(*f, 9);
    // A leftover that differs from the default, so the 1.0 expected below can come only from the
    // reset.
    f->ThermikConfig.ChannelData[9].SensFactor = 3;
    f->Mode_Combo->setCurrentIndex(cmTemp);
    emit f->Mode_Combo->activated(cmTemp);
    const TChannelData& k = f->ThermikConfig.ChannelData[9];
    EXPECT_EQ(k.Mode, cmTemp);
    EXPECT_EQ(k.Name, QStringLiteral("C3-TMP"));
    EXPECT_EQ(k.HiLimit, 90.0);
    EXPECT_EQ(k.LoLimit, 2.0);
    EXPECT_EQ(k.SensFactor, 1.0f);
    EXPECT_EQ(k.SensOffset, 0.0f);
    EXPECT_EQ(k.SensUnit, QStringLiteral("°"));
    EXPECT_EQ(f->Name_Edit->text(), QStringLiteral("C3-TMP"));
    EXPECT_TRUE(f->gbLimits->isVisibleTo(f.get()));
    EXPECT_FALSE(f->gbVREF->isVisibleTo(f.get()));

    // Neither value is the mode's default (C3-TMP and 90): if loading ran the same reset as a
    // choice by hand, both would be lost.
    f->ThermikConfig.ChannelData[9].Name = QStringLiteral("Ofen");
    f->ThermikConfig.ChannelData[9].HiLimit = 300;
    const QString datei = home.filePath(QStringLiteral("ofen.Thermik"));
    ASSERT_TRUE(f->SaveConfigFile(datei));
    // A second form, so the values can come only from the file and not from the first form's
    // memory.
    auto g = form(false);
    ASSERT_TRUE(g->LoadConfigFile(datei));
    kanal(*g, 9);
    EXPECT_EQ(g->ThermikConfig.ChannelData[9].Name, QStringLiteral("Ofen"));
    EXPECT_EQ(g->ThermikConfig.ChannelData[9].HiLimit, 300.0);
    EXPECT_EQ(g->Name_Edit->text(), QStringLiteral("Ofen"));
}

TEST_F(FormFixture, LimitLabelsShowSensorUnitsAndTheRawNumber)
{
    auto f = form(false);
    TChannelData& k = f->ThermikConfig.ChannelData[6];
    k.Mode = cmADC;
    k.VRefmV = 5000;
    k.HiLimit = 4;
    k.LoLimit = 1;
    k.SensUnit = QStringLiteral("V");
    kanal(*f, 6);
    // The raw number is the limit's share of VREF on a scale of 1023, rounded: 4 V of 5 V gives
    // 818.4, so 818 = 0332h; 1 V gives 204.6, so 205 = 00CDh.
    EXPECT_EQ(f->HighLimitLabel->text(), QStringLiteral("4.00 V = 0332h"));
    EXPECT_EQ(f->LowLimitLabel->text(), QStringLiteral("1.00 V = 00CDh"));
    EXPECT_EQ(f->HighRangeLabel->text(), QStringLiteral("5.00 V"));
    EXPECT_TRUE(f->gbVREF->isVisibleTo(f.get()));
    // An unreadable limit falls back to the mode's default.
    f->High_Edit->setText(QStringLiteral("abc"));
    emit f->High_Edit->textEdited(f->High_Edit->text());
    EXPECT_EQ(k.HiLimit, 4.0);
    // A decimal comma is accepted too: "2,5" is read as 2.5.
    f->High_Edit->setText(QStringLiteral("2,5"));
    emit f->High_Edit->textEdited(f->High_Edit->text());
    EXPECT_EQ(k.HiLimit, 2.5);
}

TEST_F(FormFixture, FilesCrossBetweenTheFormsAndADamagedOneChangesNothing)
{
    auto netz = form(true);
    netz->ThermikConfig.ChannelData[2].Name = QStringLiteral("Netz");
    netz->IP_Edit->setText(QStringLiteral("10.1.2.3"));
    const QString netzDatei = home.filePath(QStringLiteral("netz.Thermik"));
    ASSERT_TRUE(netz->SaveConfigFile(netzDatei));

    auto seriell = form(false);
    // Set to something other than 0 first, so the 0 after loading a network form's file is the
    // load's doing.
    seriell->SetComNummer(5);
    ASSERT_TRUE(seriell->LoadConfigFile(netzDatei));
    EXPECT_EQ(seriell->ComNummer(), 0);
    EXPECT_EQ(seriell->ThermikConfig.ChannelData[2].Name, QStringLiteral("Netz"));

    // Without the trailing Integers: COM 3, German, RAM.
    TThermikConfig c;
    c.ChannelData[1].Name = QStringLiteral("kurz");
    const QString kurz = home.filePath(QStringLiteral("kurz.Thermik"));
    {
        QFile d(kurz);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write(StreamBytes([&](TWriter& w) { c.WriteToStream(w); }));
    }
    // Both combos are moved off index 0, so that finding them there again proves the load set the
    // defaults.
    seriell->cbSprache->setCurrentIndex(1);
    seriell->cbMemSel->setCurrentIndex(1);
    ASSERT_TRUE(seriell->LoadConfigFile(kurz));
    EXPECT_EQ(seriell->ComNummer(), 3);
    EXPECT_EQ(seriell->Sprache(), 0);
    EXPECT_EQ(seriell->cbSprache->currentIndex(), 0);
    EXPECT_EQ(seriell->cbMemSel->currentIndex(), 0);
    EXPECT_EQ(seriell->ThermikConfig.ChannelData[1].Name, QStringLiteral("kurz"));

    // Cut in the middle of the configuration: refused, named, nothing changed.
    QFile d(kurz);
    ASSERT_TRUE(d.open(QIODevice::ReadWrite));
    d.resize(d.size() / 2);
    d.close();
    QString fehler;
    EXPECT_FALSE(seriell->LoadConfigFile(kurz, &fehler));
    EXPECT_TRUE(fehler.contains(QStringLiteral("kurz.Thermik")));
    EXPECT_EQ(seriell->ThermikConfig.ChannelData[1].Name, QStringLiteral("kurz"));

    // A save that cannot be written leaves the old file and says why.
    const QByteArray vorher = [&] {
        QFile a(netzDatei);
        a.open(QIODevice::ReadOnly);
        return a.readAll();
    }();
    // The folder "fehlt" does not exist, so the file cannot be created.
    EXPECT_FALSE(seriell->SaveConfigFile(home.filePath(QStringLiteral("fehlt/x.Thermik")), &fehler));
    EXPECT_FALSE(fehler.isEmpty());
    QFile a(netzDatei);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), vorher);
}

TEST_F(FormFixture, AnAbsentNetworkModuleShowsTimeoutAndTheLanguageStaysTheDialogs)
{
    // The program's language is global; it is noted here to show that the dialog's choice leaves
    // it alone.
    const uint8_t programm = SprachIndex;
    ThermikNetzModul modul;
    // `unterwegs` stays empty in this test: no reply will come, and the clock has to run on for
    // the time-out to be reached.
    modul.fake.setSilent(true);
    auto f = form(true);
    f->SetAdresse(modul.fake.address(), QString::number(modul.fake.port()));
    f->cbSprache->setCurrentIndex(1);
    emit f->cbSprache->activated(1);
    f->show();
    f->Timer1Timer();
    EXPECT_TRUE(f->ConnectLabel->isVisible());
    EXPECT_EQ(f->ConnectLabel->text(), QStringLiteral(" TIMEOUT! "));
    EXPECT_FALSE(f->UploadBtn->isEnabled());
    EXPECT_EQ(f->ValueList->count(), 12);
    EXPECT_TRUE(f->ValueList->item(0)->text().isEmpty());
    EXPECT_EQ(SprachIndex, programm);
    EXPECT_EQ(f->UploadBtn->text(), QStringLiteral("Upload configuration to device"));
    // The same silent address is not probed again until it changes.
    ASSERT_TRUE(serialkit::waitUntil([&] { return modul.fake.answeredAll(); }, 10000));
    const int gefragt = modul.fake.received().size();
    ASSERT_GT(gefragt, 0);
    f->Timer1Timer();
    EXPECT_EQ(modul.fake.received().size(), gefragt);
    f->hide();
}

TEST_F(FormFixture, TheNetworkFormShowsLiveValuesAndUploadsInItsOwnLanguage)
{
    ThermikNetzModul modul;
    std::array<QByteArray, 16> werte;
    // Padded to six bytes this becomes "21.0", \x03 and one blank; the form shows \x03 as the
    // degree sign.
    werte[0] = QByteArray("21.0\x03");
    werte[11] = "AUS";
    modul.setAntwort(ThermikStatusZeile(werte));
    unterwegs = [&] { return !modul.fake.answeredAll(); };
    auto f = form(true);
    f->SetAdresse(modul.fake.address(), QString::number(modul.fake.port()));
    f->cbSprache->setCurrentIndex(1);
    emit f->cbSprache->activated(1);
    f->show();
    f->Timer1Timer();
    ASSERT_FALSE(f->ConnectLabel->isVisible());
    EXPECT_TRUE(f->UploadBtn->isEnabled());
    EXPECT_EQ(f->ValueList->item(11)->text(), QStringLiteral("21.0° "));
    EXPECT_EQ(f->DisplayLabel->text(), QStringLiteral("21.0° "));
    // A plain query changes no output: "B", an 'x' for each of the 12 channels, then eight '-', 21
    // bytes in all.
    EXPECT_EQ(modul.anfragen().value(0), QByteArray("B") + QByteArray(12, 'x') + QByteArray(8, '-'));

    // The toggle of a digital output C5 that reads "AUS": switched on.
    f->ThermikConfig.ChannelData[11].Mode = cmDigitalOut;
    kanal(*f, 11);
    // Another poll is needed so that the display shows channel 11 before the toggle, which starts
    // from the state read.
    f->Timer1Timer();
    ASSERT_EQ(f->DisplayLabel->text(), QStringLiteral("AUS   "));
    f->ToggleBtnClick();
    // Channel k sits at byte 1 + k, so channel 11 is byte 12: '1' there, 'x' for the eleven
    // others.
    EXPECT_EQ(modul.anfragen().last(), QByteArray("Bxxxxxxxxxxx1") + QByteArray(8, '-'));

    // Drops the polls and the toggle, so that the count and the index below concern the upload
    // alone.
    modul.fake.clearReceived();
    EXPECT_TRUE(f->DoUpload());
    ASSERT_EQ(modul.anfragen().size(), 25);
    EXPECT_EQ(modul.anfragen()[1][17], 1); // the dialog's language, not the program's
    f->hide();
    unterwegs = nullptr;
}

TEST_F(FormFixture, TheSerialFormUploadsOverItsComPortAndSaysConnectWithoutModule)
{
    serialkit::ComPortSandbox box;
    serialkit::PtyDevice& pty = box.attach(4);
    ThermikPtyModul modul(pty);
    serialkit::SimulatedLines lines; // counts the bytes each way
    const serialkit::LineCount zaehler(lines, modul.dev);
    auto f = form(false);
    // On its way until the module answered all the form wrote and the form took all it sent.
    unterwegs = [&] { return !zaehler.through([] { return 0; }); };
    f->SetComNummer(4);
    f->cbMemSel->setCurrentIndex(1); // EEPROM
    EXPECT_TRUE(f->DoUpload());
    // One letter per request, in order: the upload sequence, then a closing "_" request with
    // EEPROM selected.
    EXPECT_EQ(modul.buchstaben(), QByteArray(ThermikUploadFolge) + "_");
    EXPECT_FALSE(f->ConnectLabel->isVisibleTo(f.get()));

    // The module still takes each request but sends nothing back, so this upload fails for want of
    // a reply, not of a port.
    modul.absent = true;
    EXPECT_FALSE(f->DoUpload());
    EXPECT_TRUE(f->ConnectLabel->isVisibleTo(f.get()));
    f->SetComNummer(9); // no such port
    EXPECT_FALSE(f->DoUpload());
    unterwegs = nullptr;
}

} // namespace
